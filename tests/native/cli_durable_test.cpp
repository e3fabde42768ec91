// vistarium-cli on bad input and short disks: decode refuses damaged data
// and frames out of proportion to their file unless asked for its best
// effort; the in-place transform and EXIF replace under a file size limit
// leave the photo as it was and nothing beside it; outputs onto another
// file, cut short or killed, leave the older file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

std::string Cli() {
    return VISTARIUM_CLI;
}

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(CliDurable, DecodeRefusesDamagedDataUnlessAskedForItsBestEffort) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = ScratchDir("cli-decode");
    std::string photo = ReadTestFile(corpus + "/cameras/Canon_PowerShot_S40.jpg");
    ASSERT_FALSE(photo.empty());
    WriteTestFile(dir + "/good.jpg", photo);
    WriteTestFile(dir + "/cut.jpg", photo.substr(0, photo.size() * 2 / 3));
    // A 128 KB file whose frame claims 65535 x 65535 pixels.
    std::string huge = photo;
    // The main frame's header: the last before the main scan (the EXIF
    // thumbnail before it has a frame of its own).
    size_t sof = huge.rfind("\xFF\xC0", huge.rfind("\xFF\xDA"));
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = '\xFF';
    huge.resize(128 * 1024, '\0');
    WriteTestFile(dir + "/huge.jpg", huge);
    struct Case {
        const char* file;
        const char* options;
        int status;
        bool written;
        const char* message;  // part of the message on standard error
    } cases[] = {
        {"good.jpg", "", 0, true, ""},
        {"cut.jpg", "", 1, false, "damaged image data; no picture written"},
        {"cut.jpg", "--best-effort", 0, true, "damaged image data, the lost part grey"},
        {"cut.jpg", "--best-effort --scale 4", 0, true, "damaged"},
        {"huge.jpg", "--scale 4", 1, false, "65535 x 65535 pixels, out of proportion"},
        {"huge.jpg", "--best-effort", 1, false, "out of proportion"},
    };
    for (const Case& c : cases) {
        std::string out = dir + "/out.ppm";
        fs::remove(out);
        ShellRun run = RunShell(Cli() + " decode " + c.options + " " +
                                    ShellQuote(dir + "/" + c.file) + " " + ShellQuote(out),
                                ErrorOutput::Merged);
        EXPECT_EQ(run.status, c.status) << c.file << " " << c.options << ": " << run.out;
        EXPECT_EQ(fs::exists(out), c.written) << c.file << " " << c.options;
        EXPECT_NE(run.out.find(c.message), std::string::npos)
            << c.file << " " << c.options << ": " << run.out;
    }
}

// ulimit -f stands in for a full disk: every write past the limit fails.
TEST(CliDurable, InPlaceRewritesOnAShortDiskLeaveThePhotoAsItWas) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = ScratchDir("cli-in-place");
    std::string photo = ReadTestFile(corpus + "/cameras/Reconyx_HC500_Hyperfire.jpg");
    ASSERT_FALSE(photo.empty());
    std::string path = dir + "/P.jpg";
    std::string xif = dir + "/block.xif";
    WriteTestFile(xif, std::string(30000, 'x'));
    const char* commands[] = {"transform rotate-right P P", "transform mirror-y P P",
                              "exif-replace P X"};
    for (const char* command : commands) {
        std::string line = command;
        line.replace(line.find('P'), 1, ShellQuote(path));
        size_t second = line.find(" P");
        if (second != std::string::npos) line.replace(second + 1, 1, ShellQuote(path));
        if (line.find(" X") != std::string::npos)
            line.replace(line.find(" X") + 1, 1, ShellQuote(xif));
        for (int blocks :
             {0, 8, 200, 4000}) {  // 512-byte blocks: nothing, 4 KB, 100 KB, room enough
            SCOPED_TRACE(std::string(command) + ", limit " + std::to_string(blocks * 512));
            WriteTestFile(path, photo);
            // No trap of the signal: the command line itself takes a write past
            // the limit for the failure it is, not for the end of the process.
            ShellRun run =
                RunShell("ulimit -f " + std::to_string(blocks) + "; " + Cli() + " " + line,
                         ErrorOutput::Merged);
            std::string now = ReadTestFile(path);
            if (blocks == 4000) {
                EXPECT_EQ(run.status, 0) << run.out;
            }
            if (run.status == 0) {
                EXPECT_NE(now, photo);
                EXPECT_EQ(blocks, 4000);
            } else {
                EXPECT_EQ(run.status, 1) << run.out;
                EXPECT_EQ(now, photo);
                EXPECT_NE(run.out.find("Cannot write file"), std::string::npos) << run.out;
                EXPECT_NE(run.out.find(path), std::string::npos) << run.out;
            }
            EXPECT_EQ(Names(dir), (std::vector<std::string>{"P.jpg", "block.xif"}));
        }
    }
}

