// The buffered reader of JPEG bytes from a stdio stream or from memory (portable engine).
#include "codec/jpeg_stream.h"

#include <cstring>

#include "base/file_io.h"
#include "codec/entropy_search.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define VISTARIUM_MAPPED_SEARCH 1
#endif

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

int64_t JpegStreamFileSize(JpegStream* in) {
    if (!in->file) return static_cast<int64_t>(in->length);
#if defined(VISTARIUM_MAPPED_SEARCH)
    // A regular file tells its size without moving the stream.
    struct stat info;
    int descriptor = fileno(in->file);
    if (descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) return info.st_size;
#endif
    // The stdio position stands at block_start + length and goes back there.
    int64_t back = in->block_start + static_cast<int64_t>(in->length);
    int64_t size = std::fseek(in->file, 0, SEEK_END) == 0 ? TellFile(in->file) : -1;
    if (!SeekFile(in->file, back)) {
        // Not where it was: the block is given up and read again from its start.
        in->block_start = JpegStreamTell(in);
        in->length = in->pos = 0;
        SeekFile(in->file, in->block_start);
    }
    return size;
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

#if defined(VISTARIUM_MAPPED_SEARCH)
// Entropy-coded data longer than this is searched in a read-only mapping of
// the file instead of being copied through the block.
constexpr int64_t kMapAtLeast = 256 * 1024;

// Searches the rest of a regular file through a mapping; false (nothing
// moved) when the stream has no such file or the mapping fails.
bool SkipMapped(JpegStream* in) {
    if (!in->file) return false;
    int descriptor = fileno(in->file);
    struct stat info;
    if (descriptor < 0 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    int64_t here = JpegStreamTell(in);
    int64_t size = info.st_size;
    if (size - here < kMapAtLeast) return false;
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return false;
    int64_t base = here / page * page;
    size_t span = static_cast<size_t>(size - base);
    void* view = mmap(nullptr, span, PROT_READ, MAP_PRIVATE, descriptor, static_cast<off_t>(base));
    if (view == MAP_FAILED) return false;
    madvise(view, span, MADV_SEQUENTIAL);
    const uint8_t* data = static_cast<const uint8_t*>(view) + (here - base);
    size_t count = static_cast<size_t>(size - here);
    size_t at = FindEntropyEnd(data, count);
    munmap(view, span);
    // Just after the marker's code byte, or the end of the file.
    JpegStreamSeek(in, at + 1 < count ? here + static_cast<int64_t>(at) + 2 : size);
    return true;
}
#endif

}  // namespace

void JpegStreamSkipEntropyData(JpegStream* in) {
#if defined(VISTARIUM_MAPPED_SEARCH)
    if (SkipMapped(in)) return;
#endif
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
    }
}
