// The preview decoder against djpeg (same integer transforms and upsampling)
// on real camera files and on files of every sampling made by cjpeg, and the
// bitmap layout it hands out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/preview_decoder.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// The common form in which a djpeg reference and a decoded preview are compared: rows from top to
// bottom without padding, so equal pictures have equal sample vectors.
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> samples;  // red-green-blue or grey, no padding
};

// Reads the binary PGM or PPM files that djpeg writes, with no support for comments in the header.
// It returns false for a missing file, a header it cannot parse, samples wider than a byte or too
// few of them.
bool ReadPortableMap(const std::string& path, Raster* raster) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char magic[3] = {};
    int maxval = 0;
    // The field width 2 leaves room for the terminating zero in magic[3].
    bool ok =
        std::fscanf(f, "%2s %d %d %d", magic, &raster->width, &raster->height, &maxval) == 4 &&
        maxval == 255;
    if (ok) {
        // Takes exactly one whitespace character after the maximum value. A scanf blank would go
        // on skipping and swallow first samples that happen to have the value of a space or a line
        // break.
        std::fgetc(f);
        raster->channels = std::strcmp(magic, "P5") == 0 ? 1 : 3;
        raster->samples.resize(static_cast<size_t>(raster->width) * raster->height *
                               raster->channels);
        ok = std::fread(raster->samples.data(), 1, raster->samples.size(), f) ==
             raster->samples.size();
    }
    std::fclose(f);
    return ok;
}

// The counterpart of ReadPortableMap: one channel gives a P5 file and three give P6.
void WritePortableMap(const std::string& path, const Raster& raster) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "P%d\n%d %d\n255\n", raster.channels == 1 ? 5 : 6, raster.width, raster.height);
    std::fwrite(raster.samples.data(), 1, raster.samples.size(), f);
    std::fclose(f);
}

// A picture with smooth gradients, hard coloured edges and some noise, so
// that every transform and upsampling path has work.
Raster TestPicture(int width, int height) {
    Raster r{width, height, 3, {}};
    r.samples.resize(static_cast<size_t>(width) * height * 3);
    // The same seed for each picture, so two calls with the same size give identical samples.
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Bits from 16 up are used because the low bits of such a generator repeat quickly.
            // The remainder of 21 less 10 gives noise from -10 to 10.
            int noise = static_cast<int>((seed >> 16) % 21) - 10;
            // A chequerboard of 13 x 11 pixel fields. These sizes are no multiples of 8, so the
            // hard edges cut through the transform blocks instead of lying on their borders.
            bool block = ((x / 13) + (y / 11)) % 2 == 0;
            // The test for a width of 1 avoids a division by zero, which the one_pixel case would
            // otherwise meet; the height is treated alike.
            int red = (x * 255) / (width > 1 ? width - 1 : 1);
            int green = block ? 200 : 40;
            int blue = (y * 255) / (height > 1 ? height - 1 : 1);
            uint8_t* p = &r.samples[(static_cast<size_t>(y) * width + x) * 3];
            // Clamped before the cast: near the ends of a gradient the noise would leave the
            // range, and -3 would wrap to 253.
            p[0] = static_cast<uint8_t>(std::clamp(red + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(green + noise, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(255 - blue + noise, 0, 255));
        }
    }
    return r;
}

// A decoded preview taken apart for checking: the buffers are copied and freed, so nothing here
// has to be released. The parts after the status hold useful values only if it is PreviewDecoded.
struct DecodedPreview {
    PreviewStatus status = PreviewFailed;
    bool damaged = false;
    DibHeader header{};
    std::vector<uint8_t> palette;  // 1024 bytes
    Raster raster;                 // converted to djpeg's layout
    int64_t stride = 0;
    std::vector<uint8_t> padding;  // all padding bytes of all rows
};

