#!/usr/bin/env python3
"""Draws the programs' pictures (icons, bitmaps, cursor) into a folder.

Every picture is drawn here from simple shapes and written as a Windows .ico,
.bmp or .cur file with the standard library alone, so the resources of both
programs come from this script and nothing else. Usage: make_images.py FOLDER
"""
import os
import struct
import sys

# Colours (r, g, b); None is transparent (icons and cursors only).
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
DARK_GREY = (128, 128, 128)
GREY = (192, 192, 192)  # mapped to the button face when loaded with 3-D colours
RED = (255, 0, 0)
DARK_RED = (128, 0, 0)
GREEN = (0, 255, 0)
DARK_GREEN = (0, 128, 0)
BLUE = (0, 0, 255)
NAVY = (0, 0, 128)
YELLOW = (255, 255, 0)
OLIVE = (128, 128, 0)
CYAN = (0, 255, 255)
TEAL = (0, 128, 128)
MAGENTA = (255, 0, 255)
PURPLE = (128, 0, 128)

# The standard 16-colour palette of Windows.
VGA16 = [BLACK, DARK_RED, DARK_GREEN, OLIVE, NAVY, PURPLE, TEAL, GREY,
         DARK_GREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE]

SKY = (96, 160, 240)
SUN = (255, 220, 64)
HILL = (40, 160, 64)
FRAME = (70, 50, 30)
FOLDER = (240, 200, 80)
FOLDER_DARK = (180, 140, 40)


