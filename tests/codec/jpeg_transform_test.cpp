// The lossless transform against jpegtran and djpeg, its round trips, the
// table rebuild, the rewritten headers, refused and damaged files, cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codec/scan_encoder.h"
#include "metadata/exif_parser.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"
#include "support/transform_fixtures.h"

namespace {

// A macro rather than a helper function, so that MISSING_TOOL expands inside the test body that
// uses it. It has to stand first in a test, before any sample is made or compared with the outside
// tools.
#define REQUIRE_PEERS()                                                               \
    if (!HaveCommand("cjpeg") || !HaveCommand("djpeg") || !HaveCommand("jpegtran")) { \
        MISSING_TOOL("cjpeg, djpeg or jpegtran (libjpeg-turbo-progs)");               \
    }

// Ties a JpegFile to a scope: it is created with the holder and destroyed on every way out,
// including the early return of a failed ASSERT. The holder owns the pointer alone; a copy would
// destroy the same file twice.
struct FileHolder {
    JpegFile* file = CreateJpegFile();
    ~FileHolder() { DestroyJpegFile(file); }
};

// Runs one transform on a fresh JpegFile, so no error code or marker record carries over from an
// earlier call. Callers that expect a failure pass error to learn the reason.
bool Transform(const std::string& in, const std::string& out, TransformFlags flags,
               int* error = nullptr) {
    FileHolder holder;
    bool ok = TransformJpeg(holder.file, in.c_str(), out.c_str(), flags);
    // The code is copied out here because the holder destroys the file when the function returns.
    if (error) *error = holder.file->error;
    return ok;
}

struct Sample {
    const char* name;
    int width;
    int height;
    // Switches in cjpeg's syntax. A restart value with B counts MCUs, a bare number counts MCU
    // rows, so both kinds of interval are covered.
    const char* options;
};

// Whole-MCU sizes: every operation must give jpegtran -perfect's pixels.
const Sample kWholeMcu[] = {
    {"444", 64, 48, "-quality 90 -sample 1x1"},
    {"422", 64, 40, "-quality 85 -sample 2x1"},
    {"440", 48, 64, "-quality 85 -sample 1x2"},
    {"420", 96, 64, "-quality 92 -sample 2x2"},
    {"grey", 56, 40, "-quality 80 -grayscale"},
    {"420-restart-blocks", 96, 80, "-quality 75 -sample 2x2 -restart 7B"},
    {"444-restart-rows", 64, 48, "-quality 75 -sample 1x1 -restart 1"},
    {"420-optimized", 128, 96, "-quality 60 -sample 2x2 -optimize"},
    {"grey-optimized-restart", 64, 64, "-quality 95 -grayscale -optimize -restart 3B"},
    // 4096 MCUs and more: the output pass codes stripes of MCU rows on
    // several threads, joined at whatever bit offset each ends, with
    // restart intervals that end inside rows and across stripe bounds.
    {"420-striped-restart-blocks", 1024, 1024, "-quality 85 -sample 2x2 -restart 5B"},
    {"444-striped-restart-rows", 640, 512, "-quality 90 -sample 1x1 -restart 2"},
    {"grey-striped-optimized", 512, 512, "-quality 70 -grayscale -optimize -restart 11B"},
    {"420-striped", 1024, 1024, "-quality 95 -sample 2x2"},
};

// Makes each sample once and runs every named operation on it twice, here and with jpegtran, then
// decodes both results with the same settings. Pixels are compared rather than file bytes, since
// the two may choose different Huffman tables for the same coefficients.
TEST(TransformJpeg, WholeMcuImagesDecodeLikeJpegtranPerfect) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-perfect");
    for (const Sample& sample : kWholeMcu) {
        std::string source =
            MakeJpeg(dir, sample.name, sample.width, sample.height, sample.options);
        for (const NamedOperation& op : kNamedOperations) {
            std::string label = std::string(sample.name) + " " + op.name;
            std::string ours = dir + "/" + sample.name + "-" + op.name + ".jpg";
            std::string theirs = dir + "/" + sample.name + "-" + op.name + "-jpegtran.jpg";
            ASSERT_TRUE(Transform(source, ours, op.flags)) << label;
            // With -perfect, jpegtran fails instead of leaving edge blocks untransformed. A zero
            // exit status therefore also confirms that the sample size really is a whole number of
            // MCUs for this operation.
            ASSERT_EQ(Shell("jpegtran -perfect " + std::string(op.jpegtran) + " -outfile '" +
                            theirs + "' '" + source + "'"),
                      0)
                << label;
            Picture a, b;
            ASSERT_TRUE(Decode(ours, &a)) << label;
            ASSERT_TRUE(Decode(theirs, &b)) << label;
            // The pixels are one flat array, so two pictures with width and height exchanged could
            // hold equally many values; the dimensions are checked separately.
            EXPECT_EQ(a.width, b.width) << label;
            EXPECT_EQ(a.height, b.height) << label;
            EXPECT_TRUE(a.pixels == b.pixels) << label;
        }
    }
}

