// vistarium-cli rename with RAW+JPEG pairs: the RAW and sidecar files take
// their photo's new name in the same plan, the undo gives them back their
// old names with it, and a name held only for a RAW file stops the whole
// rename before any file moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/build_scratch.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// A copy of the command line in a folder of the test's own: its journals lie
// beside it, out of the way of every other test.
std::string Cli(const std::string& name) {
    std::string dir = BuildScratchDir("cli-rename-pairs-program-" + name);
    fs::copy_file(VISTARIUM_CLI, dir + "/vistarium-cli");
    return ShellQuote(dir + "/vistarium-cli");
}

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(CliRenamePairs, PairsFollowTheirPhotoAndComeBackWithTheUndo) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = BuildScratchDir("cli-rename-pairs");
    WriteTestFile(dir + "/IMG_1.JPG", ReadTestFile(corpus + "/cameras/Canon_40D.jpg"));
    WriteTestFile(dir + "/IMG_1.CR2", "raw one");
    WriteTestFile(dir + "/img_1.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    WriteTestFile(dir + "/IMG_2.jpg", ReadTestFile(corpus + "/cameras/Nikon_D70.jpg"));
    WriteTestFile(dir + "/IMG_2.NEF", "raw two");
    std::string files = ShellQuote(dir + "/IMG_1.JPG") + " " + ShellQuote(dir + "/IMG_2.jpg");
    std::string program = Cli("follow");
    std::string cli = program + " rename --apply 'shot-%n' " + files;
    ShellRun run = RunShell(cli, ErrorOutput::Dropped);
    ASSERT_EQ(run.status, 0) << run.out;
    // The counter follows the dates: the Nikon photo is the older one.
    EXPECT_EQ(Names(dir), (std::set<std::string>{"shot-001.NEF", "shot-001.jpg", "shot-002.CR2",
                                                 "shot-002.JPG", "shot-002.xmp"}));
    EXPECT_EQ(ReadTestFile(dir + "/shot-002.CR2"), "raw one");
    EXPECT_NE(run.out.find(dir + "/IMG_1.CR2\t" + dir + "/shot-002.CR2\n"), std::string::npos)
        << run.out;
    ASSERT_EQ(RunShell(program + " undo", ErrorOutput::Dropped).status, 0);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"IMG_1.CR2", "IMG_1.JPG", "IMG_2.NEF", "IMG_2.jpg",
                                                 "img_1.xmp"}));
}

TEST(CliRenamePairs, AClashOnlyOnTheRawNameRenamesNothing) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = BuildScratchDir("cli-rename-pair-clash");
    WriteTestFile(dir + "/IMG_1.jpg", ReadTestFile(corpus + "/cameras/Canon_40D.jpg"));
    WriteTestFile(dir + "/IMG_1.CR2", "raw");
    WriteTestFile(dir + "/shot-001.cr2", "an orphan RAW of another photo");
    ShellRun run = RunShell(Cli("clash") + " rename --apply 'shot-%n' " +
                            ShellQuote(dir + "/IMG_1.jpg") + " 2>&1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("shot-001.CR2: Another file holds the name a pair file"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Names(dir), (std::set<std::string>{"IMG_1.CR2", "IMG_1.jpg", "shot-001.cr2"}));
}

}  // namespace
