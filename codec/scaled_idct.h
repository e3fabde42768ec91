// Inverse DCTs that turn one 8x8 block of quantized coefficients into 8x8,
// 4x4, 2x2 or 1x1 samples, for decoding at full, half, quarter or eighth size
// without reconstructing the full block first (portable engine).
#pragma once

#include <cstdint>

// coefficients: 64 quantized values in natural (row-major) order.
// quant: the block's 64 quantization values in natural order.
// out: the top-left sample of the block in a plane; stride in bytes.
// Each writes size x size samples, level-shifted by 128 and clamped to 0..255.
void InverseDct8x8(const int16_t* coefficients, const uint16_t* quant, uint8_t* out, int stride);
void InverseDct4x4(const int16_t* coefficients, const uint16_t* quant, uint8_t* out, int stride);
void InverseDct2x2(const int16_t* coefficients, const uint16_t* quant, uint8_t* out, int stride);
void InverseDct1x1(const int16_t* coefficients, const uint16_t* quant, uint8_t* out, int stride);

// A block whose AC coefficients are all zero: size x size samples of the
// DC level, the same value every transform above gives for it.
void FillFlatBlock(int16_t dc, uint16_t quant, uint8_t* out, int stride, int size);

// The 8x8 transform one value at a time: the reference of the vector form
// and the path for the blocks it cannot take.
void InverseDct8x8Scalar(const int16_t* coefficients, const uint16_t* quant, uint8_t* out,
                         int stride);
// The 8x8 transform with SSE2 (x86-64 only): the same samples as
// InverseDct8x8, false (nothing written) for a block whose values leave the
// 16-bit range of the vector form (or with a quantization value above
// 32767), which the scalar transform then does.
bool InverseDct8x8Sse2(const int16_t* coefficients, const uint16_t* quant, uint8_t* out,
                       int stride);

// The 4x4 transform with SSE2 on the same terms (false also for values of
// 2^14 or more, where the reduced form's sums could leave 32 bits).
bool InverseDct4x4Sse2(const int16_t* coefficients, const uint16_t* quant, uint8_t* out,
                       int stride);
void InverseDct4x4Scalar(const int16_t* coefficients, const uint16_t* quant, uint8_t* out,
                         int stride);

using InverseDctFunction = void (*)(const int16_t*, const uint16_t*, uint8_t*, int);
// The transform producing size x size samples (size 8, 4, 2 or 1).
InverseDctFunction InverseDctForSize(int size);
