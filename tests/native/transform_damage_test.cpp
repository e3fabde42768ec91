// Damaged and unusual photos through the transform: the whole-scan check
// against djpeg, an AC run past the end of a block against jpegtran, and the
// read-back check that keeps a damaged result from replacing a photo.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/scan_check.h"
#include "metadata/photo_transform.h"
#include "rules/jpeg_rewrite.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"
#include "support/transform_fixtures.h"

namespace {

#define REQUIRE_CORPUS_AND_PEERS()                   \
    std::string corpus = CorpusDir();                \
    if (corpus.empty()) GTEST_SKIP() << "no corpus"; \
    if (!HaveCommand("djpeg") || !HaveCommand("jpegtran")) MISSING_TOOL("djpeg or jpegtran")

ScanCheck CheckFile(const std::string& path, int64_t start = 0) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return ScanCheck::Damaged;
    ScanCheck check = CheckJpegScan(stream, start);
    std::fclose(stream);
    return check;
}

// djpeg decodes the file without a warning.
bool DjpegReadsCleanly(const std::string& path) {
    ShellRun run =
        RunShell("djpeg -outfile /dev/null " + ShellQuote(path) + " 2>&1", ErrorOutput::Merged);
    return run.status == 0 && run.out.empty();
}

// A camera photo (480 x 360, 4:2:0) with one byte of its scan changed so
// that one AC run of a luminance block goes past coefficient 63 (to 69):
// libjpeg reads it without a warning, putting the value on the last position.
std::string MakeAcRunPastEnd(const std::string& corpus, const std::string& dir) {
    std::string photo = ReadTestFile(corpus + "/cameras/Canon_PowerShot_S40.jpg");
    if (photo.size() <= 24018 || static_cast<uint8_t>(photo[24018]) != 0xE6) return "";
    photo[24018] = 0x48;
    std::string path = dir + "/ac-run-past-end.jpg";
    WriteTestFile(path, photo);
    return path;
}

// Runs the command line with its output to /dev/null; the exit status and
// the child's peak resident memory in KB.
int RunCliMeasured(const std::vector<std::string>& arguments, long* peak_kb) {
    pid_t child = fork();
    if (child == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stderr);
        (void)null;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(VISTARIUM_CLI));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(VISTARIUM_CLI, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
    *peak_kb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ScanCheck, WholeExactlyWhereDjpegReadsTheCorpusCleanly) {
    REQUIRE_CORPUS_AND_PEERS();
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        std::string path = entry.path().string();
        if (!entry.is_regular_file() || entry.path().extension() != ".jpg") continue;
        ScanCheck check = CheckFile(path);
        if (check == ScanCheck::NotChecked) continue;
        ++checked;
        EXPECT_EQ(check == ScanCheck::Whole, DjpegReadsCleanly(path)) << path;
    }
    EXPECT_GT(checked, 20);
}

// Restart markers right after the last MCU belong to the scan's data, as the
// segment walk passes them: whole where djpeg reads the tail cleanly, and
// damaged where bytes stand between such a marker and the one that ends the
// data, or the file ends in them.
TEST(ScanCheck, RestartMarkersAfterTheLastMcuAsDjpegReadsThem) {
    REQUIRE_CORPUS_AND_PEERS();
    std::string photo = ReadTestFile(corpus + "/cameras/Canon_40D.jpg");
    ASSERT_GE(photo.size(), 2u);
    ASSERT_EQ(photo.substr(photo.size() - 2), "\xFF\xD9");
    std::string body = photo.substr(0, photo.size() - 2);
    struct Case {
        const char* name;
        std::string tail;  // in place of the final EOI
        ScanCheck check;
    } cases[] = {
        {"restart-then-end", std::string("\xFF\xD0\xFF\xD9", 4), ScanCheck::Whole},
        {"two-restarts", std::string("\xFF\xD0\xFF\xD1\xFF\xD9", 6), ScanCheck::Whole},
        {"fill-bytes-around-a-restart", std::string("\xFF\xFF\xD0\xFF\xFF\xD9", 6),
         ScanCheck::Whole},
        {"bytes-after-a-restart", std::string("\xFF\xD0\x12\x34\xFF\xD9", 6), ScanCheck::Damaged},
        {"file-ends-after-a-restart", std::string("\xFF\xD0", 2), ScanCheck::Damaged},
    };
    std::string dir = Scratch("scan-check-restarts");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name + ".jpg";
        WriteTestFile(path, body + c.tail);
        EXPECT_EQ(CheckFile(path), c.check);
        EXPECT_EQ(DjpegReadsCleanly(path), c.check == ScanCheck::Whole);
    }
}

