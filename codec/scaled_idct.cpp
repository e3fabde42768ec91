// Integer inverse DCTs at four output sizes (portable engine).
//
// The 8x8 transform is the accurate integer Loeffler-Ligtenberg-Moschytz
// factorisation with 13 fractional bits and 2 extra bits kept between the
// column and row passes. The reduced sizes evaluate the same basis only at
// the output positions they need: 4x4 drops the frequencies 4 of each pass,
// 2x2 keeps frequencies 0, 1, 3, 5 and 7, 1x1 keeps the DC term. Results
// agree with the reference codec's integer transforms sample for sample.
#include "codec/scaled_idct.h"

namespace {

constexpr int kConstBits = 13;
// Column results are kept at 4 times their value, so that rounding between the passes costs less
// precision.
constexpr int kPass1Bits = 2;

// Fixed-point constants: round(x * 2^13).
constexpr int64_t k0_211164243 = 1730;
// The 64-bit type carries over into every product with these constants, so large values from
// damaged files do not overflow 32 bits there.
constexpr int64_t k0_298631336 = 2446;
constexpr int64_t k0_390180644 = 3196;
constexpr int64_t k0_509795579 = 4176;
// For example, 0.541196100 * 8192 = 4433.48, stored as 4433.
constexpr int64_t k0_541196100 = 4433;
constexpr int64_t k0_601344887 = 4926;
constexpr int64_t k0_720959822 = 5906;
constexpr int64_t k0_765366865 = 6270;
constexpr int64_t k0_850430095 = 6967;
constexpr int64_t k0_899976223 = 7373;
constexpr int64_t k1_061594337 = 8697;
constexpr int64_t k1_175875602 = 9633;
constexpr int64_t k1_272758580 = 10426;
constexpr int64_t k1_451774981 = 11893;
constexpr int64_t k1_501321110 = 12299;
constexpr int64_t k1_847759065 = 15137;
constexpr int64_t k1_961570560 = 16069;
constexpr int64_t k2_053119869 = 16819;
constexpr int64_t k2_172734803 = 17799;
constexpr int64_t k2_562915447 = 20995;
constexpr int64_t k3_072711026 = 25172;
constexpr int64_t k3_624509785 = 29692;

// Rounds to nearest with halves going up: for n = 3, 20 gives 3 and -20 gives -2. It needs n of at
// least 1 and an arithmetic right shift for negative values.
inline int64_t Descale(int64_t x, int n) {
    return (x + (int64_t{1} << (n - 1))) >> n;
}

// Level shift and clamp of a row-pass result to a sample.
inline uint8_t ToSample(int64_t x) {
    // A result of -200 becomes -72 and clamps to 0; 10 becomes 138.
    x += 128;
    return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
}

// Fits even in the extreme case: -32768 * 65535 is -2147450880, just inside the 32-bit range.
inline int32_t Dequantize(const int16_t* c, const uint16_t* q, int i) {
    return int32_t{c[i]} * int32_t{q[i]};
}

}  // namespace

void InverseDct8x8(const int16_t* c, const uint16_t* q, uint8_t* out, int stride) {
#if defined(__SSE2__)
    // A false return means nothing has been written, so the scalar form can start afresh on the
    // same arguments.
    if (InverseDct8x8Sse2(c, q, out, stride)) return;
#endif
    InverseDct8x8Scalar(c, q, out, stride);
}

