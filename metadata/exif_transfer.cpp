// EXIF block save, copy and replace: raw bytes between images, ".xif" files
// and memory (portable engine).
#include "metadata/exif_transfer.h"

#include <cstdlib>
#include <cstring>

#include "base/checked_writer.h"
#include "base/safe_write.h"
#include "base/file_io.h"

namespace {

constexpr int64_t kCopyPiece = 4096;
constexpr int32_t kExifSegmentMarker = 0x1E1;

// Where the bytes of a new block come from: a ".xif" stream or memory.
struct BlockSource {
    std::FILE* stream;
    const uint8_t* bytes;
    int64_t size;
};

// Copies up to count bytes of in from offset to out (to the end of in when
// count is negative). Returns the number of bytes copied, or -1 when a write
// failed; copying stops early when in has no more bytes.
int64_t CopyRange(CheckedWriter* out, std::FILE* in, int64_t offset, int64_t count) {
    if (!SeekFile(in, offset)) return 0;
    unsigned char piece[kCopyPiece];
    int64_t copied = 0;
    while (count < 0 || copied < count) {
        size_t want = static_cast<size_t>(
            count < 0 || count - copied > kCopyPiece ? kCopyPiece : count - copied);
        size_t got = std::fread(piece, 1, want, in);
        if (got == 0) break;
        if (!WriteChecked(out, piece, got)) return -1;
        copied += static_cast<int64_t>(got);
        if (got < want) break;
    }
    return copied;
}

int64_t SizeOfStream(std::FILE* stream) {
    int64_t here = TellFile(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
    int64_t size = TellFile(stream);
    if (!SeekFile(stream, here)) return -1;
    return size;
}

bool WriteBytes(CheckedWriter* out, const void* bytes, size_t count) {
    return count == 0 || WriteChecked(out, bytes, count);
}

// The new segment's length field and identifier, then the block itself.
// Fails with the error code set when a write fails or the block source
// delivers fewer bytes than it announced.
bool WriteNewSegmentBody(JpegFile* file, CheckedWriter* out, const BlockSource& block) {
    int64_t length = block.size + 8;
    const unsigned char head[8] = {static_cast<unsigned char>(length >> 8),
                                   static_cast<unsigned char>(length & 0xFF),
                                   'E',
                                   'x',
                                   'i',
                                   'f',
                                   0,
                                   0};
    if (!WriteBytes(out, head, sizeof head)) {
        file->error = CannotOpenImage;
        return false;
    }
    if (block.stream) {
        int64_t copied = CopyRange(out, block.stream, 0, block.size);
        if (copied < 0) {
            file->error = CannotOpenImage;
            return false;
        }
        if (copied != block.size) {
            file->error = CannotOpenExifFile;
            return false;
        }
        return true;
    }
    if (!WriteBytes(out, block.bytes, static_cast<size_t>(block.size))) {
        file->error = CannotOpenImage;
        return false;
    }
    return true;
}

// Steps shared by both replace operations, on an open source standing after
// SOI and a created output. The first EXIF APP1 segment gives way to the new
// one; without one (also when the search stops at a damaged segment) the new
// segment goes right after SOI.
bool WriteReplacedImage(JpegFile* file, std::FILE* source, CheckedWriter* out,
                        const BlockSource& block) {
    int32_t offset = 0;
    int32_t length = 0;
    if (FindSegment(file, source, kExifSegmentMarker, &offset, &length)) {
        // Everything before the old length field, ending with 0xFF 0xE1.
        if (CopyRange(out, source, 0, offset - 8) < 0) {
            file->error = CannotOpenImage;
            return false;
        }
        if (!WriteNewSegmentBody(file, out, block)) return false;
        // offset + length is the first byte after the old segment.
        if (CopyRange(out, source, static_cast<int64_t>(offset) + length, -1) < 0) {
            file->error = CannotOpenImage;
            return false;
        }
        return true;
    }
    file->error = NoError;
    const unsigned char start[4] = {0xFF, 0xD8, 0xFF, 0xE1};
    if (!WriteBytes(out, start, sizeof start)) {
        file->error = CannotOpenImage;
        return false;
    }
    if (!WriteNewSegmentBody(file, out, block)) return false;
    if (CopyRange(out, source, 2, -1) < 0) {
        file->error = CannotOpenImage;
        return false;
    }
    return true;
}

// Writes the replaced image to out, which the caller closes.
bool ReplaceInto(JpegFile* file, std::FILE* source, CheckedWriter* out, const BlockSource& block) {
    if (block.size > kMaxExifBlockSize) {
        file->error = BadExifMarker;
        return false;
    }
    bool ok = WriteReplacedImage(file, source, out, block) && !CheckedWriterFailed(out);
    if (!ok && file->error == NoError) file->error = CannotOpenImage;
    return ok;
}

// Creates the output, writes the replaced image and closes it; a failure to
// write, flush or close counts as a failed write. A refused block creates
// no output.
bool ReplaceIntoPath(JpegFile* file, std::FILE* source, const char* output_path,
                     const BlockSource& block) {
    if (block.size > kMaxExifBlockSize) {
        file->error = BadExifMarker;
        return false;
    }
    CheckedWriter out;
    if (!OpenCheckedWriter(&out, output_path)) {
        file->error = CannotOpenImage;
        return false;
    }
    bool ok = ReplaceInto(file, source, &out, block);
    if (!CloseCheckedWriter(&out, false)) ok = false;
    if (!ok && file->error == NoError) file->error = CannotOpenImage;
    return ok;
}

// Opens the image and finds its EXIF block; on failure the code is set
// (12, 2, or 10 when there is none) and nothing stays open.
std::FILE* OpenExifBlock(JpegFile* file, const char* image_path, int32_t* offset, int32_t* length) {
    ResetJpegFile(file);
    std::FILE* image = OpenJpeg(file, image_path);
    if (!image) return nullptr;
    if (!FindSegment(file, image, kExifSegmentMarker, offset, length)) {
        file->error = NoExifBlock;
        std::fclose(image);
        return nullptr;
    }
    if (*length < 0) *length = 0;  // a segment too short for its identifier holds no block
    return image;
}

}  // namespace

bool SaveExifToFile(JpegFile* file, const char* image_path, const char* xif_path) {
    int32_t offset = 0;
    int32_t length = 0;
    std::FILE* image = OpenExifBlock(file, image_path, &offset, &length);
    if (!image) return false;
    // A new file beside the ".xif" takes its place only when all of it is
    // written, so a failure keeps an older file of that name as it was.
    DurableReplace xif;
    if (!BeginWholeFileReplace(&xif, xif_path)) {
        file->error = CannotOpenExifFile;
        std::fclose(image);
        return false;
    }
    bool ok = CopyRange(&xif.writer, image, offset, length) >= 0;
    std::fclose(image);
    if (ok) {
        ok = CommitDurableReplace(&xif, nullptr, nullptr);
    } else {
        AbandonDurableReplace(&xif);
    }
    if (!ok) file->error = CannotOpenExifFile;
    return ok;
}

bool CopyExifBlock(JpegFile* file, const char* image_path, uint8_t** block, int32_t* size) {
    *block = nullptr;
    *size = 0;
    int32_t offset = 0;
    int32_t length = 0;
    std::FILE* image = OpenExifBlock(file, image_path, &offset, &length);
    if (!image) return false;
    if (length == 0) {
        file->error = NoExifBlock;
        std::fclose(image);
        return false;
    }
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
    if (!buffer) {
        file->error = OutOfMemory;
        std::fclose(image);
        return false;
    }
    size_t got =
        SeekFile(image, offset) ? std::fread(buffer, 1, static_cast<size_t>(length), image) : 0;
    std::fclose(image);
    if (got == 0) {  // the segment claims bytes the file does not have
        std::free(buffer);
        file->error = NoExifBlock;
        return false;
    }
    *block = buffer;
    *size = static_cast<int32_t>(got);
    return true;
}

void ReleaseExifBlock(uint8_t* block) {
    std::free(block);
}

namespace {

// The replace from a ".xif" file, into a path or into an open writer.
bool ReplaceFromXif(JpegFile* file, const char* source_path, const char* output_path,
                    CheckedWriter* out, const char* xif_path) {
    ResetJpegFile(file);
    std::FILE* source = OpenJpeg(file, source_path);
    if (!source) return false;
    std::FILE* xif = OpenFileUtf8(xif_path, "rb");
    if (!xif) {
        file->error = CannotOpenExifFile;
        std::fclose(source);
        return false;
    }
    BlockSource block = {xif, nullptr, SizeOfStream(xif)};
    bool ok;
    if (block.size < 0) {
        file->error = CannotOpenExifFile;
        ok = false;
    } else {
        ok = out ? ReplaceInto(file, source, out, block)
                 : ReplaceIntoPath(file, source, output_path, block);
    }
    std::fclose(xif);
    std::fclose(source);
    return ok;
}

bool ReplaceFromMemory(JpegFile* file, const char* source_path, const char* output_path,
                       CheckedWriter* out, const uint8_t* block, int64_t size) {
    ResetJpegFile(file);
    if (!block || size <= 0) return false;
    std::FILE* source = OpenJpeg(file, source_path);
    if (!source) return false;
    BlockSource from = {nullptr, block, size};
    bool ok = out ? ReplaceInto(file, source, out, from)
                  : ReplaceIntoPath(file, source, output_path, from);
    std::fclose(source);
    return ok;
}

}  // namespace

bool ReplaceExifFromFile(JpegFile* file, const char* source_path, const char* output_path,
                         const char* xif_path) {
    return ReplaceFromXif(file, source_path, output_path, nullptr, xif_path);
}

bool ReplaceExifFromMemory(JpegFile* file, const char* source_path, const char* output_path,
                           const uint8_t* block, int64_t size) {
    return ReplaceFromMemory(file, source_path, output_path, nullptr, block, size);
}

bool ReplaceExifFromFileInto(JpegFile* file, const char* source_path, CheckedWriter* out,
                             const char* xif_path) {
    return ReplaceFromXif(file, source_path, nullptr, out, xif_path);
}

bool ReplaceExifFromMemoryInto(JpegFile* file, const char* source_path, CheckedWriter* out,
                               const uint8_t* block, int64_t size) {
    return ReplaceFromMemory(file, source_path, nullptr, out, block, size);
}
