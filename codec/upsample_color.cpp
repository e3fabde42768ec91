// Chroma upsampling and colour conversion rows (portable engine).
#include "codec/upsample_color.h"

#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// YCbCr to RGB in 16-bit fixed point (ITU-R BT.601 full range, as JFIF says).
struct ColorTables {
    // Offsets for red and blue are stored as whole levels, already rounded and shifted, because
    // each of those channels depends on one chroma value alone. For cb = 0 the blue entry is
    // (116130 * -128 + 32768) >> 16 = -227.
    int32_t cr_r[256];
    int32_t cb_b[256];
    // Green needs both chroma values, so its two tables keep all 16 fraction bits. The converter
    // adds the entries first and shifts once; rounding each table separately could move the result
    // by a level.
    int32_t cr_g[256];
    int32_t cb_g[256];
};

// Adding 0.5 before the truncating cast rounds to nearest only for x >= 0. That is why the
// negative green coefficients are written as -Fix(...) and not as Fix of a negative number.
// Fix(0.34414) gives 22554.
constexpr int32_t Fix(double x) {
    return static_cast<int32_t>(x * 65536.0 + 0.5);
}

ColorTables MakeColorTables() {
    ColorTables t{};
    const int32_t half = 1 << 15;
    for (int i = 0; i < 256; ++i) {
        // Chroma 128 is neutral, so x runs from -128 to 127. The shifts of negative products rely
        // on an arithmetic right shift, which rounds towards minus infinity.
        int32_t x = i - 128;
        t.cr_r[i] = (Fix(1.40200) * x + half) >> 16;
        t.cb_b[i] = (Fix(1.77200) * x + half) >> 16;
        t.cr_g[i] = -Fix(0.71414) * x;
        // The rounding half for the green sum sits in this table only. If it were in cr_g as well
        // it would count twice and lift green by half a level.
        t.cb_g[i] = -Fix(0.34414) * x + half;
    }
    return t;
}

// The tables are filled by static initialisation and only read afterwards, so the scalar converter
// relies on running after that point.
const ColorTables kColor = MakeColorTables();

// Clamping by table: index v + kRangeOffset for v from -384 to 639 covers
// every luma plus chroma offset.
constexpr int kRangeOffset = 384;
struct RangeTable {
    uint8_t clamp[1024];
};

