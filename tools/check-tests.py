#!/usr/bin/env python3
"""Checks the tests' conventions: every ctest entry of the built presets has
a time limit, and no test skips for a missing tool.

A test without a time limit that hangs holds the whole run until CI gives
up, and then nothing names it; with one it fails within minutes under its
own name. Presets without tests (fuzz) are passed over. A test that skips
when a program it compares with is missing leaves CI green while testing
nothing: it ends through MISSING_TOOL (tests/support/missing_tool.h), which
fails under CI=true. Prints each fault and exits 1 when there is one.

Usage: tools/check-tests.py PRESET...
"""
import json
import os
import re
import subprocess
import sys

# Programs the tests compare with or drive; a GTEST_SKIP line naming one is a
# skip for a missing tool.
TOOLS = re.compile(r"\b(exiftool|djpeg|cjpeg|jpegtran|convert|imagemagick|python3?|chromium|mariadb|"
                   r"sha256sum|exiv2|html5lib)\b", re.I)


def test_presets(root):
    with open(os.path.join(root, "CMakePresets.json"), encoding="utf-8") as presets:
        return {preset["name"] for preset in json.load(presets).get("testPresets", [])}


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    known = test_presets(root)
    faults = []
    for folder, _, names in os.walk(os.path.join(root, "tests")):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    if "GTEST_SKIP" in line and TOOLS.search(line):
                        faults.append(f"{os.path.relpath(path, root)}:{number}: skips for a missing tool "
                                      "(use MISSING_TOOL)")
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