// Runs the decoder and turns its bitmap into the layout of a Raster. A divisor of 0 leaves the
// choice of scale to the decoder, which then uses the target size.
DecodedPreview Decode(const std::string& path, int divisor, int target_width = -1,
                      int target_height = -1) {
    DecodedPreview out;
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    out.status = DecodeOwnPreview(path.c_str(), target_width, target_height, divisor, &header,
                                  &pixels, &out.damaged);
    if (out.status == PreviewDecoded) {
        std::memcpy(&out.header, header, sizeof out.header);
        // The palette follows the 40-byte bitmap header in the same block and is there for colour
        // pictures too.
        out.palette.assign(header + 40, header + kPreviewHeaderBytes);
        Raster& r = out.raster;
        r.width = out.header.width;
        r.height = out.header.height;
        // 24 bits become three channels and 8 bits become one.
        r.channels = out.header.bit_count / 8;
        out.stride = PreviewStride(r.width, r.channels);
        for (int y = 0; y < r.height; ++y) {
            // Rows are stride bytes apart, with the top row first.
            const uint8_t* row = pixels + y * out.stride;
            for (int x = 0; x < r.width; ++x) {
                if (r.channels == 1) {
                    r.samples.push_back(row[x]);
                } else {
                    // The bitmap stores blue, green, red; the order is turned round to match the
                    // PPM files.
                    r.samples.push_back(row[3 * x + 2]);
                    r.samples.push_back(row[3 * x + 1]);
                    r.samples.push_back(row[3 * x]);
                }
            }
            // Collects what lies between the last sample and the end of the row. A colour row of
            // 51 pixels has 153 sample bytes in a stride of 156, so bytes 153 to 155 go here.
            for (int64_t k = int64_t{r.width} * r.channels; k < out.stride; ++k)
                out.padding.push_back(row[k]);
        }
    }
    std::free(header);
    std::free(pixels);
    return out;
}

// The two measures complement each other: the peak finds a single bad sample, the ratio finds
// small errors spread over the picture.
struct Difference {
    int peak = 0;
    double psnr = 0;
};

Difference Compare(const Raster& a, const Raster& b) {
    Difference d;
    double squares = 0;
    // Stops at the shorter raster, so a difference in size does not show in the result;
    // ExpectMatchesDjpeg compares the sizes first.
    for (size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i) {
        int e = std::abs(a.samples[i] - b.samples[i]);
        d.peak = std::max(d.peak, e);
        squares += static_cast<double>(e) * e;
    }
    double mse = squares / static_cast<double>(a.samples.size() ? a.samples.size() : 1);
    // Identical pictures have no finite ratio, so 99 stands in for it. The limit of 40 dB used by
    // the callers corresponds to a mean squared error of about 6.5.
    d.psnr = mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    return d;
}

// Decodes at every scale and compares with djpeg -scale 1/N -dct int.
void ExpectMatchesDjpeg(const std::string& path, const std::string& scratch, int max_peak,
                        double min_psnr) {
    // Each divisor is a separate comparison, as the decoder and djpeg both scale while decoding
    // and not afterwards.
    for (int divisor : {1, 2, 4, 8}) {
        SCOPED_TRACE(path + " at 1/" + std::to_string(divisor));
        std::string reference = scratch + "/reference.pnm";
        std::string command = "djpeg -scale 1/" + std::to_string(divisor) + " -dct int -outfile '" +
                              reference + "' '" + path + "' 2>/dev/null";
        // Removes the reference of the round before. Should djpeg fail, the read below then fails
        // too and does not compare with a picture of another scale.
        fs::remove(reference);
        std::system(command.c_str());
        Raster expected;
        ASSERT_TRUE(ReadPortableMap(reference, &expected));
        DecodedPreview got = Decode(path, divisor);
        ASSERT_EQ(got.status, PreviewDecoded);
        EXPECT_EQ(got.raster.width, expected.width);
        EXPECT_EQ(got.raster.height, expected.height);
        ASSERT_EQ(got.raster.channels, expected.channels);
        // Together with the channel check this makes the rasters comparable sample by sample. A
        // failed ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(got.raster.samples.size(), expected.samples.size());
        Difference d = Compare(got.raster, expected);
        EXPECT_LE(d.peak, max_peak);
        EXPECT_GE(d.psnr, min_psnr);
    }
}

