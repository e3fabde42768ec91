// A buffered forward reader over a stdio stream for the marker walk (portable engine).
#include "codec/jpeg_stream.h"

#include <cstring>

#include "base/file_io.h"

void JpegStreamBegin(JpegStream* in, std::FILE* file) {
    in->file = file;
    int64_t at = TellFile(file);
    in->block_start = at < 0 ? 0 : at;
    in->length = 0;
    in->pos = 0;
}

void JpegStreamEnd(JpegStream* in) { SeekFile(in->file, JpegStreamTell(in)); }

bool JpegStreamRefill(JpegStream* in) {
    // The stdio position always stands at block_start + length.
    in->block_start += static_cast<int64_t>(in->length);
    in->pos = 0;
    in->length = std::fread(in->block, 1, kJpegStreamBlock, in->file);
    return in->length > 0;
}

void JpegStreamSeek(JpegStream* in, int64_t offset) {
    if (offset < 0) offset = 0;
    if (offset >= in->block_start && offset <= in->block_start + static_cast<int64_t>(in->length)) {
        in->pos = static_cast<size_t>(offset - in->block_start);
        return;
    }
    // A stream that cannot be positioned there (a memory stream refuses
    // offsets past its end) is left at its end, so that the reads report
    // the end instead of handing out bytes from the old position.
    if (!SeekFile(in->file, offset)) std::fseek(in->file, 0, SEEK_END);
    in->block_start = offset;
    in->length = 0;
    in->pos = 0;
}

size_t JpegStreamRead(JpegStream* in, void* out, size_t count) {
    uint8_t* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < count) {
        if (in->pos >= in->length && !JpegStreamRefill(in)) break;
        size_t piece = in->length - in->pos;
        if (piece > count - done) piece = count - done;
        std::memcpy(to + done, in->block + in->pos, piece);
        in->pos += piece;
        done += piece;
    }
    return done;
}

void JpegStreamSkipEntropyData(JpegStream* in) {
    for (;;) {
        // Find the next 0xFF a block at a time.
        for (;;) {
            if (in->pos >= in->length && !JpegStreamRefill(in)) return;
            const uint8_t* start = in->block + in->pos;
            const void* hit = std::memchr(start, 0xFF, in->length - in->pos);
            if (hit) {
                in->pos += static_cast<size_t>(static_cast<const uint8_t*>(hit) - start) + 1;
                break;
            }
            in->pos = in->length;
        }
        int code = JpegStreamByte(in);
        if (code < 0) return;
        if (code != 0x00 && (code < 0xD0 || code > 0xD7)) return;
    }
}
