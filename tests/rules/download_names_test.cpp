// The auto download's subfolder names, the folder walk of a download path,
// the extension check, the numbered names of photos that share a name and
// the counts of the progress text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rules/download_names.h"

namespace {

// Runs the text rules behind a download through tables of inputs and expected results. A folder
// name is made from a format and a date, joined to its parent with JoinFolderPath, and the path is
// then split into the folders on the way down to it. The other functions work on file names and on
// the progress text. FormatFolderName is the one that writes into a caller's buffer, so its tests
// also watch the bytes around the result.
TEST(FormatFolderName, Formats) {
    // The digits are a least width, not a limit: %1m still gives 12 and %1y the whole year.
    // Without digits nothing is padded, so March 7 becomes "37". An unknown letter disappears
    // together with its percent sign and width, as does a percent sign at the end.
    const struct {
        const char* format;
        int year, month, day;
        const char* expected;
    } cases[] = {
        {"%4y-%2m-%2d", 2004, 12, 1, "2004-12-01"},
        {"%4y-%1m-%1d", 2004, 12, 1, "2004-12-1"},
        {"%1d. %1m. %1y", 2004, 12, 1, "1. 12. 2004"},
        {"%2y", 2004, 12, 1, "2004"},
        {"%Y%M%D", 2004, 3, 7, "200437"},
        {"%3q", 2004, 12, 1, ""},
        {"Photos", 2004, 12, 1, "Photos"},
        {"a%x%yb", 2004, 12, 1, "a2004b"},
        {"%99d", 2004, 12, 1, "0000000000000001"},  // widths above 16 count as 16
        {"%4y%", 2004, 12, 1, "2004"},
        {"x%12", 2004, 12, 1, "x"},  // the format ends after the digits
        {"%", 2004, 12, 1, ""},
        {"", 2004, 12, 1, ""},
    };
    for (const auto& test : cases) {
        // The capacity counts characters without the closing zero, hence the extra byte.
        char out[kFolderNameCapacity + 1];
        std::memset(out, 'X', sizeof out);
        FormatFolderName(test.format, test.year, test.month, test.day, out, kFolderNameCapacity);
        EXPECT_STREQ(out, test.expected) << test.format;
    }
}

TEST(FormatFolderName, StopsAtCapacity) {
    // A number is written whole or not at all. "ab" and a year make 6 characters, which fit under
    // 7 but not under 5. With 9, "2004-12-" takes 8 and a two-digit day would make 10, so the text
    // ends at the dash.
    const struct {
        const char* format;
        size_t capacity;
        const char* expected;
    } cases[] = {
        {"abcdef", 4, "abcd"},  // ordinary characters fill the capacity
        {"ab%4y", 5, "ab"},     // the year would reach the capacity: not written
        {"ab%4y", 7, "ab2004"}, {"%4y-%2m-%2d", 9, "2004-12-"}, {"abc", 0, ""},
    };
    for (const auto& test : cases) {
        char out[32];
        std::memset(out, 'X', sizeof out);
        FormatFolderName(test.format, 2004, 12, 1, out, test.capacity);
        EXPECT_STREQ(out, test.expected) << test.format << " / " << test.capacity;
        // The zero may stand at index capacity at the latest; the byte after it must still hold
        // the fill.
        EXPECT_EQ(out[test.capacity + 1], 'X');  // nothing beyond capacity + 1 bytes
    }
}

TEST(DirectoryPathFolders, WalksEveryComponent) {
    // The count takes in the drive, or the empty part before a leading backslash, but the list
    // does not: "C:\Photos\2004-12-01" has 3 components and 2 folders. Parents come before their
    // children, the order in which they can be created.
    const struct {
        const char* path;
        int components;
        std::vector<std::string> folders;
    } cases[] = {
        {"C:\\Photos\\2004-12-01", 3, {"C:\\Photos", "C:\\Photos\\2004-12-01"}},
        {"C:\\Photos\\", 2, {"C:\\Photos"}},  // an empty subfolder name: the download folder itself
        {"C:\\", 1, {}},
        {"\\Photos\\a", 3, {"\\Photos", "\\Photos\\a"}},
        {"relative\\b", 2, {"relative", "relative\\b"}},
        {"", 0, {}},
    };
    for (const auto& test : cases) {
        // The old entry must be gone afterwards, even for paths that yield no folder.
        std::vector<std::string> folders{"stale"};
        EXPECT_EQ(DirectoryPathFolders(test.path, &folders), test.components) << test.path;
        EXPECT_EQ(folders, test.folders) << test.path;
    }
}

TEST(DirectoryPathFolders, RefusesPathsLongerThanTheLimit) {
    // Three characters of drive and backslash plus the rest make exactly the limit, which is still
    // accepted; one more is refused with 0 and an emptied list.
    std::string path = "C:\\" + std::string(kDirectoryPathLimit - 3, 'a');
    std::vector<std::string> folders;
    EXPECT_EQ(DirectoryPathFolders(path.c_str(), &folders), 2);
    path += "b";
    EXPECT_EQ(DirectoryPathFolders(path.c_str(), &folders), 0);
    EXPECT_TRUE(folders.empty());
    // Characters, not bytes: 200 two-byte letters are within the limit.
    std::string wide = "C:\\";
    for (int i = 0; i < 200; ++i) wide += "\xC4\x8D";
    EXPECT_EQ(DirectoryPathFolders(wide.c_str(), &folders), 2);
}

TEST(HasExtension, OnlyTheRealExtension) {
    // The extension is passed without its dot, but the name must have one: plain "jpg" does not
    // match. Case is ignored.
    const struct {
        const char* name;
        const char* extension;
        bool expected;
    } cases[] = {
        {"IMG_0001.JPG", "jpg", true}, {"a.jpg", "jpg", true},     {"a.JpEg", "jpeg", true},
        {"x.jpgx", "jpg", false},      {"x.jpeg", "jpg", false},   {"x.jpg", "jpeg", false},
        {"x.jpg.txt", "jpg", false},   {"x.txt.jpg", "jpg", true}, {"jpg", "jpg", false},
        {"x.", "jpg", false},          {"x.jp", "jpg", false},     {"\xC4\x8D.jpg", "jpg", true},
    };
    for (const auto& test : cases)
        EXPECT_EQ(HasExtension(test.name, test.extension), test.expected) << test.name;
}

TEST(JoinFolderPath, AddsOneBackslash) {
    EXPECT_EQ(JoinFolderPath("C:\\a", "b"), "C:\\a\\b");
    EXPECT_EQ(JoinFolderPath("C:\\", "b"), "C:\\b");
    EXPECT_EQ(JoinFolderPath("", "b"), "b");
}

TEST(NumberedName, TheNumberGoesBeforeTheExtension) {
    // Number 1 means the first photo of that name and changes nothing. The last dot starts the
    // extension, but a dot at the very beginning does not, so ".jpg" gets its number at the end.
    const struct {
        const char* name;
        int number;
        const char* expected;
    } cases[] = {
        {"IMG_0001.JPG", 1, "IMG_0001.JPG"},       {"IMG_0001.JPG", 2, "IMG_0001 (2).JPG"},
        {"IMG_0001.JPG", 10, "IMG_0001 (10).JPG"}, {"a.b.jpeg", 3, "a.b (3).jpeg"},
        {"noextension", 2, "noextension (2)"},     {".jpg", 2, ".jpg (2)"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(NumberedName(test.name, test.number), test.expected) << test.name;
}

TEST(FillCounts, ReplacesBothPlaces) {
    EXPECT_EQ(FillCounts("%1 new photos, %2 already imported", 3, 0),
              "3 new photos, 0 already imported");
    EXPECT_EQ(FillCounts("Novih fotografij: %1, že uvoženih: %2", 0, 12),
              "Novih fotografij: 0, že uvoženih: 12");
    // Only %1 and %2 are places; other percent signs stay as they are.
    EXPECT_EQ(FillCounts("100% %3 %", 1, 2), "100% %3 %");
    EXPECT_EQ(FillCounts(nullptr, 1, 2), "");
}

}  // namespace