// Transforms the columns into ws, then the rows of ws into out. The rounding of each pass is part
// of the result, so reordering the passes or changing a shift alters samples.
void InverseDct8x8Scalar(const int16_t* c, const uint16_t* q, uint8_t* out, int stride) {
    int32_t ws[64];
    for (int col = 0; col < 8; ++col) {
        const int16_t* in = c + col;
        const uint16_t* qq = q + col;
        int32_t* w = ws + col;
        // With only frequency 0 present the column is constant. The full path would give the same
        // number: dc * 2^13 descaled by 11 bits is dc * 4.
        if (in[8] == 0 && in[16] == 0 && in[24] == 0 && in[32] == 0 && in[40] == 0 && in[48] == 0 &&
            in[56] == 0) {
            // Multiplied in 64 bits because four times a large dequantized value can exceed 32
            // bits.
            int32_t dc = static_cast<int32_t>(int64_t{Dequantize(in, qq, 0)} * (1 << kPass1Bits));
            for (int k = 0; k < 8; ++k) w[8 * k] = dc;
            continue;
        }
        // Even part.
        int64_t z2 = Dequantize(in, qq, 16);
        int64_t z3 = Dequantize(in, qq, 48);
        int64_t z1 = (z2 + z3) * k0_541196100;
        int64_t tmp2 = z1 - z3 * k1_847759065;
        int64_t tmp3 = z1 + z2 * k0_765366865;
        z2 = Dequantize(in, qq, 0);
        z3 = Dequantize(in, qq, 32);
        // A multiplication and not a left shift, because the sum may be negative. It brings
        // frequencies 0 and 4 to the scale of the products above.
        int64_t tmp0 = (z2 + z3) * (1 << kConstBits);
        int64_t tmp1 = (z2 - z3) * (1 << kConstBits);
        int64_t tmp10 = tmp0 + tmp3;
        int64_t tmp13 = tmp0 - tmp3;
        int64_t tmp11 = tmp1 + tmp2;
        int64_t tmp12 = tmp1 - tmp2;
        // Odd part.
        tmp0 = Dequantize(in, qq, 56);
        tmp1 = Dequantize(in, qq, 40);
        tmp2 = Dequantize(in, qq, 24);
        tmp3 = Dequantize(in, qq, 8);
        z1 = tmp0 + tmp3;
        z2 = tmp1 + tmp2;
        z3 = tmp0 + tmp2;
        int64_t z4 = tmp1 + tmp3;
        // A product shared by z3 and z4, which saves a multiplication; both must be updated before
        // the sums below use them.
        int64_t z5 = (z3 + z4) * k1_175875602;
        tmp0 *= k0_298631336;
        tmp1 *= k2_053119869;
        tmp2 *= k3_072711026;
        tmp3 *= k1_501321110;
        z1 *= -k0_899976223;
        z2 *= -k2_562915447;
        z3 = z3 * -k1_961570560 + z5;
        z4 = z4 * -k0_390180644 + z5;
        tmp0 += z1 + z3;
        tmp1 += z2 + z4;
        tmp2 += z2 + z3;
        tmp3 += z1 + z4;
        // 11 bits: removes the 13 of the constants but leaves the 2 extra bits for the row pass.
        const int shift = kConstBits - kPass1Bits;
        // Rows k and 7 - k share the same even part and differ only in the sign of the odd part,
        // hence the pairs.
        w[0] = static_cast<int32_t>(Descale(tmp10 + tmp3, shift));
        w[56] = static_cast<int32_t>(Descale(tmp10 - tmp3, shift));
        w[8] = static_cast<int32_t>(Descale(tmp11 + tmp2, shift));
        w[48] = static_cast<int32_t>(Descale(tmp11 - tmp2, shift));
        w[16] = static_cast<int32_t>(Descale(tmp12 + tmp1, shift));
        w[40] = static_cast<int32_t>(Descale(tmp12 - tmp1, shift));
        w[24] = static_cast<int32_t>(Descale(tmp13 + tmp0, shift));
        w[32] = static_cast<int32_t>(Descale(tmp13 - tmp0, shift));
    }
    // 18 bits: 13 from the constants, 2 kept by the column pass, and 3 for the division by 8 that
    // the two-dimensional transform needs.
    const int shift = kConstBits + kPass1Bits + 3;
    for (int row = 0; row < 8; ++row) {
        const int32_t* w = ws + 8 * row;
        uint8_t* o = out + row * stride;
        // A row with no horizontal frequencies is flat. A lone DC of 80 reaches here as 320;
        // descaled by 5 bits it is 10, giving sample 138.
        if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[4] == 0 && w[5] == 0 && w[6] == 0 &&
            w[7] == 0) {
            uint8_t v = ToSample(Descale(w[0], kPass1Bits + 3));
            for (int k = 0; k < 8; ++k) o[k] = v;
            continue;
        }
        int64_t z2 = w[2];
        int64_t z3 = w[6];
        int64_t z1 = (z2 + z3) * k0_541196100;
        int64_t tmp2 = z1 - z3 * k1_847759065;
        int64_t tmp3 = z1 + z2 * k0_765366865;
        // Widened before the addition, since the sum of two 32-bit workspace values may not fit in
        // 32 bits.
        int64_t tmp0 = (int64_t{w[0]} + w[4]) * (1 << kConstBits);
        int64_t tmp1 = (int64_t{w[0]} - w[4]) * (1 << kConstBits);
        int64_t tmp10 = tmp0 + tmp3;
        int64_t tmp13 = tmp0 - tmp3;
        int64_t tmp11 = tmp1 + tmp2;
        int64_t tmp12 = tmp1 - tmp2;
        tmp0 = w[7];
        tmp1 = w[5];
        tmp2 = w[3];
        tmp3 = w[1];
        z1 = tmp0 + tmp3;
        z2 = tmp1 + tmp2;
        z3 = tmp0 + tmp2;
        int64_t z4 = tmp1 + tmp3;
        int64_t z5 = (z3 + z4) * k1_175875602;
        tmp0 *= k0_298631336;
        tmp1 *= k2_053119869;
        tmp2 *= k3_072711026;
        tmp3 *= k1_501321110;
        z1 *= -k0_899976223;
        z2 *= -k2_562915447;
        z3 = z3 * -k1_961570560 + z5;
        z4 = z4 * -k0_390180644 + z5;
        tmp0 += z1 + z3;
        tmp1 += z2 + z4;
        tmp2 += z2 + z3;
        tmp3 += z1 + z4;
        // Mirrored as in the column pass, here across positions k and 7 - k of the row; only now
        // is the value level-shifted and clamped.
        o[0] = ToSample(Descale(tmp10 + tmp3, shift));
        o[7] = ToSample(Descale(tmp10 - tmp3, shift));
        o[1] = ToSample(Descale(tmp11 + tmp2, shift));
        o[6] = ToSample(Descale(tmp11 - tmp2, shift));
        o[2] = ToSample(Descale(tmp12 + tmp1, shift));
        o[5] = ToSample(Descale(tmp12 - tmp1, shift));
        o[3] = ToSample(Descale(tmp13 + tmp0, shift));
        o[4] = ToSample(Descale(tmp13 - tmp0, shift));
    }
}

