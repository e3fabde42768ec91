// DecodePreview under Wine: the own decoder for baseline files, the Windows
// Imaging Component for progressive, greyscale progressive and CMYK files,
// and the bitmap layout either way.
// Windows test group: engine (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/histogram.h"
#include "codec/preview_decoder.h"
#include "support/test_paths.h"

namespace {

std::string Fixture(const char* name) {
    std::string dir = VISTARIUM_SOURCE_DIR;
    if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;  // the Linux file system under Wine
    return dir + "/tests/fixtures/preview/" + name;
}

// Owns the pixel buffer and releases it with free, so a copy would free it twice. Load fills it
// through a pointer, and each case starts with a fresh one, because a second Load would overwrite
// the pointer without freeing the first buffer.
struct Preview {
    bool ok = false;
    DibHeader dib{};
    uint8_t palette_last[4] = {};
    int64_t stride = 0;
    uint8_t* pixels = nullptr;
    ~Preview() { std::free(pixels); }
    // There is no bounds check. Rows are stride bytes apart, padding included: with 24 bits and a
    // stride of 156, At(1, 2) is byte 2 * 156 + 3 = 315.
    const uint8_t* At(int x, int y) const { return pixels + y * stride + x * (dib.bit_count / 8); }
};

// The header is copied out and freed here, while the pixels stay with p. Without a header, dib and
// stride stay zero, so callers assert ok before they use At.
void Load(const std::string& path, int target_width, int target_height, Preview* p) {
    uint8_t* header = nullptr;
    p->ok = DecodePreview(path.c_str(), target_width, target_height, &header, &p->pixels);
    if (header != nullptr) {
        std::memcpy(&p->dib, header, sizeof p->dib);
        // The palette's last entry ends the header block, so this reads its final four bytes
        // whatever the bit depth.
        std::memcpy(p->palette_last, header + kPreviewHeaderBytes - 4, 4);
        p->stride = PreviewStride(p->dib.width, p->dib.bit_count / 8);
    }
    std::free(header);
}

// JPEG is lossy, so each channel may be off by up to 8.
void ExpectNear(const uint8_t* bgr, int blue, int green, int red) {
    EXPECT_NEAR(bgr[0], blue, 8);
    EXPECT_NEAR(bgr[1], green, 8);
    EXPECT_NEAR(bgr[2], red, 8);
}

// A flat grey baseline JPEG of any size, built by hand: one-symbol Huffman
// tables make every block two zero bits (DC difference 0, end of block).
std::string WriteFlatJpeg(const std::string& path, int width, int height) {
    std::string b = "\xFF\xD8";
    // The explicit length keeps the zero bytes, at which a plain literal would end. The segment
    // length 0x43 is 67: two length bytes, one table id and 64 divisors.
    b += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    b += std::string("\xFF\xC0\x00\x0B\x08", 5);
    // JPEG stores sizes high byte first: 2000 is written as 07 D0.
    b += static_cast<char>(height >> 8);
    b += static_cast<char>(height & 255);
    b += static_cast<char>(width >> 8);
    b += static_cast<char>(width & 255);
    b += std::string("\x01\x01\x11\x00", 4);
    for (int table_class : {0x00, 0x10}) {  // DC and AC table 0: one code "0" for symbol 0
        b += std::string("\xFF\xC4\x00\x14", 4);
        b += static_cast<char>(table_class);
        // First of the 16 counts of codes by length: one code of one bit. The next 15 are zero,
        // then comes the symbol itself.
        b += '\x01';
        b += std::string(15, '\0');
        b += '\0';
    }
    b += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    // Partial blocks count as whole ones. For 3000 by 2000 that is 375 * 250 = 93750 blocks, or
    // 187500 bits, rounded up to 23438 bytes.
    int64_t blocks = int64_t{(width + 7) / 8} * ((height + 7) / 8);
    b += std::string(static_cast<size_t>((blocks * 2 + 7) / 8), '\0');
    b += "\xFF\xD9";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path;
}

}  // namespace

TEST(PreviewWindows, PhotoOfThreeThousandByTwoThousandIntoAPane) {
    std::string path = WriteFlatJpeg(ScratchDir("preview-3000") + "\\flat.jpg", 3000, 2000);
    Preview p;
    Load(path, 400, 300, &p);  // ratios 7.5 and 6.67: a quarter
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.dib.width, 750);
    EXPECT_EQ(p.dib.height, 500);
    EXPECT_EQ(p.dib.bit_count, 8);
    // Rows are padded to a multiple of four bytes, so 750 becomes 752.
    EXPECT_EQ(p.stride, 752);
    // With all coefficients zero, only JPEG's level shift of 128 remains. The last pixel is
    // checked too, to show that the decoding reached the end.
    EXPECT_EQ(p.At(0, 0)[0], 128);
    EXPECT_EQ(p.At(749, 499)[0], 128);
    Preview full;
    Load(path, -1, -1, &full);
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(full.dib.width, 3000);
    EXPECT_EQ(full.dib.height, 2000);
}

