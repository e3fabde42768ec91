#!/usr/bin/env python3
"""Writes the generated seed files of the fuzz targets into a folder.

Small pictures are drawn here and encoded with cjpeg in the samplings,
restart intervals and modes the engine meets in photographs; each is also
written with an EXIF block built here (both byte orders, the Exif and GPS
sub-directories, every value type), a JFIF header and a comment. The replace
target gets its block-and-image pairs, the other targets take the images as
they are. Usage: make_seeds.py FOLDER
"""
import os
import struct
import subprocess
import sys
import tempfile


def picture(width, height, seed):
    """A P6 picture of gradients, rings and a checkerboard."""
    state = seed * 2654435761 + 1
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            state = (state * 1103515245 + 12345) & 0xFFFFFFFF
            noise = ((state >> 16) & 31) - 16
            ring = ((x - width // 3) ** 2 + (y - height // 2) ** 2) // 40 % 64
            rows += bytes((max(0, min(255, x * 255 // max(1, width) + noise)),
                           max(0, min(255, y * 255 // max(1, height) + ring - 32)),
                           200 if (x // 3 + y // 2) % 2 else 40))
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(rows)


def cjpeg(ppm, options):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.ppm")
        with open(source, "wb") as f:
            f.write(ppm)
        return subprocess.run(["cjpeg"] + options, input=ppm, stdout=subprocess.PIPE, check=True).stdout


def segment(code, payload):
    return bytes((0xFF, code)) + struct.pack(">H", len(payload) + 2) + payload


def tiff(little):
    """A TIFF block with a 0th directory, Exif and GPS sub-directories and a
    value of every type, in one byte order."""
    e = "<" if little else ">"
    entries0 = []  # (tag, type, count, value bytes)
    exif = []
    gps = []
    entries0.append((0x010F, 2, b"Camera maker\0"))
    entries0.append((0x0110, 2, b"Model 1\0"))
    entries0.append((0x0112, 3, struct.pack(e + "H", 6)))
    entries0.append((0x011A, 5, struct.pack(e + "II", 72, 1)))
    entries0.append((0x0128, 3, struct.pack(e + "H", 2)))
    entries0.append((0x0132, 2, b"2024:05:01 12:34:56\0"))
    exif.append((0x829A, 5, struct.pack(e + "II", 1, 250)))
    exif.append((0x829D, 5, struct.pack(e + "II", 28, 10)))
    exif.append((0x8827, 3, struct.pack(e + "H", 200)))
    exif.append((0x9000, 7, b"0230"))
    exif.append((0x9201, 10, struct.pack(e + "ii", -6, 1)))
    exif.append((0x9204, 10, struct.pack(e + "ii", -1, 3)))
    exif.append((0x9209, 3, struct.pack(e + "H", 16)))
    exif.append((0x920A, 5, struct.pack(e + "II", 50, 1)))
    exif.append((0x927C, 7, b"MAKERNOTE" + bytes(range(40))))
    exif.append((0x9286, 7, b"ASCII\0\0\0A user comment"))
    exif.append((0xA002, 4, struct.pack(e + "I", 16)))
    exif.append((0xA003, 9, struct.pack(e + "i", 16)))
    exif.append((0xA405, 1, b"\x23"))
    gps.append((0x0000, 1, b"\x02\x02\x00\x00"))
    gps.append((0x0001, 2, b"N\0"))
    gps.append((0x0002, 5, struct.pack(e + "IIIIII", 46, 1, 3, 1, 1234, 100)))
    gps.append((0x0006, 5, struct.pack(e + "II", 3000, 10)))

    def directory(entries, start, pointers):
        """Directory bytes at offset start with values after it."""
        count = len(entries) + len(pointers)
        values_at = start + 2 + 12 * count + 4
        head = struct.pack(e + "H", count)
        values = b""
        rows = []
        for tag, typ, value in entries:
            size = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1, 9: 4, 10: 8}[typ]
            n = len(value) // size
            if len(value) <= 4:
                rows.append((tag, struct.pack(e + "HHI", tag, typ, n) + value.ljust(4, b"\0")))
            else:
                rows.append((tag, struct.pack(e + "HHII", tag, typ, n, values_at + len(values))))
                values += value + (b"\0" if len(value) % 2 else b"")
        for tag, target in pointers:
            rows.append((tag, struct.pack(e + "HHII", tag, 4, 1, target)))
        rows.sort()
        return head + b"".join(r for _, r in rows) + struct.pack(e + "I", 0) + values

    # Lay out 0th, then Exif, then GPS; sizes first with placeholder offsets.
    probe0 = directory(entries0, 8, [(0x8769, 0), (0x8825, 0)])
    exif_at = 8 + len(probe0)
    probe_exif = directory(exif, exif_at, [])
    gps_at = exif_at + len(probe_exif)
    block = (b"II*\0" if little else b"MM\0*") + struct.pack(e + "I", 8)
    block += directory(entries0, 8, [(0x8769, exif_at), (0x8825, gps_at)])
    block += directory(exif, exif_at, [])
    block += directory(gps, gps_at, [])
    return block


def with_metadata(jpeg, little):
    """SOI, the EXIF APP1, the rest with a comment before the frame."""
    assert jpeg[:2] == b"\xff\xd8"
    app1 = segment(0xE1, b"Exif\0\0" + tiff(little))
    com = segment(0xFE, b"A comment of the picture")
    return jpeg[:2] + app1 + com + jpeg[2:]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    images = {}
    kinds = [
        ("base420", ["-sample", "2x2"]),
        ("base444", ["-sample", "1x1"]),
        ("base422", ["-sample", "2x1"]),
        ("base440", ["-sample", "1x2"]),
        ("grey", ["-grayscale"]),
        ("restart", ["-sample", "2x2", "-restart", "1B"]),
        ("optimized", ["-optimize", "-sample", "2x2"]),
        ("progressive", ["-progressive"]),
        ("quality100", ["-quality", "100", "-sample", "1x1"]),
    ]
    sizes = [(8, 8), (16, 16), (17, 13), (33, 20)]
    for name, options in kinds:
        for i, (width, height) in enumerate(sizes):
            data = cjpeg(picture(width, height, i + 1), options)
            images["%s-%dx%d" % (name, width, height)] = data
    for i, name in enumerate(sorted(images)):
        data = images[name]
        with open(os.path.join(out, name + ".jpg"), "wb") as f:
            f.write(data)
        with open(os.path.join(out, name + "-exif.jpg"), "wb") as f:
            f.write(with_metadata(data, i % 2 == 0))
    # The replace target: two-byte block length, the block, then the image.
    replace = os.path.join(out, "replace")
    os.makedirs(replace, exist_ok=True)
    for i, name in enumerate(sorted(images)[:8]):
        block = b"\0\0" + tiff(i % 2 == 0)
        with open(os.path.join(replace, name + ".bin"), "wb") as f:
            f.write(struct.pack("<H", len(block)) + block + with_metadata(images[name], i % 2 == 1))
        with open(os.path.join(replace, name + "-plain.bin"), "wb") as f:
            f.write(struct.pack("<H", len(block)) + block + images[name])


if __name__ == "__main__":
    main()
