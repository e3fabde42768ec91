#!/usr/bin/env python3
"""Makes the photo files that the transform tests turn, from a real photo.

  make_transform_samples.py ultrahdr SOURCE OUT [--padding N] [--gainmap-exif ORIENTATION] [--video N]
      A gain-map photo in the Ultra HDR layout: SOURCE as the primary image
      (its own XMP dropped) with an XMP container directory and an MPF index,
      followed by a gain map made from SOURCE (grey, a quarter of its size)
      with an XMP of its own. --padding wraps the primary XMP in an xpacket
      with N bytes of whitespace padding; --gainmap-exif gives the gain map
      an EXIF block of its own with that Orientation and its dimensions;
      --video appends N bytes of a video after the gain map, listed in the
      directory and by a motion-photo offset from the end of the file.

  make_transform_samples.py thumbnail SOURCE OUT --kind rgb|jpeg [--orientation N]
      SOURCE with its EXIF block replaced by a small one: Orientation N, the
      dimensions, and an IFD1 thumbnail an eighth of the size that states
      its own ImageWidth and ImageLength: uncompressed RGB in one strip, or
      a baseline JPEG.

The output depends on SOURCE and the options alone: the pictures come from
djpeg and cjpeg of libjpeg, run with fixed options, nothing is random.
"""
import argparse
import struct
import subprocess
import sys


def segments(jpeg):
    """(marker, whole segment bytes) of the header up to the scan, and the rest from the scan on."""
    assert jpeg[:2] == b"\xff\xd8", "not a JPEG file"
    at = 2
    found = []
    while at + 4 <= len(jpeg) and jpeg[at] == 0xFF:
        marker = jpeg[at + 1]
        if marker == 0xDA:
            break
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        found.append((marker, jpeg[at:at + 2 + length]))
        at += 2 + length
    return found, jpeg[at:]


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def run(args, data=None):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def scaled_jpeg(source, scale, grey):
    """SOURCE decoded at the scale by djpeg and encoded again, baseline, by cjpeg."""
    options = ["-scale", scale] + (["-grayscale"] if grey else [])
    pnm = run(["djpeg"] + options + ["-pnm", source])
    return run(["cjpeg", "-quality", "85", "-baseline", "-optimize"], pnm)


def frame_size(jpeg):
    for marker, data in segments(jpeg)[0]:
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[5:9])
            return width, height
    raise ValueError("no frame header")


def is_xmp(marker, data):
    return marker == 0xE1 and data[4:].startswith(b"http://ns.adobe.com/xap/1.0/\0")


def is_exif(marker, data):
    return marker == 0xE1 and data[4:10] == b"Exif\0\0"


class Tiff:
    """A little-endian TIFF block built directory by directory."""

    def __init__(self):
        self.data = bytearray(b"II*\0\x08\0\0\0")

    @staticmethod
    def entry(tag, kind, count, value):
        return struct.pack("<HHI", tag, kind, count) + value

    def directory(self, entries, extra=b""):
        """Appends a directory of (tag, type, count, 4 value bytes) and the bytes it points into.
        Returns the offsets of the directory and of its next-directory field."""
        at = len(self.data)
        self.data += struct.pack("<H", len(entries))
        for item in sorted(entries):
            self.data += self.entry(*item)
        next_field = len(self.data)
        self.data += b"\0\0\0\0" + extra
        return at, next_field


def short(value):
    return struct.pack("<HH", value, 0)


def long(value):
    return struct.pack("<I", value)


