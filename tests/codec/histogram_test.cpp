// Histogram counting, the luminance rounding, the smoothing and the bar heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/histogram.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace {

// One row of 256-level counts per channel, indexed by HistogramRed, HistogramGreen, HistogramBlue
// and HistogramLuminance. The struct starts uninitialised, so a zero found after a call was
// written by that call.
struct Arrays {
    int32_t h[4][kHistogramBins];
};

// An empty vector is passed as a null pointer, which is how the tests ask for the case without a
// buffer.
bool Count(int width, int height, int bpp, const std::vector<uint8_t>& pixels, Arrays* a) {
    return ComputeHistogram(width, height, bpp, pixels.empty() ? nullptr : pixels.data(), a->h[0],
                            a->h[1], a->h[2], a->h[3]);
}

// Takes the two steps a drawn graph needs, in order: the smoothing yields both the curve and its
// maximum, and each height is then scaled against that maximum.
std::vector<int> Bars(const int32_t* counts) {
    int32_t graph[kHistogramBins];
    int32_t maximum = 0;
    SmoothHistogram(counts, graph, &maximum);
    std::vector<int> bars;
    for (int i = 0; i < kHistogramBins; ++i) bars.push_back(HistogramBarHeight(graph[i], maximum));
    return bars;
}

}  // namespace

TEST(Histogram, NeutralGreysAndTheDoubleRounding) {
    EXPECT_EQ(LuminanceBin(255, 255, 255), 255);
    EXPECT_EQ(LuminanceBin(1, 1, 1), 0);
    EXPECT_EQ(LuminanceBin(128, 128, 128), 127);
    EXPECT_EQ(LuminanceBin(3, 3, 3), 3);
    std::vector<int> low;
    // A grey may fall one bin low because the weighted sum is truncated. That bound alone would
    // accept other arithmetic too, so the count of 67 and the listed values pin down which greys
    // fall low.
    for (int v = 1; v <= 255; ++v) {
        int bin = LuminanceBin(v, v, v);
        ASSERT_TRUE(bin == v || bin == v - 1) << v;
        if (bin == v - 1) low.push_back(v);
    }
    EXPECT_EQ(low.size(), 67u);
    for (int v : {1, 2, 4, 5, 8, 10, 16, 20, 128, 253})
        EXPECT_NE(std::find(low.begin(), low.end(), v), low.end()) << v;
    EXPECT_EQ(std::find(low.begin(), low.end(), 255), low.end());
    EXPECT_EQ(LuminanceBin(0, 255, 255), 178);  // trunc(150.45 + 28.05)
}

TEST(Histogram, CountsColourAndGreyRowsWithoutTheirPadding) {
    // 3 x 2 colour pixels, blue-green-red, rows of 9 bytes padded to 12 with 0xEE.
    std::vector<uint8_t> colour = {
        255, 255, 255, 1, 1, 1, 128, 128, 128, 0xEE, 0xEE, 0xEE,
        10,  20,  30,  3, 3, 3, 0,   0,   255, 0xEE, 0xEE, 0xEE,
    };
    Arrays a;
    // Each row is 3 x 3 = 9 bytes, rounded up to a multiple of 4, so the second row starts at byte
    // 12.
    ASSERT_TRUE(Count(3, 2, 3, colour, &a));
    EXPECT_EQ(a.h[HistogramRed][255], 2);  // white and pure red
    EXPECT_EQ(a.h[HistogramGreen][255], 1);
    EXPECT_EQ(a.h[HistogramBlue][10], 1);
    EXPECT_EQ(a.h[HistogramRed][30], 1);
    EXPECT_EQ(a.h[HistogramLuminance][255], 1);
    EXPECT_EQ(a.h[HistogramLuminance][0], 1);
    EXPECT_EQ(a.h[HistogramLuminance][127], 1);
    EXPECT_EQ(a.h[HistogramLuminance][3], 1);
    EXPECT_EQ(a.h[HistogramLuminance][76], 1);  // pure red: trunc(76.5)
    EXPECT_EQ(a.h[HistogramLuminance][LuminanceBin(30, 20, 10)], 1);
    // Each channel must count 3 x 2 = 6 pixels; reading the padding as pixels would raise a sum or
    // fill bin 0xEE.
    int total[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kHistogramBins; ++i) total[c] += a.h[c][i];
    for (int c = 0; c < 4; ++c) EXPECT_EQ(total[c], 6) << c;
    EXPECT_EQ(a.h[HistogramRed][0xEE] + a.h[HistogramGreen][0xEE] + a.h[HistogramBlue][0xEE], 0);

    // 5 x 2 grey pixels: rows of 5 bytes padded to 8; only luminance counts.
    std::vector<uint8_t> grey = {0, 7, 7, 255, 9, 0xEE, 0xEE, 0xEE,
                                 1, 2, 3, 4,   5, 0xEE, 0xEE, 0xEE};
    // The same arrays are used again, so the empty colour rows below also show that the colour
    // counts of the previous call were cleared.
    ASSERT_TRUE(Count(5, 2, 1, grey, &a));
    EXPECT_EQ(a.h[HistogramLuminance][7], 2);
    EXPECT_EQ(a.h[HistogramLuminance][0xEE], 0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kHistogramBins; ++i) ASSERT_EQ(a.h[c][i], 0);

    // No buffer: false and zero arrays; another pixel size counts nothing.
    EXPECT_FALSE(Count(5, 2, 1, {}, &a));
    // This bin held 2 after the grey image, so the zero shows that a call returning false still
    // clears the arrays.
    EXPECT_EQ(a.h[HistogramLuminance][7], 0);
    EXPECT_TRUE(Count(1, 1, 4, {1, 2, 3, 4}, &a));
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kHistogramBins; ++i) ASSERT_EQ(a.h[c][i], 0);
}

