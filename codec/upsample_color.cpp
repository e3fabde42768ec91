// Chroma upsampling and colour conversion rows (portable engine).
#include "codec/upsample_color.h"

namespace {

// YCbCr to RGB in 16-bit fixed point (ITU-R BT.601 full range, as JFIF says).
struct ColorTables {
    int32_t cr_r[256];
    int32_t cb_b[256];
    int32_t cr_g[256];
    int32_t cb_g[256];
};

constexpr int32_t Fix(double x) {
    return static_cast<int32_t>(x * 65536.0 + 0.5);
}

ColorTables MakeColorTables() {
    ColorTables t{};
    const int32_t half = 1 << 15;
    for (int i = 0; i < 256; ++i) {
        int32_t x = i - 128;
        t.cr_r[i] = (Fix(1.40200) * x + half) >> 16;
        t.cb_b[i] = (Fix(1.77200) * x + half) >> 16;
        t.cr_g[i] = -Fix(0.71414) * x;
        t.cb_g[i] = -Fix(0.34414) * x + half;
    }
    return t;
}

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
        t.clamp[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    return t;
}

const RangeTable kRange = MakeRangeTable();

}  // namespace

void UpsampleH2Fancy(const uint8_t* in, int width, uint8_t* out) {
    out[0] = in[0];
    out[1] = static_cast<uint8_t>((in[0] * 3 + in[1] + 2) >> 2);
    for (int i = 1; i < width - 1; ++i) {
        int v = in[i] * 3;
        out[2 * i] = static_cast<uint8_t>((v + in[i - 1] + 1) >> 2);
        out[2 * i + 1] = static_cast<uint8_t>((v + in[i + 1] + 2) >> 2);
    }
    int last = width - 1;
    out[2 * last] = static_cast<uint8_t>((in[last] * 3 + in[last - 1] + 1) >> 2);
    out[2 * last + 1] = in[last];
}

void UpsampleH2V2Fancy(const uint8_t* near_row, const uint8_t* far_row, int width, uint8_t* out) {
    int this_sum = near_row[0] * 3 + far_row[0];
    if (width == 1) {
        out[0] = static_cast<uint8_t>((this_sum * 4 + 8) >> 4);
        out[1] = static_cast<uint8_t>((this_sum * 4 + 7) >> 4);
        return;
    }
    int next_sum = near_row[1] * 3 + far_row[1];
    out[0] = static_cast<uint8_t>((this_sum * 4 + 8) >> 4);
    out[1] = static_cast<uint8_t>((this_sum * 3 + next_sum + 7) >> 4);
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
    int bias = upper ? 1 : 2;
    for (int i = 0; i < width; ++i)
        out[i] = static_cast<uint8_t>((near_row[i] * 3 + far_row[i] + bias) >> 2);
}

void UpsampleReplicate(const uint8_t* in, int width, int factor, uint8_t* out) {
    if (factor == 2) {
        for (int i = 0; i < width; ++i) out[2 * i] = out[2 * i + 1] = in[i];
        return;
    }
    for (int i = 0; i < width; ++i)
        for (int k = 0; k < factor; ++k) *out++ = in[i];
}

void YccRowToBgr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width, uint8_t* out) {
    const uint8_t* clamp = kRange.clamp + kRangeOffset;
    for (int i = 0; i < width; ++i) {
        int32_t luma = y[i];
        int c_b = cb[i];
        int c_r = cr[i];
        out[0] = clamp[luma + kColor.cb_b[c_b]];
        out[1] = clamp[luma + ((kColor.cb_g[c_b] + kColor.cr_g[c_r]) >> 16)];
        out[2] = clamp[luma + kColor.cr_r[c_r]];
        out += 3;
    }
}

void RgbRowToBgr(const uint8_t* r, const uint8_t* g, const uint8_t* b, int width, uint8_t* out) {
    for (int i = 0; i < width; ++i) {
        out[0] = b[i];
        out[1] = g[i];
        out[2] = r[i];
        out += 3;
    }
}
