#!/usr/bin/env python3
"""Checks that the code asks for its texts by name.

The numbers of the texts the code asks for are defined once, in
base/text_ids.h (the uninstaller's own table in uninstall/remover_texts.h;
help texts share the numbers of their controls, app/control_ids.h). This
check fails on
  - a number passed to LoadText: LoadText(653), LoadText(1000 + index),
    LoadText(ok ? 12 : 13), LoadText(kTextExifNames + 47) (a name and an
    offset by a variable, as for a series of texts, is a name);
  - a variable passed to LoadText that the same file sets to a bare
    number: int number = 653; ... LoadText(number);
  - a text number defined anywhere else: a constant passed to LoadText, or
    one named kText..., defined outside those files;
  - a function that gives a text number (NameTextNumber) returning a bare
    number instead of a named one.
The text lookup's own tests (tests/native/texts_test.cpp) ask for arbitrary
numbers on purpose and are passed over. Prints each fault and exits 1 when
there is one.

Usage: tools/check-texts.py [SOURCE_DIR]
"""
import os
import re
import sys

TABLES = {"base/text_ids.h", "uninstall/remover_texts.h", "app/control_ids.h"}
PASSED_OVER = {"tests/native/texts_test.cpp"}
FOLDERS = ["base", "codec", "metadata", "rules", "platform", "controls", "operations", "app", "uninstall",
           "tools", "tests", "bench"]

LOAD_TEXT = re.compile(r"\bLoadText\s*\(")
DEFINITION = re.compile(r"^\s*(?:static\s+)?(?:inline\s+)?(?:constexpr|const)\s+(?:int|int32_t|uint32_t|unsigned)\s+"
                        r"(\w+)\s*=\s*(\d+)\s*;", re.M)
DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)\s+(\d+)\b", re.M)
TEXT_NUMBER_FUNCTION = re.compile(r"^\w[\w:<>\s\*&]*?\b(\w*TextNumber)\s*\([^;{]*\)\s*\{", re.M)
BARE_RETURN = re.compile(r"\breturn\s+([1-9]\d*)\s*;")


def strip_comments(text):
    """The text with comments and string literals blanked, lines kept."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    pattern = r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])\''
    return re.sub(pattern, blank, text, flags=re.S)


def argument_of(text, start):
    """The argument text of the call whose "(" ends at start."""
    depth, at = 1, start
    while at < len(text) and depth:
        depth += {"(": 1, ")": -1}.get(text[at], 0)
        at += 1
    return text[start:at - 1]


def line_of(text, index):
    return text.count("\n", 0, index) + 1


def sources(root):
    for top in FOLDERS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    path = os.path.relpath(os.path.join(folder, name), root)
                    if path not in PASSED_OVER:
                        with open(os.path.join(root, path), encoding="utf-8") as source:
                            yield path, strip_comments(source.read())


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = dict(sources(root))
    faults = []
    asked = set()  # names passed to LoadText
    for path, text in files.items():
        for call in LOAD_TEXT.finditer(text):
            argument = argument_of(text, call.end()).strip()
            first = re.match(r"\w+", argument)
            if re.match(r"\d", argument) or re.search(r"(?<![\w.])[1-9]\d*\b", argument):
                faults.append(f"{path}:{line_of(text, call.start())}: LoadText({argument}): a bare text number")
            elif first:
                asked.add(first.group(0))
                if re.fullmatch(r"\w+", argument):
                    for set_bare in re.finditer(r"\b" + argument + r"\s*=\s*([1-9]\d*)\s*;", text):
                        faults.append(f"{path}:{line_of(text, set_bare.start())}: {argument} = "
                                      f"{set_bare.group(1)} is passed to LoadText: a bare text number")
        for function in TEXT_NUMBER_FUNCTION.finditer(text):
            end = text.find("\n}", function.end())
            body = text[function.end():end if end >= 0 else len(text)]
            for bare in BARE_RETURN.finditer(body):
                faults.append(f"{path}:{line_of(text, function.end() + bare.start())}: {function.group(1)} "
                              f"returns the bare text number {bare.group(1)}")
    for path, text in files.items():
        if path in TABLES:
            continue
        for pattern in (DEFINITION, DEFINE):
            for definition in pattern.finditer(text):
                name = definition.group(1)
                if name.startswith("kText") or re.match(r"k\w+Text$", name) or name in asked:
                    faults.append(f"{path}:{line_of(text, definition.start())}: the text number {name} = "
                                  f"{definition.group(2)} is defined outside base/text_ids.h")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} text number fault(s)", file=sys.stderr)
        return 1
    print("texts: every text is asked for by a name of base/text_ids.h")
    return 0


if __name__ == "__main__":
    sys.exit(main())