TEST(TransformDamage, AcRunPastTheEndTurnsAsJpegtranDoes) {
    REQUIRE_CORPUS_AND_PEERS();
    std::string dir = Scratch("ac-run");
    std::string source = MakeAcRunPastEnd(corpus, dir);
    ASSERT_FALSE(source.empty());
    ASSERT_TRUE(DjpegReadsCleanly(source));
    for (const NamedOperation& op : kNamedOperations) {
        std::string ours = dir + "/" + op.name + ".jpg";
        std::string theirs = dir + "/" + op.name + "-jpegtran.jpg";
        JpegFilePtr file = MakeJpegFile();
        ASSERT_EQ(TransformPhoto(file.get(), source.c_str(), ours.c_str(), op.flags,
                                 {false, EdgeBlocks::Trim}),
                  PhotoResult::Turned)
            << op.name;
        EXPECT_EQ(CheckFile(ours), ScanCheck::Whole) << op.name;
        EXPECT_TRUE(DjpegReadsCleanly(ours)) << op.name;
        ASSERT_EQ(Shell("jpegtran -trim " + std::string(op.jpegtran) + " -outfile '" + theirs +
                        "' '" + source + "'"),
                  0);
        Picture a, b;
        ASSERT_TRUE(Decode(ours, &a));
        ASSERT_TRUE(Decode(theirs, &b));
        EXPECT_EQ(a.width, b.width) << op.name;
        EXPECT_EQ(a.height, b.height) << op.name;
        EXPECT_TRUE(a.pixels == b.pixels) << op.name;
    }
}

// A rewritten photo whose main scan or thumbnail does not decode whole is
// refused, though its marker walk reaches the EOI; the same damage already
// in the photo is no reason to refuse.
TEST(ReadBack, RefusesANewFileWhoseImagesDoNotDecodeWhole) {
    REQUIRE_CORPUS_AND_PEERS();
    std::string dir = Scratch("read-back");
    std::string photo_path = dir + "/photo.jpg";
    WriteTestFile(photo_path, ReadTestFile(corpus + "/cameras/Canon_PowerShot_S40.jpg"));
    std::string turned_path = dir + "/turned.jpg";
    {
        JpegFilePtr file = MakeJpegFile();
        ASSERT_EQ(TransformPhoto(file.get(), photo_path.c_str(), turned_path.c_str(), kRotateRight,
                                 {true, EdgeBlocks::Keep}),
                  PhotoResult::Turned);
    }
    std::string turned = ReadTestFile(turned_path);
    ASSERT_TRUE(NewJpegReadsBack(turned_path.c_str(), photo_path.c_str(), nullptr));
    std::vector<JpegPart> parts;
    {
        std::FILE* stream = std::fopen(turned_path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        parts = JpegPartsOf(stream);
        std::fclose(stream);
    }
    ASSERT_EQ(parts.size(), 2u);  // the photo and its thumbnail
    size_t eoi = turned.rfind("\xFF\xD9");
    size_t thumb_middle = static_cast<size_t>(parts[1].offset + parts[1].size / 2);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"extraneous bytes before the EOI",
         turned.substr(0, eoi) + std::string(9, '\x11') + turned.substr(eoi)},
        {"the scan cut short by an EOI", turned.substr(0, turned.size() / 2) + "\xFF\xD9"},
        {"the thumbnail's scan cut short", turned.substr(0, thumb_middle) +
                                               std::string("\xFF\xD9\x00\x00", 4) +
                                               turned.substr(thumb_middle + 4)},
    };
    for (const Case& c : cases) {
        std::string new_path = dir + "/new.jpg";
        WriteTestFile(new_path, c.bytes);
        EXPECT_FALSE(NewJpegReadsBack(new_path.c_str(), photo_path.c_str(), nullptr)) << c.name;
        // The photo damaged the same way: the rewrite makes nothing worse.
        std::string damaged_photo = dir + "/damaged.jpg";
        WriteTestFile(damaged_photo, c.bytes);
        EXPECT_TRUE(NewJpegReadsBack(new_path.c_str(), damaged_photo.c_str(), nullptr)) << c.name;
    }
}