// Writes the picture as name.pnm, compresses it with cjpeg and returns the path of name.jpg. The
// source stays in the directory, and LeavesOtherKindsToTheSystemCodec makes use of that.
std::string MakeJpeg(const std::string& dir, const std::string& name, const Raster& picture,
                     const std::string& options) {
    std::string source = dir + "/" + name + ".pnm";
    WritePortableMap(source, picture);
    std::string path = dir + "/" + name + ".jpg";
    std::string command = "cjpeg " + options + " -outfile '" + path + "' '" + source + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

}  // namespace

TEST(PreviewDivisor, PowerOfTwoBelowTheLargerRatio) {
    struct Case {
        int width, height, target_width, target_height, divisor;
    };
    // The divisor is the largest of 1, 2, 4 and 8 that does not exceed the larger of the two
    // ratios. 799 x 600 into 400 x 300 gives 1.9975 and 2, so 2 is chosen; with 599 rows both
    // ratios fall below 2 and it is 1. A target side of 0 or less turns scaling off.
    const Case cases[] = {
        {3000, 2000, 400, 300, 4},                               // ratios 7.5 and 6.67
        {640, 480, 700, 500, 1},                                 // smaller than the pane
        {800, 600, 400, 300, 2},                                 // exactly twice
        {799, 600, 400, 300, 2},                                 // the height decides
        {799, 599, 400, 300, 1},     {6000, 4000, 400, 300, 8},  // ratio 15: eighth
        {24000, 16000, 100, 100, 8},                             // beyond eighth: still eighth
        {3000, 2000, -1, 300, 1},                                // no target
        {3000, 2000, 400, -1, 1},    {3000, 2000, 0, 300, 1},    // a zero target is no usable ratio
        {3000, 2000, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChoosePreviewDivisor(c.width, c.height, c.target_width, c.target_height),
                  c.divisor)
            << c.width << "x" << c.height << " into " << c.target_width << "x" << c.target_height;
}

TEST(PreviewDecoder, HeaderBlockAndRowLayout) {
    if (!HaveCommand("cjpeg")) MISSING_TOOL("cjpeg");
    std::string dir = ScratchDir("preview-layout");
    // Neither 101 nor 37 is a multiple of 2, 4 or 8, so rounding up and row padding both become
    // visible.
    Raster picture = TestPicture(101, 37);
    std::string colour = MakeJpeg(dir, "colour", picture, "-quality 90");
    std::string grey = MakeJpeg(dir, "grey", picture, "-grayscale -quality 90");

    DecodedPreview half = Decode(colour, 2);
    ASSERT_EQ(half.status, PreviewDecoded);
    EXPECT_EQ(half.header.size, 40u);
    EXPECT_EQ(half.header.width, 51);  // 101 / 2 rounded up
    // The height follows the same rule: 37 / 2 is rounded up to 19.
    EXPECT_EQ(half.header.height, 19);
    EXPECT_EQ(half.header.planes, 1);
    EXPECT_EQ(half.header.bit_count, 24);
    EXPECT_EQ(half.header.compression, 0u);
    EXPECT_EQ(half.header.x_pels_per_meter, 300);
    EXPECT_EQ(half.header.y_pels_per_meter, 300);
    EXPECT_EQ(half.header.colors_used, 0u);
    EXPECT_EQ(half.stride, 156);  // 153 colour bytes and 3 padding bytes
    // Three padding bytes in each of 19 rows, and they must be zero rather than whatever the
    // buffer held.
    EXPECT_EQ(half.padding, std::vector<uint8_t>(3 * 19, 0));
    // A colour bitmap has no use for the palette, but its 1024 bytes are still part of the block
    // and have to be cleared.
    for (uint8_t b : half.palette) EXPECT_EQ(b, 0);

    DecodedPreview mono = Decode(grey, 1);
    ASSERT_EQ(mono.status, PreviewDecoded);
    EXPECT_EQ(mono.header.bit_count, 8);
    EXPECT_EQ(mono.header.colors_used, 256u);
    // 101 grey bytes are rounded up to the next multiple of 4.
    EXPECT_EQ(mono.stride, 104);
    // Entry i holds i for blue, green and red and a zero in the fourth byte, so a sample value
    // shows as the grey of the same level.
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = &mono.palette[4 * i];
        EXPECT_TRUE(entry[0] == i && entry[1] == i && entry[2] == i && entry[3] == 0)
            << "palette entry " << i;
    }

    // The target picks the divisor: 101 x 37 into 30 x 30 is a ratio of 3.4.
    DecodedPreview fitted = Decode(colour, 0, 30, 30);
    ASSERT_EQ(fitted.status, PreviewDecoded);
    // 3.4 lies between 2 and 4, so the divisor is 2 and the width is the same 51 as in the
    // explicit call above.
    EXPECT_EQ(fitted.header.width, 51);
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    // Without a target DecodePreview decodes at full size, hence the width of 101 checked below.
    EXPECT_TRUE(DecodePreview(colour.c_str(), -1, -1, &header, &pixels));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(reinterpret_cast<DibHeader*>(header)->width, 101);
    std::free(header);
    std::free(pixels);
}