// Source pixel of an output pixel, for a source of w x h on a full grid of
// fw x fh; false for the former padding.
bool SourceOf(const char* op, int x, int y, int w, int h, int fw, int fh, int* sx, int* sy) {
    // Both outputs start at -1, so an operation name that matches none of the cases below ends in
    // false, just as padding does.
    std::string name = op;
    *sx = *sy = -1;
    // The mirror runs over the full grid, not the visible size. For w = 1000 and fw = 1008, output
    // x = 0 maps to 1007, which is padding and gives false; x = 8 maps to 999, the last real
    // column.
    if (name == "mirror-x") *sx = fw - 1 - x, *sy = y;
    if (name == "mirror-y") *sx = x, *sy = fh - 1 - y;
    if (name == "rotate-180") *sx = fw - 1 - x, *sy = fh - 1 - y;
    // A right turn reads source columns along y and source rows backwards along x. With h = 750
    // and fh = 752, output columns 0 and 1 map to rows 751 and 750, both padding, and column 2
    // maps to row 749.
    if (name == "rotate-right") *sx = y, *sy = fh - 1 - x;
    if (name == "rotate-left") *sx = fw - 1 - y, *sy = x;
    return *sx >= 0 && *sx < w && *sy >= 0 && *sy < h;
}

struct OddSample {
    const char* name;
    int width, height;
    const char* options;
    // MCU size in pixels, which must agree with the sampling in options: 2x1 gives 16 x 8, 1x2
    // gives 8 x 16, and greyscale gives 8 x 8.
    int mcu_w, mcu_h;
};

// Covers sizes that do not fill the last MCU. jpegtran is no reference here, so the output is
// compared with the decoded source through SourceOf, and the expected dimensions are worked out
// from the flags.
TEST(TransformJpeg, OtherSizesKeepThePaddingAndTransformTheSourceRegion) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-odd");
    const OddSample samples[] = {
        {"420-1000x750", 1000, 750, "-quality 90 -sample 2x2", 16, 16},
        {"422-101x77", 101, 77, "-quality 90 -sample 2x1 -restart 2B", 16, 8},
        {"440-45x61", 45, 61, "-quality 90 -sample 1x2", 8, 16},
        {"grey-61x45", 61, 45, "-quality 90 -grayscale", 8, 8},
    };
    for (const OddSample& sample : samples) {
        std::string source =
            MakeJpeg(dir, sample.name, sample.width, sample.height, sample.options);
        Picture original;
        // Without -nosmooth, djpeg blends neighbouring chroma samples, and the neighbours at the
        // picture edge change once padding becomes visible. Plain replication lets each pixel be
        // compared with just one source pixel. The float DCT keeps rounding differences small.
        ASSERT_TRUE(Decode(source, &original, "-dct float -nosmooth"));
        // Rounds up to whole MCUs: 1000 with 16-pixel MCUs gives 1015 / 16 = 63 MCUs, or 1008
        // pixels.
        int fw = (sample.width + sample.mcu_w - 1) / sample.mcu_w * sample.mcu_w;
        int fh = (sample.height + sample.mcu_h - 1) / sample.mcu_h * sample.mcu_h;
        for (const NamedOperation& op : kNamedOperations) {
            std::string label = std::string(sample.name) + " " + op.name;
            std::string ours = dir + "/" + sample.name + "-" + op.name + ".jpg";
            ASSERT_TRUE(Transform(source, ours, op.flags)) << label;
            Picture result;
            ASSERT_TRUE(Decode(ours, &result, "-dct float -nosmooth")) << label;
            // Padding lies at the right and bottom, where the frame size hides it. Mirroring an
            // axis moves it to the front, where a smaller size would cut real pixels instead, so
            // that axis grows to the full grid. An axis that is not mirrored keeps its size.
            int want_w = op.flags.mirror_x ? fw : sample.width;
            int want_h = op.flags.mirror_y ? fh : sample.height;
            // The mirror flags refer to source axes, so the exchange comes last. A right turn of
            // 1000 x 750 first gets its height rounded to 752, then becomes 752 x 1000.
            if (op.flags.transpose) std::swap(want_w, want_h);
            ASSERT_EQ(result.width, want_w) << label;
            ASSERT_EQ(result.height, want_h) << label;
            int worst = 0;
            for (int y = 0; y < result.height; ++y) {
                for (int x = 0; x < result.width; ++x) {
                    int sx = -1, sy = -1;
                    // Former padding has no counterpart in the decoded source, which was cropped
                    // to its frame size, so those pixels are left out.
                    if (!SourceOf(op.name, x, y, sample.width, sample.height, fw, fh, &sx, &sy))
                        continue;
                    for (int c = 0; c < original.channels; ++c) {
                        // Each picture is indexed with its own width and channel count, because a
                        // transposed result has a different row length from the original.
                        int a = result.pixels[(static_cast<size_t>(y) * result.width + x) *
                                                  result.channels +
                                              c];
                        int b = original.pixels[(static_cast<size_t>(sy) * original.width + sx) *
                                                    original.channels +
                                                c];
                        worst = std::max(worst, std::abs(a - b));
                    }
                }
            }
            // The coefficients are moved without loss, but each file goes through its own inverse
            // DCT and colour conversion, and these round independently. A small difference per
            // channel is therefore accepted.
            EXPECT_LE(worst, 2) << label;
        }
    }
    // The dimensions of the example: 1000 x 750 with 2x2 luminance sampling.
    const int expected[5][2] = {{1008, 750}, {1000, 752}, {752, 1000}, {1008, 752}, {750, 1008}};
    // Reads the files that the loop above left in the directory. The rows of expected follow the
    // order of kNamedOperations, so reordering that table means reordering these rows too.
    for (int i = 0; i < 5; ++i) {
        Picture result;
        ASSERT_TRUE(Decode(dir + "/420-1000x750-" + kNamedOperations[i].name + ".jpg", &result));
        EXPECT_EQ(result.width, expected[i][0]) << kNamedOperations[i].name;
        EXPECT_EQ(result.height, expected[i][1]) << kNamedOperations[i].name;
    }
}