RangeTable MakeRangeTable() {
    RangeTable t{};
    for (int i = 0; i < 1024; ++i) {
        int v = i - kRangeOffset;
        // Index 0 stands for -384 and gives 0, index 384 stands for 0, index 639 stands for 255,
        // and everything from there to index 1023 stays at 255.
        t.clamp[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    return t;
}

const RangeTable kRange = MakeRangeTable();

}  // namespace

// Each input sample yields a left and a right output, both leaning a quarter towards the neighbour
// on their side; the outermost two outputs copy the edge samples. The row 10, 20, 30 becomes 10,
// 13, 17, 23, 27, 30. Both ends read a neighbour, so a row of one sample must not come here.
void UpsampleH2FancyScalar(const uint8_t* in, int width, uint8_t* out) {
    out[0] = in[0];
    out[1] = static_cast<uint8_t>((in[0] * 3 + in[1] + 2) >> 2);
    for (int i = 1; i < width - 1; ++i) {
        int v = in[i] * 3;
        // The left output rounds with 1 and the right one with 2, so exact halves go down on one
        // side and up on the other instead of brightening the row. A weighted sum of 50 (12.5)
        // gives 12 on the left and 13 on the right.
        out[2 * i] = static_cast<uint8_t>((v + in[i - 1] + 1) >> 2);
        out[2 * i + 1] = static_cast<uint8_t>((v + in[i + 1] + 2) >> 2);
    }
    int last = width - 1;
    out[2 * last] = static_cast<uint8_t>((in[last] * 3 + in[last - 1] + 1) >> 2);
    out[2 * last + 1] = in[last];
}

// The vertical 3:1 blend is kept unrounded as a column sum (at most 1020) and the horizontal 3:1
// blend is applied to those sums. The total weight is 16, hence the single shift by 4 at the end;
// rounding between the two passes would change the output.
void UpsampleH2V2FancyScalar(const uint8_t* near_row, const uint8_t* far_row, int width,
                             uint8_t* out) {
    int this_sum = near_row[0] * 3 + far_row[0];
    // A single column has no neighbour, so it stands in for its own and near_row[1] is not read.
    // The two outputs can still differ through the biases: a sum of 2 gives 16 >> 4 = 1 and 15 >>
    // 4 = 0.
    if (width == 1) {
        out[0] = static_cast<uint8_t>((this_sum * 4 + 8) >> 4);
        out[1] = static_cast<uint8_t>((this_sum * 4 + 7) >> 4);
        return;
    }
    int next_sum = near_row[1] * 3 + far_row[1];
    // At the edge the missing neighbour equals the edge sum itself, so 3s + s becomes 4s. The
    // vector form relies on the same identity when it repeats the edge sums.
    out[0] = static_cast<uint8_t>((this_sum * 4 + 8) >> 4);
    out[1] = static_cast<uint8_t>((this_sum * 3 + next_sum + 7) >> 4);
    // Three column sums slide along the row, so each column is blended vertically only once. With
    // width 2 the loop does not run, and last_sum and this_sum already hold the two columns that
    // the closing lines need.
    int last_sum = this_sum;
    this_sum = next_sum;
    for (int i = 1; i < width - 1; ++i) {
        next_sum = near_row[i + 1] * 3 + far_row[i + 1];
        out[2 * i] = static_cast<uint8_t>((this_sum * 3 + last_sum + 8) >> 4);
        out[2 * i + 1] = static_cast<uint8_t>((this_sum * 3 + next_sum + 7) >> 4);
        last_sum = this_sum;
        this_sum = next_sum;
    }
    int last = width - 1;
    out[2 * last] = static_cast<uint8_t>((this_sum * 3 + last_sum + 8) >> 4);
    out[2 * last + 1] = static_cast<uint8_t>((this_sum * 4 + 7) >> 4);
}

void UpsampleV2Fancy(const uint8_t* near_row, const uint8_t* far_row, int width, bool upper,
                     uint8_t* out) {
    // The bias alternates between the output rows as it does between the columns of the horizontal
    // filter. With near 10 and far 20 the sum is 50, so the upper row gets 51 >> 2 = 12 and the
    // lower 52 >> 2 = 13.
    int bias = upper ? 1 : 2;
    for (int i = 0; i < width; ++i)
        out[i] = static_cast<uint8_t>((near_row[i] * 3 + far_row[i] + bias) >> 2);
}

void UpsampleReplicate(const uint8_t* in, int width, int factor, uint8_t* out) {
    // Doubling gets its own loop, which indexes out without moving it. The general loop advances
    // out instead; a factor of 1 copies the row there, and a factor of 0 writes nothing.
    if (factor == 2) {
        for (int i = 0; i < width; ++i) out[2 * i] = out[2 * i + 1] = in[i];
        return;
    }
    for (int i = 0; i < width; ++i)
        for (int k = 0; k < factor; ++k) *out++ = in[i];
}

// For luma 100, cb 90 and cr 240 the offsets are -67 for blue, -67 for green and 157 for red. The
// sums 33, 33 and 257 pass the clamp table and the pixel is stored as 33, 33, 255, or reversed
// with red_first.
void YccRowToBgrScalar(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width,
                       bool red_first, uint8_t* out) {
    // Moving the pointer to the entry for zero lets a negative sum be used directly as an index.
    // This holds only while every sum stays between -384 and 639.
    const uint8_t* clamp = kRange.clamp + kRangeOffset;
    // This is the byte position of blue, despite the name: 0 normally and 2 when red leads. Red
    // takes the mirrored position 2 - first, and green stays in the middle.
    int first = red_first ? 2 : 0;
    for (int i = 0; i < width; ++i) {
        int32_t luma = y[i];
        int c_b = cb[i];
        int c_r = cr[i];
        out[first] = clamp[luma + kColor.cb_b[c_b]];
        // The two entries are added at full precision before the shift. Neutral chroma gives
        // (32768 + 0) >> 16 = 0, so grey pixels keep their luma exactly.
        out[1] = clamp[luma + ((kColor.cb_g[c_b] + kColor.cr_g[c_r]) >> 16)];
        out[2 - first] = clamp[luma + kColor.cr_r[c_r]];
        out += 3;
    }
}

void RgbRowToBgr(const uint8_t* r, const uint8_t* g, const uint8_t* b, int width, bool red_first,
                 uint8_t* out) {
    // Only the local pointers are exchanged, which settles the byte order once for the whole row
    // and leaves the loop without a test per pixel.
    if (red_first) std::swap(r, b);
    for (int i = 0; i < width; ++i) {
        out[0] = b[i];
        out[1] = g[i];
        out[2] = r[i];
        out += 3;
    }
}

#if defined(__SSE2__)
namespace {

// Two 16-bit factors for _mm_madd_epi16 on pairs (a, b).
inline __m128i Factors(int a, int b) {
    // The factor a goes into the low half because the unpack instructions put the sample of a
    // there. Its cast to uint16_t drops the sign extension; without it a negative a would set all
    // the bits of b.
    return _mm_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(b) << 16) | static_cast<uint16_t>(a)));
}

