// The eight lossless orientations as transform flags (portable engine).
//
// A transform is kept as the signed permutation matrix that maps a centred
// pixel position (x, y) of the source to its place in the result; the flags
// apply mirror_x (x -> -x), mirror_y (y -> -y) and then transpose (swap).
#include "codec/orientation.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Matrix {
    int a, b;  // x' = a x + b y
    int c, d;  // y' = c x + d y
};

Matrix MatrixOf(TransformFlags flags) {
    int sx = flags.mirror_x ? -1 : 1;
    int sy = flags.mirror_y ? -1 : 1;
    if (flags.transpose) return {0, sy, sx, 0};
    return {sx, 0, 0, sy};
}

TransformFlags FlagsOf(const Matrix& m) {
    if (m.a != 0) return {m.a < 0, m.d < 0, false};
    return {m.c < 0, m.b < 0, true};
}

Matrix Multiply(const Matrix& left, const Matrix& right) {
    return {left.a * right.a + left.b * right.c, left.a * right.b + left.b * right.d,
            left.c * right.a + left.d * right.c, left.c * right.b + left.d * right.d};
}

}  // namespace

TransformFlags UprightFlags(int value) {
    switch (value) {
        case 2:
            return {true, false, false};  // mirrored left to right
        case 3:
            return {true, true, false};  // upside down
        case 4:
            return {false, true, false};  // mirrored top to bottom
        case 5:
            return {false, false, true};  // transposed
        case 6:
            return {false, true, true};  // needs a right turn
        case 7:
            return {true, true, true};  // transversed
        case 8:
            return {true, false, true};  // needs a left turn
        default:
            return {false, false, false};
    }
}

TransformFlags ComposeFlags(TransformFlags first, TransformFlags second) {
    return FlagsOf(Multiply(MatrixOf(second), MatrixOf(first)));
}

EdgeStrips StripsOfTransform(int32_t width, int32_t height, int32_t mcu_width, int32_t mcu_height,
                             TransformFlags flags) {
    bool partial_x = mcu_width > 0 && width % mcu_width != 0;
    bool partial_y = mcu_height > 0 && height % mcu_height != 0;
    // Mirroring moves a partial right column to the left and a partial bottom
    // row to the top; transposing then exchanges left and top.
    bool left = flags.mirror_x && partial_x;
    bool top = flags.mirror_y && partial_y;
    if (flags.transpose) return {top, left};
    return {left, top};
}

uint8_t* TransformPixels(const uint8_t* pixels, int32_t width, int32_t height,
                         int32_t bytes_per_pixel, TransformFlags flags, int32_t* out_width,
                         int32_t* out_height) {
    int32_t new_width = flags.transpose ? height : width;
    int32_t new_height = flags.transpose ? width : height;
    size_t source_stride = (static_cast<size_t>(width) * bytes_per_pixel + 3) & ~size_t{3};
    size_t stride = (static_cast<size_t>(new_width) * bytes_per_pixel + 3) & ~size_t{3};
    uint8_t* result =
        static_cast<uint8_t*>(std::calloc(stride * static_cast<size_t>(new_height) + 1, 1));
    if (result == nullptr) return nullptr;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + source_stride * static_cast<size_t>(y);
        int32_t my = flags.mirror_y ? height - 1 - y : y;
        for (int32_t x = 0; x < width; ++x) {
            int32_t mx = flags.mirror_x ? width - 1 - x : x;
            int32_t tx = flags.transpose ? my : mx;
            int32_t ty = flags.transpose ? mx : my;
            std::memcpy(result + stride * static_cast<size_t>(ty) +
                            static_cast<size_t>(tx) * bytes_per_pixel,
                        row + static_cast<size_t>(x) * bytes_per_pixel,
                        static_cast<size_t>(bytes_per_pixel));
        }
    }
    *out_width = new_width;
    *out_height = new_height;
    return result;
}