// Compares quantized coefficients instead of pixels, so no decoder rounding is involved and
// equality must be exact. It runs on whole-MCU samples, whose size also has to return unchanged.
TEST(TransformJpeg, TwoMirrorsOrFourRotationsGiveBackTheCoefficients) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-round-trip");
    for (const Sample& sample : kWholeMcu) {
        std::string source =
            MakeJpeg(dir, sample.name, sample.width, sample.height, sample.options);
        Coefficients first;
        ASSERT_TRUE(ReadCoefficients(source, &first)) << sample.name;
        struct Trip {
            TransformFlags flags;
            // How many applications make the identity: two for a mirror or a half turn, four for a
            // quarter turn.
            int times;
        } trips[] = {
            {kMirrorX, 2}, {kMirrorY, 2}, {kRotateHalf, 2}, {kRotateRight, 4}, {kRotateLeft, 4}};
        for (const Trip& trip : trips) {
            std::string current = source;
            for (int i = 0; i < trip.times; ++i) {
                // Two file names alternate so that a step never writes the file it is reading:
                // step 0 reads the source and writes trip-0, step 1 reads trip-0 and writes
                // trip-1, step 2 reads trip-1 and overwrites trip-0.
                std::string next = dir + "/trip-" + std::to_string(i % 2) + ".jpg";
                ASSERT_TRUE(Transform(current, next, trip.flags)) << sample.name;
                current = next;
            }
            Coefficients last;
            ASSERT_TRUE(ReadCoefficients(current, &last)) << sample.name;
            EXPECT_EQ(last.width, first.width) << sample.name;
            EXPECT_EQ(last.height, first.height) << sample.name;
            EXPECT_TRUE(last.planes == first.planes) << sample.name;
        }
    }
}

TEST(TransformJpeg, TwoMirrorsOfAPartialGridKeepTheRoundedWidth) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-partial-trip");
    std::string source = MakeJpeg(dir, "odd", 70, 50, "-quality 90 -sample 2x2");
    ASSERT_TRUE(Transform(source, dir + "/once.jpg", kMirrorX));
    ASSERT_TRUE(Transform(dir + "/once.jpg", dir + "/twice.jpg", kMirrorX));
    Coefficients first, last;
    ASSERT_TRUE(ReadCoefficients(source, &first));
    ASSERT_TRUE(ReadCoefficients(dir + "/twice.jpg", &last));
    // 70 pixels need five 16-pixel MCUs, so the first mirror makes the width 80 and the second
    // finds nothing left to round. The height stays 50 because no vertical mirror takes place.
    EXPECT_EQ(last.width, 80);
    EXPECT_EQ(last.height, 50);
    // The planes span the full MCU grid, padding blocks included, so they can match although the
    // frame widths differ.
    EXPECT_TRUE(last.planes == first.planes);
}