TEST(PreviewDecoder, MatchesDjpegOnEverySampling) {
    if (!HaveCommand("cjpeg") || !HaveCommand("djpeg")) MISSING_TOOL("cjpeg or djpeg");
    std::string dir = ScratchDir("preview-sampling");
    struct Case {
        const char* name;
        int width, height;
        const char* options;
    };
    // 203 x 157 ends in partial blocks on both sides, with 3 columns and 5 rows left over from 8.
    // The small sizes go further, down to pictures narrower than one MCU, where upsampling has
    // hardly any neighbours to work with.
    const Case cases[] = {
        {"s444", 203, 157, "-sample 1x1,1x1,1x1"},
        {"s422", 203, 157, "-sample 2x1,1x1,1x1"},
        {"s440", 203, 157, "-sample 1x2,1x1,1x1"},
        {"s420", 203, 157, "-sample 2x2,1x1,1x1"},
        {"s411", 203, 157, "-sample 4x1,1x1,1x1"},
        {"s410", 203, 157, "-sample 4x2,1x1,1x1"},
        {"s14", 203, 157, "-sample 1x4,1x1,1x1"},
        {"s31", 203, 157, "-sample 3x1,1x1,1x1"},
        {"mixed", 203, 157, "-sample 2x2,2x1,1x1"},
        {"chroma_larger", 203, 157, "-sample 1x1,2x2,1x1"},
        {"rgb", 203, 157, "-rgb"},
        {"grey", 203, 157, "-grayscale"},
        {"restart_rows", 203, 157, "-sample 2x2,1x1,1x1 -restart 1"},
        {"restart_blocks", 203, 157, "-sample 2x1,1x1,1x1 -restart 5B"},
        {"grey_restart", 203, 157, "-grayscale -restart 3B"},
        {"one_pixel", 1, 1, "-sample 2x2,1x1,1x1"},
        {"two_wide", 2, 40, "-sample 2x2,1x1,1x1"},
        {"thin", 17, 9, "-sample 2x1,1x1,1x1"},
        {"tall", 9, 70, "-sample 1x2,1x1,1x1"},
        {"optimized", 64, 48, "-optimize -sample 2x2,1x1,1x1"},
        {"low_quality", 120, 90, "-quality 5"},
        {"high_quality", 120, 90, "-quality 100"},
    };
    for (const Case& c : cases) {
        std::string path = MakeJpeg(dir, c.name, TestPicture(c.width, c.height), c.options);
        // A peak of 3 still allows a ratio of about 38.6 dB if each sample is off by 3, so the
        // limit of 40 dB adds that such errors must not be widespread.
        ExpectMatchesDjpeg(path, dir, 3, 40.0);
    }
}

