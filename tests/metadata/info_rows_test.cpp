// The information pane's rows: order, groups, separator, error row and language.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/texts.h"
#include "metadata/exif_parser.h"
#include "metadata/info_rows.h"
#include "support/info_rows_text.h"
#include "support/jpeg_bytes.h"
#include "support/test_paths.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Reduces the built rows to plain pairs, so that whole lists compare in one EXPECT_EQ with their
// order included. The error pointer goes to BuildInfoRows as it is, null when a test does not ask
// for the code.
Rows RowsOf(const std::string& path, bool image, bool exif, int language = kEnglish,
            int* error = nullptr) {
    Rows rows;
    for (const InfoRow& row : BuildInfoRows(path.c_str(), image, exif, language, error))
        rows.push_back({row.parameter, row.value});
    return rows;
}

// One file that yields both groups of rows: the JFIF numbers are version 1.2, units 1 and density
// 300 by 300, the frame is 640 by 480 with three components, and the exposure time is the fraction
// 1/125.
Bytes FullFile() {
    return Join({Soi(), Jfif(1, 2, 1, 300, 300),
                 ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "Canon"}}, {{0x829A, 5, {1, 125}}})),
                 Segment(0xFE, Text("Holiday")),
                 Sof0(640, 480, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}}), Sos({1, 2}), Eoi()});
}

// The order is part of what is expected: the frame's five rows come first although the JFIF
// segment stands before the frame in FullFile, then the four JFIF rows, then the comment.
const Rows kImageRows = {
    {"Width", "640"},          {"Height", "480"},   {"Number of components", "3"},
    {"Number of planes", "3"}, {"Precision", "8"},  {"Version", "1.2"},
    {"Density units", "1"},    {"XDensity", "300"}, {"YDensity", "300"},
    {"Comment", "Holiday"},
};
// These are the original texts, not the readable ones: 1/125 is shown as the decimal 0.008 with
// the unit attached.
const Rows kExifRows = {{"Make", "Canon"}, {"Exposure time", "0.008s"}};

}  // namespace

TEST(InfoRows, BothGroupsWithSeparator) {
    std::string path = WriteScratch("rows.jpg", FullFile());
    Rows expected = kImageRows;
    // The separator is an ordinary row with an empty parameter and an empty value, so it counts in
    // every size expected below.
    expected.push_back({"", ""});
    expected.insert(expected.end(), kExifRows.begin(), kExifRows.end());
    // Starting at -1 shows that a successful build stores 0 itself and does not leave the variable
    // alone.
    int error = -1;
    EXPECT_EQ(RowsOf(path, true, true, kEnglish, &error), expected);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(RowsOf(path, true, false), kImageRows);
    EXPECT_EQ(RowsOf(path, false, true), kExifRows);
    EXPECT_TRUE(RowsOf(path, false, false).empty());
    // An empty path gives no rows at all, unlike a path that cannot be opened, which gives an
    // error row.
    EXPECT_TRUE(RowsOf("", true, true).empty());
}

TEST(InfoRows, SeparatorStaysWhenAGroupIsEmpty) {
    std::string path =
        WriteScratch("rows-no-exif.jpg", Join({Soi(), Sof0(8, 8, {{1, 0x11, 0}}), Eoi()}));
    Rows rows = RowsOf(path, true, true);
    // Five frame rows and the separator make six, as the file has neither a JFIF segment nor a
    // comment. With only the EXIF group asked for, the same file gives no separator either.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.back(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_TRUE(RowsOf(path, false, true).empty());
}

TEST(InfoRows, ProgressiveShowsJfifRowsOnly) {
    Bytes sof2 = Sof0(640, 480, {{1, 0x11, 0}});
    // A segment starts with 0xFF and its marker code, so index 1 turns the baseline frame (0xC0)
    // into a progressive one (0xC2). Its width, height and component rows then disappear, while
    // the JFIF rows stay.
    sof2[1] = 0xC2;
    std::string path =
        WriteScratch("rows-progressive.jpg", Join({Soi(), Jfif(1, 1), sof2, Sos({1}), Eoi()}));
    Rows rows = RowsOf(path, true, false);
    EXPECT_EQ(
        rows,
        (Rows{{"Version", "1.1"}, {"Density units", "1"}, {"XDensity", "72"}, {"YDensity", "72"}}));
}