// Checks that every DHT segment's length field matches the tables it holds.
void ExpectConsistentDht(const std::vector<uint8_t>& data, const std::string& label) {
    for (const Segment& segment : HeaderSegments(data)) {
        if (segment.code != 0xC4) continue;
        // Segment bytes include the two marker bytes and the two length bytes; the first table
        // starts after them.
        size_t at = 4;
        while (at < segment.bytes.size()) {
            // A table begins with one class and id byte and 16 counts, one per code length. All 17
            // must be present before the counts are read.
            ASSERT_LE(at + 17, segment.bytes.size()) << label;
            size_t sum = 0;
            for (int i = 0; i < 16; ++i) sum += segment.bytes[at + 1 + i];
            // The counts add up to the number of symbol bytes that follow. Counts 0, 2, 1 and then
            // zeros would make a table of 17 + 3 = 20 bytes.
            at += 17 + sum;
        }
        // Overshooting the end means that the last table claims more symbols than the segment
        // holds.
        EXPECT_EQ(at, segment.bytes.size()) << label;
    }
}

// Checks both sides of the table decision: an optimized source must get at least one new table,
// while a source with the standard tables must keep its DHT segments byte for byte.
TEST(TransformJpeg, TablesLackingSymbolsAreRebuiltAndSufficientTablesKept) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-rebuild");
    // An optimized file holds only the symbols it uses: a rotation needs others.
    std::string optimized =
        MakeJpeg(dir, "optimized", 128, 96, "-quality 60 -sample 2x2 -optimize");
    std::string rotated = dir + "/rotated.jpg";
    ASSERT_TRUE(Transform(optimized, rotated, kRotateRight));
    std::vector<uint8_t> before = ReadBytes(optimized);
    std::vector<uint8_t> after = ReadBytes(rotated);
    ExpectConsistentDht(after, "rebuilt");
    std::vector<std::vector<uint8_t>> old_tables, new_tables;
    for (const Segment& s : HeaderSegments(before)) {
        if (s.code == 0xC4) old_tables.push_back(s.bytes);
    }
    for (const Segment& s : HeaderSegments(after)) {
        if (s.code == 0xC4) new_tables.push_back(s.bytes);
    }
    // Tables are compared by position below, so the transform must neither add nor drop a DHT
    // segment.
    ASSERT_EQ(old_tables.size(), new_tables.size());
    // Guards the test itself: if this picture needed no new symbols, the loop below would skip
    // every table and prove nothing.
    EXPECT_NE(old_tables, new_tables) << "this picture needs a rebuilt table";
    // Rebuilt lengths follow the template: no code is longer than 16 and the
    // counts never exceed the template's.
    for (size_t t = 0; t < new_tables.size(); ++t) {
        // A table that was kept still has the lengths of the optimized source, which the template
        // does not bound.
        if (new_tables[t] == old_tables[t]) continue;
        // Index 5 is the first count, after four bytes of marker and length and one class and id
        // byte.
        for (int i = 0; i < 16; ++i) EXPECT_LE(new_tables[t][5 + i], kRebuildTemplate[i]);
    }
    std::string theirs = dir + "/jpegtran.jpg";
    ASSERT_EQ(Shell("jpegtran -perfect -rotate 90 -outfile '" + theirs + "' '" + optimized + "'"),
              0);
    Picture a, b;
    ASSERT_TRUE(Decode(rotated, &a));
    ASSERT_TRUE(Decode(theirs, &b));
    EXPECT_TRUE(a.pixels == b.pixels);

    // Standard tables hold every symbol: the DHT segments stay byte-identical.
    std::string standard = MakeJpeg(dir, "standard", 128, 96, "-quality 60 -sample 2x2");
    // Overwrites rotated.jpg, so the comparison of the rebuilt file has to be finished by now.
    ASSERT_TRUE(Transform(standard, rotated, kRotateRight));
    std::vector<Segment> source_segments = HeaderSegments(ReadBytes(standard));
    std::vector<Segment> output_segments = HeaderSegments(ReadBytes(rotated));
    ASSERT_EQ(source_segments.size(), output_segments.size());
    for (size_t i = 0; i < source_segments.size(); ++i) {
        if (source_segments[i].code == 0xC4) {
            EXPECT_EQ(source_segments[i].bytes, output_segments[i].bytes);
        }
    }
}