TEST(Histogram, SmoothingHalvesFromBinToBin) {
    int32_t counts[kHistogramBins] = {};
    // A single spike far from both ends, so that the edges of the range play no part in the
    // slopes.
    counts[128] = 1000;
    int32_t graph[kHistogramBins];
    int32_t maximum = 0;
    SmoothHistogram(counts, graph, &maximum);
    EXPECT_EQ(graph[128], 85333);  // trunc(1000 x 256 / 3)
    EXPECT_EQ(maximum, 85333);
    // The slope halves per bin on both sides: 85333, 42666, 21333 and so on to 1333 at distance 6.
    // The tolerance of 1 allows for truncation at each step.
    for (int d = 1; d <= 6; ++d) {
        EXPECT_NEAR(graph[128 - d], 85333 >> d, 1) << d;
        EXPECT_NEAR(graph[128 + d], 85333 >> d, 1) << d;
    }
    std::vector<int> bars = Bars(counts);
    // The peak stands at 63. At distance 6 the share is 63 / 64, still drawn as 1; at distance 7
    // it is 63 / 128, drawn as 0.
    const int expected[] = {63, 32, 16, 8, 4, 2, 1, 0};
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(bars[128 + d], expected[d]) << d;
        EXPECT_EQ(bars[128 - d], expected[d]) << d;
    }
}

TEST(Histogram, ClippedBlacksDoNotFlattenTheGraph) {
    int32_t counts[kHistogramBins] = {};
    counts[0] = 5000;
    std::vector<int> bars = Bars(counts);
    // Scaled to the value of bin 0, the bars would halve at once: 63, 32, 16. Instead bins 0 to 2
    // all stand at the full 63 and the halving shows from bin 3 on.
    const int expected[] = {63, 63, 63, 32, 16, 8, 4, 2, 1, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bars[i], expected[i]) << i;

    // A full-size image of 24 million black pixels stays within 32 bits.
    counts[0] = 24000000;
    int32_t graph[kHistogramBins];
    int32_t maximum = 0;
    SmoothHistogram(counts, graph, &maximum);
    // At the 256 / 3 scale of the spike test, 24000000 x 256 = 6144000000 does not fit in 32 bits,
    // while the quotient 2048000000 does. The order and width of the arithmetic therefore matter;
    // a wrapped result could come out negative.
    EXPECT_GT(graph[0], 0);
    EXPECT_GT(maximum, 0);

    // With no counts the maximum is 0, and the bar height must be 0 rather than the result of a
    // division by it.
    int32_t empty[kHistogramBins] = {};
    SmoothHistogram(empty, graph, &maximum);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(HistogramBarHeight(graph[10], maximum), 0);
}

TEST(Histogram, OfFileDecodesAtFullSize) {
    Arrays a;
    std::string dir = ScratchDir("histogram-file");
    // A file that cannot be opened is reported as true with zero arrays. This part stands before
    // the tool check because it does not need cjpeg.
    EXPECT_TRUE(HistogramOfFile((dir + "/missing.jpg").c_str(), a.h[0], a.h[1], a.h[2], a.h[3]));
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kHistogramBins; ++i) ASSERT_EQ(a.h[c][i], 0);
    if (!HaveCommand("cjpeg")) MISSING_TOOL("cjpeg");
    std::string source = dir + "/grey.pgm";
    std::FILE* f = std::fopen(source.c_str(), "wb");
    // Binary PGM: the header, then one byte per pixel with no row padding.
    std::fprintf(f, "P5\n40 30\n255\n");
    for (int i = 0; i < 40 * 30; ++i) std::fputc(100, f);
    std::fclose(f);
    std::string jpeg = dir + "/grey.jpg";
    ASSERT_EQ(std::system(("cjpeg -quality 100 -outfile '" + jpeg + "' '" + source + "'").c_str()),
              0);
    EXPECT_TRUE(HistogramOfFile(jpeg.c_str(), a.h[0], a.h[1], a.h[2], a.h[3]));
    // A flat image at quality 100 keeps its level, so all 1200 pixels land in bin 100. A decode at
    // reduced size would count fewer, and a decode to three bytes per pixel would fill the colour
    // rows.
    EXPECT_EQ(a.h[HistogramLuminance][100], 40 * 30);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kHistogramBins; ++i) ASSERT_EQ(a.h[c][i], 0);
}
