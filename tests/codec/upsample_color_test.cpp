// The vector doublings and colour conversion against their scalar forms on
// random rows of every width around the vector steps, in both channel orders.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/upsample_color.h"

namespace {

// The 32 bytes past the width leave room for vector loads that run over the end of the samples.
std::vector<uint8_t> RandomRow(std::mt19937& random, int width) {
    std::vector<uint8_t> row(static_cast<size_t>(width) + 32);
    for (uint8_t& v : row) v = static_cast<uint8_t>(random());
    // Runs of the extremes, where the clamps and the rounding matter.
    for (int i = 0; i < width; i += 7) row[static_cast<size_t>(i)] = (i / 7) % 2 ? 0 : 255;
    return row;
}

TEST(UpsampleColor, VectorFormsGiveTheScalarSamples) {
    std::mt19937 random(3);
    // Every width from 1 to 70, then 107, 144 and on to 588. Steps of 37 give these larger widths
    // different remainders modulo 16, so the leftover tail varies.
    for (int width = 1; width < 600; width += (width < 70 ? 1 : 37)) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::vector<uint8_t> a = RandomRow(random, width), b = RandomRow(random, width),
                             c = RandomRow(random, width);
        // The spare 32 bytes start at zero and are compared too, so a stray write there by just
        // one form can fail the test.
        std::vector<uint8_t> expected(2 * static_cast<size_t>(width) + 32, 0),
            got(expected.size(), 0);
        UpsampleH2V2FancyScalar(a.data(), b.data(), width, expected.data());
        UpsampleH2V2Fancy(a.data(), b.data(), width, got.data());
        ASSERT_EQ(expected, got) << "2x2";
        // The 2x1 forms are called from width 3 up. Both buffers still hold the same 2x2 result,
        // so they start equal.
        if (width >= 3) {
            UpsampleH2FancyScalar(a.data(), width, expected.data());
            UpsampleH2Fancy(a.data(), width, got.data());
            ASSERT_EQ(expected, got) << "2x1";
        }
        for (bool red_first : {false, true}) {
            std::vector<uint8_t> bgr(3 * static_cast<size_t>(width) + 16, 0), vec(bgr.size(), 0);
            YccRowToBgrScalar(a.data(), b.data(), c.data(), width, red_first, bgr.data());
            YccRowToBgr(a.data(), b.data(), c.data(), width, red_first, vec.data());
            ASSERT_EQ(bgr, vec) << "colour " << red_first;
        }
    }
    // Every chroma pair on a mid and the extreme lumas.
    for (int luma : {0, 128, 255}) {
        std::vector<uint8_t> y(256, static_cast<uint8_t>(luma)), cb(256), cr(256);
        // One row per blue value, with cr running through 0 to 255, covers all 65536 pairs for
        // each luma.
        for (int blue = 0; blue < 256; ++blue) {
            for (int i = 0; i < 256; ++i) {
                cb[static_cast<size_t>(i)] = static_cast<uint8_t>(blue);
                cr[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
            }
            // Unlike the rows above, these buffers have no spare bytes: both forms must stay
            // within 256 samples of input and 768 bytes of output.
            std::vector<uint8_t> bgr(3 * 256), vec(3 * 256);
            YccRowToBgrScalar(y.data(), cb.data(), cr.data(), 256, false, bgr.data());
            YccRowToBgr(y.data(), cb.data(), cr.data(), 256, false, vec.data());
            ASSERT_EQ(bgr, vec) << "luma " << luma << " blue " << blue;
        }
    }
}

}  // namespace
