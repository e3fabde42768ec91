// vistarium-cli rename and undo on copies of real camera files: the plan's
// names against the dates exiftool reads, the files' bytes unchanged by the
// rename, and every old name back after the undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/build_scratch.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace {

// Error output is dropped so that the rest can be compared with the expected text exactly.
ShellRun Shell(const std::string& command) {
    return RunShell(command, ErrorOutput::Dropped);
}

// Maps each file name to its full content, so comparing two of these maps shows a moved, changed,
// added or lost file at once.
std::map<std::string, std::string> Folder(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST(CliRename, PlanAgainstExiftoolThenApplyAndUndo) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (Shell("exiftool -ver").status != 0) MISSING_TOOL("exiftool");
    const char* photos[] = {"Canon_40D.jpg", "Nikon_D70.jpg", "Canon_PowerShot_S40.jpg",
                            "Kodak_CX7530.jpg"};
    // The closing slash matters: paths are joined without one, and dir.size() is used below to cut
    // the folder off again.
    std::string dir = BuildScratchDir("cli-rename") + "/";
    std::string files;
    for (const char* photo : photos) {
        std::filesystem::copy_file(corpus + "/cameras/" + photo, dir + photo);
        files += " " + ShellQuote(dir + photo);
    }
    // Two of them taken in the same second. The plan lists them by date.
    std::filesystem::copy_file(corpus + "/cameras/Canon_40D.jpg", dir + "Canon_40D_copy.jpg");
    files += " " + ShellQuote(dir + "Canon_40D_copy.jpg");
    auto before = Folder(dir);

    std::string expected;
    std::map<std::string, std::string> plain;
    // Oldest photo first, the order the plan must have; the command line gets them in another
    // order.
    for (const std::string& photo :
         {std::string("Canon_PowerShot_S40.jpg"), std::string("Kodak_CX7530.jpg"),
          std::string("Nikon_D70.jpg"), std::string("Canon_40D.jpg"),
          std::string("Canon_40D_copy.jpg")}) {
        ShellRun date =
            Shell("exiftool -s3 -d '%Y%m%d_%H%M%S' -DateTimeOriginal " + ShellQuote(dir + photo));
        ASSERT_EQ(date.status, 0);
        std::string name = date.out.substr(0, date.out.find('\n'));
        // The same second gives the same name, so the second photo gets a number to keep the names
        // apart.
        if (photo == "Canon_40D_copy.jpg") name += " (2)";
        expected += dir + photo + "\t" + dir + name + ".jpg\n";
    }
    // The single quotes hand the pattern to the program as one word, untouched by the shell.
    ShellRun plan = Shell(std::string(VISTARIUM_CLI) + " rename '%Y%m%d_%H%M%S'" + files);
    EXPECT_EQ(plan.status, 0);
    EXPECT_EQ(plan.out, expected);
    EXPECT_EQ(Folder(dir), before);  // without --apply nothing moves

    ShellRun applied =
        Shell(std::string(VISTARIUM_CLI) + " rename --apply '%Y%m%d_%H%M%S'" + files);
    EXPECT_EQ(applied.status, 0);
    EXPECT_EQ(applied.out, expected);
    auto after = Folder(dir);
    // Two files renamed to one name would leave fewer files than before.
    ASSERT_EQ(after.size(), before.size());
    size_t start = 0;
    // Takes one "old, tab, new" row at a time and ends after the last newline.
    for (size_t end; (end = expected.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = expected.substr(start, end - start);
        // With "/t/" as the folder and "/t/a.jpg", tab, "/t/b.jpg" as the row, the tab is at 8:
        // the old name is 5 characters from 3, "a.jpg", and the new one starts at 12, "b.jpg".
        std::string old_name = line.substr(dir.size(), line.find('\t') - dir.size());
        std::string new_name = line.substr(line.find('\t') + 1 + dir.size());
        EXPECT_EQ(after[new_name], before[old_name]) << new_name;
    }

    ShellRun undo = Shell(std::string(VISTARIUM_CLI) + " undo");
    EXPECT_EQ(undo.status, 0);
    // One undo takes back the whole batch of five.
    EXPECT_EQ(undo.out, "5 restored\n");
    EXPECT_EQ(Folder(dir), before);
    EXPECT_EQ(Shell(std::string(VISTARIUM_CLI) + " undo").status, 1);  // used up

    // A counter from an offset, and usage errors.
    ShellRun counted =
        Shell(std::string(VISTARIUM_CLI) + " rename --offset 98 'p%n' " +
              ShellQuote(dir + "Nikon_D70.jpg") + " " + ShellQuote(dir + "Canon_40D.jpg"));
    // The counter follows the dates: the D70's photo is the older.
    EXPECT_EQ(counted.out, dir + "Nikon_D70.jpg\t" + dir + "p098.jpg\n" + dir + "Canon_40D.jpg\t" +
                               dir + "p099.jpg\n");
    std::string d70 = ShellQuote(dir + "Nikon_D70.jpg");
    // An offset that is not a number is a usage error, status 2.
    EXPECT_EQ(Shell(std::string(VISTARIUM_CLI) + " rename --offset x 'p%n' " + d70).status, 2);
    // The arguments are well formed here, but a name with a slash is refused, so the status is 1.
    EXPECT_EQ(Shell(std::string(VISTARIUM_CLI) + " rename 'a/%n' " + d70).status, 1);
}

}  // namespace