// (a * fa + b * fb) >> 16 for eight 16-bit lanes, exact in 32 bits.
inline __m128i MaddHigh(__m128i a, __m128i b, __m128i factors) {
    // Interleaving a with b lets the multiply-add form a * fa + b * fb as a 32-bit value for each
    // pixel. The low and high halves are handled apart, and the final pack puts the eight lanes
    // back in their original order.
    __m128i low = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), factors), 16);
    __m128i high = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), factors), 16);
    return _mm_packs_epi32(low, high);
}

// The three offsets of eight pixels, the table values of the scalar form:
// the 16-bit fixed-point factors above 32767 split into whole multiples of
// 65536 (added as x or 2x) and a remainder that fits a 16-bit factor, the
// rounding half carried as 2 x 16384.
inline void Offsets(__m128i x_b, __m128i x_r, __m128i* blue, __m128i* green, __m128i* red) {
    // Multiplying this constant by the factor 16384 gives 32768, the rounding half, so the second
    // slot of the multiply-add does the rounding at no extra cost.
    const __m128i two = _mm_set1_epi16(2);
    // 1.772 x 65536 = 116130 = 2 x 65536 - 14942
    *blue = _mm_add_epi16(_mm_add_epi16(x_b, x_b), MaddHigh(x_b, two, Factors(-14942, 16384)));
    // 1.402 x 65536 = 91881 = 65536 + 26345
    *red = _mm_add_epi16(x_r, MaddHigh(x_r, two, Factors(26345, 16384)));
    // -0.34414 x 65536 = -22554, -0.71414 x 65536 = -46802 = -65536 + 18734
    __m128i mixed_low = _mm_madd_epi16(_mm_unpacklo_epi16(x_b, x_r), Factors(-22554, 18734));
    __m128i mixed_high = _mm_madd_epi16(_mm_unpackhi_epi16(x_b, x_r), Factors(-22554, 18734));
    // For green both multiply-add slots hold chroma factors, so the half has to be added
    // separately. The -65536 part of the cr factor is a whole -x_r after the shift, so subtracting
    // x_r last leaves the rounding unchanged.
    const __m128i half = _mm_set1_epi32(1 << 15);
    mixed_low = _mm_srai_epi32(_mm_add_epi32(mixed_low, half), 16);
    mixed_high = _mm_srai_epi32(_mm_add_epi32(mixed_high, half), 16);
    *green = _mm_sub_epi16(_mm_packs_epi32(mixed_low, mixed_high), x_r);
}

// Three planes of sixteen samples to sixteen triplets with byte shuffles
// (AVX2 processors, chosen at run time; they all have the shuffle).
__attribute__((target("avx2"))) void InterleaveShuffled(const uint8_t planes[3][16], uint8_t* out) {
    // These loads need 16-byte alignment. The caller declares its planes alignas(16), and since
    // each plane is 16 bytes long the second and third are aligned too.
    __m128i p0 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[0]));
    __m128i p1 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[1]));
    __m128i p2 = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[2]));
    // Output byte j of each 16-byte part takes sample (16 * part + j) / 3 of
    // plane (16 * part + j) % 3; -1 leaves a zero.
    alignas(16) static const int8_t kPick[3][3][16] = {
        {{0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5},
         {-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1},
         {-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1}},
        {{-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1},
         {5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10},
         {-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1}},
        {{-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1},
         {-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1},
         {10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15}},
    };
    for (int part = 0; part < 3; ++part) {
        // The three patterns fill disjoint byte positions and leave zeros elsewhere, so OR merges
        // them. In part 1, byte 0 is output byte 16, which is sample 5 of plane 1.
        __m128i bytes = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(
                             p0, _mm_load_si128(reinterpret_cast<const __m128i*>(kPick[part][0]))),
                         _mm_shuffle_epi8(
                             p1, _mm_load_si128(reinterpret_cast<const __m128i*>(kPick[part][1])))),
            _mm_shuffle_epi8(p2, _mm_load_si128(reinterpret_cast<const __m128i*>(kPick[part][2]))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part), bytes);
    }
}