void InverseDct4x4(const int16_t* c, const uint16_t* q, uint8_t* out, int stride) {
#if defined(__SSE2__)
    if (InverseDct4x4Sse2(c, q, out, stride)) return;
#endif
    InverseDct4x4Scalar(c, q, out, stride);
}

void InverseDct4x4Scalar(const int16_t* c, const uint16_t* q, uint8_t* out, int stride) {
    // All eight column positions are kept so that indices match the frequencies; column 4 stays
    // uninitialised and must not be read.
    int32_t ws[32];  // 8 columns x 4 rows
    for (int col = 0; col < 8; ++col) {
        if (col == 4) continue;  // the row pass does not use frequency 4
        const int16_t* in = c + col;
        const uint16_t* qq = q + col;
        int32_t* w = ws + col;
        // in[32] is left out on purpose: vertical frequency 4 has no part in this transform, so a
        // value there must not change the outcome.
        if (in[8] == 0 && in[16] == 0 && in[24] == 0 && in[40] == 0 && in[48] == 0 && in[56] == 0) {
            int32_t dc = static_cast<int32_t>(int64_t{Dequantize(in, qq, 0)} * (1 << kPass1Bits));
            w[0] = w[8] = w[16] = w[24] = dc;
            continue;
        }
        // The constants here are applied at twice the 8x8 scale, so DC gets weight 2^14. With the
        // 12-bit shift below, a lone DC again comes out as dc * 4.
        int64_t tmp0 = int64_t{Dequantize(in, qq, 0)} * (1 << (kConstBits + 1));
        int64_t tmp2 = int64_t{Dequantize(in, qq, 16)} * k1_847759065 -
                       int64_t{Dequantize(in, qq, 48)} * k0_765366865;
        int64_t tmp10 = tmp0 + tmp2;
        int64_t tmp12 = tmp0 - tmp2;
        int64_t z1 = Dequantize(in, qq, 56);
        int64_t z2 = Dequantize(in, qq, 40);
        int64_t z3 = Dequantize(in, qq, 24);
        int64_t z4 = Dequantize(in, qq, 8);
        // Odd part for the two middle outputs; the next line does the outer two. The four odd
        // frequencies are weighted directly, without the shared products of the 8x8 form.
        tmp0 = -z1 * k0_211164243 + z2 * k1_451774981 - z3 * k2_172734803 + z4 * k1_061594337;
        tmp2 = -z1 * k0_509795579 - z2 * k0_601344887 + z3 * k0_899976223 + z4 * k2_562915447;
        const int shift = kConstBits - kPass1Bits + 1;
        w[0] = static_cast<int32_t>(Descale(tmp10 + tmp2, shift));
        w[24] = static_cast<int32_t>(Descale(tmp10 - tmp2, shift));
        w[8] = static_cast<int32_t>(Descale(tmp12 + tmp0, shift));
        w[16] = static_cast<int32_t>(Descale(tmp12 - tmp0, shift));
    }
    // 19 bits: one more than in the 8x8 row pass, to cancel the doubled scale.
    const int shift = kConstBits + kPass1Bits + 3 + 1;
    for (int row = 0; row < 4; ++row) {
        const int32_t* w = ws + 8 * row;
        uint8_t* o = out + row * stride;
        // Leaves out w[4], which was never written.
        if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[5] == 0 && w[6] == 0 && w[7] == 0) {
            // The flat value carries only the 2 extra bits and the factor 8, not the constants'
            // scale, so it takes the short 5-bit shift.
            uint8_t v = ToSample(Descale(w[0], kPass1Bits + 3));
            o[0] = o[1] = o[2] = o[3] = v;
            continue;
        }
        int64_t tmp0 = int64_t{w[0]} * (1 << (kConstBits + 1));
        int64_t tmp2 = int64_t{w[2]} * k1_847759065 - int64_t{w[6]} * k0_765366865;
        int64_t tmp10 = tmp0 + tmp2;
        int64_t tmp12 = tmp0 - tmp2;
        int64_t z1 = w[7];
        int64_t z2 = w[5];
        int64_t z3 = w[3];
        int64_t z4 = w[1];
        tmp0 = -z1 * k0_211164243 + z2 * k1_451774981 - z3 * k2_172734803 + z4 * k1_061594337;
        tmp2 = -z1 * k0_509795579 - z2 * k0_601344887 + z3 * k0_899976223 + z4 * k2_562915447;
        o[0] = ToSample(Descale(tmp10 + tmp2, shift));
        o[3] = ToSample(Descale(tmp10 - tmp2, shift));
        o[1] = ToSample(Descale(tmp12 + tmp0, shift));
        o[2] = ToSample(Descale(tmp12 - tmp0, shift));
    }
}

