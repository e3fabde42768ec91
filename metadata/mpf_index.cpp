// The MP index of an MPF segment (portable engine), read through the
// bounds-checked byte reader.
#include "metadata/mpf_index.h"

#include <cstring>

#include "base/byte_reader.h"
#include "codec/segment_walk.h"
#include "metadata/ifd_walk.h"

namespace {

constexpr uint16_t kImageCountTag = 0xB001;
constexpr uint16_t kEntriesTag = 0xB002;
constexpr uint32_t kMaxImages = 64;

// Byte i holds bits 8 * i and up: 0x01020304 is stored as 04 03 02 01 in little-endian order and
// as 01 02 03 04 otherwise.
void Put32(uint8_t* p, uint32_t value, bool little_endian) {
    for (int i = 0; i < 4; ++i)
        p[little_endian ? i : 3 - i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// *index is emptied first and filled only after all checks have passed, so a false result leaves
// it empty.
bool ReadMpfIndex(const uint8_t* data, size_t size, MpfIndex* index) {
    *index = {};
    if (size < kMpfHeaderStart + 8 || !IsMpfPayload(data, size)) return false;
    // The MP header is a TIFF header; its 0th directory is the MP index.
    ByteReader reader = {};
    uint32_t ifd = 0;
    if (ReadTiffHeader(data + kMpfHeaderStart, size - kMpfHeaderStart, &reader, &ifd) !=
        TiffHeader::Valid)
        return false;
    uint32_t images = 0;
    uint32_t entries_offset = 0;
    uint32_t entries_size = 0;
    // The entry table's count is its size in bytes, and its value field is the table's offset from
    // the MP header. The lambda returns nothing, so the walk reports false only for a directory
    // that is not whole.
    bool whole = WalkIfds(&reader, ifd, IfdBit(Ifd::Zeroth), [&](const IfdEntry& entry) {
        uint32_t value = IfdPointerValue(&reader, entry);
        if (entry.tag == kImageCountTag) images = value;
        if (entry.tag == kEntriesTag) {
            entries_size = entry.count;
            entries_offset = value;
        }
    });
    if (!whole) return false;
    // A count of 0 beside a table of entries: the entries tell the images.
    if (images == 0 && entries_size % 16 == 0) images = entries_size / 16;
    // The limit on images is tested before the product, which is then at most 64 * 16 = 1024 and
    // cannot overflow. The range check covers all the reads in the loop below.
    if (images == 0 || images > kMaxImages || entries_size != images * 16 ||
        !ByteRangeInside(&reader, entries_offset, entries_size))
        return false;
    index->little_endian = reader.little_endian;
    for (uint32_t i = 0; i < images; ++i) {
        uint32_t at = entries_offset + i * 16;
        MpfImage image = {};
        Read32At(&reader, at + 4, &image.size);
        Read32At(&reader, at + 8, &image.offset);
        // Offsets in the table count from the MP header, but these positions count from the start
        // of the payload, as WriteMpfEntry needs them. With entries_offset 50 the second image has
        // at = 66 and its size field at kMpfHeaderStart + 70.
        image.size_field = static_cast<uint32_t>(kMpfHeaderStart) + at + 4;
        image.offset_field = static_cast<uint32_t>(kMpfHeaderStart) + at + 8;
        index->images.push_back(image);
    }
    return true;
}

// The field positions are used as they stand, so image must come from ReadMpfIndex on a payload of
// the same layout. The new values are written in the byte order noted there.
void WriteMpfEntry(uint8_t* data, const MpfIndex& index, const MpfImage& image, uint32_t size,
                   uint32_t offset) {
    Put32(data + image.size_field, size, index.little_endian);
    Put32(data + image.offset_field, offset, index.little_endian);
}
