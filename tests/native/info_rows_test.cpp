// The information pane's rows: order, groups, separator, error row and language.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/texts.h"
#include "metadata/info_rows.h"
#include "support/jpeg_bytes.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Turns the rows into plain pairs, so that a whole list, its order included, can be compared with
// == in one step.
Rows RowsOf(const std::string& path, bool image, bool exif, int language = kEnglish, int* error = nullptr) {
    Rows rows;
    for (const InfoRow& row : BuildInfoRows(path.c_str(), image, exif, language, error))
        rows.push_back({row.parameter, row.value});
    return rows;
}

// A baseline file whose segments give exactly the rows of kImageRows and kExifRows below; a change
// here has to be made there too. Tag 0x010F is Make, and 0x829A is the exposure time as the
// fraction 1/125, shown as 0.008s.
Bytes FullFile() {
    return Join({Soi(), Jfif(1, 2, 1, 300, 300), ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "Canon"}},
                                                                       {{0x829A, 5, {1, 125}}})),
                 Segment(0xFE, Text("Holiday")), Sof0(640, 480, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}}),
                 Sos({1, 2}), Eoi()});
}

const Rows kImageRows = {
    {"Width", "640"},         {"Height", "480"},   {"Number of components", "3"}, {"Number of planes", "3"},
    {"Precision", "8"},       {"Version", "1.2"},  {"Density units", "1"},        {"XDensity", "300"},
    {"YDensity", "300"},      {"Comment", "Holiday"},
};
const Rows kExifRows = {{"Make", "Canon"}, {"Exposure time", "0.008s"}};

}  // namespace

TEST(InfoRows, BothGroupsWithSeparator) {
    std::string path = WriteScratch("rows.jpg", FullFile());
    Rows expected = kImageRows;
    expected.push_back({"", ""});
    expected.insert(expected.end(), kExifRows.begin(), kExifRows.end());
    // Starts at -1 so that the 0 expected below proves BuildInfoRows writes the code on success
    // too.
    int error = -1;
    EXPECT_EQ(RowsOf(path, true, true, kEnglish, &error), expected);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(RowsOf(path, true, false), kImageRows);
    EXPECT_EQ(RowsOf(path, false, true), kExifRows);
    EXPECT_TRUE(RowsOf(path, false, false).empty());
    EXPECT_TRUE(RowsOf("", true, true).empty());
}

// The frame header alone gives five rows (width, height, components, planes, precision), and the
// separator after them makes six although no EXIF rows follow. When the image group is not asked
// for, there is no separator either and the list is empty.
TEST(InfoRows, SeparatorStaysWhenAGroupIsEmpty) {
    std::string path = WriteScratch("rows-no-exif.jpg", Join({Soi(), Sof0(8, 8, {{1, 0x11, 0}}), Eoi()}));
    Rows rows = RowsOf(path, true, true);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.back(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_TRUE(RowsOf(path, false, true).empty());
}

TEST(InfoRows, ProgressiveShowsJfifRowsOnly) {
    Bytes sof2 = Sof0(640, 480, {{1, 0x11, 0}});
    // Byte 1 is the marker code after 0xFF, so the baseline frame header C0 becomes the
    // progressive C2. Width, height and the other frame rows then stay away, while the JFIF rows
    // remain.
    sof2[1] = 0xC2;
    std::string path = WriteScratch("rows-progressive.jpg", Join({Soi(), Jfif(1, 1), sof2, Sos({1}), Eoi()}));
    Rows rows = RowsOf(path, true, false);
    EXPECT_EQ(rows, (Rows{{"Version", "1.1"}, {"Density units", "1"}, {"XDensity", "72"}, {"YDensity", "72"}}));
}

TEST(InfoRows, ErrorRowAlone) {
    struct Case {
        const char* name;
        Bytes bytes;
        int error;
        const char* english;
        const char* slovenian;
    };
    Bytes bad_exif = ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "Canon"}}));
    // Index 10 is the first TIFF byte: two bytes of marker, two of length and the six of
    // "Exif\0\0" come before it.
    bad_exif[10] = 'X';  // the byte order mark
    const Case cases[] = {
        {"header", {0x00, 0x01}, 2, "Invalid JPEG file header", "Napačna glava JPEG datoteke"},
        {"truncated", Join({Soi(), Jfif(), Sof0(8, 8, {{1, 0x11, 0}}), Sos({1, 2, 3})}), 3,
         "Invalid start of JFIF marker in JPEG file", "Napačen začetek JFIF markerja v JPEG datoteki"},
        {"EXIF header", Join({Soi(), Jfif(), bad_exif, Eoi()}), 8, "Invalid EXIF header", "Napačna EXIF glava"},
    };
    // An error replaces the whole list: rows that could be read before the damage are not shown
    // beside it. Both the row's name and its text follow the language asked for.
    for (const Case& c : cases) {
        std::string path = WriteScratch("rows-error.jpg", c.bytes);
        int error = 0;
        EXPECT_EQ(RowsOf(path, true, true, kEnglish, &error), (Rows{{"Error", c.english}})) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(RowsOf(path, true, true, kSlovenian), (Rows{{"Napaka", c.slovenian}})) << c.name;
    }
    // Without metadata the EXIF block is not parsed, so its damage does not show.
    std::string path = WriteScratch("rows-error.jpg", Join({Soi(), Jfif(), bad_exif, Eoi()}));
    // The four rows are the JFIF ones: version, density units and the two densities.
    EXPECT_EQ(RowsOf(path, true, false).size(), 4u);
    EXPECT_EQ(RowsOf("/nonexistent/folder/file.jpg", true, true),
              (Rows{{"Error", "Cannot open image file"}}));
}

TEST(InfoRows, SlovenianNamesAndTheLanguageIsRestored) {
    std::string path = WriteScratch("rows-sl.jpg", FullFile());
    Rows rows = RowsOf(path, true, true, kSlovenian);
    ASSERT_EQ(rows.size(), kImageRows.size() + 1 + kExifRows.size());
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Širina", "640"}));
    EXPECT_EQ(rows.back(), (std::pair<std::string, std::string>{"Čas ekspozicije", "0.008s"}));
    // The language passed to BuildInfoRows counts for that call alone; the program's own setting
    // must be English again afterwards.
    EXPECT_EQ(LanguageOffset(), kEnglish);
}