// Rewrites a file so that all DHT tables stand in one segment, in order.
std::vector<uint8_t> MergeDht(const std::vector<uint8_t>& data) {
    // Keeps the two SOI bytes, which have no length field and so cannot go through the loop.
    std::vector<uint8_t> out(data.begin(), data.begin() + 2);
    std::vector<uint8_t> tables;
    size_t i = 2;
    size_t first_dht = 0;
    // A segment's length counts its own two bytes but not the marker. The payload therefore runs
    // from i + 4 to i + 2 + length, where the next marker starts. The walk ends at SOS, as
    // entropy-coded data follows it.
    while (i + 4 <= data.size() && data[i] == 0xFF) {
        int code = data[i + 1];
        size_t length = static_cast<size_t>(data[i + 2]) << 8 | data[i + 3];
        if (code == 0xC4) {
            // Zero can mean "none seen yet" because out already holds the SOI bytes, so a real
            // position is at least 2.
            if (first_dht == 0) first_dht = out.size();
            tables.insert(tables.end(), data.begin() + static_cast<std::ptrdiff_t>(i + 4),
                          data.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
        } else if (code == 0xDA) {
            break;
        } else {
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
        }
        i += 2 + length;
    }
    // The length field covers the tables and its own two bytes, high byte first.
    std::vector<uint8_t> dht = {0xFF, 0xC4, static_cast<uint8_t>((tables.size() + 2) >> 8),
                                static_cast<uint8_t>(tables.size() + 2)};
    dht.insert(dht.end(), tables.begin(), tables.end());
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(first_dht), dht.begin(), dht.end());
    // i still points at the SOS marker, so its header and all the scan data are copied as they
    // stand.
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.end());
    return out;
}

// Rewrites every 8-bit DQT table with 16-bit precision (same values).
std::vector<uint8_t> WidenDqt(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(data.begin(), data.begin() + 2);
    size_t i = 2;
    while (i + 4 <= data.size() && data[i] == 0xFF && data[i + 1] != 0xDA) {
        size_t length = static_cast<size_t>(data[i + 2]) << 8 | data[i + 3];
        if (data[i + 1] == 0xDB) {
            std::vector<uint8_t> body;
            // An 8-bit table takes 65 bytes, one for precision and id and 64 for values. The
            // stride is right only for sources without 16-bit tables.
            for (size_t at = i + 4; at < i + 2 + length; at += 65) {
                // The high nibble 1 announces 16-bit values; the low nibble keeps the table id
                // that the frame header refers to.
                body.push_back(static_cast<uint8_t>(0x10 | (data[at] & 15)));
                for (int j = 0; j < 64; ++j) {
                    // Values are stored high byte first, so a zero in front leaves the value
                    // unchanged. One table grows from 65 to 129 bytes.
                    body.push_back(0);
                    body.push_back(data[at + 1 + j]);
                }
            }
            out.push_back(0xFF);
            out.push_back(0xDB);
            // Both length bytes matter here: two widened tables in one segment make 258 bytes, and
            // with the field itself 260, written as 0x01 0x04.
            out.push_back(static_cast<uint8_t>((body.size() + 2) >> 8));
            out.push_back(static_cast<uint8_t>(body.size() + 2));
            out.insert(out.end(), body.begin(), body.end());
        } else {
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
        }
        i += 2 + length;
    }
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.end());
    return out;
}

// Feeds the transform a legal layout other than the one MakeJpeg supplies, made by MergeDht and
// WidenDqt, and checks that the layout survives while the picture matches jpegtran's.
TEST(TransformJpeg, SeveralTablesInOneDhtAndWideQuantizationTables) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-segments");
    // Asymmetric quantization tables show whether they were transposed.
    std::string source = MakeJpeg(dir, "plain", 64, 48, "-quality 70 -sample 2x1 -optimize");
    std::string merged = dir + "/merged.jpg";
    WriteBytes(merged, WidenDqt(MergeDht(ReadBytes(source))));
    for (const NamedOperation& op : kNamedOperations) {
        std::string ours = dir + "/ours.jpg";
        std::string theirs = dir + "/theirs.jpg";
        ASSERT_TRUE(Transform(merged, ours, op.flags)) << op.name;
        ASSERT_EQ(Shell("jpegtran -perfect " + std::string(op.jpegtran) + " -outfile '" + theirs +
                        "' '" + merged + "'"),
                  0);
        std::vector<uint8_t> bytes = ReadBytes(ours);
        ExpectConsistentDht(bytes, op.name);
        int dht_segments = 0;
        for (const Segment& s : HeaderSegments(bytes)) {
            if (s.code == 0xC4) {
                ++dht_segments;
                // Byte 4 holds class and id of the first table; 0x00 is DC table 0.
                EXPECT_EQ(s.bytes[4], 0x00) << "first table keeps its place";
            }
            if (s.code == 0xDB) {
                EXPECT_EQ(s.bytes[4] & 0xF0, 0x10) << "16-bit precision kept";
            }
        }
        EXPECT_EQ(dht_segments, 1) << op.name;
        Picture a, b;
        ASSERT_TRUE(Decode(ours, &a)) << op.name;
        ASSERT_TRUE(Decode(theirs, &b)) << op.name;
        EXPECT_TRUE(a.pixels == b.pixels) << op.name;
    }
    // The frame header of a rotated 4:2:2 file says H = 1, V = 2 for luminance.
    ASSERT_TRUE(Transform(merged, dir + "/rotated.jpg", kRotateRight));
    for (const Segment& s : HeaderSegments(ReadBytes(dir + "/rotated.jpg"))) {
        if (s.code == 0xC0) {
            // Byte 11 is the first component's sampling: four bytes of marker and length, one of
            // precision, four of size, one component count and one component id come before it.
            // The source's 0x21 turns into 0x12.
            EXPECT_EQ(s.bytes[11], 0x12);
        }
    }
}