class Canvas:
    def __init__(self, width, height, fill=None):
        self.width = width
        self.height = height
        self.pixels = [[fill] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def get(self, x, y):
        return self.pixels[y][x]

    def fill_rect(self, x0, y0, x1, y1, colour):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), both included."""
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                self.set(x, y, colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.line(x0, y0, x1, y0, colour)
        self.line(x1, y0, x1, y1, colour)
        self.line(x1, y1, x0, y1, colour)
        self.line(x0, y1, x0, y0, colour)

    def line(self, x0, y0, x1, y1, colour, width=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        error = dx + dy
        while True:
            self.dot(x0, y0, colour, width)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * error
            if e2 >= dy:
                error += dy
                x0 += sx
            if e2 <= dx:
                error += dx
                y0 += sy

    def dot(self, x, y, colour, width=1):
        if width <= 1:
            self.set(x, y, colour)
            return
        r = width / 2.0
        for yy in range(int(y - r), int(y + r) + 1):
            for xx in range(int(x - r), int(x + r) + 1):
                if (xx - x) ** 2 + (yy - y) ** 2 <= r * r:
                    self.set(xx, yy, colour)

    def disc(self, cx, cy, radius, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.set(x, y, colour)

    def ring(self, cx, cy, radius, colour, thickness=1.0):
        for y in range(self.height):
            for x in range(self.width):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if radius - thickness <= d <= radius:
                    self.set(x, y, colour)

    def polygon(self, points, colour):
        """Fills a polygon by the even-odd rule at pixel centres."""
        for y in range(self.height):
            yc = y + 0.5
            crossings = []
            for i in range(len(points)):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % len(points)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    crossings.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            crossings.sort()
            for a, b in zip(crossings[0::2], crossings[1::2]):
                for x in range(self.width):
                    if a <= x + 0.5 < b:
                        self.set(x, y, colour)

    def blit(self, other, ox, oy):
        for y in range(other.height):
            for x in range(other.width):
                if other.pixels[y][x] is not None:
                    self.set(ox + x, oy + y, other.pixels[y][x])

    def colours(self):
        seen = []
        for row in self.pixels:
            for c in row:
                if c is not None and c not in seen:
                    seen.append(c)
        return seen


# --- a tiny font of 5 x 7 glyphs for the logo and the icons' marks -----------

GLYPHS = {
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    "v": ["00000", "00000", "10001", "10001", "10001", "01010", "00100"],
    " ": ["00000"] * 7,
}


def draw_text(canvas, x, y, text, colour, scale=1):
    for ch in text:
        glyph = GLYPHS[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "1":
                    canvas.fill_rect(x + gx * scale, y + gy * scale,
                                     x + gx * scale + scale - 1, y + gy * scale + scale - 1, colour)
        x += 6 * scale


# --- file writers ---------------------------------------------------------------

def nearest(colour, palette):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def make_palette(canvas, bpp, fixed=None):
    size = 1 << bpp
    if fixed is not None:
        palette = list(fixed)
    else:
        palette = canvas.colours()
        if len(palette) > size:
            raise ValueError("too many colours for %d bits" % bpp)
    if not palette:
        palette = [BLACK]
    return palette + [BLACK] * (size - len(palette))


def pack_rows(canvas, bpp, palette, transparent_index=0):
    """Bottom-up rows of palette indices, each padded to four bytes."""
    cache = {}
    data = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        bits = []
        for x in range(canvas.width):
            c = canvas.pixels[y][x]
            if c is None:
                bits.append(transparent_index)
                continue
            if c not in cache:
                cache[c] = palette.index(c) if c in palette else nearest(c, palette)
            bits.append(cache[c])
        row = bytearray()
        per_byte = 8 // bpp
        for i in range(0, len(bits), per_byte):
            byte = 0
            for j in range(per_byte):
                value = bits[i + j] if i + j < len(bits) else 0
                byte |= value << (8 - bpp * (j + 1))
            row.append(byte)
        while len(row) % 4:
            row.append(0)
        data += row
    return bytes(data)


def mask_rows(canvas):
    """The AND mask of an icon: 1 where transparent."""
    data = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray()
        for x0 in range(0, canvas.width, 8):
            byte = 0
            for j in range(8):
                x = x0 + j
                if x < canvas.width and canvas.pixels[y][x] is None:
                    byte |= 0x80 >> j
            row.append(byte)
        while len(row) % 4:
            row.append(0)
        data += row
    return bytes(data)


def palette_bytes(palette):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)


def info_header(width, height, bpp, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, image_size, 0, 0, colours, 0)


def write_bmp(path, canvas, bpp, fixed=None):
    palette = make_palette(canvas, bpp, fixed)
    pixels = pack_rows(canvas, bpp, palette)
    header = info_header(canvas.width, canvas.height, bpp, len(pixels), len(palette))
    offset = 14 + len(header) + 4 * len(palette)
    with open(path, "wb") as out:
        out.write(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset))
        out.write(header)
        out.write(palette_bytes(palette))
        out.write(pixels)


def icon_image(canvas, bpp, fixed=None):
    palette = make_palette(canvas, bpp, fixed)
    xor = pack_rows(canvas, bpp, palette)
    mask = mask_rows(canvas)
    header = info_header(canvas.width, canvas.height * 2, bpp, len(xor) + len(mask), 0)
    return header + palette_bytes(palette) + xor + mask


def write_icon_file(path, images, kind=1, hotspot=(0, 0)):
    """images: list of (canvas, bpp, fixed palette or None)."""
    blobs = [icon_image(c, bpp, fixed) for c, bpp, fixed in images]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, kind, len(images))
    for (canvas, bpp, _), blob in zip(images, blobs):
        colours = (1 << bpp) if bpp < 8 else 0
        if kind == 1:
            planes, bits = 1, bpp
        else:
            planes, bits = hotspot
        directory += struct.pack("<BBBBHHII", canvas.width % 256, canvas.height % 256, colours, 0,
                                 planes, bits, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as out:
        out.write(directory)
        for blob in blobs:
            out.write(blob)


def monochrome(canvas, dark_below=128):
    """Black and white version of a picture, keeping transparency."""
    out = Canvas(canvas.width, canvas.height)
    for y in range(canvas.height):
        for x in range(canvas.width):
            c = canvas.pixels[y][x]
            if c is not None:
                out.pixels[y][x] = BLACK if sum(c) / 3 < dark_below else WHITE
    return out


# --- the pictures ---------------------------------------------------------------

def photo(size, mark=None, vga=False):
    """A framed landscape photograph: sky, sun, hill. The program's icon.
    With vga, drawn in colours of the 16-colour palette."""
    c = Canvas(size, size)
    s = size / 32.0
    c.fill_rect(int(1 * s), int(4 * s), size - 1 - int(1 * s), size - 1 - int(4 * s), DARK_RED if vga else FRAME)
    c.fill_rect(int(3 * s), int(6 * s), size - 1 - int(3 * s), size - 1 - int(6 * s), CYAN if vga else SKY)
    c.disc(22 * s, 12 * s, 3.5 * s, YELLOW if vga else SUN)
    c.polygon([(3 * s, 24 * s), (12 * s, 14 * s), (19 * s, 21 * s), (23 * s, 18 * s),
               (29 * s, 24 * s), (29 * s, 26 * s), (3 * s, 26 * s)], GREEN if vga else HILL)
    c.fill_rect(int(3 * s), int(22 * s), size - 1 - int(3 * s), size - 1 - int(6 * s), DARK_GREEN)
    if mark == "remove":
        c.disc(25 * s, 25 * s, 6.5 * s, RED)
        c.line(int(21 * s), int(25 * s), int(29 * s), int(25 * s), WHITE, width=max(1, int(2 * s)))
    return c


def image_icon():
    """The file list's row icon: a small photograph on a page."""
    c = Canvas(16, 16)
    c.polygon([(2, 0), (11, 0), (14, 3), (14, 16), (2, 16)], WHITE)
    c.line(2, 0, 10, 0, DARK_GREY)
    c.line(2, 0, 2, 15, DARK_GREY)
    c.line(2, 15, 13, 15, DARK_GREY)
    c.line(13, 3, 13, 15, DARK_GREY)
    c.line(10, 0, 13, 3, DARK_GREY)
    c.fill_rect(4, 5, 11, 12, BLUE)
    c.set(9, 6, YELLOW)
    c.set(10, 6, YELLOW)
    c.polygon([(4, 12), (7, 8), (9, 10), (12, 12)], DARK_GREEN)
    return c


