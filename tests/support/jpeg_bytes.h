// Hand-built JPEG bytes for the reader tests: segments, frames, tables.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// FF code, the big-endian length (payload + 2), the payload.
Bytes Segment(int code, const Bytes& payload);
// Concatenation.
Bytes Join(std::initializer_list<Bytes> parts);
Bytes Text(const std::string& text);  // the characters, no terminator

Bytes Soi();
Bytes Eoi();
// A JFIF APP0 segment with the given version and densities.
Bytes Jfif(int major = 1, int minor = 2, int units = 1, int x = 72, int y = 72);
// An SOF0 segment with components (id, sampling byte, table).
Bytes Sof0(int width, int height, const std::vector<std::array<int, 3>>& components,
           int precision = 8);
// SOS for one component followed by entropy bytes.
Bytes Sos(const Bytes& entropy);

// Writes the bytes to a scratch file and returns its path.
std::string WriteScratch(const std::string& name, const Bytes& bytes);

// One directory entry of a hand-built TIFF block: numbers are encoded by
// type (rationals as numerator, denominator pairs); text is used for ASCII
// and UNDEFINED when set. raw_count replaces the count when not 0.
struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    std::vector<int64_t> numbers;
    std::string text;
    uint32_t raw_count = 0;
};

// The TIFF block (header, 0th directory, then the sub-directory when given,
// pointed at by a sub_pointer entry appended to the 0th: 0x8769 the Exif
// sub-directory, 0x8825 the GPS directory; then the values). The offset of
// the sub-directory is 8 + 2 + 12 * (entries of the 0th, the pointer
// included) + 4.
Bytes BuildTiff(bool little_endian, const std::vector<TiffEntry>& ifd0,
                const std::vector<TiffEntry>& sub = {}, uint16_t sub_pointer = 0x8769);
// An APP1 segment: "Exif", two zero bytes, the block.
Bytes ExifSegment(const Bytes& tiff);
