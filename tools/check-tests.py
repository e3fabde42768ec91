#!/usr/bin/env python3
"""Checks the ctest entries of built presets: every entry has a time limit.

A test without one that hangs holds the whole run until CI gives up, and
then nothing names it; with one it fails within minutes under its own name.
Presets without tests (fuzz) are passed over. Prints each fault and exits 1
when there is one.

Usage: tools/check-tests.py PRESET...
"""
import json
import os
import subprocess
import sys


def test_presets(root):
    with open(os.path.join(root, "CMakePresets.json"), encoding="utf-8") as presets:
        return {preset["name"] for preset in json.load(presets).get("testPresets", [])}


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    known = test_presets(root)
    faults = []
    checked = 0
    for preset in sys.argv[1:]:
        if preset not in known:
            continue
        listing = subprocess.run(["ctest", "--preset", preset, "--show-only=json-v1"], cwd=root,
                                 capture_output=True, text=True)
        if listing.returncode != 0:
            faults.append(f"{preset}: ctest cannot list its tests: {listing.stderr.strip()}")
            continue
        tests = json.loads(listing.stdout).get("tests", [])
        if not tests:
            faults.append(f"{preset}: no tests")
        for test in tests:
            properties = {entry["name"]: entry["value"] for entry in test.get("properties", [])}
            if not properties.get("TIMEOUT"):
                faults.append(f"{preset}: {test['name']} has no time limit (TIMEOUT)")
            checked += 1
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} test entry fault(s)", file=sys.stderr)
        return 1
    print(f"tests: every one of {checked} ctest entries has a time limit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