// Produces the same 48 bytes as the shuffled form, for processors without AVX2. A change to the
// layout has to be made in both.
void InterleavePlain(const uint8_t planes[3][16], uint8_t* out) {
    for (int k = 0; k < 16; ++k) {
        out[3 * k] = planes[0][k];
        out[3 * k + 1] = planes[1][k];
        out[3 * k + 2] = planes[2][k];
    }
}

}  // namespace

void YccRowToBgr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width, bool red_first,
                 uint8_t* out) {
    // The processor is asked once, on the first call, and the answer serves all later rows.
    static const bool shuffle = __builtin_cpu_supports("avx2");
    const __m128i zero = _mm_setzero_si128();
    const __m128i center = _mm_set1_epi16(128);
    alignas(16) uint8_t planes[3][16];
    int i = 0;
    // Only whole blocks of sixteen enter the loop, so neither the 16-byte loads nor the 48-byte
    // stores pass the end of a row.
    for (; i + 16 <= width; i += 16) {
        __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
        __m128i blue_chroma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i));
        __m128i red_chroma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i));
        __m128i channel[3][2];
        for (int half = 0; half < 2; ++half) {
            // Interleaving with zero widens the bytes to 16 bits. Subtracting 128 from chroma then
            // gives the signed x on which the fixed-point factors are based.
            __m128i l = half ? _mm_unpackhi_epi8(luma, zero) : _mm_unpacklo_epi8(luma, zero);
            __m128i x_b = _mm_sub_epi16(
                half ? _mm_unpackhi_epi8(blue_chroma, zero) : _mm_unpacklo_epi8(blue_chroma, zero),
                center);
            __m128i x_r = _mm_sub_epi16(
                half ? _mm_unpackhi_epi8(red_chroma, zero) : _mm_unpacklo_epi8(red_chroma, zero),
                center);
            __m128i blue, green, red;
            Offsets(x_b, x_r, &blue, &green, &red);
            // The sums are left unclamped here. They lie roughly between -227 and 480, well inside
            // 16 bits.
            channel[0][half] = _mm_add_epi16(l, blue);
            channel[1][half] = _mm_add_epi16(l, green);
            channel[2][half] = _mm_add_epi16(l, red);
        }
        int first = red_first ? 2 : 0;
        // The unsigned saturating pack turns negative values into 0 and values above 255 into 255,
        // so it does the work of the scalar clamp table.
        _mm_store_si128(reinterpret_cast<__m128i*>(planes[first]),
                        _mm_packus_epi16(channel[0][0], channel[0][1]));
        _mm_store_si128(reinterpret_cast<__m128i*>(planes[1]),
                        _mm_packus_epi16(channel[1][0], channel[1][1]));
        _mm_store_si128(reinterpret_cast<__m128i*>(planes[2 - first]),
                        _mm_packus_epi16(channel[2][0], channel[2][1]));
        if (shuffle)
            InterleaveShuffled(planes, out + 3 * i);
        else
            InterleavePlain(planes, out + 3 * i);
    }
    // The scalar form finishes the last 0 to 15 pixels. For width 35 two blocks cover 32 pixels
    // and the remaining 3 are written from byte 96 on.
    YccRowToBgrScalar(y + i, cb + i, cr + i, width - i, red_first, out + 3 * i);
}

namespace {

// Sums 3 x near + far of the samples first - 1 to first + count (the row's
// edge samples repeated past its ends) into sums[0 .. count + 1].
void NearFarSums(const uint8_t* near_row, const uint8_t* far_row, int width, int first, int count,
                 int16_t* sums) {
    auto sum_at = [&](int i) {
        if (i < 0) i = 0;
        if (i > width - 1) i = width - 1;
        return static_cast<int16_t>(near_row[i] * 3 + far_row[i]);
    };
    // Inside a longer row the entries beyond both ends of the piece are real neighbours; only at
    // the row's own ends does sum_at repeat the edge. Pieces therefore join without a seam.
    sums[0] = sum_at(first - 1);
    sums[count + 1] = sum_at(first + count);
    const __m128i zero = _mm_setzero_si128();
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        __m128i n = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(near_row + first + k)), zero);
        __m128i f = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(far_row + first + k)), zero);
        __m128i three = _mm_add_epi16(_mm_add_epi16(n, n), n);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + k + 1), _mm_add_epi16(three, f));
    }
    for (; k < count; ++k) sums[k + 1] = sum_at(first + k);
}

// The piece length bounds the stack buffer whatever the row width. As a multiple of 8 it leaves
// scalar remainders only to the last piece: width 600 splits into 256, 256 and 88.
constexpr int kPiece = 256;

}  // namespace

