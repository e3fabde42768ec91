// The file list's name rule, row comparison and time text.
#include <gtest/gtest.h>

#include <iterator>

#include "metadata/photo_rating.h"
#include "rules/file_list_text.h"

// Checks how the file list decides which names it shows, how it orders its rows and how it writes
// a time. CompareFileNames orders names, CompareFileListCells orders the text of one column, and
// CompareRatings orders ratings. The last two take the sort direction as an argument, because some
// rows stay at the end whichever way the list is sorted. Only the sign of a comparison counts, so
// the tests reduce results to -1, 0 or 1 or check just the direction.
TEST(FileListText, OnlyRealJpegExtensionsAreListed) {
    struct Case {
        const char* name;
        const char* ext;
        bool listed;
    };
    // The extension is passed with its dot here, and it must be the end of the name: "y.jpeg.bak"
    // fails although it contains ".jpeg".
    for (Case c : {Case{"a.JPG", ".jpg", true}, Case{"b.jpeg", ".jpeg", true},
                   Case{"x.jpgx", ".jpg", false}, Case{"y.jpeg.bak", ".jpeg", false},
                   Case{"jpg", ".jpg", false}, Case{"c.png", ".jpg", false},
                   Case{"d.tar.Jpg", ".jpg", true}, Case{"e.jpg", ".jpeg", false}})
        EXPECT_EQ(FileNameHasExtension(c.name, c.ext), c.listed) << c.name << " " << c.ext;
}

TEST(FileListText, ComparisonIsAsciiCaseInsensitiveByUnsignedBytes) {
    EXPECT_EQ(CompareNoCase("IMG_0001.JPG", "img_0001.jpg"), 0);
    EXPECT_LT(CompareNoCase("a.jpg", "B.jpg"), 0);
    // Read as signed characters, these bytes would be negative and come before "z".
    EXPECT_GT(CompareNoCase("\xC4\x8D.jpg", "z.jpg"), 0);  // bytes above 127 come after ASCII
    EXPECT_LT(CompareNoCase("10 KB", "9.5 KB"), 0);        // sizes sort as text
    EXPECT_LT(CompareNoCase("ab", "abc"), 0);
}

TEST(FileListText, TimeTextHasThreeSpaces) {
    char text[32];
    FormatListTime(2005, 3, 5, 14, 7, 9, text);
    EXPECT_STREQ(text, "2005-03-05   14:07:09");
}

// Names in Explorer's order: the base name before its numbered copies,
// numbers by value, case and leading zeros only as a last resort.
TEST(FileListText, NamesSortAsExplorerSortsThem) {
    // Digits compare as numbers, so 9 comes before 10 and 10 before 100. IMG_9, img_9 and IMG_09
    // have the same value, and there case decides before the leading zero does. With equal base
    // names the extension decides: "jpeg" before "jpg".
    const char* const kOrder[] = {
        "20220601_100000.jpg",
        "20220601_100000 (2).jpg",
        "20220601_100000 (10).jpg",
        "20220601_100001.jpg",
        "IMG_9.jpg",
        "img_9.JPG",
        "IMG_09.jpg",
        "IMG_10.jpeg",
        "IMG_10.jpg",
        "IMG_100.jpg",
        "x.jpg",
    };
    const size_t count = sizeof kOrder / sizeof kOrder[0];
    // Each name meets each other name in both orders, and itself, so a comparison that contradicts
    // itself when its arguments are swapped fails too.
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j) {
            int result = CompareFileNames(kOrder[i], kOrder[j]);
            int expected = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ((result > 0) - (result < 0), expected) << kOrder[i] << " / " << kOrder[j];
        }
    EXPECT_LT(CompareFileListCells(0, "a (2).jpg", "a.jpg", true), 0);  // descending
    // A run of digits longer than any integer is still ordered by its value.
    EXPECT_LT(CompareFileNames("p99999999999999999999.jpg", "p100000000000000000000.jpg"), 0);
}

TEST(FileListText, DateTakenCellsSortWithoutDatesLast) {
    struct Case {
        int column;
        const char* a;
        const char* b;
        bool descending;
        int sign;
    };
    // An empty date gives 1 against a real one in both directions. A caller that sorted ascending
    // and then reversed the result would bring the undated rows to the top.
    const Case cases[] = {
        {kDateTakenColumn, "2019-12-31   23:59:59", "2021-07-01   12:00:00", false, -1},
        {kDateTakenColumn, "2019-12-31   23:59:59", "2021-07-01   12:00:00", true, 1},
        {kDateTakenColumn, "", "2021-07-01   12:00:00", false, 1},
        {kDateTakenColumn, "", "2021-07-01   12:00:00", true, 1},
        {kDateTakenColumn, "2021-07-01   12:00:00", "", true, -1},
        {kDateTakenColumn, "", "", true, 0},
        {2, "", "2021-07-01   12:00:00", false, -1},  // other columns: empty text first, as text
        {2, "", "2021-07-01   12:00:00", true, 1},
    };
    for (const Case& c : cases) {
        int result = CompareFileListCells(c.column, c.a, c.b, c.descending);
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << c.column << " '" << c.a << "' '" << c.b << "' " << c.descending;
    }
}

TEST(FileListText, RatingsSortWithRejectedLastBothWays) {
    // Ascending: none and 0, then 1 to 5, then rejected; descending turns all but the rejected.
    const int ascending[] = {kNoRating, 0, 1, 3, 5, kRatingRejected};
    // Neighbours may tie, as no rating and 0 do, so these checks allow equality; only the step to
    // the rejected rating must be strict when descending.
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LE(CompareRatings(ascending[i], ascending[i + 1], false), 0) << ascending[i];
        int down = CompareRatings(ascending[i], ascending[i + 1], true);
        if (ascending[i + 1] == kRatingRejected) {
            EXPECT_LT(down, 0) << ascending[i];
        } else {
            EXPECT_GE(down, 0) << ascending[i];
        }
    }
    EXPECT_EQ(CompareRatings(kNoRating, 0, false), 0);
    EXPECT_EQ(CompareRatings(kRatingRejected, kRatingRejected, true), 0);
    // Three stars (U+2605) in UTF-8, one for each point.
    EXPECT_EQ(RatingCellText(3), "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85");
    EXPECT_EQ(RatingCellText(0), "");
    EXPECT_EQ(RatingCellText(kNoRating), "");
}
