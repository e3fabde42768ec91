// The new-name rules of the batch renames and the label edit, FileNameOf and
// the progress positions of the batch loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/batch_names.h"

namespace {

enum class Rule { Lower, Upper, Prefix, Suffix, Strip };

struct NameCase {
    Rule rule;
    const char* path;
    const char* text;  // prefix or suffix
    uint64_t first;
    uint64_t last;
    const char* expected;
};

TEST(BatchNames, RenameRules) {
    const NameCase cases[] = {
        {Rule::Lower, "C:\\p\\IMG_0001.JPG", nullptr, 0, 0, "C:\\p\\IMG_0001.jpg"},
        {Rule::Upper, "C:\\p\\foto.jpeg", nullptr, 0, 0, "C:\\p\\foto.JPEG"},
        {Rule::Upper, "C:\\p\\foto.j\xc3\xa9g", nullptr, 0, 0, "C:\\p\\foto.J\xc3\xa9G"},
        {Rule::Upper, "C:\\my.photos\\a.jpg", nullptr, 0, 0, "C:\\my.photos\\a.JPG"},
        {Rule::Lower, "C:\\p\\Mixed.Case.JpG", nullptr, 0, 0, "C:\\p\\Mixed.Case.jpg"},
        {Rule::Prefix, "C:\\p\\a.jpg", "x_", 0, 0, "C:\\p\\x_a.jpg"},
        {Rule::Suffix, "C:\\p\\a.jpg", "_x", 0, 0, "C:\\p\\a_x.jpg"},
        {Rule::Prefix, "C:/p/a.b.jpg", "2004 ", 0, 0, "C:/p/2004 a.b.jpg"},
        {Rule::Strip, "C:\\p\\IMG_1234.JPG", nullptr, 3, 0, "C:\\p\\_1234.JPG"},
        {Rule::Strip, "C:\\p\\IMG_1234.JPG", nullptr, 0, 5, "C:\\p\\IMG.JPG"},
        {Rule::Strip, "C:\\p\\IMG_1234.JPG", nullptr, 2, 2, "C:\\p\\G_12.JPG"},
        {Rule::Strip, "C:\\p\\IMG_1234.JPG", nullptr, 50, 0, "C:\\p\\.JPG"},
        {Rule::Strip, "C:\\p\\IMG_1234.JPG", nullptr, 0, 50, "C:\\p\\.JPG"},
        {Rule::Strip, "C:\\p\\IMG_1234.JPG", nullptr, 6, 6, "C:\\p\\.JPG"},
        {Rule::Strip, "C:\\p\\abc.jpg", nullptr, UINT64_MAX, UINT64_MAX, "C:\\p\\.jpg"},
    };
    for (const NameCase& c : cases) {
        std::string name;
        switch (c.rule) {
            case Rule::Lower:
                name = ExtensionCaseName(c.path, false);
                break;
            case Rule::Upper:
                name = ExtensionCaseName(c.path, true);
                break;
            case Rule::Prefix:
                name = PrefixSuffixName(c.path, c.text, nullptr);
                break;
            case Rule::Suffix:
                name = PrefixSuffixName(c.path, nullptr, c.text);
                break;
            case Rule::Strip:
                name = StripName(c.path, c.first, c.last);
                break;
        }
        EXPECT_EQ(name, c.expected) << c.path;
    }
}

TEST(BatchNames, NothingToAdd) {
    EXPECT_FALSE(HasNameAffix(nullptr, nullptr));
    EXPECT_FALSE(HasNameAffix("", ""));
    EXPECT_FALSE(HasNameAffix("", nullptr));
    EXPECT_FALSE(HasNameAffix(nullptr, ""));
    EXPECT_TRUE(HasNameAffix("x", nullptr));
    EXPECT_TRUE(HasNameAffix(nullptr, "x"));
}

TEST(BatchNames, RenumberWidthsAndExtensions) {
    struct Case {
        size_t count;
        uint64_t number;
        const char* old_path;
        const char* expected;
    };
    const Case cases[] = {
        {12, 1, "C:\\p\\b.jpg", "C:\\p\\001.jpg"},
        {12, 12, "C:\\p\\b.JPG", "C:\\p\\012.JPG"},
        {999, 998, "C:\\p\\b.jpg", "C:\\p\\998.jpg"},
        {1000, 7, "C:\\p\\b.jpg", "C:\\p\\0007.jpg"},
        {9999, 7, "C:\\p\\b.jpeg", "C:\\p\\0007.jpeg"},
        {10000, 7, "C:\\p\\b.jpg", "C:\\p\\00007.jpg"},
        {10, 1004, "C:\\p\\b.jpg", "C:\\p\\1004.jpg"},
        {10, 995, "C:\\p\\b.jpg", "C:\\p\\995.jpg"},
        {3, 1, "C:\\p\\b.jpgabcdefghijklmnop", "C:\\p\\001.jpgabcdefghijk"},
    };
    for (const Case& c : cases) {
        std::string folder = "C:\\p";
        EXPECT_EQ(RenumberedName(folder, c.number, NumberWidth(c.count), c.old_path), c.expected);
        EXPECT_EQ(RenumberedName(folder + "\\", c.number, NumberWidth(c.count), c.old_path),
                  c.expected);
    }
}

TEST(BatchNames, RenumberOrderIsAsciiCaseInsensitive) {
    std::vector<const char*> paths = {
        "C:\\p\\b.jpg",     nullptr,         "C:\\p\\_x.jpg", "C:\\p\\A.jpg",
        "C:\\p\\\xc8z.jpg", "C:\\p\\a0.jpg", "C:\\p\\Z.jpg"};
    SortPathsForRenumber(&paths);
    // Compared lowered: '_' (0x5F) comes before 'a' (0x61), byte 0xC8 after 'z'.
    std::vector<std::string> sorted;
    for (const char* path : paths) sorted.push_back(path ? path : "(null)");
    const std::vector<std::string> expected = {"C:\\p\\_x.jpg", "C:\\p\\A.jpg", "C:\\p\\a0.jpg",
                                               "C:\\p\\b.jpg",  "C:\\p\\Z.jpg", "C:\\p\\\xc8z.jpg",
                                               "(null)"};
    EXPECT_EQ(sorted, expected);
}

// Names clash as the file system's upper-case table says, in every script it
// maps; a letter that would become two stays itself.
TEST(BatchNames, NamesClashAsTheFileSystemComparesThem) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"IMG_0001.JPG", "img_0001.jpg", true},
        {"\xC4\x8C"
         "ebela.jpg",
         "\xC4\x8D"
         "EBELA.JPG",
         true},                                                                  // Č č
        {"\xC3\x84\xC3\x96\xC3\x9C.jpg", "\xC3\xA4\xC3\xB6\xC3\xBC.jpg", true},  // ÄÖÜ äöü
        {"\xC5\xBD"
         "aba.jpg",
         "\xC5\xBE"
         "aba.jpg",
         true},  // Ž ž
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA.jpg",
         "\xC5\x82\xC3\x93"
         "D\xC5\xB9.jpg",
         true},                                                  // Łódź
        {"\xCE\xA9.jpg", "\xCF\x89.jpg", true},                  // Ω ω
        {"\xCE\xA3\xCE\xA3.jpg", "\xCF\x83\xCF\x82.jpg", true},  // ΣΣ σς
        {"\xD0\x96.jpg", "\xD0\xB6.jpg", true},                  // Ж ж
        {"\xD0\x81.jpg", "\xD1\x91.jpg", true},                  // Ё ё
        {"\xC3\xBF.jpg", "\xC5\xB8.jpg", true},                  // ÿ Ÿ
        {"stra\xC3\x9F"
         "e.jpg",
         "STRASSE.jpg", false},                   // ß is not SS
        {"\xC3\x97.jpg", "\xC3\xB7.jpg", false},  // × ÷
        {"\xC4\x8C"
         "ebela.jpg",
         "Cebela.jpg", false},
        {"a\xFF.jpg", "a\xFE.jpg", false},  // bytes that are no UTF-8
        {"abc", "abcd", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(CompareNamesAsFileSystem(c.a, c.b) == 0, c.same);
        EXPECT_EQ(CompareNamesAsFileSystem(c.a, c.b), -CompareNamesAsFileSystem(c.b, c.a));
    }
    // The case of a name is still changed in ASCII only.
    EXPECT_EQ(ExtensionCaseName("/p/\xC4\x8D.\xC4\x8Dpg", true), "/p/\xC4\x8D.\xC4\x8DPG");
}

