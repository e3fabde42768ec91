// Moving the raw EXIF block of a JPEG file to a ".xif" file or a buffer and
// back into an image, byte for byte (portable engine).
//
// The block is the part of the first EXIF APP1 segment after its six-byte
// identifier "Exif", 0, 0; it is never parsed, so maker notes and unknown
// tags travel intact. Each operation takes a fresh JpegFile for its error code.
#pragma once

#include <cstdint>

#include "codec/jpeg_file.h"

struct CheckedWriter;

// The longest block one APP1 segment can hold: its 16-bit length counts the
// two length bytes and the six identifier bytes too.
constexpr int64_t kMaxExifBlockSize = 65535 - 8;

// Writes the image's EXIF block to xif_path (codes 12, 2, 10, 13).
bool SaveExifToFile(JpegFile* file, const char* image_path, const char* xif_path);

// Hands out the image's EXIF block in *block, a buffer the caller releases
// with ReleaseExifBlock, and its size in *size (codes 12, 2, 10, 1).
bool CopyExifBlock(JpegFile* file, const char* image_path, uint8_t** block, int32_t* size);
void ReleaseExifBlock(uint8_t* block);

// Writes to output_path a copy of source_path whose EXIF block is the content
// of xif_path: the first EXIF APP1 segment is replaced, or a new one is put
// right after SOI; every other byte is copied unchanged. The output must be
// another file than the source. A block longer than kMaxExifBlockSize is
// refused with code 7 before the output is created (codes 12, 2, 13, 7).
bool ReplaceExifFromFile(JpegFile* file, const char* source_path, const char* output_path,
                         const char* xif_path);

// The same with the block in memory. A null block or a size of 0 fails at
// once without an error code.
bool ReplaceExifFromMemory(JpegFile* file, const char* source_path, const char* output_path,
                           const uint8_t* block, int64_t size);

// The same two, written into an open writer that the caller closes (the
// durable replace's new file). A write that failed is left in the writer.
bool ReplaceExifFromFileInto(JpegFile* file, const char* source_path, CheckedWriter* out,
                             const char* xif_path);
bool ReplaceExifFromMemoryInto(JpegFile* file, const char* source_path, CheckedWriter* out,
                               const uint8_t* block, int64_t size);
