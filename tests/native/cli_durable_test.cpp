// vistarium-cli on bad input and short disks: decode refuses damaged data
// and frames out of proportion to their file unless asked for its best
// effort; the in-place transform and EXIF replace under a file size limit
// leave the photo as it was and nothing beside it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status;
    std::string out;
};

CliRun RunShell(const std::string& command) {
    CliRun run = {-1, ""};
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Q(const std::string& path) { return "'" + path + "'"; }
std::string Cli() { return VISTARIUM_CLI; }

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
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
        CliRun run = RunShell(Cli() + " decode " + c.options + " " + Q(dir + "/" + c.file) + " " + Q(out));
        EXPECT_EQ(run.status, c.status) << c.file << " " << c.options << ": " << run.out;
        EXPECT_EQ(fs::exists(out), c.written) << c.file << " " << c.options;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.file << " " << c.options << ": " << run.out;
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
    const char* commands[] = {"transform rotate-right P P", "transform mirror-y P P", "exif-replace P X"};
    for (const char* command : commands) {
        std::string line = command;
        line.replace(line.find('P'), 1, Q(path));
        size_t second = line.find(" P");
        if (second != std::string::npos) line.replace(second + 1, 1, Q(path));
        if (line.find(" X") != std::string::npos) line.replace(line.find(" X") + 1, 1, Q(xif));
        for (int blocks : {0, 8, 200, 4000}) {  // 512-byte blocks: nothing, 4 KB, 100 KB, room enough
            SCOPED_TRACE(std::string(command) + ", limit " + std::to_string(blocks * 512));
            WriteTestFile(path, photo);
            CliRun run = RunShell("ulimit -f " + std::to_string(blocks) + "; trap '' XFSZ; " + Cli() + " " + line);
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