namespace {

// A kill moment that is no time: the kill comes as soon as the new file
// beside the output holds bytes, so that one kill lands while it is written.
constexpr int kWhenTheNewFileGrows = -1;

std::string MomentText(int moment) {
    return moment == kWhenTheNewFileGrows ? "as the new file grew"
                                          : "after " + std::to_string(moment) + " ms";
}

// Waits for the moment: that many milliseconds, or until the new file at
// new_path holds bytes (or the child ended, or 10 s went by).
void WaitForTheMoment(pid_t child, int moment, const std::string& new_path) {
    if (moment != kWhenTheNewFileGrows) {
        usleep(static_cast<useconds_t>(moment) * 1000);
        return;
    }
    for (int waited = 0; waited < 100000; ++waited) {
        std::error_code error;
        if (fs::file_size(new_path, error) > 0 && !error) return;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return;
        usleep(100);
    }
}

// Tells how many kills of a test came between the first and the last write
// of the new file (it stood beside the output afterwards); a test whose
// kills all missed the write says so, for it showed nothing of a kill in
// the middle.
void SayHowManyLandedMidWrite(const char* what, int landed, int kills) {
    if (landed > 0)
        std::printf("%s: %d of %d kills landed while the new file was written\n", what, landed,
                    kills);
    else
        std::printf("%s: none of the %d kills landed while the new file was written\n", what,
                    kills);
}

}  // namespace

// vistarium-cli transform P P killed by its process id at several moments:
// P is the original or the rotated photo, never short, and at most its new
// file stands beside it.
TEST(CliDurable, KilledInPlaceTransformLeavesTheOriginalOrTheResult) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = ScratchDir("cli-kill");
    std::string source = dir + "/source.jpg";
    if (RunShell("convert " + ShellQuote(corpus + "/cameras/Canon_40D.jpg") +
                     " -resize '6000x4000!' -seed 1 -attenuate 0.3 +noise Gaussian -quality 90 " +
                     ShellQuote(source),
                 ErrorOutput::Merged)
            .status != 0)
        MISSING_TOOL("convert (ImageMagick)");
    std::string original = ReadTestFile(source);
    ASSERT_EQ(RunShell(Cli() + " transform rotate-right " + ShellQuote(source) + " " +
                           ShellQuote(dir + "/rotated.jpg"),
                       ErrorOutput::Merged)
                  .status,
              0);
    std::string rotated = ReadTestFile(dir + "/rotated.jpg");
    std::string work = ScratchDir("cli-kill-work");
    std::string path = work + "/P.jpg";
    // The first kill comes as soon as the new file holds bytes, the others
    // at fixed moments.
    int mid_write = 0;
    const int kMoments[] = {kWhenTheNewFileGrows, 30, 90, 160, 250, 400};
    for (int moment : kMoments) {
        SCOPED_TRACE("killed " + MomentText(moment));
        WriteTestFile(path, original);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(VISTARIUM_CLI, VISTARIUM_CLI, "transform", "rotate-right", path.c_str(),
                  path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        WaitForTheMoment(child, moment, work + "/.P.jpg.vistarium-new");
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        std::string now = ReadTestFile(path);
        EXPECT_TRUE(now == original || now == rotated) << now.size() << " bytes";
        std::vector<std::string> names = Names(work);
        EXPECT_TRUE(names == std::vector<std::string>{"P.jpg"} ||
                    names == (std::vector<std::string>{".P.jpg.vistarium-new", "P.jpg"}));
        // The new file beside the photo: the kill came between its first
        // and its last write.
        mid_write += names.size() == 2;
        std::printf("killed %s: %s, %zu file(s)\n", MomentText(moment).c_str(),
                    now == rotated ? "rotated" : "original", names.size());
        fs::remove(work + "/.P.jpg.vistarium-new");
    }
    SayHowManyLandedMidWrite("transform", mid_write, static_cast<int>(std::size(kMoments)));
}

