// The JPEG reader, EXIF texts and pane rows in the Windows build: UTF-8 paths,
// the C library's number formatting, the real camera files through drive Z:.
// Windows test group: engine (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/texts.h"
#include "metadata/info_rows.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "metadata/value_text.h"
#include "support/info_rows_text.h"
#include "support/jpeg_bytes.h"
#include "support/test_paths.h"

TEST(JpegReaderWindows, RowsOfAFileWithANonAsciiName) {
    Bytes bytes =
        Join({Soi(), Jfif(1, 2),
              ExifSegment(BuildTiff(false, {{0x010F, 2, {}, "Canon"}}, {{0x829A, 5, {1, 60}}})),
              Sof0(640, 480, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}}), Sos({1, 2}), Eoi()});
    std::string path = WriteScratch("\xC4\x8D\x65\x62\x65\x6C\x61.jpg", bytes);  // čebela.jpg
    std::vector<InfoRow> rows = BuildInfoRows(path.c_str(), true, true, kEnglish);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].parameter, "Width");
    EXPECT_EQ(rows[0].value, "640");
    EXPECT_EQ(rows[5].value, "1.2");
    EXPECT_EQ(rows[9].parameter, "");
    EXPECT_EQ(rows[10].value, "Canon");
    EXPECT_EQ(rows[11].value, "0.016666667s");
}

TEST(JpegReaderWindows, QuotientsFormatAsOnLinux) {
    const struct {
        uint32_t numerator, denominator;
        const char* text;
    } cases[] = {
        {4294967295u, 1, "4.2949673e+09"}, {1, 3000000000u, "3.3333333e-10"}, {28, 10, "2.8"}};
    for (const auto& c : cases) {
        uint32_t parts[2] = {c.numerator, c.denominator};
        uint8_t bytes[9] = {};
        std::memcpy(bytes, parts, 8);
        char* text = FormatExifValue(25, ExifRational, 1, bytes, 8);
        EXPECT_STREQ(text, c.text);
        std::free(text);
    }
}

TEST(JpegReaderWindows, CorpusFilesRead) {
    std::string dir = CorpusDir();
    if (dir.empty()) GTEST_SKIP() << "no corpus";
    JpegFile* file = CreateJpegFile();
    ASSERT_TRUE(ReadJpegInfo(file, (dir + "/cameras/Canon_40D.jpg").c_str(), true));
    EXPECT_EQ(file->error, 0);
    EXPECT_EQ(file->width, 100);
    EXPECT_EQ(file->height, 68);
    EXPECT_GT(file->exif_entry_count, 30);
    EXPECT_FALSE(ReadJpegInfo(file, (dir + "/cameras/corrupted.jpg").c_str(), true));
    EXPECT_EQ(file->error, BadMarkerStart);
    DestroyJpegFile(file);
}

// The rows through the Windows C library are those of the whole walk: the
// camera files read whole, and a marker in the tail or deep in the scan is
// met and reads as damaged.
TEST(JpegReaderWindows, RowsAreTheWholeWalks) {
    std::string dir = CorpusDir();
    if (dir.empty()) GTEST_SKIP() << "no corpus";
    for (const char* name : {"Canon_40D.jpg", "Reconyx_HC500_Hyperfire.jpg"}) {
        std::string rows = InfoRowsText(dir + "/cameras/" + name);
        EXPECT_EQ(rows.substr(rows.rfind("error ")), "error 0") << name;
    }
    std::string data = ReadTestFile(dir + "/cameras/Reconyx_HC500_Hyperfire.jpg");
    ASSERT_GT(data.size(), 200000u);
    Bytes photo(data.begin(), data.end());
    Bytes comment = Segment(0xFE, Text("note"));
    for (size_t at : {photo.size() - 1000, photo.size() / 2}) {
        Bytes damaged = photo;
        damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), comment.begin(),
                       comment.end());
        std::string rows = InfoRowsText(WriteScratch("deep-windows.jpg", damaged));
        EXPECT_EQ(rows.substr(rows.rfind("error ")), "error 3") << at;
    }
}
