// The transform on real camera files, and vistarium-cli transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"
#include "support/transform_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Runs the transform over a folder of camera JPEGs and through the command line tool, using djpeg
// as the independent judge. For each file the header scan and a trial decode decide which outcome
// is due: a refusal with a certain error code, or an output whose pixels match the source moved to
// their new places. The corpus test calls the library directly, while the tool test checks files,
// exit statuses and messages. Both skip when the outside commands they need are missing.
struct FrameFacts {
    int sof = 0;  // code of the first SOFn segment
    int components = 0;
    int max_h = 1, max_v = 1;
};

FrameFacts ScanHeaders(const std::vector<uint8_t>& data) {
    FrameFacts facts;
    for (const Segment& s : HeaderSegments(data)) {
        bool sof =
            s.code >= 0xC0 && s.code <= 0xCF && s.code != 0xC4 && s.code != 0xC8 && s.code != 0xCC;
        if (sof && facts.sof == 0 && s.bytes.size() >= 10) {
            facts.sof = s.code;
            facts.components = s.bytes[9];
            for (int k = 0; k < facts.components && 12 + 3 * k < static_cast<int>(s.bytes.size());
                 ++k) {
                facts.max_h = std::max(facts.max_h, s.bytes[11 + 3 * k] >> 4);
                facts.max_v = std::max(facts.max_v, s.bytes[11 + 3 * k] & 15);
            }
        }
    }
    return facts;
}

// djpeg's verdict on a file: clean, or damaged (warnings or failure).
bool DecodesCleanly(const std::string& path) {
    // Any text from djpeg counts as damage, since it can warn about a file and still write a
    // picture. Its exit status is not looked at.
    return Shell("test -z \"$(djpeg -ppm -outfile /dev/null '" + path + "' 2>&1)\"") == 0;
}

TEST(TransformCorpus, EveryFileTransformsExactlyOrIsRefusedWithItsCode) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus of camera files";
    if (!HaveCommand("djpeg")) MISSING_TOOL("djpeg");
    std::string dir = Scratch("transform-corpus");
    int accepted = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (!entry.is_regular_file() || (ext != ".jpg" && ext != ".jpeg")) continue;
        std::string path = entry.path().string();
        std::string name = entry.path().filename().string();
        std::vector<uint8_t> before = ReadBytes(path);
        FrameFacts facts = ScanHeaders(before);
        Picture original;
        bool clean = DecodesCleanly(path) && Decode(path, &original, "-dct float -nosmooth");
        for (const NamedOperation& op : {kNamedOperations[0], kNamedOperations[2]}) {
            std::string out = dir + "/out.jpg";
            std::string label = name + " " + op.name;
            JpegFile* file = CreateJpegFile();
            bool ok = TransformJpeg(file, path.c_str(), out.c_str(), op.flags);
            int error = file->error;
            DestroyJpegFile(file);
            EXPECT_EQ(ReadBytes(path), before) << label << ": the source is never written";
            if (facts.sof != 0xC0) {
                // Progressive: refused by its frame, however many DHT
                // segments it carries.
                EXPECT_FALSE(ok) << label;
                EXPECT_EQ(error, ProgressiveRefused) << label;
                continue;
            }
            if (!clean) {
                EXPECT_FALSE(ok) << label;
                EXPECT_TRUE(error == BadMarkerStart || error == UnexpectedEnd)
                    << label << " error " << error;
                continue;
            }
            ASSERT_TRUE(ok) << label << " error " << error;
            ++accepted;
            EXPECT_TRUE(DecodesCleanly(out)) << label;
            Picture result;
            ASSERT_TRUE(Decode(out, &result, "-dct float -nosmooth")) << label;
            int unit_w = 8 * facts.max_h, unit_h = 8 * facts.max_v;
            int fw = (original.width + unit_w - 1) / unit_w * unit_w;
            int fh = (original.height + unit_h - 1) / unit_h * unit_h;
            int want_w = op.flags.mirror_x ? fw : original.width;
            int want_h = op.flags.mirror_y ? fh : original.height;
            if (op.flags.transpose) std::swap(want_w, want_h);
            ASSERT_EQ(result.width, want_w) << label;
            ASSERT_EQ(result.height, want_h) << label;
            // Every pixel of small pictures; a lattice of rows and columns of
            // large ones (the slow sanitizer build compares them too).
            int step = result.width * result.height > 1000000 ? 7 : 1;
            int worst = 0;
            for (int y = 0; y < result.height; y += step) {
                for (int x = 0; x < result.width; x += (y % (8 * step) == 0 ? 1 : step)) {
                    int sx = op.flags.transpose ? y : x;
                    int sy = op.flags.transpose ? x : y;
                    if (op.flags.mirror_x) sx = fw - 1 - sx;
                    if (op.flags.mirror_y) sy = fh - 1 - sy;
                    if (sx >= original.width || sy >= original.height) continue;
                    for (int c = 0; c < original.channels; ++c) {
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
            EXPECT_LE(worst, 2) << label;
        }
    }
    EXPECT_GT(accepted, 0);
}

// ---------------------------------------------------------------------------
// vistarium-cli transform

std::string Cli() {
    return VISTARIUM_CLI;
}

TEST(TransformCli, TransformsInPlaceAndLeavesTheFileOnFailure) {
    if (!HaveCommand("cjpeg") || !HaveCommand("djpeg")) MISSING_TOOL("cjpeg or djpeg");
    std::string dir = Scratch("transform-cli");
    std::string photo = MakeJpeg(dir, "photo", 64, 48, "-quality 90 -sample 2x2");
    std::string copy = dir + "/copy.jpg";
    fs::copy_file(photo, copy);
    // To another file, then in place: the same bytes, and no copy left over.
    EXPECT_EQ(Shell("'" + Cli() + "' transform rotate-left '" + photo + "' '" + dir + "/out.jpg'"),
              0);
    EXPECT_EQ(Shell("'" + Cli() + "' transform rotate-left '" + copy + "' '" + copy + "'"), 0);
    EXPECT_EQ(ReadBytes(copy), ReadBytes(dir + "/out.jpg"));
    EXPECT_FALSE(fs::exists(copy + ".vistarium-tmp"));
    Picture picture;
    ASSERT_TRUE(Decode(copy, &picture));
    EXPECT_EQ(picture.width, 48);

    // A refused file stays as it was, with exit status 1 and a message.
    std::string progressive = MakeJpeg(dir, "progressive", 64, 48, "-progressive -grayscale");
    std::vector<uint8_t> before = ReadBytes(progressive);
    std::string errors = dir + "/errors.txt";
    EXPECT_EQ(Shell("'" + Cli() + "' transform mirror-x '" + progressive + "' '" + progressive +
                    "' 2>'" + errors + "'") >>
                  8,
              1);
    EXPECT_EQ(ReadBytes(progressive), before);
    EXPECT_EQ(Shell("'" + Cli() + "' transform mirror-x '" + progressive + "' '" + dir +
                    "/failed.jpg' 2>/dev/null") >>
                  8,
              1);
    EXPECT_FALSE(fs::exists(dir + "/failed.jpg")) << "no incomplete output is left";
    std::vector<uint8_t> message = ReadBytes(errors);
    EXPECT_NE(std::string(message.begin(), message.end()).find("progressive JPEG"),
              std::string::npos);

    // Usage errors.
    EXPECT_EQ(Shell("'" + Cli() + "' transform turn '" + photo + "' x.jpg 2>/dev/null") >> 8, 2);
    EXPECT_EQ(Shell("'" + Cli() + "' transform mirror-x '" + photo + "' 2>/dev/null") >> 8, 2);
}

}  // namespace
