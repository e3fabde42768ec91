// Rules of the uninstaller: progress, COM servers, folder parts, language,
// deferred paths and the deletion program's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/texts.h"
#include "uninstall/deferred_paths.h"
#include "uninstall/removal_rules.h"

TEST(RemovalRules, ProgressRoundsToNearestAndStaysInRange) {
    struct Case {
        int line, total, expected;
    };
    // The expected value is 65535 * line / total, rounded: 1/2 gives 32767.5, so 32768, and 1/7
    // gives 9362.1, so 9362. A total of 0 gives 0, and 9 of 4 is held at 65535. In the last case
    // the product 40000 * 65535 is above the range of a signed 32-bit integer.
    const Case cases[] = {
        {1, 1, 65535}, {1, 2, 32768}, {1, 3, 21845}, {2, 3, 43690},         {1, 7, 9362},
        {0, 5, 0},     {5, 0, 0},     {9, 4, 65535}, {40000, 50000, 52428},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemovalProgress(c.line, c.total), c.expected) << c.line << "/" << c.total;
    }
}

TEST(RemovalRules, ComServersByExtension) {
    for (const char* yes : {"C:\\Apps\\Tool\\lib\\x.dll", "a.DLL", "ctl.Ocx", "x.dll"}) {
        EXPECT_TRUE(IsComServerPath(yes)) << yes;
    }
    // An extension with no name before it does not count, nor does one that only begins with
    // "dll".
    for (const char* no : {".dll", "x.dl", "x.exe", "x.dllx", "", "dll"}) {
        EXPECT_FALSE(IsComServerPath(no)) << no;
    }
}

TEST(RemovalRules, FolderParts) {
    struct Case {
        const char* path;
        bool has_folder;
        const char* folder;
    };
    // A drive root, a lone leading backslash and \\server\share are roots, not folders to remove,
    // so paths directly below them give false. A trailing backslash marks the path before it as
    // the folder.
    const Case cases[] = {
        {"C:\\Apps\\Tool\\tool.exe", true, "C:\\Apps\\Tool"},
        {"C:\\Apps\\Tool\\", true, "C:\\Apps\\Tool"},
        {"lib\\x.dll", true, "lib"},
        {"C:\\tool.exe", false, ""},
        {"\\tool.exe", false, ""},
        {"install.log", false, ""},
        {"\\\\server\\share", false, ""},
        {"\\\\server\\share\\x", true, "\\\\server\\share"},
    };
    for (const Case& c : cases) {
        std::string folder;
        EXPECT_EQ(FolderOfPath(c.path, &folder), c.has_folder) << c.path;
        // Compared in the false cases too: the folder must then be left empty.
        EXPECT_EQ(folder, c.folder) << c.path;
    }
    EXPECT_TRUE(IsAbsoluteWindowsPath("C:\\x"));
    EXPECT_TRUE(IsAbsoluteWindowsPath("\\\\server\\share"));
    EXPECT_FALSE(IsAbsoluteWindowsPath("install.log"));
    EXPECT_FALSE(IsAbsoluteWindowsPath("C:x"));
    EXPECT_FALSE(IsAbsoluteWindowsPath("\\x"));
}

TEST(RemovalRules, EveryLanguageButEnglishGivesSlovenian) {
    EXPECT_EQ(RemoverLanguageOffset(9), kEnglish);
    for (int primary : {36, 7, 12, 0, 0x3FF})
        EXPECT_EQ(RemoverLanguageOffset(primary), kSlovenian) << primary;
}

TEST(DeferredPaths, CommandLineEncodesSpaces) {
    DeferredPaths deferred;
    // With nothing deferred the line is the quoted program alone; its own spaces stay, as the
    // quotes protect them.
    EXPECT_EQ(BuildDeletionCommandLine("C:\\Temp dir\\_del.exe", deferred),
              "\"C:\\Temp dir\\_del.exe\"");
    DeferPath(&deferred, "C:\\Program Files\\Tool\\remover.exe");
    DeferPath(&deferred, "C:\\Tool\\a  b.txt");
    // The same path a second time is kept, not merged.
    DeferPath(&deferred, "C:\\Program Files\\Tool\\remover.exe");
    // Each space becomes one bar, so two spaces give two. Windows file names cannot contain a bar,
    // which keeps the encoding unambiguous.
    EXPECT_EQ(BuildDeletionCommandLine("C:\\T\\_del.exe", deferred),
              "\"C:\\T\\_del.exe\" C:\\Program|Files\\Tool\\remover.exe C:\\Tool\\a||b.txt "
              "C:\\Program|Files\\Tool\\remover.exe");
    ReleaseDeferredPaths(&deferred);
    EXPECT_TRUE(deferred.paths.empty());
}

TEST(DeferredPaths, LongCommandLinesAreSplitInOrder) {
    DeferredPaths deferred;
    // No deferred paths give no command line at all, unlike the single-line function above.
    EXPECT_TRUE(BuildDeletionCommandLines("p", deferred, 20).empty());
    for (const char* path : {"C:\\a b", "C:\\cc", "C:\\d", "C:\\a very long path"})
        DeferPath(&deferred, path);
    // "\"p\"" is 3 characters; each argument costs its length plus a space.
    std::vector<std::string> lines = BuildDeletionCommandLines("p", deferred, 16);
    // With limit 16 the first line holds 3 + 7 + 6 = 16 characters and is just full, so "C:\d"
    // opens a second one. The long path needs 3 + 20 = 23 and still gets a line of its own rather
    // than being dropped.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\"p\" C:\\a|b C:\\cc");
    EXPECT_EQ(lines[1], "\"p\" C:\\d");
    EXPECT_EQ(lines[2], "\"p\" C:\\a|very|long|path");
    EXPECT_EQ(BuildDeletionCommandLines("p", deferred, kMaxCommandLine),
              std::vector<std::string>{BuildDeletionCommandLine("p", deferred)});
}
