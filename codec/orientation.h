// The eight lossless orientations of a photo as transform flags: what an EXIF
// Orientation value asks for, how two transforms compose, and which edges
// of the result show former padding blocks (portable engine).
#pragma once

#include <cstdint>

#include "codec/entropy_codec.h"

// The transform that turns a photo stored with EXIF Orientation `value` (1 to
// 8) upright; no flag for 1 and for values outside 1 to 8.
TransformFlags UprightFlags(int value);

// The one transform that has the effect of `first` followed by `second`.
TransformFlags ComposeFlags(TransformFlags first, TransformFlags second);

inline bool IsIdentity(TransformFlags flags) {
    return !flags.mirror_x && !flags.mirror_y && !flags.transpose;
}

// What to do with the partial MCU blocks at the right and bottom edges when a
// transform would move them to the left or top: keep them (the former
// padding then shows as a strip), trim the partial column or row of MCUs
// first, or refuse the file.
enum class EdgeBlocks : int32_t { Keep = 0, Trim = 1, Refuse = 2 };

// Whether the result of the transform starts with a column (left) or a row
// (top) of MCUs made from the source's partial right or bottom MCUs.
struct EdgeStrips {
    bool left;
    bool top;
};

// width and height in pixels; mcu_width and mcu_height 8 x the largest
// sampling factors of the source.
EdgeStrips StripsOfTransform(int32_t width, int32_t height, int32_t mcu_width, int32_t mcu_height,
                             TransformFlags flags);

// The pixels of an image turned by the transform, as a new buffer of the
// same pixel size with rows padded to 4 bytes, top row first. Returns null
// when memory is short; the caller frees the result with std::free.
// *out_width and *out_height receive the new size.
uint8_t* TransformPixels(const uint8_t* pixels, int32_t width, int32_t height,
                         int32_t bytes_per_pixel, TransformFlags flags, int32_t* out_width,
                         int32_t* out_height);