def error_icon():
    c = Canvas(32, 32)
    c.disc(16, 16, 14.5, RED)
    c.ring(16, 16, 14.5, DARK_RED, 1.2)
    c.line(10, 10, 21, 21, WHITE, width=4)
    c.line(21, 10, 10, 21, WHITE, width=4)
    return c


def question_icon():
    c = Canvas(32, 32)
    c.disc(16, 15, 13.5, WHITE)
    c.ring(16, 15, 13.5, NAVY, 1.2)
    c.polygon([(9, 25), (7, 31), (14, 27)], WHITE)
    c.line(9, 26, 7, 31, NAVY)
    c.line(7, 31, 14, 27, NAVY)
    c.ring(16, 11, 5.5, BLUE, 2.5)
    c.fill_rect(9, 11, 15, 17, WHITE)  # open the hook on the left and below
    c.fill_rect(15, 15, 17, 19, BLUE)
    c.fill_rect(15, 21, 17, 23, BLUE)
    return c


def warning_icon():
    c = Canvas(32, 32)
    c.polygon([(16, 1), (31, 30), (1, 30)], BLACK)
    c.polygon([(16, 4), (28.5, 28.5), (3.5, 28.5)], YELLOW)
    c.fill_rect(15, 11, 17, 21, BLACK)
    c.fill_rect(15, 24, 17, 26, BLACK)
    return c


def information_icon():
    c = Canvas(32, 32)
    c.disc(16, 16, 14.5, BLUE)
    c.ring(16, 16, 14.5, NAVY, 1.2)
    c.fill_rect(15, 7, 17, 9, WHITE)
    c.fill_rect(15, 13, 17, 24, WHITE)
    c.fill_rect(13, 13, 15, 14, WHITE)
    c.fill_rect(13, 24, 19, 25, WHITE)
    return c


def folder(open_folder):
    c = Canvas(16, 16)
    c.fill_rect(1, 3, 6, 4, FOLDER_DARK)
    c.fill_rect(1, 4, 14, 13, FOLDER)
    c.rect(1, 4, 14, 13, FOLDER_DARK)
    if open_folder:
        c.polygon([(4, 7), (16, 7), (13, 14), (1, 14)], (255, 232, 140))
        c.line(4, 7, 15, 7, FOLDER_DARK)
        c.line(15, 7, 13, 13, FOLDER_DARK)
    return c