TEST(PreviewWindows, BaselineFileThroughTheOwnDecoder) {
    Preview half;
    Load(Fixture("baseline.jpg"), 50, 18, &half);  // ratios 2.02 and 2.06: half size
    ASSERT_TRUE(half.ok);
    EXPECT_EQ(half.dib.size, 40u);
    // Halving rounds up: the ratios give a source of 101 by 37, hence 51 by 19.
    EXPECT_EQ(half.dib.width, 51);
    EXPECT_EQ(half.dib.height, 19);
    EXPECT_EQ(half.dib.bit_count, 24);
    EXPECT_EQ(half.dib.x_pels_per_meter, 300);
    EXPECT_EQ(half.stride, 156);  // 153 colour bytes and 3 padding bytes
    // The smaller ratio decides: 6.67 allows 4 but not 8, which would give 375 by 250, less than
    // the target.
    EXPECT_EQ(ChoosePreviewDivisor(3000, 2000, 400, 300), 4);
}

TEST(PreviewWindows, ProgressiveAndCmykThroughWic) {
    struct Case {
        const char* name;
        int target_width, target_height;
        int width, height, bits;
    };
    const Case cases[] = {
        {"progressive.jpg", -1, -1, 64, 48, 24},
        {"progressive.jpg", 32, 24, 32, 24, 24},  // exactly twice: half size by averaging
        {"progressive.jpg", 7, 5, 8, 6, 24},      // eighth
        {"cmyk.jpg", -1, -1, 64, 48, 24},
        {"cmyk.jpg", 16, 12, 16, 12, 24},
        {"grey_progressive.jpg", -1, -1, 64, 48, 8},
        {"grey_progressive.jpg", 20, 20, 32, 24, 8},  // ratio 3.2: half size
        {"grey_progressive.jpg", 16, 12, 16, 12, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(c.target_width));
        Preview p;
        Load(Fixture(c.name), c.target_width, c.target_height, &p);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.dib.width, c.width);
        EXPECT_EQ(p.dib.height, c.height);
        EXPECT_EQ(p.dib.bit_count, c.bits);
        EXPECT_EQ(p.dib.planes, 1);
        EXPECT_EQ(p.dib.y_pels_per_meter, 300);
        // Samples the middle of the left and right halves, away from the edge where the two
        // colours may blend: columns 16 and 47 at width 64, 2 and 5 at width 8.
        int quarter = c.width / 4;
        int row = c.height / 2;
        if (c.bits == 8) {
            EXPECT_EQ(p.dib.colors_used, 256u);
            EXPECT_EQ(p.palette_last[0], 255);
            EXPECT_NEAR(p.At(quarter, row)[0], 50, 6);
            EXPECT_NEAR(p.At(c.width - 1 - quarter, row)[0], 200, 6);
        } else {
            EXPECT_EQ(p.dib.colors_used, 0u);
            ExpectNear(p.At(quarter, row), 0, 0, 255);                // red, as blue-green-red
            ExpectNear(p.At(c.width - 1 - quarter, row), 255, 0, 0);  // blue
        }
    }
}

TEST(PreviewWindows, FilesThatAreNoJpegFailCleanly) {
    std::string dir = ScratchDir("preview-windows");
    std::string text = dir + "\\not-a-photo.jpg";
    std::FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("just some text, not an image", f);
    std::fclose(f);
    // One path opens but holds no JPEG, the other cannot be opened at all.
    for (const std::string& path : {text, dir + "\\missing.jpg"}) {
        Preview p;
        Load(path, 400, 300, &p);
        EXPECT_FALSE(p.ok) << path;
    }
    int32_t h[4][kHistogramBins];
    // Unlike the preview, the histogram reports success for this text file. The array starts
    // uninitialised, so the zeros below must have been written by the call.
    EXPECT_TRUE(HistogramOfFile(text.c_str(), h[0], h[1], h[2], h[3]));
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < kHistogramBins; ++i) ASSERT_EQ(h[c][i], 0);
    EXPECT_TRUE(HistogramOfFile(Fixture("grey_progressive.jpg").c_str(), h[0], h[1], h[2], h[3]));
    int total = 0;
    for (int i = 0; i < kHistogramBins; ++i) total += h[HistogramLuminance][i];
    // Every pixel falls into exactly one luminance bin, so the bins add up to 3072.
    EXPECT_EQ(total, 64 * 48);
}
