#!/usr/bin/env python3
"""Reads an exported HTML page with a real HTML parser and prints its table.

Prints the charset the page declares on the first line, then one line per
table row: "H" for the header row or "R" for an image row, then each cell as
the hexadecimal bytes of its text in that charset, tab-separated; an image
row ends with the link target of its first cell ("-" when it has none).
Uses html5lib when it is installed, else the standard library's parser.
"""
import codecs
import re
import sys


def c1_controls(error):
    # Bytes a Windows code page leaves undefined stand for the C1 control of
    # the same value, as Windows maps them.
    if isinstance(error, UnicodeDecodeError):
        return "".join(chr(b) for b in error.object[error.start:error.end]), error.end
    text = error.object[error.start:error.end]
    if all(0x80 <= ord(c) <= 0x9F for c in text):
        return bytes(ord(c) for c in text), error.end
    raise error


codecs.register_error("c1", c1_controls)


def read_with_html5lib(text):
    import html5lib
    document = html5lib.parse(text, treebuilder="etree", namespaceHTMLElements=False)
    rows = []
    for tr in document.iter("tr"):
        cells = []
        href = None
        for index, td in enumerate(tr.findall("td")):
            cells.append("".join(td.itertext()))
            if index == 0:
                link = td.find("a")
                if link is not None:
                    href = link.get("href")
        rows.append((cells, href))
    return rows


def read_with_html_parser(text):
    from html.parser import HTMLParser

    class TableParser(HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.rows = []
            self.cell = None

        def handle_starttag(self, tag, attrs):
            if tag == "tr":
                self.rows.append(([], None))
            elif tag == "td" and self.rows:
                self.cell = []
            elif tag == "a" and self.rows and self.cell is not None and not self.rows[-1][0]:
                cells, _ = self.rows[-1]
                self.rows[-1] = (cells, dict(attrs).get("href"))

        def handle_endtag(self, tag):
            if tag == "td" and self.cell is not None:
                self.rows[-1][0].append("".join(self.cell))
                self.cell = None

        def handle_data(self, data):
            if self.cell is not None:
                self.cell.append(data)

    parser = TableParser()
    parser.feed(text)
    parser.close()
    return parser.rows


def main():
    data = open(sys.argv[1], "rb").read()
    found = re.search(rb'charset=([A-Za-z0-9_-]+)', data)
    charset = found.group(1).decode() if found else "windows-1252"
    # A UTF-8 page must be well-formed UTF-8: it is decoded strictly.
    text = data.decode(charset) if charset.lower() == "utf-8" else data.decode(charset, "c1")
    try:
        rows = read_with_html5lib(text)
    except ImportError:
        rows = read_with_html_parser(text)
    out = [charset]
    for number, (cells, href) in enumerate(rows):
        fields = ["H" if number == 0 else "R"]
        fields += [cell.encode(charset, "c1").hex() for cell in cells]
        if number > 0:
            fields.append("-" if href is None else href.encode(charset, "c1").hex())
        out.append("\t".join(fields))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