void InverseDct2x2(const int16_t* c, const uint16_t* q, uint8_t* out, int stride) {
    // Only columns 0, 1, 3, 5 and 7 are filled; the row pass must keep to those.
    int32_t ws[16];  // 8 columns x 2 rows
    for (int col = 0; col < 8; ++col) {
        if (col == 2 || col == 4 || col == 6) continue;  // unused by the row pass
        const int16_t* in = c + col;
        const uint16_t* qq = q + col;
        int32_t* w = ws + col;
        // Rows 2, 4 and 6 are not tested because the sum below does not use them either.
        if (in[8] == 0 && in[24] == 0 && in[40] == 0 && in[56] == 0) {
            int32_t dc = static_cast<int32_t>(int64_t{Dequantize(in, qq, 0)} * (1 << kPass1Bits));
            w[0] = w[8] = dc;
            continue;
        }
        // DC has weight 2^15 here, two bits above the 8x8 scale; the 13-bit shift brings it back
        // to dc * 4.
        int64_t tmp10 = int64_t{Dequantize(in, qq, 0)} * (1 << (kConstBits + 2));
        // A single odd sum is enough: the two outputs are the DC term plus and minus it.
        int64_t tmp0 = -int64_t{Dequantize(in, qq, 56)} * k0_720959822 +
                       int64_t{Dequantize(in, qq, 40)} * k0_850430095 -
                       int64_t{Dequantize(in, qq, 24)} * k1_272758580 +
                       int64_t{Dequantize(in, qq, 8)} * k3_624509785;
        const int shift = kConstBits - kPass1Bits + 2;
        w[0] = static_cast<int32_t>(Descale(tmp10 + tmp0, shift));
        w[8] = static_cast<int32_t>(Descale(tmp10 - tmp0, shift));
    }
    // 20 bits: the 8x8 row shift plus the two bits of extra scale.
    const int shift = kConstBits + kPass1Bits + 3 + 2;
    for (int row = 0; row < 2; ++row) {
        const int32_t* w = ws + 8 * row;
        uint8_t* o = out + row * stride;
        if (w[1] == 0 && w[3] == 0 && w[5] == 0 && w[7] == 0) {
            o[0] = o[1] = ToSample(Descale(w[0], kPass1Bits + 3));
            continue;
        }
        int64_t tmp10 = int64_t{w[0]} * (1 << (kConstBits + 2));
        int64_t tmp0 = -int64_t{w[7]} * k0_720959822 + int64_t{w[5]} * k0_850430095 -
                       int64_t{w[3]} * k1_272758580 + int64_t{w[1]} * k3_624509785;
        o[0] = ToSample(Descale(tmp10 + tmp0, shift));
        o[1] = ToSample(Descale(tmp10 - tmp0, shift));
    }
}

