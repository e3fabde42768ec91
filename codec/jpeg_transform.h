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
// True when the JPEG file at `path` reads as a frame and its entropy-coded
// data decodes whole (every block of the frame's MCU count, no extraneous
// bytes) and, when `width` is above 0, has that frame size: what a
// transform to a new file checks before it may succeed.
bool WrittenJpegDecodesWhole(const char* path, int32_t width = 0, int32_t height = 0);

bool TransformJpeg(JpegFile* file, const char* source_path, const char* output_path,
                   TransformFlags flags);
// The same into an open writer that the caller closes (the durable
// replace's new file); a write that failed is kept in the writer too.
bool TransformJpegInto(JpegFile* file, const char* source_path, CheckedWriter* out,
                       TransformFlags flags);

// After a marker walk of the file on source: the code that refuses a valid
// frame of a kind the transform does not turn (ProgressiveRefused,
// ArithmeticRefused, TwelveBitRefused, CmykRefused), or NoError.
int32_t UnturnableFrameKind(const JpegFile* file, std::FILE* source);

// A range of the source before the scan (a whole segment) written as other
// bytes; output_offset receives where the new bytes start in the output.
struct SegmentReplacement {
    int64_t offset;
    int64_t length;
    const uint8_t* bytes;
    int64_t size;
    int64_t output_offset;
};

// What the photo-level transform asks of the engine beyond the flags.
struct TransformExtras {
    // Drop the column or row of MCUs that the source's partial right or
    // bottom MCUs would make at the result's left or top edge.
    bool trim_edges;
    // Replacements in increasing offset order (at most 16), none
    // overlapping a Huffman table segment.
    SegmentReplacement* replacements;
    int replacement_count;
    // When tail_size >= 0, the source's bytes from tail_from to its end are
    // replaced by these (tail_from lies after the entropy-coded data).
    const uint8_t* tail;
    int64_t tail_size;
    int64_t tail_from;
    // Receives the output offset of the tail, or of the bytes after the
    // entropy-coded data without one.
    int64_t tail_output_offset;
};

// TransformJpegInto with extras (which may be null) on an open source
// stream, positioned anywhere.
bool TransformJpegStreams(JpegFile* file, std::FILE* source, CheckedWriter* out,
                          TransformFlags flags, TransformExtras* extras);

// The flags of the five user operations.
constexpr TransformFlags kMirrorX = {true, false, false};
constexpr TransformFlags kMirrorY = {false, true, false};
constexpr TransformFlags kRotateRight = {false, true, true};
constexpr TransformFlags kRotateHalf = {true, true, false};
constexpr TransformFlags kRotateLeft = {true, false, true};
