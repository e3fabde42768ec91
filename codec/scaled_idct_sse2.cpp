// The 8x8 integer inverse DCT with SSE2 (portable engine, x86-64): the same
// transform as InverseDct8x8, eight columns and then eight rows at once.
//
// Each output of a pass is written as a sum of the inputs times combined
// constants (the products of the scalar factorisation multiplied out), so
// that every product and sum is exact in 32 bits whenever the inputs of the
// pass fit in 16 bits; the results then equal the scalar transform's sample
// for sample. A block whose dequantized coefficients or first-pass results
// do not fit in 16 bits (only damaged data does that) goes to the scalar one.
#include "codec/scaled_idct.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

namespace {

// Two 16-bit constants for _mm_madd_epi16 on interleaved pairs (a, b).
inline __m128i Pair(int a, int b) {
    return _mm_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(b) << 16) | (static_cast<uint16_t>(a))));
}

// The combined constants, round(x * 2^13) as in the scalar transform.
constexpr int kFix0541 = 4433, kFix0765 = 6270, kFix1847 = 15137;

struct Halves {
    __m128i lo, hi;  // columns (or rows) 0-3 and 4-7, 32 bits each
};

inline Halves Madd(__m128i a, __m128i b, __m128i constants) {
    // a and b interleaved: (a0, b0, a1, b1, ...), each pair times the constants.
    return {_mm_madd_epi16(_mm_unpacklo_epi16(a, b), constants),
            _mm_madd_epi16(_mm_unpackhi_epi16(a, b), constants)};
}

inline Halves Add(Halves x, Halves y) {
    return {_mm_add_epi32(x.lo, y.lo), _mm_add_epi32(x.hi, y.hi)};
}
inline Halves Sub(Halves x, Halves y) {
    return {_mm_sub_epi32(x.lo, y.lo), _mm_sub_epi32(x.hi, y.hi)};
}

// One pass over eight vectors in[0..7] (frequency k in vector k); the eight
// results before descaling, out[k] for position k.
inline __attribute__((always_inline)) void Pass(const __m128i in[8], Halves out[8]) {
    // Even part.
    Halves tmp2 = Madd(in[2], in[6], Pair(kFix0541, kFix0541 - kFix1847));
    Halves tmp3 = Madd(in[2], in[6], Pair(kFix0541 + kFix0765, kFix0541));
    Halves tmp0 = Madd(in[0], in[4], Pair(8192, 8192));
    Halves tmp1 = Madd(in[0], in[4], Pair(8192, -8192));
    Halves tmp10 = Add(tmp0, tmp3), tmp13 = Sub(tmp0, tmp3);
    Halves tmp11 = Add(tmp1, tmp2), tmp12 = Sub(tmp1, tmp2);
    // Odd part, each result over (7, 1) and (3, 5).
    Halves o0 = Add(Madd(in[7], in[1], Pair(-11363, 2260)), Madd(in[3], in[5], Pair(-6436, 9633)));
    Halves o1 = Add(Madd(in[7], in[1], Pair(9633, 6437)), Madd(in[3], in[5], Pair(-11362, 2261)));
    Halves o2 = Add(Madd(in[7], in[1], Pair(-6436, 9633)), Madd(in[3], in[5], Pair(-2259, -11362)));
    Halves o3 = Add(Madd(in[7], in[1], Pair(2260, 11363)), Madd(in[3], in[5], Pair(9633, 6437)));
    out[0] = Add(tmp10, o3);
    out[7] = Sub(tmp10, o3);
    out[1] = Add(tmp11, o2);
    out[6] = Sub(tmp11, o2);
    out[2] = Add(tmp12, o1);
    out[5] = Sub(tmp12, o1);
    out[3] = Add(tmp13, o0);
    out[4] = Sub(tmp13, o0);
}

inline __m128i Descale(__m128i x, int n) {
    return _mm_srai_epi32(_mm_add_epi32(x, _mm_set1_epi32(1 << (n - 1))), n);
}

// Magnitudes of 32-bit lanes or-ed together: below 2^15 when all fit in 16 bits.
inline __m128i Magnitude(__m128i x) {
    return _mm_xor_si128(x, _mm_srai_epi32(x, 31));
}

inline __attribute__((always_inline)) void Transpose(__m128i v[8]) {
    __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]), a1 = _mm_unpackhi_epi16(v[0], v[1]);
    __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]), a3 = _mm_unpackhi_epi16(v[2], v[3]);
    __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]), a5 = _mm_unpackhi_epi16(v[4], v[5]);
    __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]), a7 = _mm_unpackhi_epi16(v[6], v[7]);
    __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    v[0] = _mm_unpacklo_epi64(b0, b4);
    v[1] = _mm_unpackhi_epi64(b0, b4);
    v[2] = _mm_unpacklo_epi64(b1, b5);
    v[3] = _mm_unpackhi_epi64(b1, b5);
    v[4] = _mm_unpacklo_epi64(b2, b6);
    v[5] = _mm_unpackhi_epi64(b2, b6);
    v[6] = _mm_unpacklo_epi64(b3, b7);
    v[7] = _mm_unpackhi_epi64(b3, b7);
}

