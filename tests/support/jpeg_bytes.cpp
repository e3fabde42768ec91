// Hand-built JPEG bytes for the reader tests.

#include "support/jpeg_bytes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "base/file_io.h"
#include "support/test_paths.h"

// The length counts its own two bytes but not the FF and code before it, so a three-byte payload
// gives 00 05. Two bytes hold at most 65535, so a payload may have up to 65533 bytes.
Bytes Segment(int code, const Bytes& payload) {
    size_t length = payload.size() + 2;
    Bytes out(4 + payload.size());
    out[0] = 0xFF;
    out[1] = static_cast<uint8_t>(code);
    out[2] = static_cast<uint8_t>(length >> 8);
    out[3] = static_cast<uint8_t>(length);
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Soi() {
    return {0xFF, 0xD8};
}
Bytes Eoi() {
    return {0xFF, 0xD9};
}

// The densities go high byte first, so 300 becomes 1, 44. The two closing zeros are the
// thumbnail's width and height, meaning that none follows.
Bytes Jfif(int major, int minor, int units, int x, int y) {
    return Segment(
        0xE0, {'J', 'F', 'I', 'F', 0, static_cast<uint8_t>(major), static_cast<uint8_t>(minor),
               static_cast<uint8_t>(units), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x),
               static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(y), 0, 0});
}

// The frame header stores the height before the width, the reverse of the parameter order. Each
// component adds three bytes.
Bytes Sof0(int width, int height, const std::vector<std::array<int, 3>>& components,
           int precision) {
    Bytes payload = {static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8),
                     static_cast<uint8_t>(height),    static_cast<uint8_t>(width >> 8),
                     static_cast<uint8_t>(width),     static_cast<uint8_t>(components.size())};
    for (const auto& c : components)
        for (int v : c) payload.push_back(static_cast<uint8_t>(v));
    return Segment(0xC0, payload);
}

// The six header bytes give a segment length of 8. The entropy bytes follow outside that length
// and are copied as given, so the caller supplies any byte stuffing and the end marker.
Bytes Sos(const Bytes& entropy) {
    return Join({Segment(0xDA, {1, 1, 0x00, 0, 63, 0}), entropy});
}

namespace {

// One folder per test process, so that tests run in parallel do not share
// files; removed when the process ends.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
#ifdef _WIN32
        path = ScratchDir("jpeg-bytes-" + std::to_string(_getpid()));
#else
        path = ScratchDir("jpeg-bytes-" + std::to_string(getpid()));
#endif
    }
    ~ScratchFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

std::string WriteScratch(const std::string& name, const Bytes& bytes) {
    // Made on the first call and shared by later ones, so writing the same name again replaces the
    // earlier file.
    static ScratchFolder folder;
    const std::string& dir = folder.path;
    std::string path = dir + "/" + name;
    std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
    if (out) {
        // Empty input skips the write but still leaves an empty file behind.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return path;
}

namespace {

// Overwrites bytes that must already exist; it never grows the vector. The value 42 in two bytes
// becomes 2A 00 in little-endian order and 00 2A in big-endian.
void Put(Bytes* out, size_t at, uint64_t value, int size, bool little_endian) {
    for (int i = 0; i < size; ++i) {
        int shift = little_endian ? 8 * i : 8 * (size - 1 - i);
        (*out)[at + i] = static_cast<uint8_t>(value >> shift);
    }
}

Bytes EncodeValue(const TiffEntry& entry, bool little_endian, uint32_t* count) {
    Bytes value;
    // Type 2 takes its text even when empty, which gives a lone zero byte and a count of 1. Type 7
    // without text falls through to the numbers, one byte each.
    if (entry.type == 2 || (entry.type == 7 && !entry.text.empty())) {
        value.assign(entry.text.begin(), entry.text.end());
        if (entry.type == 2) value.push_back(0);
        *count = static_cast<uint32_t>(value.size());
        return value;
    }
    // For the rational types 5 and 10 this is the size of one half, since numerator and
    // denominator are separate numbers.
    int size = entry.type == 3                                                               ? 2
               : (entry.type == 4 || entry.type == 9 || entry.type == 5 || entry.type == 10) ? 4
                                                                                             : 1;
    for (int64_t n : entry.numbers) {
        value.resize(value.size() + size);
        Put(&value, value.size() - size, static_cast<uint64_t>(n), size, little_endian);
    }
    *count = static_cast<uint32_t>(entry.numbers.size());
    // The numbers {72, 1} fill eight bytes but count as one rational.
    if (entry.type == 5 || entry.type == 10) *count /= 2;
    return value;
}

}  // namespace

Bytes BuildTiff(bool little_endian, const std::vector<TiffEntry>& ifd0_in,
                const std::vector<TiffEntry>& sub, uint16_t sub_pointer) {
    std::vector<TiffEntry> ifd0 = ifd0_in;
    // The zero only reserves four bytes; write_directory puts the real offset there. It must be
    // appended before the offsets below are computed, as they depend on the entry count.
    if (!sub.empty()) ifd0.push_back({sub_pointer, 4, {0}});
    size_t ifd0_at = 8;
    // With two entries in the 0th directory, the pointer included, this is 8 + 2 + 24 + 4 = 38.
    // The last four bytes stay zero, so no further directory is linked.
    size_t sub_at = ifd0_at + 2 + 12 * ifd0.size() + 4;
    size_t data_at = sub.empty() ? sub_at : sub_at + 2 + 12 * sub.size() + 4;
    Bytes out(data_at, 0);
    out[0] = out[1] = little_endian ? 'I' : 'M';
    Put(&out, 2, 42, 2, little_endian);
    Put(&out, 4, ifd0_at, 4, little_endian);
    auto write_directory = [&](size_t at, const std::vector<TiffEntry>& entries) {
        Put(&out, at, entries.size(), 2, little_endian);
        for (size_t i = 0; i < entries.size(); ++i) {
            const TiffEntry& entry = entries[i];
            size_t e = at + 2 + 12 * i;
            uint32_t count = 0;
            Bytes value = EncodeValue(entry, little_endian, &count);
            // Goes by the tag alone, so an entry the caller passes with this tag is overwritten
            // too and needs a value of at least four bytes.
            if (entry.tag == sub_pointer) Put(&value, 0, sub_at, 4, little_endian);
            // Changes only the stored count; the bytes written and their placement still follow
            // the real value.
            if (entry.raw_count) count = entry.raw_count;
            Put(&out, e, entry.tag, 2, little_endian);
            Put(&out, e + 2, entry.type, 2, little_endian);
            Put(&out, e + 4, count, 4, little_endian);
            // Up to four bytes sit in the entry itself, from its first byte on, with the rest left
            // zero.
            if (value.size() <= 4) {
                for (size_t k = 0; k < value.size(); ++k) out[e + 8 + k] = value[k];
            } else {
                // The current end of the block is where the value will start, so the offset must
                // be stored before the insert.
                Put(&out, e + 8, out.size(), 4, little_endian);
                out.insert(out.end(), value.begin(), value.end());
            }
        }
    };
    write_directory(ifd0_at, ifd0);
    if (!sub.empty()) write_directory(sub_at, sub);
    return out;
}

// Offsets inside the block count from its own first byte, which lies ten bytes after the segment's
// FF.
Bytes ExifSegment(const Bytes& tiff) {
    return Segment(0xE1, Join({Text("Exif"), {0, 0}, tiff}));
}
