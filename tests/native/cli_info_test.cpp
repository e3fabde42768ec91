// vistarium-cli info and qtable: output form, escaping, several files and exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/jpeg_file.h"
#include "support/jpeg_bytes.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace {

// Error output is merged in, so the tests can compare messages for bad files along with the rows.
ShellRun RunCli(const std::string& arguments) {
    return RunShell(std::string(VISTARIUM_CLI) + " " + arguments, ErrorOutput::Merged);
}

// The first payload byte is the table's number, with the high four bits 0 for 8-bit values. The 64
// values follow in zigzag order as base, base + 1 and so on; a base above 192 would wrap round in
// the byte.
Bytes Dqt(int table, int base) {
    Bytes payload = {static_cast<uint8_t>(table)};
    for (int j = 0; j < 64; ++j) payload.push_back(static_cast<uint8_t>(base + j));
    return Segment(0xDB, payload);
}

}  // namespace

TEST(CliInfo, RowsWithEscapesAndSeparator) {
    std::string path = WriteScratch(
        "cli.jpg", Join({Soi(), Segment(0xFE, Text("a\tb\nc\rd\\e")), Sof0(16, 8, {{1, 0x11, 0}}),
                         ExifSegment(BuildTiff(true, {{0x0128, 3, {3}}})), Eoi()}));
    ShellRun run = RunCli("info " + ShellQuote(path));
    EXPECT_EQ(run.status, 0);
    // Each escaped character becomes two, so a comment with line breaks still fills one row. The
    // row with an empty name and an empty value parts the image rows from the EXIF rows.
    EXPECT_EQ(run.out,
              "Width\t16\nHeight\t8\nNumber of components\t1\nNumber of planes\t1\nPrecision\t8\n"
              "Comment\ta\\tb\\nc\\rd\\\\e\n\t\nResolution unit\t3 - cm\n");
    run = RunCli("info --rows exif --lang sl " + ShellQuote(path));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Enota resolucije\t3 - cm\n");
    // With one group of rows chosen there is nothing to part, so no row may end in a bare tab.
    run = RunCli("info --rows image " + ShellQuote(path));
    EXPECT_EQ(run.out.find('\t' + std::string("\n")), std::string::npos);
}

// Long texts are searched for the characters to escape 16 bytes at a time:
// each lands before, on and after the joins of those steps.
TEST(CliInfo, EscapesInLongTexts) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const std::string filler(40, 'x');
    // Counted from the start of the text, the tab at 15 is the last byte of the first step, the
    // line feed at 16 opens the second, and the pair at 31 and 32 straddles the next join. The
    // four characters from 40 on lie in a tail shorter than a step, and the last case puts one at
    // either end.
    const Case cases[] = {
        {filler, filler},
        {filler.substr(0, 15) + "\t" + filler, filler.substr(0, 15) + "\\t" + filler},
        {filler.substr(0, 16) + "\n" + filler, filler.substr(0, 16) + "\\n" + filler},
        {filler.substr(0, 31) + "\\\r" + filler.substr(0, 1),
         filler.substr(0, 31) + "\\\\\\r" + "x"},
        {filler + "\t\n\r\\", filler + "\\t\\n\\r\\\\"},
        {"\\" + filler + "\\", "\\\\" + filler + "\\\\"},
    };
    for (const Case& c : cases) {
        std::string path =
            WriteScratch("cli-long.jpg", Join({Soi(), Segment(0xFE, Text(c.text)), Eoi()}));
        ShellRun run = RunCli("info --rows image " + ShellQuote(path));
        EXPECT_EQ(run.out, "Comment\t" + c.escaped + "\n") << c.text;
    }
}

