// A bounds-checked, endian-aware reader over bytes held in memory (portable engine).
//
// Every read names its offset and fails when the bytes do not lie wholly
// inside the data; the range test cannot overflow.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteReader {
    const uint8_t* data;
    size_t size;
    bool little_endian;
};

// True when count bytes at offset lie inside the data.
inline bool ByteRangeInside(const ByteReader* reader, uint64_t offset, uint64_t count) {
    return offset <= reader->size && count <= reader->size - offset;
}

inline bool ReadByteAt(const ByteReader* reader, uint64_t offset, uint16_t* out) {
    if (!ByteRangeInside(reader, offset, 1)) return false;
    *out = reader->data[offset];
    return true;
}

inline uint16_t Decode16(const uint8_t* p, bool little_endian) {
    return little_endian ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                         : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t Decode32(const uint8_t* p, bool little_endian) {
    return little_endian ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                            uint32_t(p[3]) << 24)
                         : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
                            uint32_t(p[3]));
}

inline bool Read16At(const ByteReader* reader, uint64_t offset, uint16_t* out) {
    if (!ByteRangeInside(reader, offset, 2)) return false;
    *out = Decode16(reader->data + offset, reader->little_endian);
    return true;
}

inline bool Read32At(const ByteReader* reader, uint64_t offset, uint32_t* out) {
    if (!ByteRangeInside(reader, offset, 4)) return false;
    *out = Decode32(reader->data + offset, reader->little_endian);
    return true;
}
