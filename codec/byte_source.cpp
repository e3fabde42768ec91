// Buffered byte source over a stdio stream (portable engine).
#include "codec/byte_source.h"

#include <cstdlib>

#include "base/file_io.h"

// Hands out a stream's bytes from one heap buffer, where next to end marks the unread part.
// Reading drains that part and then refills it, so opening must come first; closing frees the
// buffer but leaves the stream open.
bool OpenByteSource(ByteSource* source, std::FILE* file) {
    source->file = file;
    source->buffer = static_cast<uint8_t*>(std::malloc(kByteSourceCapacity));
    source->next = source->end = source->buffer;
    source->at_end = false;
    return source->buffer != nullptr;
}

void CloseByteSource(ByteSource* source) {
    std::free(source->buffer);
    source->buffer = nullptr;
    source->next = source->end = nullptr;
}

bool RefillByteSource(ByteSource* source) {
    if (source->at_end || source->buffer == nullptr) return false;
    size_t got = std::fread(source->buffer, 1, kByteSourceCapacity, source->file);
    source->next = source->buffer;
    source->end = source->buffer + got;
    // Only an empty read ends the source; a short one still delivers its bytes.
    if (got == 0) source->at_end = true;
    return got != 0;
}

int64_t SourcePosition(const ByteSource* source) {
    // The stream is ahead by the unread bytes: 65536 read and 10 used give 65536 - 65526 = 10.
    return TellFile(source->file) - (source->end - source->next);
}

bool SeekByteSource(ByteSource* source, int64_t offset) {
    source->next = source->end = source->buffer;
    source->at_end = !SeekFile(source->file, offset);
    return !source->at_end;
}