TEST(BatchNames, LabelEdit) {
    struct Case {
        const char* text;
        const char* path;
        const char* label;
        bool completed;
        bool confirm;
    };
    const Case cases[] = {
        {"holiday", "C:\\p\\holiday.jpg", "holiday.jpg", true, false},
        {".hidden", "C:\\p\\.hidden.jpg", ".hidden.jpg", true, false},
        {"holiday.png", "C:\\p\\holiday.png", "holiday.png", false, true},
        {"holiday.JPEG", "C:\\p\\holiday.JPEG", "holiday.JPEG", false, false},
        {"a.b.Jpg", "C:\\p\\a.b.Jpg", "a.b.Jpg", false, false},
        {"a.jpg.txt", "C:\\p\\a.jpg.txt", "a.jpg.txt", false, true},
    };
    for (const Case& c : cases) {
        LabelEditTarget target = LabelEditTargetOf("C:\\p", c.text);
        EXPECT_EQ(target.path, c.path) << c.text;
        EXPECT_EQ(target.label, c.label) << c.text;
        EXPECT_EQ(target.completed, c.completed) << c.text;
        EXPECT_EQ(target.confirm_extension, c.confirm) << c.text;
    }
    for (const char* bad : {"..\\x.jpg", "sub/x.jpg", "C:x.jpg", "a?.jpg", "", "..", "a\tb.jpg"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    for (const char* good : {"x.jpg", "Po\xc4\x8ditnice 2004.jpg", "a..b.jpg"})
        EXPECT_TRUE(IsPlainFileName(good)) << good;
}

TEST(BatchNames, FileNameOf) {
    const char* path = "C:\\p\\q/IMG.JPG";
    EXPECT_EQ(FileNameOf(path), path + 7);
    EXPECT_STREQ(FileNameOf("IMG.JPG"), "IMG.JPG");
    EXPECT_STREQ(FileNameOf("\\IMG.JPG"), "\\IMG.JPG");
    EXPECT_STREQ(FileNameOf("C:\\p\\"), "");
    EXPECT_EQ(FileNameOf(nullptr), nullptr);
}

TEST(BatchNames, ProgressPositions) {
    EXPECT_EQ(BatchPercent(0, 3), 0);
    EXPECT_EQ(BatchPercent(1, 3), 33);
    EXPECT_EQ(BatchPercent(2, 3), 67);
    EXPECT_EQ(BatchPercent(1, 8), 13);          // 12.5 rounds up
    EXPECT_EQ(BatchPercent(9999, 10000), 100);  // 99.99 to the nearest integer
    EXPECT_EQ(BatchPercent(0, 0), 0);
    EXPECT_EQ(TransformPercent(0, 0), 0);
    EXPECT_EQ(TransformPercent(0, 100), 50);
    EXPECT_EQ(TransformPercent(1, 0), 50);
    EXPECT_EQ(TransformPercent(1, 99), 99);
    EXPECT_EQ(TransformPercent(1, 100), 100);
}

}  // namespace