// The 4-point outputs of the reduced transform over eight vectors in[0..7]
// (frequency 4 unused), before descaling: out[k] for position k.
inline __attribute__((always_inline)) void Pass4(const __m128i in[8], Halves out[4]) {
    const __m128i zero = _mm_setzero_si128();
    Halves tmp0 = Madd(in[0], zero, Pair(16384, 0));
    Halves tmp2 = Madd(in[2], in[6], Pair(15137, -6270));
    Halves tmp10 = Add(tmp0, tmp2), tmp12 = Sub(tmp0, tmp2);
    // -z1 0.211 + z2 1.451 - z3 2.172 + z4 1.061 and -z1 0.509 - z2 0.601 + z3 0.899 + z4 2.562,
    // with z1..z4 the frequencies 7, 5, 3, 1.
    Halves odd0 =
        Add(Madd(in[7], in[5], Pair(-1730, 11893)), Madd(in[3], in[1], Pair(-17799, 8697)));
    Halves odd2 =
        Add(Madd(in[7], in[5], Pair(-4176, -4926)), Madd(in[3], in[1], Pair(7373, 20995)));
    out[0] = Add(tmp10, odd2);
    out[3] = Sub(tmp10, odd2);
    out[1] = Add(tmp12, odd0);
    out[2] = Sub(tmp12, odd0);
}

// Whether every 16-bit lane of the vectors or-ed into bits has a magnitude
// below 2^14, the range in which the reduced passes' sums stay in 32 bits.
inline bool Below14Bits(__m128i magnitudes) {
    return _mm_movemask_epi8(_mm_cmpgt_epi16(magnitudes, _mm_set1_epi16(16383))) == 0;
}

inline __m128i Magnitude16(__m128i x) {
    return _mm_xor_si128(x, _mm_srai_epi16(x, 15));
}

}  // namespace

bool InverseDct4x4Sse2(const int16_t* c, const uint16_t* q, uint8_t* out, int stride) {
    __m128i in[8];
    __m128i wide = _mm_setzero_si128();
    __m128i tables = _mm_setzero_si128();
    __m128i magnitude = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        __m128i coefficients = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8 * r));
        __m128i quant = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r));
        __m128i low = _mm_mullo_epi16(coefficients, quant);
        __m128i high = _mm_mulhi_epi16(coefficients, quant);
        wide = _mm_or_si128(wide, _mm_xor_si128(high, _mm_srai_epi16(low, 15)));
        tables = _mm_or_si128(tables, quant);
        magnitude = _mm_or_si128(magnitude, Magnitude16(low));
        in[r] = low;
    }
    wide = _mm_or_si128(wide, _mm_srai_epi16(tables, 15));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128())) != 0xFFFF ||
        !Below14Bits(magnitude))
        return false;

    Halves columns[4];
    Pass4(in, columns);
    __m128i ws[8];
    __m128i wide_ws = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        __m128i lo = Descale(columns[k].lo, 12);
        __m128i hi = Descale(columns[k].hi, 12);
        wide_ws = _mm_or_si128(wide_ws, _mm_or_si128(Magnitude(lo), Magnitude(hi)));
        ws[k] = _mm_packs_epi32(lo, hi);
    }
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(wide_ws, _mm_set1_epi32(16383))) != 0) return false;
    for (int k = 4; k < 8; ++k) ws[k] = _mm_setzero_si128();

    // Rows 0-3 transposed: vector k holds element k of each row (lanes 4-7 empty).
    Transpose(ws);
    Halves rows[4];
    Pass4(ws, rows);
    __m128i samples[8];
    const __m128i level = _mm_set1_epi16(128);
    for (int k = 0; k < 4; ++k)
        samples[k] = _mm_adds_epi16(
            _mm_packs_epi32(Descale(rows[k].lo, 19), Descale(rows[k].hi, 19)), level);
    for (int k = 4; k < 8; ++k) samples[k] = _mm_setzero_si128();
    Transpose(samples);
    for (int r = 0; r < 4; ++r) {
        __m128i bytes = _mm_packus_epi16(samples[r], samples[r]);
        int32_t four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + r * stride, &four, 4);
    }
    return true;
}

bool InverseDct8x8Sse2(const int16_t* c, const uint16_t* q, uint8_t* out, int stride) {
    // Dequantize: the low and high halves of each product; the block goes to
    // the scalar transform unless every product fits in 16 bits and every
    // table value is at most 32767 (a signed 16-bit factor).
    __m128i in[8];
    __m128i wide = _mm_setzero_si128();
    __m128i tables = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        __m128i coefficients = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8 * r));
        __m128i quant = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r));
        __m128i low = _mm_mullo_epi16(coefficients, quant);
        __m128i high = _mm_mulhi_epi16(coefficients, quant);
        wide = _mm_or_si128(wide, _mm_xor_si128(high, _mm_srai_epi16(low, 15)));
        tables = _mm_or_si128(tables, quant);
        in[r] = low;
    }
    wide = _mm_or_si128(wide, _mm_srai_epi16(tables, 15));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128())) != 0xFFFF) return false;

    // Columns: vector r holds row r of the block, so each lane is a column.
    Halves columns[8];
    Pass(in, columns);
    __m128i magnitude = _mm_setzero_si128();
    __m128i ws[8];
    for (int k = 0; k < 8; ++k) {
        __m128i lo = Descale(columns[k].lo, 11);
        __m128i hi = Descale(columns[k].hi, 11);
        magnitude = _mm_or_si128(magnitude, _mm_or_si128(Magnitude(lo), Magnitude(hi)));
        ws[k] = _mm_packs_epi32(lo, hi);
    }
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(32767))) != 0) return false;

    // Rows: transposed, vector k holds element k of every row.
    Transpose(ws);
    Halves rows[8];
    Pass(ws, rows);
    __m128i samples[8];
    const __m128i level = _mm_set1_epi16(128);
    for (int k = 0; k < 8; ++k)
        samples[k] = _mm_adds_epi16(
            _mm_packs_epi32(Descale(rows[k].lo, 18), Descale(rows[k].hi, 18)), level);
    // samples[k] holds position k of every row: back to rows, then bytes.
    Transpose(samples);
    for (int r = 0; r < 8; ++r) {
        __m128i bytes = _mm_packus_epi16(samples[r], samples[r]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), bytes);
    }
    return true;
}

#endif
