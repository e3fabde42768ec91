// The buffered reader of JPEG bytes from a stdio stream or from memory (portable engine).
#include "codec/jpeg_stream.h"

#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "codec/entropy_search.h"

void JpegStreamBegin(JpegStream* in, std::FILE* file) {
    in->file = file;
    int64_t at = TellFile(file);
    in->block_start = at < 0 ? 0 : at;
    in->length = 0;
    in->pos = 0;
    in->data = in->block;
}

void JpegStreamBeginMemory(JpegStream* in, const uint8_t* bytes, size_t size) {
    in->file = nullptr;
    in->data = bytes;
    in->block_start = 0;
    in->length = size;
    in->pos = 0;
}

void JpegStreamEnd(JpegStream* in) {
    if (in->file) SeekFile(in->file, JpegStreamTell(in));
}

bool JpegStreamRefill(JpegStream* in) {
    // Bytes in memory are all there from the start.
    if (!in->file) return false;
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
    if (!in->file) {
        // Past the end of bytes in memory: the reads report the end.
        in->pos = in->length;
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
        std::memcpy(to + done, in->data + in->pos, piece);
        in->pos += piece;
        done += piece;
    }
    return done;
}

namespace {

// Moves the unread bytes to the front of the block and reads more behind
// them; false when nothing new could be read.
bool RefillKeeping(JpegStream* in) {
    if (!in->file) return false;
    size_t kept = in->length - in->pos;
    std::memmove(in->block, in->block + in->pos, kept);
    in->block_start += static_cast<int64_t>(in->pos);
    in->pos = 0;
    size_t got = std::fread(in->block + kept, 1, kJpegStreamBlock - kept, in->file);
    in->length = kept + got;
    return got > 0;
}

// Entropy-coded data beyond the block is read in pieces of this size into a
// buffer of its own: on camera photos large reads pass a scan faster than a
// mapping of the file, whose page faults cost more than the copy (the pass
// over the scan is most of the time of the information rows).
constexpr size_t kScanPiece = 256 * 1024;

// Passes the rest of the data with large reads, from the block's last byte,
// at in->pos, on; stands just after the marker's code byte, or at the end of
// the file.
void SkipInPieces(JpegStream* in, uint8_t* piece) {
    int64_t base = JpegStreamTell(in);  // the file offset of piece[0]
    piece[0] = in->data[in->pos];
    for (;;) {
        // The stdio position stands at base + 1.
        size_t got = std::fread(piece + 1, 1, kScanPiece - 1, in->file);
        size_t count = got + 1;
        if (got == 0) {
            // A last byte alone, 0xFF or not, ends the data at the end of the file.
            JpegStreamSeek(in, base + 1);
            return;
        }
        size_t at = FindEntropyEnd(piece, count);
        if (at + 1 < count) {
            JpegStreamSeek(in, base + static_cast<int64_t>(at) + 2);
            return;
        }
        piece[0] = piece[count - 1];
        base += static_cast<int64_t>(count - 1);
    }
}

}  // namespace

void JpegStreamSkipEntropyData(JpegStream* in) {
    for (;;) {
        // The test of a 0xFF needs the byte after it in the block too.
        if (in->length - in->pos < 2 && !RefillKeeping(in)) {
            // A last byte alone, 0xFF or not, ends the data at the end of the file.
            in->pos = in->length;
            return;
        }
        size_t left = in->length - in->pos;
        size_t at = FindEntropyEnd(in->data + in->pos, left);
        if (at + 1 < left) {
            in->pos += at + 2;
            return;
        }
        in->pos += at;
        // Longer than the block: the rest in large pieces where memory allows.
        if (in->file && in->length == kJpegStreamBlock) {
            uint8_t* piece = static_cast<uint8_t*>(std::malloc(kScanPiece));
            if (piece) {
                SkipInPieces(in, piece);
                std::free(piece);
                return;
            }
        }
    }
}
