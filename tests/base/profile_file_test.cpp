// The profile file: lookup without regard to case, replacing and joining lines, new sections and
// files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/profile_file.h"
#include "support/test_paths.h"

TEST(ProfileFile, ReadsKeysWithoutRegardToCase) {
    std::string path = ScratchDir("profile-read") + "/a.ini";
    // The sample mixes a UTF-8 byte order mark, CR LF and bare LF line ends, spaces around a key
    // and its value, a space inside a value, and a line without an equals sign.
    WriteTestFile(
        path,
        "\xEF\xBB\xBF[Window]\r\nX=12\r\n  language = 4097 \r\n[dir]\nCurrentDir=C:\\Photos\\x y\n"
        "[Other]\r\nX=99\r\nbroken line\r\n");
    ProfileFile profile;
    ASSERT_TRUE(ProfileLoad(&profile, path.c_str()));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;  // null: absent
    };
    // X stands in two sections with different values, so a lookup that ignored the section would
    // fail here.
    const Case cases[] = {
        {"Window", "X", "12"},          {"WINDOW", "x", "12"},
        {"Window", "Language", "4097"}, {"Dir", "currentdir", "C:\\Photos\\x y"},
        {"Other", "X", "99"},           {"Window", "Y", nullptr},
        {"Missing", "X", nullptr},      {"Other", "broken line", nullptr},
    };
    for (const Case& c : cases) {
        std::string value;
        bool found = ProfileFind(profile, c.section, c.key, &value);
        EXPECT_EQ(found, c.expected != nullptr) << c.section << "/" << c.key;
        if (c.expected) {
            EXPECT_EQ(value, c.expected) << c.section << "/" << c.key;
        }
    }
    // An absent key gives the caller's default.
    EXPECT_EQ(ProfileReadInt(profile, "Window", "Y", -7), -7);
    // Eight bytes hold seven characters and the closing zero; the default text below is cut in the
    // same way.
    char text[8];
    ProfileReadString(profile, "Dir", "CurrentDir", "", text, sizeof text);
    EXPECT_STREQ(text, "C:\\Phot");  // cut to the buffer
    ProfileReadString(profile, "Dir", "Nothing", "fallback", text, sizeof text);
    EXPECT_STREQ(text, "fallbac");
}

TEST(ProfileFile, IntegerRule) {
    struct Case {
        const char* text;
        int value;
    };
    // An optional minus, then digits up to the first other character; no digits give 0. A plus or
    // a second minus counts as such a character, so "+3" and "--3" give 0. Values outside the int
    // range stop at its ends.
    const Case cases[] = {{"0", 0},
                          {"42", 42},
                          {"-5", -5},
                          {"12abc", 12},
                          {"abc", 0},
                          {"", 0},
                          {"--3", 0},
                          {"+3", 0},
                          {"99999999999", 2147483647},
                          {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(ProfileParseInt(c.text), c.value) << c.text;
}

TEST(ProfileFile, WritingReplacesJoinsAndCreates) {
    std::string dir = ScratchDir("profile-write");
    std::string path = dir + "/sub.ini";
    WriteTestFile(path,
                  "; a comment\r\n[Window]\r\nx=1\r\nY=2\r\n\r\n[Dir]\r\nCurrentDir=C:\\\r\n");
    ProfileFile profile;
    ASSERT_TRUE(ProfileLoad(&profile, path.c_str()));
    // The section is found despite its spelling and its header stays [Window], while the key's
    // line changes from x=1 to X=-3.
    ProfileWriteInt(&profile, "WINDOW", "X", -3);  // replaces its line, key spelled anew
    ProfileWriteString(&profile, "Window", "ShowCmd",
                       "1");  // joins its section before the empty line
    // The value ends at its first line break. Written whole, the rest would be read as a section
    // header on the next load.
    ProfileWriteString(&profile, "AutoDL", "Dir",
                       "D:\\In\r\n[Evil]");  // new section; one line only
    ASSERT_TRUE(ProfileSave(profile, path.c_str()));
    // The comment line, the empty line and the untouched keys keep their places, and a new section
    // gets an empty line before it.
    EXPECT_EQ(
        ReadTestFile(path),
        "; a comment\r\n[Window]\r\nX=-3\r\nY=2\r\nShowCmd=1\r\n\r\n[Dir]\r\nCurrentDir=C:\\\r\n"
        "\r\n[AutoDL]\r\nDir=D:\\In\r\n");

    // A missing file is created on the first write.
    std::string fresh = dir + "/fresh.ini";
    ProfileFile empty;
    // A failed load still leaves a profile that can be written to and saved.
    EXPECT_FALSE(ProfileLoad(&empty, fresh.c_str()));
    ProfileWriteString(&empty, "Dir", "CurrentDir", "\xC4\x8D");
    ProfileWriteInt(&empty, "Window", "X", 5);
    ASSERT_TRUE(ProfileSave(empty, fresh.c_str()));
    // The first section starts the file with neither a byte order mark nor an empty line before
    // it, and the value's UTF-8 bytes come out unchanged.
    EXPECT_EQ(ReadTestFile(fresh), "[Dir]\r\nCurrentDir=\xC4\x8D\r\n\r\n[Window]\r\nX=5\r\n");

    // Unwritable place: false, nothing thrown.
    EXPECT_FALSE(ProfileSave(empty, (dir + "/no/such/folder/x.ini").c_str()));
}
