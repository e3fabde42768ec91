// Whether a JPEG image's entropy-coded data decodes whole (portable engine):
// every block of the frame's MCU count decodes, each restart interval ends
// on its restart marker, and the data ends where a marker begins, with no
// bytes a decoder would pass over as extraneous. The check a rewritten photo
// must pass before it may replace the old one, and the test of every
// transform's output.
#pragma once

#include <cstdint>
#include <cstdio>

enum class ScanCheck : int32_t {
    Whole = 0,
    Damaged = 1,     // the data is cut short, damaged, or followed by extraneous bytes
    NotChecked = 2,  // a kind of image this check does not decode (progressive, arithmetic,
                     // 12-bit, CMYK, several scans), or memory short
};

// Checks the image whose SOI stands at file offset `start` of the stream.
// The stream's position is changed.
ScanCheck CheckJpegScan(std::FILE* stream, int64_t start);
