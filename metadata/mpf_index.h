// The MP index of an MPF segment (APP2 "MPF\0"): the images that follow the
// first one in the file, with the place of each entry's size and offset
// fields so that they can be rewritten (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MpfImage {
    uint32_t size;          // bytes of the image
    uint32_t offset;        // from the MP header (0 for the first image)
    uint32_t size_field;    // offset of the size field in the segment's data
    uint32_t offset_field;  // offset of the offset field in the segment's data
};

struct MpfIndex {
    bool little_endian;
    std::vector<MpfImage> images;  // in index order; the first is the file's own
};

// Bytes of the segment data before the MP header ("MPF\0").
constexpr size_t kMpfHeaderStart = 4;

// Reads the index from the data of an APP2 segment (after its length field).
// False when the data is no MPF segment or its index is damaged.
bool ReadMpfIndex(const uint8_t* data, size_t size, MpfIndex* index);

// Stores a size and an offset in the segment data at the fields of an image.
void WriteMpfEntry(uint8_t* data, const MpfIndex& index, const MpfImage& image, uint32_t size,
                   uint32_t offset);