def drive(kind):
    c = Canvas(16, 16)
    if kind == "cdrom":
        c.disc(8, 8, 7, GREY)
        c.ring(8, 8, 7, DARK_GREY)
        c.disc(8, 8, 2, MAGENTA)
        c.ring(8, 8, 2.5, DARK_GREY)
        c.line(9, 4, 12, 6, WHITE)
        return c
    if kind == "ram":
        c.fill_rect(1, 5, 14, 10, DARK_GREEN)
        for x in range(2, 14, 2):
            c.set(x, 4, (200, 180, 0))
            c.set(x, 11, (200, 180, 0))
        c.fill_rect(3, 6, 5, 9, BLACK)
        c.fill_rect(7, 6, 9, 9, BLACK)
        c.fill_rect(11, 6, 13, 9, BLACK)
        return c
    if kind == "computer":
        c.fill_rect(2, 1, 13, 10, GREY)
        c.rect(2, 1, 13, 10, DARK_GREY)
        c.fill_rect(4, 3, 11, 8, TEAL)
        c.fill_rect(6, 11, 9, 12, DARK_GREY)
        c.fill_rect(3, 13, 12, 14, GREY)
        c.rect(3, 13, 12, 14, DARK_GREY)
        return c
    # A drive box: fixed, removable, network and unknown drives.
    top = 5 if kind != "network" else 3
    c.fill_rect(1, top, 14, top + 6, GREY)
    c.rect(1, top, 14, top + 6, DARK_GREY)
    c.line(2, top + 1, 13, top + 1, WHITE)
    if kind == "fixed":
        c.fill_rect(11, top + 4, 12, top + 4, GREEN)
    elif kind == "removable":
        c.fill_rect(3, top + 3, 10, top + 4, BLACK)
    elif kind == "network":
        c.fill_rect(11, top + 4, 12, top + 4, GREEN)
        c.line(7, top + 7, 7, 13, BLACK)
        c.line(2, 13, 13, 13, BLACK)
    elif kind == "unknown":
        c.line(6, top + 2, 8, top + 2, BLUE)
        c.set(9, top + 3, BLUE)
        c.set(8, top + 4, BLUE)
        c.set(7, top + 5, BLUE)
    return c


def tree_strip():
    """Nine 16 x 16 images; the magenta of the top-left pixel is transparent."""
    c = Canvas(16 * 9, 16, MAGENTA)
    images = [folder(False), folder(True), drive("fixed"), drive("removable"), drive("cdrom"),
              drive("ram"), drive("network"), drive("unknown"), drive("computer")]
    for i, image in enumerate(images):
        c.blit(image, 16 * i, 0)
    return c


def arrow_head(c, x, y, direction, colour):
    """A small filled arrow head with its tip at (x, y)."""
    dx, dy = direction
    px, py = -dy, dx
    c.polygon([(x + 0.5 + dx * 1.5, y + 0.5 + dy * 1.5),
               (x + 0.5 - dx * 3 + px * 3, y + 0.5 - dy * 3 + py * 3),
               (x + 0.5 - dx * 3 - px * 3, y + 0.5 - dy * 3 - py * 3)], colour)


def mirror_button(horizontal):
    c = Canvas(16, 16, GREY)
    if horizontal:  # mirror by X: left and right change places
        for y in range(1, 15, 2):
            c.set(7, y, DARK_GREY)
            c.set(8, y, DARK_GREY)
        c.line(2, 8, 13, 8, NAVY)
        arrow_head(c, 1, 8, (-1, 0), NAVY)
        arrow_head(c, 14, 8, (1, 0), NAVY)
    else:  # mirror by Y: top and bottom change places
        for x in range(1, 15, 2):
            c.set(x, 7, DARK_GREY)
            c.set(x, 8, DARK_GREY)
        c.line(8, 2, 8, 13, NAVY)
        arrow_head(c, 8, 1, (0, -1), NAVY)
        arrow_head(c, 8, 14, (0, 1), NAVY)
    return c


def rotate_button(degrees):
    """A circular arrow: 90 clockwise, 270 counter-clockwise, 180 a half turn."""
    import math
    c = Canvas(16, 16, GREY)
    clockwise = degrees != 270
    sweep = 180 if degrees == 180 else 270
    start = 90  # degrees, measured counter-clockwise from the right, y up
    steps = 60
    last = None
    for i in range(steps + 1):
        a = start - sweep * i / steps if clockwise else start + sweep * i / steps
        x = 8 + 5.5 * math.cos(math.radians(a))
        y = 8 - 5.5 * math.sin(math.radians(a))
        c.dot(int(round(x)), int(round(y)), NAVY, 2)
        last = (a, x, y)
    a, x, y = last
    # Tangent direction of travel at the end of the arc.
    if clockwise:
        d = (math.sin(math.radians(a)), math.cos(math.radians(a)))
    else:
        d = (-math.sin(math.radians(a)), -math.cos(math.radians(a)))
    arrow_head(c, int(round(x + d[0])), int(round(y + d[1])), (round(d[0]), round(d[1])), NAVY)
    return c


