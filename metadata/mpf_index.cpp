// The MP index of an MPF segment (portable engine), read through the
// bounds-checked byte reader.
#include "metadata/mpf_index.h"

#include <cstring>

#include "base/byte_reader.h"

namespace {

constexpr uint16_t kImageCountTag = 0xB001;
constexpr uint16_t kEntriesTag = 0xB002;
constexpr uint32_t kMaxImages = 64;

void Put32(uint8_t* p, uint32_t value, bool little_endian) {
    // The lowest byte of value comes first: 0x11223344 is stored as 44 33 22 11 in little-endian
    // order and as 11 22 33 44 otherwise.
    for (int i = 0; i < 4; ++i) p[little_endian ? i : 3 - i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool ReadMpfIndex(const uint8_t* data, size_t size, MpfIndex* index) {
    *index = {};
    // The size is tested first, so the signature and the eight header bytes after it can be read.
    if (size < kMpfHeaderStart + 8 || std::memcmp(data, "MPF\0", 4) != 0) return false;
    const uint8_t* tiff = data + kMpfHeaderStart;
    if (!((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'))) return false;
    // The reader starts at the MP header, so the offsets read below count from there.
    ByteReader reader = {tiff, size - kMpfHeaderStart, tiff[0] == 'I'};
    uint16_t magic = 0;
    uint32_t ifd = 0;
    uint16_t count = 0;
    if (!Read16At(&reader, 2, &magic) || magic != 42 || !Read32At(&reader, 4, &ifd) || !Read16At(&reader, ifd, &count))
        return false;
    uint32_t images = 0;
    uint32_t entries_offset = 0;
    uint32_t entries_size = 0;
    for (uint32_t i = 0; i < count && i < 100; ++i) {
        // Computed in 64 bits, so a huge ifd cannot wrap round to a small offset that passes the
        // bounds check.
        uint64_t entry = uint64_t{ifd} + 2 + uint64_t{i} * 12;
        uint16_t tag = 0;
        uint32_t length = 0;
        uint32_t value = 0;
        if (!Read16At(&reader, entry, &tag) || !Read32At(&reader, entry + 4, &length) ||
            !Read32At(&reader, entry + 8, &value))
            return false;
        if (tag == kImageCountTag) images = value;
        if (tag == kEntriesTag) {
            entries_size = length;
            entries_offset = value;
        }
    }
    // images is limited to 64 before the multiplication, which therefore stays at 1024 or less.
    if (images == 0 || images > kMaxImages || entries_size != images * 16 ||
        !ByteRangeInside(&reader, entries_offset, entries_size))
        return false;
    index->little_endian = reader.little_endian;
    for (uint32_t i = 0; i < images; ++i) {
        // The whole entry range was checked above, so the two reads below need no test of their
        // own.
        uint32_t at = entries_offset + i * 16;
        MpfImage image = {};
        Read32At(&reader, at + 4, &image.size);
        Read32At(&reader, at + 8, &image.offset);
        // Rebased to the segment data: with entries_offset 50, image 1 has at 66, its size field
        // at 74 and its offset field at 78.
        image.size_field = static_cast<uint32_t>(kMpfHeaderStart) + at + 4;
        image.offset_field = static_cast<uint32_t>(kMpfHeaderStart) + at + 8;
        index->images.push_back(image);
    }
    return true;
}

// data must be laid out as the data given to ReadMpfIndex, without marker and length field;
// nothing is bounds-checked here.
void WriteMpfEntry(uint8_t* data, const MpfIndex& index, const MpfImage& image, uint32_t size, uint32_t offset) {
    Put32(data + image.size_field, size, index.little_endian);
    Put32(data + image.offset_field, offset, index.little_endian);
}