TEST(TransformJpeg, RestartMarkersFollowTheNewGrid) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-restart");
    std::string source = MakeJpeg(dir, "restart", 80, 48, "-quality 80 -sample 2x2 -restart 4B");
    std::string out = dir + "/out.jpg";
    ASSERT_TRUE(Transform(source, out, kRotateLeft));
    std::vector<uint8_t> data = ReadBytes(out);
    std::vector<Segment> segments = HeaderSegments(data);
    size_t at = 2;
    // Skips SOI and the header segments, so that table or quantization bytes cannot be mistaken
    // for markers.
    for (const Segment& s : segments) at += s.bytes.size();
    std::vector<int> numbers;
    for (size_t i = at; i + 1 < data.size(); ++i) {
        // Inside the scan a data byte 0xFF is followed by a stuffed 0x00, so 0xFF with 0xD0 to
        // 0xD7 can only be a restart marker.
        if (data[i] == 0xFF && data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7)
            numbers.push_back(data[i + 1] - 0xD0);
    }
    // 80 x 48 with 16 x 16 MCUs: 5 x 3 = 15 MCUs, an interval of 4: 3 markers.
    ASSERT_EQ(numbers.size(), 3u);
    // Marker numbers start at 0 and wrap after 7. The markers stand after MCUs 4, 8 and 12 of the
    // turned grid, and the last, shorter interval has none behind it.
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i % 8));
    Picture picture;
    EXPECT_TRUE(Decode(out, &picture));
}

TEST(TransformJpeg, RefusedFilesLeaveAnEmptyOutputWithTheirCode) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-refused");
    struct Refusal {
        const char* name;
        std::string path;
        int error;
    };
    // A colour progressive file carries more DHT segments than the record
    // holds; it is still refused by its frame, not by the marker walk.
    std::string progressive = MakeJpeg(dir, "progressive", 64, 48, "-progressive");
    std::string cmyk = dir + "/cmyk.jpg";
    // convert is optional: without it only the CMYK case drops out and the other refusals are
    // still tested.
    bool have_convert = HaveCommand("convert");
    if (have_convert)
        Shell("convert '" + dir + "/progressive.ppm' -colorspace CMYK '" + cmyk + "'");
    std::string not_jpeg = dir + "/not.jpg";
    WriteBytes(not_jpeg, {'G', 'I', 'F', '8'});
    std::vector<Refusal> cases = {
        {"progressive", progressive, ProgressiveRefused},
        {"not a JPEG file", not_jpeg, BadFileHeader},
        {"missing file", dir + "/missing.jpg", CannotOpenImage},
    };
    if (have_convert) cases.push_back({"CMYK", cmyk, CmykRefused});
    for (const Refusal& refusal : cases) {
        std::string out = dir + "/out.jpg";
        // Removes the previous case's output, so that the check below sees only what this call
        // left.
        std::remove(out.c_str());
        int error = 0;
        EXPECT_FALSE(Transform(refusal.path, out, kRotateRight, &error)) << refusal.name;
        EXPECT_EQ(error, refusal.error) << refusal.name;
        std::vector<uint8_t> written = ReadBytes(out);
        EXPECT_TRUE(written.empty()) << refusal.name;
    }
}

// Cuts the scan right after a stuffed 0xFF 0x00, so that the marker walk
// ends cleanly and the decoder meets the end of the file.
TEST(TransformJpeg, FileTruncatedInTheScanFailsWithUnexpectedEnd) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-truncated");
    std::string source = MakeJpeg(dir, "full", 128, 128, "-quality 95 -sample 1x1");
    std::vector<uint8_t> data = ReadBytes(source);
    size_t scan = 2;
    for (const Segment& s : HeaderSegments(data)) scan += s.bytes.size();
    size_t cut = 0;
    // Starts a third of the way into the scan, so that a good part of it decodes before the data
    // runs out.
    for (size_t i = scan + (data.size() - scan) / 3; i + 1 < data.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0x00) {
            cut = i + 2;
            break;
        }
    }
    ASSERT_GT(cut, 0u);
    data.resize(cut);
    std::string truncated = dir + "/truncated.jpg";
    WriteBytes(truncated, data);
    int error = 0;
    EXPECT_FALSE(Transform(truncated, dir + "/out.jpg", kMirrorX, &error));
    EXPECT_EQ(error, UnexpectedEnd);

    // DecodeScan itself leaves the planes it allocated to the caller.
    FileHolder holder;
    std::FILE* stream = OpenJpeg(holder.file, truncated.c_str());
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(ReadMarkers(holder.file, stream, false, true));
    // Zeroed arrays make the null checks below meaningful: a plane that is not null was allocated
    // by DecodeScan.
    ScanComponent components[4] = {};
    CoefficientPlane planes[4] = {};
    ScanFacts facts = {};
    EXPECT_EQ(DecodeScan(holder.file, stream, components, holder.file->marker_pos[0xDA] + 4,
                         holder.file->marker_len[0xDA], planes, TransformFlags{}, &facts),
              0);
    EXPECT_EQ(holder.file->error, UnexpectedEnd);
    EXPECT_NE(planes[0], nullptr);
    EXPECT_NE(planes[2], nullptr);
    // The caller frees the planes and facts even after a failure, and closes the stream while the
    // holder still keeps the file alive.
    ReleasePlanes(planes);
    ReleaseScanFacts(&facts);
    std::fclose(stream);
}

