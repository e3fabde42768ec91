// Lossless rotation and mirroring of baseline JPEG files in the compressed
// domain (portable engine): decode the scan with every block placed, re-encode
// it, and copy every other byte of the source with the Huffman tables, the
// frame header and the quantization tables rewritten.
#pragma once

#include "codec/entropy_codec.h"

struct CheckedWriter;

// Writes the transformed twin of source_path to output_path (overwritten).
// True when the output was written completely; false with file->error set
// where a code applies, the output then holding an incomplete file (empty
// when the source was refused). file->progress, when set, is called with
// pass 0 while decoding and pass 1 while encoding and can stop the work.
bool TransformJpeg(JpegFile* file, const char* source_path, const char* output_path, TransformFlags flags);
// The same into an open writer that the caller closes (the durable
// replace's new file); a write that failed is kept in the writer too.
bool TransformJpegInto(JpegFile* file, const char* source_path, CheckedWriter* out, TransformFlags flags);

// The flags of the five user operations.
constexpr TransformFlags kMirrorX = {true, false, false};
constexpr TransformFlags kMirrorY = {false, true, false};
constexpr TransformFlags kRotateRight = {false, true, true};
constexpr TransformFlags kRotateHalf = {true, true, false};
constexpr TransformFlags kRotateLeft = {true, false, true};