def exif_block(orientation, width, height, thumbnail=None):
    """A TIFF block: IFD0 (Orientation, ImageWidth, ImageLength, the EXIF IFD), the EXIF IFD
    (PixelXDimension, PixelYDimension) and, with a thumbnail (kind, width, height, bytes), IFD1."""
    tiff = Tiff()
    ifd0_size = 2 + 4 * 12 + 4
    exif_at = 8 + ifd0_size
    tiff.directory([(0x0100, 3, 1, short(width)), (0x0101, 3, 1, short(height)),
                    (0x0112, 3, 1, short(orientation)), (0x8769, 4, 1, long(exif_at))])
    next_field = 8 + 2 + 4 * 12
    tiff.directory([(0xA002, 4, 1, long(width)), (0xA003, 4, 1, long(height))])
    if thumbnail is None:
        return bytes(tiff.data)
    kind, thumb_width, thumb_height, pixels = thumbnail
    ifd1_at = len(tiff.data)
    struct.pack_into("<I", tiff.data, next_field, ifd1_at)
    if kind == "rgb":
        count = 10
        bits_at = ifd1_at + 2 + count * 12 + 4
        strip_at = bits_at + 6
        tiff.directory([(0x0100, 3, 1, short(thumb_width)), (0x0101, 3, 1, short(thumb_height)),
                        (0x0102, 3, 3, long(bits_at)), (0x0103, 3, 1, short(1)), (0x0106, 3, 1, short(2)),
                        (0x0111, 4, 1, long(strip_at)), (0x0112, 3, 1, short(orientation)),
                        (0x0115, 3, 1, short(3)), (0x0116, 3, 1, short(thumb_height)),
                        (0x0117, 4, 1, long(len(pixels)))],
                       struct.pack("<HHH", 8, 8, 8) + pixels)
    else:
        count = 5
        jpeg_at = ifd1_at + 2 + count * 12 + 4
        tiff.directory([(0x0100, 3, 1, short(thumb_width)), (0x0101, 3, 1, short(thumb_height)),
                        (0x0103, 3, 1, short(6)), (0x0201, 4, 1, long(jpeg_at)),
                        (0x0202, 4, 1, long(len(pixels)))], pixels)
    return bytes(tiff.data)


def replace_exif(jpeg, block, drop_xmp=False):
    """The file with its EXIF segment (or none) replaced by one holding the block, right after SOI."""
    head, rest = segments(jpeg)
    kept = [data for marker, data in head if not is_exif(marker, data) and not (drop_xmp and is_xmp(marker, data))]
    exif = segment(0xE1, b"Exif\0\0" + block) if block is not None else b""
    return b"\xff\xd8" + exif + b"".join(kept) + rest


PRIMARY_XMP = """<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Adobe XMP Core 5.1.2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:Container="http://ns.google.com/photos/1.0/container/"
    xmlns:Item="http://ns.google.com/photos/1.0/container/item/"
    xmlns:hdrgm="http://ns.adobe.com/hdr-gain-map/1.0/"{camera}
    hdrgm:Version="1.0">
   <Container:Directory>
    <rdf:Seq>
     <rdf:li rdf:parseType="Resource">
      <Container:Item
        Item:Semantic="Primary"
        Item:Mime="image/jpeg"/>
     </rdf:li>
     <rdf:li rdf:parseType="Resource">
      <Container:Item
        Item:Semantic="GainMap"
        Item:Mime="image/jpeg"
        Item:Length="{gain_map_length}"/>
     </rdf:li>{video_item}
    </rdf:Seq>
   </Container:Directory>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>"""

CAMERA_ATTRIBUTES = """
    xmlns:GCamera="http://ns.google.com/photos/1.0/camera/"
    GCamera:MicroVideo="1"
    GCamera:MicroVideoVersion="1"
    GCamera:MicroVideoOffset="{video_length}"
    GCamera:MicroVideoPresentationTimestampUs="0\""""

VIDEO_ITEM = """
     <rdf:li rdf:parseType="Resource">
      <Container:Item
        Item:Semantic="MotionPhoto"
        Item:Mime="video/mp4"
        Item:Length="{video_length}"
        Item:Padding="0"/>
     </rdf:li>"""

GAIN_MAP_XMP = """<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Adobe XMP Core 5.1.2">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:hdrgm="http://ns.adobe.com/hdr-gain-map/1.0/"
    hdrgm:Version="1.0"
    hdrgm:GainMapMin="0"
    hdrgm:GainMapMax="2.3"
    hdrgm:Gamma="1"
    hdrgm:OffsetSDR="0.015625"
    hdrgm:OffsetHDR="0.015625"
    hdrgm:HDRCapacityMin="0"
    hdrgm:HDRCapacityMax="2.3"
    hdrgm:BaseRenditionIsHDR="False"/>
 </rdf:RDF>
</x:xmpmeta>"""

XMP_HEADER = b"http://ns.adobe.com/xap/1.0/\0"