// Checks that planes cover whole MCUs and not just the visible picture. 1000 x 750 with 16-pixel
// MCUs gives 63 x 47 MCUs and, at 2x2 sampling, 126 x 94 luma blocks of 64 coefficients; 61 x 45
// in grey gives 8 x 6 blocks.
TEST(DecodeScan, PlaneGeometryOverTheFullMcuGrid) {
    REQUIRE_PEERS();
    std::string dir = Scratch("decode-geometry");
    struct Geometry {
        const char* options;
        int width, height;
        int count, mcus_x, mcus_y, luma_blocks_x, luma_blocks_y;
    } cases[] = {
        {"-sample 2x2", 1000, 750, 3, 63, 47, 126, 94},
        {"-grayscale", 61, 45, 1, 8, 6, 8, 6},
    };
    for (const Geometry& g : cases) {
        std::string path = MakeJpeg(dir, "g", g.width, g.height, g.options);
        Coefficients c;
        ASSERT_TRUE(ReadCoefficients(path, &c)) << g.options;
        EXPECT_EQ(c.count, g.count);
        EXPECT_EQ(c.planes[0].size(), static_cast<size_t>(g.luma_blocks_x) * g.luma_blocks_y * 64)
            << g.options;
        if (g.count == 3) {
            EXPECT_EQ(c.planes[1].size(), static_cast<size_t>(g.mcus_x) * g.mcus_y * 64)
                << "504 x 376 coefficients";
        }
    }
}

// State shared with Probe through progress_user. Calls and percentages are kept per pass, and
// ordered falls to false at the first report out of sequence and stays there.
struct CancelProbe {
    int stop_pass;
    int stop_row;
    int calls[2];
    int last_percent[2];
    bool ordered;
};

bool Probe(void* user, int pass, int percent) {
    CancelProbe* probe = static_cast<CancelProbe*>(user);
    // Equal percentages are accepted, only a step back is not. The first call of a pass has
    // nothing to compare with.
    if (probe->calls[pass] > 0 && percent < probe->last_percent[pass]) probe->ordered = false;
    if (pass == 1 && probe->calls[0] == 0) probe->ordered = false;
    probe->last_percent[pass] = percent;
    // Returning false asks for the cancel. The count is compared before it is raised, so stop_row
    // = 3 lets calls 0, 1 and 2 pass and stops at the fourth, leaving the count at 4. A stop_row
    // of -1 never matches.
    return probe->calls[pass]++ != probe->stop_row || pass != probe->stop_pass;
}

TEST(TransformJpeg, ProgressReportsBothPassesAndCancelStopsEither) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-cancel");
    std::string source =
        MakeJpeg(dir, "cancel", 160, 160, "-quality 90 -sample 2x2");  // 10 MCU rows
    std::string out = dir + "/out.jpg";
    struct Run {
        int stop_pass, stop_row;
        bool ok;
        bool empty;
    } runs[] = {{-1, -1, true, false}, {0, 3, false, true}, {1, 4, false, false}};
    for (const Run& run : runs) {
        FileHolder holder;
        CancelProbe probe = {run.stop_pass, run.stop_row, {0, 0}, {0, 0}, true};
        holder.file->progress = Probe;
        holder.file->progress_user = &probe;
        EXPECT_EQ(TransformJpeg(holder.file, source.c_str(), out.c_str(), kRotateRight), run.ok);
        EXPECT_TRUE(probe.ordered);
        std::vector<uint8_t> written = ReadBytes(out);
        if (run.ok) {
            // The picture is 10 x 10 MCUs, so the turned grid also has ten rows and both passes
            // report equally often.
            EXPECT_EQ(probe.calls[0], 10);
            EXPECT_EQ(probe.calls[1], 10);
            EXPECT_EQ(probe.last_percent[0], 90);
            EXPECT_EQ(probe.last_percent[1], 90);
        } else {
            EXPECT_EQ(holder.file->error, Cancelled);
            EXPECT_EQ(written.empty(), run.empty);
            // The count shows that no further report came after the refused one.
            EXPECT_EQ(probe.calls[run.stop_pass], run.stop_row + 1);
        }
    }
}