// Valid files of a kind the transform does not turn are refused with a
// message that says what the file is, by the engine and the command line.
TEST(TransformDamage, UnturnableKindsAreRefusedInWords) {
    REQUIRE_CORPUS_AND_PEERS();
    if (!HaveCommand("cjpeg")) MISSING_TOOL("cjpeg");
    std::string dir = Scratch("unturnable");
    std::string fixtures = std::string(VISTARIUM_SOURCE_DIR) + "/tests/fixtures/preview/";
    std::string arithmetic = dir + "/arithmetic.jpg";
    ASSERT_EQ(
        Shell("djpeg '" + fixtures + "baseline.jpg' | cjpeg -arithmetic > '" + arithmetic + "'"),
        0);
    // A camera photo whose frame says 12 bits (an extended frame, as
    // 12-bit files are coded).
    std::string photo = ReadTestFile(corpus + "/cameras/Canon_PowerShot_S40.jpg");
    size_t sof = photo.rfind("\xFF\xC0", photo.rfind("\xFF\xDA"));
    ASSERT_NE(sof, std::string::npos);
    photo[sof + 1] = '\xC1';
    photo[sof + 4] = 12;
    std::string twelve = dir + "/twelve-bit.jpg";
    WriteTestFile(twelve, photo);
    const struct {
        std::string path;
        int code;
        const char* words;
    } cases[] = {
        {fixtures + "progressive.jpg", ProgressiveRefused, "progressive JPEG"},
        {fixtures + "grey_progressive.jpg", ProgressiveRefused, "progressive JPEG"},
        {arithmetic, ArithmeticRefused, "arithmetic coding"},
        {twelve, TwelveBitRefused, "12 bits"},
        {fixtures + "cmyk.jpg", CmykRefused, "CMYK"},
    };
    for (const auto& c : cases) {
        for (bool upright : {false, true}) {
            JpegFilePtr file = MakeJpegFile();
            std::string out = dir + "/out.jpg";
            EXPECT_EQ(TransformPhoto(file.get(), c.path.c_str(), out.c_str(), kRotateRight,
                                     {upright, EdgeBlocks::Keep}),
                      PhotoResult::Failed)
                << c.path;
            EXPECT_EQ(file->error, c.code) << c.path;
            EXPECT_FALSE(std::filesystem::exists(out)) << c.path;
        }
        EXPECT_EQ(ErrorTextNumber(c.code), 1200 + c.code - ProgressiveRefused);
        ShellRun run =
            RunShell(std::string(VISTARIUM_CLI) + " transform rotate-right " + ShellQuote(c.path) +
                         " " + ShellQuote(dir + "/cli.jpg") + " 2>&1",
                     ErrorOutput::Merged);
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_NE(run.out.find(c.words), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("cannot turn losslessly"), std::string::npos) << run.out;
    }
}

// A camera photo (2048 x 1536) whose frame header claims 20,000 rows: the
// turn fails when the data runs out, having taken about what the photo's own
// turn takes (the planes' pages are mapped as the rows arrive), where it
// took the whole claimed frame's planes (160 MB; jpegtran takes 320 MB).
TEST(TransformDamage, MemoryFollowsTheDataNotTheFrameHeader) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = Scratch("tall-frame");
    std::string photo = ReadTestFile(corpus + "/cameras/Reconyx_HC500_Hyperfire.jpg");
    size_t sof = photo.rfind("\xFF\xC0", photo.rfind("\xFF\xDA"));
    ASSERT_NE(sof, std::string::npos);
    ASSERT_EQ(static_cast<uint8_t>(photo[sof + 5]) << 8 | static_cast<uint8_t>(photo[sof + 6]),
              1536);
    std::string tall = photo;
    tall[sof + 5] = static_cast<char>(20000 >> 8);
    tall[sof + 6] = static_cast<char>(20000 & 0xFF);
    WriteTestFile(dir + "/photo.jpg", photo);
    WriteTestFile(dir + "/tall.jpg", tall);
    for (const char* operation : {"rotate-right", "mirror-x", "rotate-180"}) {
        long normal_kb = 0;
        long tall_kb = 0;
        ASSERT_EQ(RunCliMeasured({"transform", operation, dir + "/photo.jpg", dir + "/out.jpg"},
                                 &normal_kb),
                  0);
        EXPECT_EQ(RunCliMeasured({"transform", operation, dir + "/tall.jpg", dir + "/out-tall.jpg"},
                                 &tall_kb),
                  1);
        EXPECT_LT(tall_kb, 3 * normal_kb)
            << operation << ": " << tall_kb << " KB against " << normal_kb << " KB";
        EXPECT_FALSE(std::filesystem::exists(dir + "/out-tall.jpg")) << operation;
    }
}