def xmp_segment(text, padding):
    if padding > 0:
        lines = (" " * 99 + "\n") * (padding // 100) + " " * (padding % 100)
        text = ('<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n' + text + "\n" + lines +
                '<?xpacket end="w"?>')
    return segment(0xE1, XMP_HEADER + text.encode("utf-8"))


def mpf_segment(primary_size, gain_map_size, gain_map_offset):
    """An APP2 MPF segment (little-endian) listing the primary image and the gain map."""
    entries_at = 8 + 2 + 3 * 12 + 4
    body = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 3)
    body += struct.pack("<HHI", 0xB000, 7, 4) + b"0100"
    body += struct.pack("<HHII", 0xB001, 4, 1, 2)
    body += struct.pack("<HHII", 0xB002, 7, 32, entries_at)
    body += struct.pack("<I", 0)
    body += struct.pack("<IIIHH", 0x030000, primary_size, 0, 0, 0)
    body += struct.pack("<IIIHH", 0x000000, gain_map_size, gain_map_offset, 0, 0)
    return segment(0xE2, b"MPF\0" + body)


def video_bytes(size):
    """A stand-in for an MP4 video: an ftyp box, then a counting pattern."""
    head = struct.pack(">I", 24) + b"ftypmp42" + struct.pack(">I", 0) + b"isommp42"
    body = bytes((i * 7 + 3) & 0xFF for i in range(max(0, size - len(head))))
    return (head + body)[:size]


def ultrahdr(args):
    with open(args.source, "rb") as f:
        photo = f.read()
    gain_map = scaled_jpeg(args.source, "1/4", True)
    width, height = frame_size(gain_map)
    head, rest = segments(gain_map)
    extra = b""
    if args.gainmap_exif:
        extra += segment(0xE1, b"Exif\0\0" + exif_block(args.gainmap_exif, width, height))
    extra += xmp_segment(GAIN_MAP_XMP, 0)
    gain_map = b"\xff\xd8" + extra + b"".join(data for _, data in head) + rest

    video = video_bytes(args.video) if args.video else b""
    xmp = PRIMARY_XMP.format(
        camera=CAMERA_ATTRIBUTES.format(video_length=len(video)) if video else "",
        gain_map_length=len(gain_map),
        video_item=VIDEO_ITEM.format(video_length=len(video)) if video else "")
    # The primary: SOI, its EXIF, the container XMP, the MPF index, then the rest of its header.
    photo_head, photo_rest = segments(photo)
    exif = b"".join(data for marker, data in photo_head if is_exif(marker, data))
    others = b"".join(data for marker, data in photo_head if not is_exif(marker, data) and not is_xmp(marker, data))
    before_mpf = b"\xff\xd8" + exif + xmp_segment(xmp, args.padding)
    mpf_size = len(mpf_segment(0, 0, 0))
    primary_size = len(before_mpf) + mpf_size + len(others) + len(photo_rest)
    mp_header = len(before_mpf) + 8
    mpf = mpf_segment(primary_size, len(gain_map), primary_size - mp_header)
    with open(args.out, "wb") as f:
        f.write(before_mpf + mpf + others + photo_rest + gain_map + video)


def thumbnail(args):
    with open(args.source, "rb") as f:
        photo = f.read()
    width, height = frame_size(photo)
    if args.kind == "rgb":
        ppm = run(["djpeg", "-scale", "1/8", "-pnm", args.source])
        fields = ppm.split(maxsplit=4)
        thumb = ("rgb", int(fields[1]), int(fields[2]), fields[4])
        assert fields[0] == b"P6" and len(thumb[3]) == thumb[1] * thumb[2] * 3
    else:
        jpeg = scaled_jpeg(args.source, "1/8", False)
        thumb = ("jpeg",) + frame_size(jpeg) + (jpeg,)
    block = exif_block(args.orientation, width, height, thumb)
    with open(args.out, "wb") as f:
        f.write(replace_exif(photo, block))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    hdr = commands.add_parser("ultrahdr")
    hdr.add_argument("source")
    hdr.add_argument("out")
    hdr.add_argument("--padding", type=int, default=0)
    hdr.add_argument("--gainmap-exif", type=int, default=0)
    hdr.add_argument("--video", type=int, default=0)
    thumb = commands.add_parser("thumbnail")
    thumb.add_argument("source")
    thumb.add_argument("out")
    thumb.add_argument("--kind", choices=["rgb", "jpeg"], required=True)
    thumb.add_argument("--orientation", type=int, default=1)
    args = parser.parse_args()
    ultrahdr(args) if args.command == "ultrahdr" else thumbnail(args)


if __name__ == "__main__":
    sys.exit(main())
