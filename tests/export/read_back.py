#!/usr/bin/env python3
"""Reads an exported CSV or JSON file with Python's own modules and prints it.

    read_back.py csv FILE SEPARATOR   "BOM" when the file starts with the UTF-8
                                      byte-order mark, then one line per record
    read_back.py json FILE            one line per object

Every line lists the fields as the hexadecimal bytes of their UTF-8 text,
tab-separated; a JSON field is KEY:VALUE, both in hexadecimal, in the order
of the file. The file is decoded strictly: bytes that are not UTF-8, a CSV
record not ended by CR LF, a JSON value other than a string or a repeated
key end the script with an error.
"""
import csv
import io
import json
import sys


def read_csv(path, separator):
    data = open(path, "rb").read()
    bom = data.startswith(b"\xef\xbb\xbf")
    text = data[3:].decode("utf-8") if bom else data.decode("utf-8")
    if text and not text.endswith("\r\n"):
        raise SystemExit("the last record does not end with CR LF")
    out = ["BOM" if bom else "NOBOM"]
    csv.field_size_limit(sys.maxsize)  # EXIF texts come whole, some longer than the default
    reader = csv.reader(io.StringIO(text, newline=""), delimiter=separator, strict=True)
    for record in reader:
        out.append("\t".join(field.encode("utf-8").hex() for field in record))
    return out


def unique_keys(pairs):
    keys = [key for key, _ in pairs]
    if len(set(keys)) != len(keys):
        raise SystemExit("repeated key")
    for _, value in pairs:
        if not isinstance(value, str):
            raise SystemExit("a value that is not a string")
    return pairs


def read_json(path):
    text = open(path, "rb").read().decode("utf-8")
    objects = json.loads(text, object_pairs_hook=unique_keys)
    if not isinstance(objects, list):
        raise SystemExit("not an array")
    out = []
    for pairs in objects:
        out.append("\t".join(key.encode("utf-8").hex() + ":" + value.encode("utf-8").hex()
                             for key, value in pairs))
    return out


def main():
    if sys.argv[1] == "csv":
        lines = read_csv(sys.argv[2], sys.argv[3])
    else:
        lines = read_json(sys.argv[2])
    sys.stdout.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