void UpsampleH2V2Fancy(const uint8_t* near_row, const uint8_t* far_row, int width, uint8_t* out) {
    // With the edge sums repeated, every output sample follows one rule:
    // even (3 s[i] + s[i-1] + 8) >> 4, odd (3 s[i] + s[i+1] + 7) >> 4.
    alignas(16) int16_t sums[kPiece + 2 + 8];
    const __m128i eight = _mm_set1_epi16(8);
    const __m128i seven = _mm_set1_epi16(7);
    for (int first = 0; first < width; first += kPiece) {
        int count = width - first < kPiece ? width - first : kPiece;
        NearFarSums(near_row, far_row, width, first, count, sums);
        uint8_t* o = out + 2 * first;
        int k = 0;
        for (; k + 8 <= count; k += 8) {
            // The entry for sample first + k is sums[k + 1], so loads at k, k + 1 and k + 2 give
            // the left neighbour, the sample and the right neighbour. The furthest entry read is
            // count + 1, the last one filled.
            __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k + 1));
            __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k));
            __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k + 2));
            // The largest total is 4 * 1020 + 8 = 4088, so 16-bit lanes do not overflow and the
            // logical shift is correct.
            __m128i three = _mm_add_epi16(_mm_add_epi16(here, here), here);
            __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(three, before), eight), 4);
            __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(three, after), seven), 4);
            __m128i bytes_even = _mm_packus_epi16(even, even);
            __m128i bytes_odd = _mm_packus_epi16(odd, odd);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * k),
                             _mm_unpacklo_epi8(bytes_even, bytes_odd));
        }
        // This remainder also handles a width of 1: all three sums are then equal, which gives the
        // 4s + 8 and 4s + 7 of the scalar form.
        for (; k < count; ++k) {
            int three = sums[k + 1] * 3;
            o[2 * k] = static_cast<uint8_t>((three + sums[k] + 8) >> 4);
            o[2 * k + 1] = static_cast<uint8_t>((three + sums[k + 2] + 7) >> 4);
        }
    }
}

void UpsampleH2Fancy(const uint8_t* in, int width, uint8_t* out) {
    // The same rule as the 2x2 doubling with weights over one row: even
    // (3 a[i] + a[i-1] + 1) >> 2, odd (3 a[i] + a[i+1] + 2) >> 2.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i two = _mm_set1_epi16(2);
    // The vector loop starts at the second sample because it also loads from in + i - 1.
    int i = 1;
    // The load of the right neighbours reaches in[i + 8], so i + 9 samples must exist. With width
    // 10 one round covers samples 1 to 8, and samples 0 and 9 are left to the edge code.
    for (; i + 9 <= width; i += 8) {
        __m128i here =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i)), zero);
        __m128i before =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i - 1)), zero);
        __m128i after =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i + 1)), zero);
        __m128i three = _mm_add_epi16(_mm_add_epi16(here, here), here);
        __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(three, before), one), 2);
        __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(three, after), two), 2);
        __m128i bytes_even = _mm_packus_epi16(even, even);
        __m128i bytes_odd = _mm_packus_epi16(odd, odd);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         _mm_unpacklo_epi8(bytes_even, bytes_odd));
    }
    // The first sample pair, the rest and the last pair as the scalar form does.
    out[0] = in[0];
    out[1] = static_cast<uint8_t>((in[0] * 3 + in[1] + 2) >> 2);
    // Continues at the i where the vector loop stopped and leaves out the last sample, which has
    // no right neighbour.
    for (; i < width - 1; ++i) {
        int v = in[i] * 3;
        out[2 * i] = static_cast<uint8_t>((v + in[i - 1] + 1) >> 2);
        out[2 * i + 1] = static_cast<uint8_t>((v + in[i + 1] + 2) >> 2);
    }
    int last = width - 1;
    out[2 * last] = static_cast<uint8_t>((in[last] * 3 + in[last - 1] + 1) >> 2);
    out[2 * last + 1] = in[last];
}

#else

// Without SSE2 the public names forward to the scalar forms, so callers need no conditional code.
void YccRowToBgr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width, bool red_first,
                 uint8_t* out) {
    YccRowToBgrScalar(y, cb, cr, width, red_first, out);
}

void UpsampleH2V2Fancy(const uint8_t* near_row, const uint8_t* far_row, int width, uint8_t* out) {
    UpsampleH2V2FancyScalar(near_row, far_row, width, out);
}

void UpsampleH2Fancy(const uint8_t* in, int width, uint8_t* out) {
    UpsampleH2FancyScalar(in, width, out);
}

#endif