// The block's mean is its DC divided by 8: 100 with a quantization value of 3 gives 300, then 38,
// then sample 166. The stride is unnamed because there is no second row, but the parameter keeps
// the signature of InverseDctFunction.
void InverseDct1x1(const int16_t* c, const uint16_t* q, uint8_t* out, int) {
    out[0] = ToSample(Descale(Dequantize(c, q, 0), 3));
}

void FillFlatBlock(int16_t dc, uint16_t quant, uint8_t* out, int stride, int size) {
    // Agrees with the flat paths of the transforms, since (4 * x + 16) >> 5 equals (x + 4) >> 3.
    // For example, -50 * 16 = -800 gives -100 and sample 28.
    uint8_t v = ToSample(Descale(int32_t{dc} * int32_t{quant}, 3));
    for (int row = 0; row < size; ++row) {
        uint8_t* o = out + row * stride;
        for (int k = 0; k < size; ++k) o[k] = v;
    }
}

// For 8 and 4 this hands out the dispatching forms, so the choice between vector and scalar code
// is still made for each block.
InverseDctFunction InverseDctForSize(int size) {
    switch (size) {
        case 8:
            return InverseDct8x8;
        case 4:
            return InverseDct4x4;
        case 2:
            return InverseDct2x2;
        case 1:
            return InverseDct1x1;
        default:
            // Any other size has no transform; the caller must check before calling through the
            // result.
            return nullptr;
    }
}