TEST(PreviewDecoder, MatchesDjpegOnCameraFiles) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("djpeg")) MISSING_TOOL("djpeg");
    std::string dir = ScratchDir("preview-corpus");
    int decoded = 0;
    for (const char* sub : {"cameras", "orientation", "xmp", "edge"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(corpus) / sub)) {
            std::string path = entry.path().string();
            std::string extension = entry.path().extension().string();
            if (extension != ".jpg" && extension != ".jpeg") continue;
            if (entry.path().filename() == "corrupted.jpg") continue;  // damaged: its own test
            // A cheap decode at an eighth sorts out the files left to another codec before the
            // four comparisons are run.
            DecodedPreview probe = Decode(path, 8);
            if (probe.status == PreviewNotHandled) continue;  // the progressive file
            // A file that is neither decoded nor declined stops the test here, so PreviewFailed
            // cannot slip through as a skipped file.
            ASSERT_EQ(probe.status, PreviewDecoded) << path;
            EXPECT_FALSE(probe.damaged) << path;
            ExpectMatchesDjpeg(path, dir, 3, 40.0);
            ++decoded;
        }
    }
    // Guards against a run that compares next to nothing, for instance because the decoder
    // declines the camera files and the loop skips them.
    EXPECT_GT(decoded, 30);
}

// These are valid JPEGs that the decoder does not cover. They must come back as PreviewNotHandled,
// as PreviewFailed would call them broken; DecodePreview returns just a bool, so there the answer
// is false.
TEST(PreviewDecoder, LeavesOtherKindsToTheSystemCodec) {
    if (!HaveCommand("cjpeg")) MISSING_TOOL("cjpeg");
    std::string dir = ScratchDir("preview-kinds");
    Raster picture = TestPicture(64, 48);
    {
        std::FILE* script = std::fopen((dir + "/scans.txt").c_str(), "w");
        ASSERT_NE(script, nullptr);
        std::fputs("0;\n1;\n2;\n", script);  // one sequential scan per component
        // Closed before cjpeg reads the script, so that the buffered lines have reached the file.
        std::fclose(script);
    }
    // The first column names the files and appears in failure messages, the second is passed to
    // cjpeg. The quotes keep the script's path in one piece for the shell.
    const std::string kinds[][2] = {
        {"progressive", "-progressive"},
        {"arithmetic", "-arithmetic"},
        {"multiscan", "-scans '" + dir + "/scans.txt'"},
    };
    for (const auto& kind : kinds) {
        std::string path = MakeJpeg(dir, kind[0], picture, kind[1]);
        EXPECT_EQ(Decode(path, 1).status, PreviewNotHandled) << kind[0];
        uint8_t* header = nullptr;
        uint8_t* pixels = nullptr;
        EXPECT_FALSE(DecodePreview(path.c_str(), -1, -1, &header, &pixels)) << kind[0];
        std::free(header);
        std::free(pixels);
    }
    // The CMYK part is extra: without the convert tool it is left out and the test still counts.
    if (HaveCommand("convert")) {
        // Its source is progressive.pnm, which MakeJpeg wrote in the loop above, so renaming that
        // kind would break the command.
        std::string cmyk = dir + "/cmyk.jpg";
        std::string command =
            "convert '" + dir + "/progressive.pnm' -colorspace CMYK '" + cmyk + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(Decode(cmyk, 1).status, PreviewNotHandled);
    }
}