def upright_button():
    """A photo turned from lying on its side to standing: a sideways frame in
    outline behind an upright white frame with an arrow pointing up."""
    c = Canvas(16, 16, GREY)
    c.rect(1, 9, 10, 14, DARK_GREY)
    c.fill_rect(6, 1, 13, 13, WHITE)
    c.rect(6, 1, 13, 13, BLACK)
    c.line(9, 5, 9, 11, NAVY, 2)
    arrow_head(c, 9, 3, (0, -1), NAVY)
    return c


def link_cursor():
    """A pointing hand; the tip of the finger is the hot spot (6, 0)."""
    c = Canvas(32, 32)
    outline = [(5, 1), (6, 0), (8, 1), (8, 8), (10, 7), (12, 8), (14, 8), (16, 9), (18, 10),
               (18, 17), (16, 21), (16, 23), (6, 23), (6, 21), (2, 15), (2, 12), (4, 11), (5, 13)]
    c.polygon(outline, BLACK)
    inner = [(6, 2), (7, 2), (7, 11), (8, 11), (8, 9), (10, 9), (10, 11), (11, 11), (11, 9),
             (13, 9), (13, 11), (14, 11), (14, 10), (16, 11), (17, 11), (17, 16), (15, 20),
             (15, 22), (7, 22), (7, 20), (3, 14), (3, 13), (4, 13), (6, 16)]
    c.polygon(inner, WHITE)
    return c


def logo():
    """The uninstaller's banner: a tall blue panel with the icon and the name."""
    c = Canvas(92, 215, NAVY)
    # Bands getting lighter towards the bottom, in the 16 standard colours.
    for y in range(215):
        if y > 140 and (y % 4 == 0):
            c.fill_rect(0, y, 91, y, BLUE)
        if y > 180 and (y % 2 == 0):
            c.fill_rect(0, y, 91, y, BLUE)
    c.fill_rect(0, 0, 91, 1, CYAN)
    c.fill_rect(0, 213, 91, 214, CYAN)
    big = photo(64, vga=True)
    c.blit(big, 14, 18)
    draw_text(c, 17, 100, "VISTA", WHITE, 2)
    draw_text(c, 23, 120, "RIUM", WHITE, 2)
    draw_text(c, 34, 144, "v1.2", YELLOW, 1)
    return c


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_images.py FOLDER\n")
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    path = lambda name: os.path.join(out, name)

    write_icon_file(path("AppIcon.ico"), [(photo(32), 8, None), (photo(16), 8, None)])
    write_icon_file(path("RemoverIcon.ico"), [(photo(32, "remove", vga=True), 4, VGA16)])
    write_icon_file(path("ImageIcon.ico"), [(image_icon(), 4, VGA16)])
    for name, draw in (("IconError", error_icon), ("IconQuestion", question_icon),
                       ("IconWarning", warning_icon), ("IconInformation", information_icon)):
        picture = draw()
        write_icon_file(path(name + ".ico"), [(monochrome(picture), 1, [BLACK, WHITE]),
                                              (picture, 4, VGA16)])
    write_bmp(path("TreeImage.bmp"), tree_strip(), 8)
    write_bmp(path("MirrorX.bmp"), mirror_button(True), 4, VGA16)
    write_bmp(path("MirrorY.bmp"), mirror_button(False), 4, VGA16)
    for degrees in (90, 180, 270):
        write_bmp(path("Rotate%d.bmp" % degrees), rotate_button(degrees), 4, VGA16)
    write_bmp(path("RotateUpright.bmp"), upright_button(), 4, VGA16)
    write_icon_file(path("LinkCursor.cur"), [(link_cursor(), 1, [BLACK, WHITE])], kind=2, hotspot=(6, 0))
    write_bmp(path("LogoBitmap.bmp"), logo(), 4, VGA16)
    return 0


if __name__ == "__main__":
    sys.exit(main())