// Outputs onto an existing file that is not the photo, under a file size
// limit that stops them part-way: the command fails, the older file is
// byte-identical and nothing stands beside it; with no older file, none is
// left. With room enough the output is written whole.
TEST(CliDurable, OutputsOnAShortDiskKeepTheOlderFile) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = ScratchDir("cli-outputs");
    std::string photo = dir + "/in.jpg";
    WriteTestFile(photo, ReadTestFile(corpus + "/cameras/Canon_40D.jpg"));
    std::string xif = dir + "/block.xif";
    WriteTestFile(xif, std::string(30000, 'x'));
    // Every camera file, so that each export is far longer than the limit.
    std::string cameras;
    for (const auto& entry : fs::directory_iterator(corpus + "/cameras"))
        cameras += " " + ShellQuote(entry.path().string());
    const struct {
        const char* output;
        std::string arguments;  // OUT stands for the output
    } commands[] = {
        {"out.jpg", "transform rotate-right " + ShellQuote(photo) + " OUT"},
        {"out.jpg", "transform --upright mirror-x " + ShellQuote(photo) + " OUT"},
        {"out.jpg", "exif-replace " + ShellQuote(photo) + " " + ShellQuote(xif) + " OUT"},
        {"out.ppm", "decode " + ShellQuote(photo) + " OUT"},
        {"out.xif",
         "exif-save " + ShellQuote(corpus + "/cameras/Canon_PowerShot_S40.jpg") + " OUT"},
        {"list.txt", "export OUT" + cameras},
        {"list.csv", "export OUT" + cameras},
        {"list.json", "export OUT" + cameras},
        {"list.htm", "export --utf8 OUT" + cameras},
    };
    const std::string older = "an older file of this name\r\n";
    for (const auto& command : commands) {
        std::string out = dir + "/" + command.output;
        std::string line = command.arguments;
        line.replace(line.find("OUT"), 3, ShellQuote(out));
        for (bool has_older : {true, false}) {
            for (int blocks : {0, 8}) {  // 512-byte blocks: nothing, 4 KB
                SCOPED_TRACE(line.substr(0, 40) + (has_older ? ", older file" : ", no file") +
                             ", limit " + std::to_string(blocks * 512));
                fs::remove(out);
                if (has_older) WriteTestFile(out, older);
                ShellRun run = RunShell(
                    "ulimit -f " + std::to_string(blocks) + "; trap '' XFSZ; " + Cli() + " " + line,
                    ErrorOutput::Merged);
                EXPECT_EQ(run.status, 1) << run.out;
                // The output's name, or the photo's when a scratch file of the
                // photo's own work was refused first.
                EXPECT_TRUE(run.out.find(out) != std::string::npos ||
                            run.out.find(photo) != std::string::npos)
                    << run.out;
                std::vector<std::string> names = {"block.xif", "in.jpg"};
                if (has_older) {
                    EXPECT_EQ(ReadTestFile(out), older);
                    names.push_back(command.output);
                    std::sort(names.begin(), names.end());
                }
                EXPECT_EQ(Names(dir), names);
            }
        }
        SCOPED_TRACE(line.substr(0, 40) + ", room enough");
        WriteTestFile(out, older);
        ShellRun run = RunShell(Cli() + " " + line, ErrorOutput::Merged);
        EXPECT_EQ(run.status, 0) << run.out;
        std::string written = ReadTestFile(out);
        EXPECT_GT(written.size(), 4096u);
        EXPECT_EQ(written.find(older), std::string::npos);
        fs::remove(out);
    }
}

// vistarium-cli export over an older export, killed by its process id at
// several moments: the output is the older file or the whole new export,
// never a part, and at most the new file stands hidden beside it.
TEST(CliDurable, KilledExportLeavesTheOlderFileOrTheWholeExport) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = ScratchDir("cli-kill-export");
    std::string out = dir + "/list.csv";
    // Enough files that the export takes a while: every camera file, many times.
    std::vector<std::string> arguments = {VISTARIUM_CLI, "export", out};
    std::vector<std::string> cameras;
    for (const auto& entry : fs::directory_iterator(corpus + "/cameras"))
        cameras.push_back(entry.path().string());
    std::sort(cameras.begin(), cameras.end());
    for (int i = 0; i < 150; ++i) arguments.insert(arguments.end(), cameras.begin(), cameras.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t whole = fork();
    ASSERT_GE(whole, 0);
    if (whole == 0) {
        execv(VISTARIUM_CLI, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(whole, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string complete = ReadTestFile(out);
    const std::string older = "an older export\r\n";
    int mid_write = 0;
    const int kMoments[] = {kWhenTheNewFileGrows, 5, 20, 50, 100, 200};
    for (int moment : kMoments) {
        SCOPED_TRACE("killed " + MomentText(moment));
        WriteTestFile(out, older);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execv(VISTARIUM_CLI, argv.data());
            _exit(127);
        }
        WaitForTheMoment(child, moment, dir + "/.list.csv.vistarium-new");
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        std::string now = ReadTestFile(out);
        EXPECT_TRUE(now == older || now == complete) << now.size() << " bytes";
        std::vector<std::string> names = Names(dir);
        EXPECT_TRUE(names == std::vector<std::string>{"list.csv"} ||
                    names == (std::vector<std::string>{".list.csv.vistarium-new", "list.csv"}));
        mid_write += names.size() == 2;
        std::printf("killed %s: %s, %zu file(s)\n", MomentText(moment).c_str(),
                    now == complete ? "complete" : "older", names.size());
        fs::remove(dir + "/.list.csv.vistarium-new");
    }
    SayHowManyLandedMidWrite("export", mid_write, static_cast<int>(std::size(kMoments)));
}
