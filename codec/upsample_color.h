// Chroma upsampling of one sample row and YCbCr to blue-green-red conversion
// for the preview decoder (portable engine).
//
// The fancy (triangle) filters weigh the nearer sample 3/4 and the farther
// 1/4, with the same rounding as the reference codec, so that previews match
// its output level for level.
#pragma once

#include <cstdint>

// The doublings and the colour conversion work sixteen samples at a time with
// SSE2 where the processor is x86-64, with the same results as the scalar
// forms (the ...Scalar functions, kept as their reference).

// Doubles a row horizontally: in has width samples (width >= 3), out gets 2 x width.
void UpsampleH2Fancy(const uint8_t* in, int width, uint8_t* out);
void UpsampleH2FancyScalar(const uint8_t* in, int width, uint8_t* out);
// One output row of a 2x2 doubling: near is the sample row the output row lies
// in, far the row above (upper output row) or below (lower output row).
void UpsampleH2V2Fancy(const uint8_t* near_row, const uint8_t* far_row, int width, uint8_t* out);
void UpsampleH2V2FancyScalar(const uint8_t* near_row, const uint8_t* far_row, int width,
                             uint8_t* out);
// One output row of a vertical doubling; upper is true for the upper of the two rows.
void UpsampleV2Fancy(const uint8_t* near_row, const uint8_t* far_row, int width, bool upper,
                     uint8_t* out);
// Repeats each of width samples factor times.
void UpsampleReplicate(const uint8_t* in, int width, int factor, uint8_t* out);

// Converts width pixels to blue-green-red triplets (red-green-blue with red_first).
void YccRowToBgr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width, bool red_first,
                 uint8_t* out);
void YccRowToBgrScalar(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                       bool red_first, uint8_t* out);
void RgbRowToBgr(const uint8_t* r, const uint8_t* g, const uint8_t* b, int width, bool red_first,
                 uint8_t* out);