TEST(CliInfo, SeveralFilesAndExitStatus) {
    std::string good = WriteScratch("cli-good.jpg", Join({Soi(), Jfif(1, 1), Eoi()}));
    // These bytes lack the FF D8 that opens a JPEG file, so the header check fails and an Error
    // row stands in place of the file's rows.
    std::string bad = WriteScratch("cli-bad.jpg", {0x47, 0x49, 0x46});
    ShellRun run = RunCli("info --rows image " + ShellQuote(good) + " " + ShellQuote(bad));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "== " + good +
                           "\nVersion\t1.1\nDensity units\t1\nXDensity\t72\nYDensity\t72\n== " +
                           bad + "\nError\tInvalid JPEG file header\n");
    // The same path given twice is no error.
    EXPECT_EQ(RunCli("info " + ShellQuote(good) + " " + ShellQuote(good)).status, 0);
}

// Many files are read ahead on other threads: the output is each file's
// own, in the order given, whatever finishes first.
TEST(CliInfo, ManyFilesInTheOrderGiven) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::vector<std::string> files;
    for (const char* name :
         {"Canon_40D.jpg", "Reconyx_HC500_Hyperfire.jpg", "corrupted.jpg", "missing.jpg"})
        files.push_back(corpus + "/cameras/" + name);
    files.push_back(WriteScratch("cli-many.jpg", Join({Soi(), Jfif(1, 1), Eoi()})));
    // The expected text comes from runs on one file each. Those print no "== " line, so it is
    // added here.
    std::vector<std::string> alone;
    for (const std::string& file : files)
        alone.push_back("== " + file + "\n" + RunCli("info " + ShellQuote(file)).out);
    std::string arguments;
    std::string expected;
    for (int round = 0; round < 30; ++round) {
        for (size_t k = 0; k < files.size(); ++k) {
            // Since 7 and the five files share no factor, each round takes every file once in a
            // shifted order: round 0 picks 0, 2, 4, 1, 3 and round 1 picks 1, 3, 0, 2, 4. A file
            // count divisible by 7 would pick one file throughout a round.
            size_t pick = (k * 7 + round) % files.size();
            arguments += " " + ShellQuote(files[pick]);
            expected += alone[pick];
        }
    }
    ShellRun run = RunCli("info" + arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expected);
}

TEST(CliInfo, UsageErrors) {
    // Missing values, unknown words and options, a table number outside the range and a missing
    // file name all give 2, which keeps wrong usage apart from the 1 of a file that fails.
    for (const char* arguments :
         {"info", "info --lang", "info --lang de x.jpg", "info --rows all x.jpg",
          "info --colour x.jpg", "qtable", "qtable 4 x.jpg", "qtable x x.jpg", "qtable 1"})
        EXPECT_EQ(RunCli(arguments).status, 2) << arguments;
}

TEST(CliQtable, EightLinesOfEight) {
    // The two tables share no value (1 to 64 and 100 to 163), so printing the wrong one cannot
    // pass.
    std::string path = WriteScratch("cli-q.jpg", Join({Soi(), Dqt(0, 1), Dqt(1, 100), Eoi()}));
    ShellRun run = RunCli("qtable 1 " + ShellQuote(path));
    EXPECT_EQ(run.status, 0);
    int values[64];
    // The file holds the values in zigzag order but the output is row by row: the third value,
    // 102, belongs at index 8 and so starts the second line.
    for (int j = 0; j < 64; ++j) values[kNaturalOrder[j]] = 100 + j;
    std::string expected;
    for (int i = 0; i < 64; ++i) expected += std::to_string(values[i]) + (i % 8 == 7 ? "\n" : " ");
    EXPECT_EQ(run.out, expected);

    // A table the file does not define prints as zeros with status 0, not as an error.
    run = RunCli("qtable 3 " + ShellQuote(path));
    EXPECT_EQ(run.status, 0);
    std::string zeros;
    for (int i = 0; i < 8; ++i) zeros += "0 0 0 0 0 0 0 0\n";
    EXPECT_EQ(run.out, zeros);

    // After the start marker comes 0x12 where the 0xFF of a marker is due. Unlike info, qtable
    // prints the message without an Error label.
    std::string bad = WriteScratch("cli-q-bad.jpg", Join({Soi(), {0x12, 0x34}}));
    run = RunCli("qtable 0 " + ShellQuote(bad));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Invalid start of JFIF marker in JPEG file\n");
}