// On failure a single error row replaces everything, even what was read before the fault: two of
// the cases have a good JFIF segment first, and its rows must not appear. The row's name is
// translated as well as its message.
TEST(InfoRows, ErrorRowAlone) {
    struct Case {
        const char* name;
        Bytes bytes;
        int error;
        const char* english;
        const char* slovenian;
    };
    Bytes bad_exif = ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "Canon"}}));
    // The marker takes 2 bytes, the length 2 and the "Exif" identifier with its two NULs 6, so the
    // TIFF block begins at index 10.
    bad_exif[10] = 'X';  // the byte order mark
    const Case cases[] = {
        {"header", {0x00, 0x01}, 2, "Invalid JPEG file header", "Napačna glava JPEG datoteke"},
        {"truncated", Join({Soi(), Jfif(), Sof0(8, 8, {{1, 0x11, 0}}), Sos({1, 2, 3})}), 3,
         "Invalid start of JFIF marker in JPEG file",
         "Napačen začetek JFIF markerja v JPEG datoteki"},
        {"EXIF header", Join({Soi(), Jfif(), bad_exif, Eoi()}), 8, "Invalid EXIF header",
         "Napačna EXIF glava"},
    };
    for (const Case& c : cases) {
        // The cases share one scratch name, so each must be read in both languages before the next
        // one is written.
        std::string path = WriteScratch("rows-error.jpg", c.bytes);
        int error = 0;
        EXPECT_EQ(RowsOf(path, true, true, kEnglish, &error), (Rows{{"Error", c.english}}))
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(RowsOf(path, true, true, kSlovenian), (Rows{{"Napaka", c.slovenian}})) << c.name;
    }
    // Without metadata the EXIF block is not parsed, so its damage does not show.
    std::string path = WriteScratch("rows-error.jpg", Join({Soi(), Jfif(), bad_exif, Eoi()}));
    // The four rows are the JFIF version, units and two densities, as this file has no frame.
    EXPECT_EQ(RowsOf(path, true, false).size(), 4u);
    EXPECT_EQ(RowsOf("/nonexistent/folder/file.jpg", true, true),
              (Rows{{"Error", "Cannot open image file"}}));
}

TEST(InfoRows, SlovenianNamesAndTheLanguageIsRestored) {
    std::string path = WriteScratch("rows-sl.jpg", FullFile());
    Rows rows = RowsOf(path, true, true, kSlovenian);
    // Checked with ASSERT because the first and last rows are accessed next; the 1 is the
    // separator.
    ASSERT_EQ(rows.size(), kImageRows.size() + 1 + kExifRows.size());
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Širina", "640"}));
    EXPECT_EQ(rows.back(), (std::pair<std::string, std::string>{"Čas ekspozicije", "0.008s"}));
    // The language is shared state outside the call, so a build in Slovenian must put back the one
    // that was set before it.
    EXPECT_EQ(LanguageOffset(), kEnglish);
}

namespace {

// Lists the regular files at any depth. An empty name or a missing folder gives an empty list,
// which callers treat as nothing to test.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code failure;
    if (folder.empty() || !std::filesystem::is_directory(folder, failure)) return paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, failure))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    // Directory iteration has no defined order; sorting keeps the runs comparable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Returns a copy with the piece placed before the byte at the given offset, which must not exceed
// the size. An offset of n - 2 in an n-byte photo puts it directly before the two EOI bytes.
Bytes Spliced(const Bytes& bytes, size_t at, const Bytes& piece) {
    Bytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), piece.begin(), piece.end());
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return out;
}

Bytes ReadBytes(const std::string& path) {
    std::string data = ReadTestFile(path);
    return Bytes(data.begin(), data.end());
}

