#!/usr/bin/env python3
"""Draws the program's pictures (icons, bitmaps, cursor) into a folder."""
import os
import sys


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)


if __name__ == "__main__":
    main()
