// The one buffered reader of JPEG bytes (portable engine): a stdio stream
// read a block at a time, or bytes already in memory read in place.
//
// The segment walk reads a few header bytes per segment and passes over the
// entropy-coded data looking for the next marker; this reader keeps a block of
// the file in memory so that the pass searches a block at a time with the
// vectorised search of entropy_search.h instead of one stdio call per byte;
// a long pass reads the rest of the data in large pieces (faster on camera
// photos than a mapping of the file was). Memory stays one block and one
// piece whatever the file's size. (It replaced a second reader that handed
// out one byte per call from 64 KiB reads: the vectorised pass over large
// reads is what makes a walk over a whole scan fast.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t kJpegStreamBlock = 32768;

struct JpegStream {
    std::FILE* file;      // null when reading bytes in memory
    const uint8_t* data;  // the bytes at block_start: block, or the memory
    int64_t block_start;  // offset of data[0]
    size_t length;        // valid bytes at data
    size_t pos;           // next byte to read, index into data
    uint8_t block[kJpegStreamBlock];
};

// Starts reading at the stream's current position.
void JpegStreamBegin(JpegStream* in, std::FILE* file);
// Starts reading size bytes in memory (not owned) at their offset 0.
void JpegStreamBeginMemory(JpegStream* in, const uint8_t* bytes, size_t size);
// Hands the position back to the stdio stream (after the last byte consumed);
// nothing for bytes in memory.
void JpegStreamEnd(JpegStream* in);

inline int64_t JpegStreamTell(const JpegStream* in) {
    return in->block_start + static_cast<int64_t>(in->pos);
}

// Refills the block at the current position; false at the end of the file.
bool JpegStreamRefill(JpegStream* in);

// The next byte, or -1 at the end of the file.
inline int JpegStreamByte(JpegStream* in) {
    if (in->pos >= in->length && !JpegStreamRefill(in)) return -1;
    return in->data[in->pos++];
}

// Two bytes big-endian, or -1 when the file ends before both are read.
inline int32_t JpegStreamWord(JpegStream* in) {
    int high = JpegStreamByte(in);
    if (high < 0) return -1;
    int low = JpegStreamByte(in);
    if (low < 0) return -1;
    return (high << 8) | low;
}

// Moves to an absolute offset (at or past the end of the file is allowed:
// reads then report the end).
void JpegStreamSeek(JpegStream* in, int64_t offset);

// Reads up to count bytes; returns how many were read.
size_t JpegStreamRead(JpegStream* in, void* out, size_t count);

// Passes over entropy-coded data: bytes up to a 0xFF, the byte after it, and
// on while that byte is 0x00 (a stuffed 0xFF) or a restart marker 0xD0-0xD7.
// Stops after the byte that ended the data, or at the end of the file.
void JpegStreamSkipEntropyData(JpegStream* in);