TEST(TransformJpeg, MetadataAndOtherSegmentsAreCopiedUnchanged) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-metadata");
    std::string source = MakeJpeg(dir, "meta", 64, 64, "-quality 90 -sample 2x2");
    // An APP1 EXIF-like segment and a comment after the JFIF segment.
    std::vector<uint8_t> data = ReadBytes(source);
    // The length 0x0010 counts its own two bytes and the 14 payload bytes; the comment segment's
    // 0x0007 likewise covers 2 + 5.
    std::vector<uint8_t> app1 = {0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0,
                                 0,    'M',  'M',  0,    42,  0,   0,   0,   8};
    std::vector<uint8_t> com = {0xFF, 0xFE, 0x00, 0x07, 'h', 'e', 'l', 'l', 'o'};
    size_t after_app0 = 2 + HeaderSegments(data)[0].bytes.size();
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(after_app0), com.begin(), com.end());
    // Inserted at the same position as the comment, which pushes the comment back: the order
    // becomes APP0, APP1, comment.
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(after_app0), app1.begin(), app1.end());
    std::string with_meta = dir + "/with-meta.jpg";
    WriteBytes(with_meta, data);
    ASSERT_TRUE(Transform(with_meta, dir + "/out.jpg", kRotateLeft));
    std::vector<uint8_t> out = ReadBytes(dir + "/out.jpg");
    // Must hold before the comparison below, which reads that many bytes from out.
    ASSERT_GE(out.size(), after_app0 + app1.size() + com.size());
    EXPECT_TRUE(std::equal(
        data.begin(),
        data.begin() + static_cast<std::ptrdiff_t>(after_app0 + app1.size() + com.size()),
        out.begin()));
    EXPECT_EQ(out[out.size() - 2], 0xFF);
    EXPECT_EQ(out[out.size() - 1], 0xD9);
}

}  // namespace

namespace {

// Damaged copies of a small file: every outcome is allowed except a crash, a
// read or write outside a buffer (the sanitizer build), a hang, or a success
// that leaves no JPEG file or an error code behind.
TEST(TransformJpeg, DamagedFilesEndCleanly) {
    REQUIRE_PEERS();
    std::string dir = Scratch("transform-damaged");
    std::string source =
        MakeJpeg(dir, "base", 48, 32, "-quality 80 -sample 2x2 -restart 2B -optimize");
    std::vector<uint8_t> original = ReadBytes(source);
    size_t scan = 2;
    for (const Segment& s : HeaderSegments(original)) scan += s.bytes.size();
    // A fixed seed gives the same damage in every run, so the round number in a failure message is
    // enough to reproduce it.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Drops the low bits, which repeat with short periods in a generator of this kind and
        // would skew the small remainders taken below.
        return state >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data = original;
        int flips = 1 + static_cast<int>(next() % 4);
        for (int f = 0; f < flips; ++f) {
            // Mostly the scan, sometimes the tables and the frame.
            size_t at =
                next() % 4 == 0 ? 2 + next() % (scan - 2) : scan + next() % (data.size() - scan);
            // Three sorts of damage: 0xFF, which can forge a marker, an arbitrary byte, or a
            // single flipped bit. Positions start at 2, so the SOI bytes stay intact.
            uint32_t how = next() % 3;
            data[at] = how == 0   ? 0xFF
                       : how == 1 ? static_cast<uint8_t>(next())
                                  : static_cast<uint8_t>(data[at] ^ (1u << (next() % 8)));
        }
        // About one file in five is also cut short, at the start of the scan at the earliest, so
        // the header segments keep their full extent.
        if (next() % 5 == 0) data.resize(scan + next() % (data.size() - scan));
        std::string damaged = dir + "/damaged.jpg";
        WriteBytes(damaged, data);
        std::string out = dir + "/out.jpg";
        int error = 0;
        bool ok = Transform(damaged, out, kNamedOperations[round % 5].flags, &error);
        // A refusal is an accepted outcome; the checks below apply to reported successes.
        if (!ok) continue;
        EXPECT_EQ(error, NoError) << "round " << round;
        std::vector<uint8_t> written = ReadBytes(out);
        ASSERT_GE(written.size(), 4u) << "round " << round;
        EXPECT_EQ(written[0], 0xFF);
        EXPECT_EQ(written[1], 0xD8);
    }
}

}  // namespace
