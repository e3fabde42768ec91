#!/usr/bin/env python3
"""Writes metadata/jis_x0208_table.cpp: the Unicode character of every
JIS X 0208 row and cell, taken from Python's EUC-JP codec (whose two-byte
part is JIS X 0208 with the high bit of each byte set).

    tools/make_jis_x0208_table.py && git clang-format
"""
import pathlib

codes = []
for row in range(0x21, 0x7F):
    for cell in range(0x21, 0x7F):
        try:
            text = bytes([row | 0x80, cell | 0x80]).decode("euc_jp")
        except UnicodeDecodeError:
            text = ""
        codes.append(ord(text) if len(text) == 1 and ord(text) < 0x10000 else 0)

lines = [
    "// The Unicode characters of JIS X 0208, made by tools/make_jis_x0208_table.py",
    "// (portable engine).",
    '#include "metadata/jis_x0208.h"',
    "",
    "// Row after row, 94 cells each; 0 where the standard has no character.",
    "const uint16_t kJisX0208Characters[kJisX0208Rows * kJisX0208Rows] = {",
]
for start in range(0, len(codes), 12):
    lines.append("    " + ", ".join("0x%04X" % code for code in codes[start:start + 12]) + ",")
lines.append("};")
out = pathlib.Path(__file__).resolve().parent.parent / "metadata" / "jis_x0208_table.cpp"
out.write_text("\n".join(lines) + "\n")