// Keeps the first length bytes; the length must not exceed the size.
Bytes Cut(const Bytes& bytes, size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

// The rows are those of the whole marker walk on every real and fuzz-found
// file: the same error code, the frame's width first and the EXIF entries
// after the empty row, in order.
TEST(InfoRows, RowsAreTheWholeWalksOnEveryFile) {
    std::vector<std::string> paths = FilesUnder(CorpusDir());
    // The repository's own seed and regression files are added only after this check, so without a
    // corpus they are not walked here either.
    if (paths.empty()) GTEST_SKIP() << "no corpus";
    for (const char* folder : {"/tests/fuzz/seeds/jpeg", "/tests/fuzz/regressions"}) {
        std::vector<std::string> more = FilesUnder(std::string(VISTARIUM_SOURCE_DIR) + folder);
        paths.insert(paths.end(), more.begin(), more.end());
    }
    for (const std::string& path : paths) {
        // The file is read twice: directly into this structure, as the reference, and through
        // BuildInfoRows. The structure must live until the last comparison, because the EXIF texts
        // are read from it.
        JpegFile* file = CreateJpegFile();
        ReadJpegInfo(file, path.c_str(), true);
        int error = -1;
        Rows rows = RowsOf(path, true, true, kEnglish, &error);
        EXPECT_EQ(error, file->error) << path;
        // Files with an error or without a frame are compared by their error code only, since they
        // have no width row to expect first.
        if (file->error == NoError && file->has_frame) {
            ASSERT_FALSE(rows.empty()) << path;
            EXPECT_EQ(rows[0],
                      (std::pair<std::string, std::string>{"Width", std::to_string(file->width)}))
                << path;
            auto separator =
                std::find(rows.begin(), rows.end(), std::pair<std::string, std::string>{"", ""});
            ASSERT_NE(separator, rows.end()) << path;
            Rows exif(separator + 1, rows.end());
            // The equal count is what keeps the index into exif_entries within range in the loop
            // below.
            ASSERT_EQ(exif.size(), static_cast<size_t>(file->exif_entry_count)) << path;
            for (size_t i = 0; i < exif.size(); ++i)
                EXPECT_EQ(exif[i].second, file->exif_entries[i].text) << path;
        }
        DestroyJpegFile(file);
    }
}

// A camera file damaged at its tail in the ways a copy or a card can, and
// with a marker deep inside its scan: the rows say what the marker walk
// says, damaged where it is damaged (there is no pass by the tail alone).
TEST(InfoRows, DamagedTailsAndDeepMarkersReadAsTheWalkReadsThem) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    Bytes photo = ReadBytes(corpus + "/cameras/Reconyx_HC500_Hyperfire.jpg");
    // The size guard also keeps the largest offset used from the end, 60000 bytes, inside the
    // file.
    ASSERT_GT(photo.size(), 200000u);
    const size_t n = photo.size();
    // It ends with a fill byte before its EOI, as some cameras write.
    ASSERT_TRUE(photo[n - 3] == 0xFF && photo[n - 2] == 0xFF && photo[n - 1] == 0xD9);
    Bytes no_fill = photo;
    // Removes one of the two 0xFF bytes, so the file ends in a plain 0xFF 0xD9.
    no_fill.erase(no_fill.end() - 3);
    const size_t in_tail = n - 1000;
    Bytes fill_before_eoi = Spliced(photo, n - 2, {0xFF});
    Bytes other_last_code = photo;
    other_last_code[n - 1] = 0xC4;
    // A second image after the EOI, announced by an MPF segment as cameras do.
    Bytes mpf = Segment(0xE2, Join({Text("MPF"), {0x00, 'I', 'I', 0x2A, 0x00}}));
    // Offset 2 is directly after the SOI marker, ahead of the other segments.
    Bytes second_image = Spliced(photo, 2, mpf);
    second_image.insert(second_image.end(), photo.begin(), photo.end());
    struct Case {
        const char* name;
        Bytes bytes;
        int error;  // of the rows
    };
    // The scan ends at an EOI wherever it stands, and what follows does not count. Restart markers
    // and stuffed bytes belong to the scan, so they give 0, while a whole segment put into it
    // gives 3. Cutting one byte leaves 0xFF 0xFF at the end and still reads as 0; cutting two
    // leaves a single 0xFF and gives 3.
    const Case cases[] = {
        {"clean", photo, 0},
        {"cut inside the EOI", Cut(photo, n - 1), 0},
        {"cut before the EOI", Cut(photo, n - 2), 3},
        {"cut inside the tail", Cut(photo, n - 5000), 3},
        {"cut before the tail", Cut(photo, n - 60000), 3},
        {"cut in the middle", Cut(photo, n / 2), 3},
        {"bytes after the EOI", Join({photo, Text("trailing")}), 0},
        {"a second EOI after the EOI", Join({photo, Eoi()}), 0},
        {"an MPF second image after the EOI", second_image, 0},
        {"no fill byte before the EOI", no_fill, 0},
        {"two fill bytes before the EOI", fill_before_eoi, 0},
        {"another marker code last", other_last_code, 0},
        {"an EOI inside the tail", Spliced(photo, in_tail, Eoi()), 0},
        {"a comment inside the tail", Spliced(photo, in_tail, Segment(0xFE, Text("tail"))), 3},
        {"an EXIF block inside the tail",
         Spliced(photo, in_tail, ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "Tail"}}))), 3},
        {"a frame inside the tail", Spliced(photo, in_tail, Sof0(16, 16, {{1, 0x11, 0}})), 3},
        {"a restart marker inside the tail", Spliced(photo, in_tail, {0xFF, 0xD3}), 0},
        {"a stuffed 0xFF first in the tail", Spliced(photo, n - 32768, {0xFF, 0x00}), 0},
    };
    for (const Case& c : cases) {
        std::string path = WriteScratch("tail.jpg", c.bytes);
        std::string rows = InfoRowsText(path);
        // The error code closes the text, so the last "error " is the one to compare, whatever the
        // rows above it contain.
        EXPECT_EQ(rows.substr(rows.rfind("error ")), "error " + std::to_string(c.error)) << c.name;
    }
    // A marker deep inside the scan is met, as the transform meets it.
    std::string clean = InfoRowsText(WriteScratch("tail.jpg", photo));
    std::string path = WriteScratch("tail.jpg", Spliced(photo, n / 2, Segment(0xFE, Text("deep"))));
    EXPECT_NE(InfoRowsText(path), clean);
    EXPECT_EQ(clean.substr(clean.rfind("error ")), "error 0");
    std::string deep = InfoRowsText(path);
    EXPECT_EQ(deep.substr(deep.rfind("error ")), "error 3");
}
