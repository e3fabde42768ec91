// A file read in 64 KiB pieces, byte by byte, for the preview decoder's
// marker reading (portable engine).
#pragma once

#include <cstdint>
#include <cstdio>

struct ByteSource {
    std::FILE* file;
    uint8_t* buffer;  // owned; kByteSourceCapacity bytes
    const uint8_t* next;
    const uint8_t* end;
    bool at_end;  // the file has no more bytes beyond [next, end)
};

constexpr int kByteSourceCapacity = 65536;

// Opens the source on a stream (not owned). False when memory is short.
bool OpenByteSource(ByteSource* source, std::FILE* file);
void CloseByteSource(ByteSource* source);
// Refills the buffer; false when the file has no more bytes.
bool RefillByteSource(ByteSource* source);
// The next byte, or -1 at the end of the file.
inline int ReadSourceByte(ByteSource* source) {
    if (source->next == source->end && !RefillByteSource(source)) return -1;
    return *source->next++;
}
// File offset of the next byte.
int64_t SourcePosition(const ByteSource* source);
// Positions the source at a file offset, emptying the buffer.
bool SeekByteSource(ByteSource* source, int64_t offset);
