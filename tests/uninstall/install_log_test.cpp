// The install-log reader: key lines, sections, items, line cutting.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "uninstall/install_log.h"

namespace {

// Gives the log a scratch folder of its own name, so the logs of different tests cannot overwrite
// one another.
std::string WriteLog(const std::string& name, const std::string& bytes) {
    std::string path = ScratchDir("install-log-" + name) + "/install.log";
    // Binary mode keeps "\r\n" and a lone "\r" as written. The temporary stream is destroyed at
    // the end of this statement, so the file is complete and closed before a reader opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Returns the lines read one by one until the reader reports the end. *total is taken straight
// after opening, so a test can compare the count made in advance with the lines that really come.
std::vector<LogLine> ReadAll(const std::string& path, int* total) {
    InstallLog log;
    EXPECT_TRUE(OpenInstallLog(&log, path.c_str()));
    *total = log.total_lines;
    std::vector<LogLine> lines;
    LogLine line;
    while (ReadInstallLogLine(&log, &line)) lines.push_back(line);
    // Key lines and empty lines count too, and the last call, which returns false, must not raise
    // the number.
    EXPECT_EQ(log.line_number, static_cast<int>(lines.size()));
    CloseInstallLog(&log);
    return lines;
}

}  // namespace

TEST(InstallLog, KeyLinesInAnyCaseStartSections) {
    struct Case {
        const char* text;
        bool is_key;
        LogSection section;
        const char* base;
    };
    // A files base ends in exactly one backslash, whether the line brings one or not, but an empty
    // DIR stays empty. Registry bases are kept as written. A leading space or a missing "=" makes
    // the line an ordinary item.
    const Case cases[] = {
        {"DIR=C:\\Apps\\Tool", true, LogSection::Files, "C:\\Apps\\Tool\\"},
        {"dir=C:\\Apps\\Tool\\", true, LogSection::Files, "C:\\Apps\\Tool\\"},
        {"Dir=", true, LogSection::Files, ""},
        {"REG_LM=Software\\Vendor", true, LogSection::LocalMachine, "Software\\Vendor"},
        {"reg_lm=Software\\Vendor", true, LogSection::LocalMachine, "Software\\Vendor"},
        {"Reg_Cr=.jpg\\shell", true, LogSection::ClassesRoot, ".jpg\\shell"},
        {" DIR=C:\\x", false, LogSection::Files, "base\\"},
        {"DIR", false, LogSection::Files, "base\\"},
        {"REG_XX=Software", false, LogSection::Files, "base\\"},
        {"", false, LogSection::Files, "base\\"},
    };
    for (const Case& c : cases) {
        // Section and base start with known values, so the last four cases also show that a line
        // that is no key leaves both untouched.
        LogSection section = LogSection::Files;
        std::string base = "base\\";
        EXPECT_EQ(ApplyLogLine(c.text, &section, &base), c.is_key) << c.text;
        EXPECT_EQ(section, c.section) << c.text;
        EXPECT_EQ(base, c.base) << c.text;
    }
}

TEST(InstallLog, ReadsSectionsAndItems) {
    std::string path = WriteLog("sections",
                                "early.txt\n"
                                "DIR=C:\\Apps\\Tool\r\n"
                                "tool.exe\r\n"
                                "lib\\x.dll\n"
                                "\n"
                                "REG_LM=Software\\Vendor\n"
                                "Product\\Settings\\Window\n"
                                "REG_CR=Vistarium.Image\n"
                                "shell\\open\rjunk after the carriage return\n"
                                "last item without line end");
    int total = 0;
    std::vector<LogLine> lines = ReadAll(path, &total);
    // Nine line feeds and a last line without one make ten lines.
    EXPECT_EQ(total, 10);
    ASSERT_EQ(lines.size(), 10u);

    EXPECT_FALSE(lines[0].is_key);  // before the first key: files, empty base
    EXPECT_EQ(lines[0].section, LogSection::Files);
    EXPECT_EQ(JoinLogPath(lines[0].base, lines[0].item), "early.txt");

    EXPECT_TRUE(lines[1].is_key);
    EXPECT_EQ(JoinLogPath(lines[2].base, lines[2].item), "C:\\Apps\\Tool\\tool.exe");
    EXPECT_EQ(JoinLogPath(lines[3].base, lines[3].item), "C:\\Apps\\Tool\\lib\\x.dll");
    // An empty line is an item whose full path is the base folder itself.
    EXPECT_FALSE(lines[4].is_key);
    EXPECT_EQ(lines[4].item, "");
    EXPECT_EQ(JoinLogPath(lines[4].base, lines[4].item), "C:\\Apps\\Tool\\");

    EXPECT_TRUE(lines[5].is_key);
    EXPECT_EQ(lines[6].section, LogSection::LocalMachine);
    EXPECT_EQ(lines[6].base, "Software\\Vendor");
    EXPECT_EQ(lines[6].item, "Product\\Settings\\Window");

    // The key line before this one, lines[7], replaced both the section and the base of REG_LM.
    EXPECT_EQ(lines[8].section, LogSection::ClassesRoot);
    EXPECT_EQ(lines[8].base, "Vistarium.Image");
    EXPECT_EQ(lines[8].item, "shell\\open");  // cut at the carriage return
    EXPECT_EQ(lines[9].item, "last item without line end");
}

TEST(InstallLog, LongLinesAreReadInPieces) {
    std::string long_item(kLogPieceLength + 10, 'a');
    std::string exact_item(kLogPieceLength, 'b');
    std::string path = WriteLog("long", "DIR=C:\\T\n" + long_item + "\n" + exact_item + "\nlast\n");
    int total = 0;
    std::vector<LogLine> lines = ReadAll(path, &total);
    // The long line gives two pieces; the line of exactly one piece leaves its
    // line feed for a second, empty piece.
    ASSERT_EQ(lines.size(), 6u);
    // The total counts pieces, not line feeds: 1 for the key line, 2 + 2 for the two long items
    // and 1 for "last", although the file has four line feeds.
    EXPECT_EQ(total, 6);
    EXPECT_EQ(lines[1].item, std::string(kLogPieceLength, 'a'));
    EXPECT_EQ(lines[2].item, std::string(10, 'a'));
    EXPECT_EQ(lines[3].item, exact_item);
    EXPECT_EQ(lines[4].item, "");
    EXPECT_EQ(lines[5].item, "last");
}

TEST(InstallLog, MissingAndEmptyLogs) {
    InstallLog log;
    std::string dir = ScratchDir("install-log-missing");
    EXPECT_FALSE(OpenInstallLog(&log, (dir + "/install.log").c_str()));
    LogLine line;
    // After a failed open the log must still be usable: reading reports the end at once, and
    // closing is allowed.
    EXPECT_FALSE(ReadInstallLogLine(&log, &line));
    CloseInstallLog(&log);

    // Starts at -1 so that the 0 expected below must have come from the reader.
    int total = -1;
    EXPECT_TRUE(ReadAll(WriteLog("empty", ""), &total).empty());
    EXPECT_EQ(total, 0);
}
