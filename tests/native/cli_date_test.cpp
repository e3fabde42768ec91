// vistarium-cli datetaken: one line per file, "-" without a date, status 1
// when a file is not a JPEG image.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "support/jpeg_bytes.h"

namespace {

struct CliRun {
    int status;
    std::string out;
};

CliRun RunCli(const std::string& arguments) {
    std::string command = std::string(VISTARIUM_CLI) + " " + arguments + " 2>/dev/null";
    CliRun run = {-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST(CliDateTaken, LinesAndStatus) {
    std::string dated = WriteScratch(
        "cli-dated.jpg",
        Join({Soi(), ExifSegment(BuildTiff(true, {}, {{0x9003, 2, {}, "2024:02:29 23:59:59"}, {0x9291, 2, {}, "5"},
                                                      {0x9011, 2, {}, "+01:00"}})),
              Eoi()}));
    std::string undated = WriteScratch("cli-undated.jpg", Join({Soi(), Jfif(), Eoi()}));
    std::string not_jpeg = WriteScratch("cli-text.jpg", Text("text"));
    CliRun run = RunCli("datetaken '" + dated + "' '" + undated + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dated + "\t2024-02-29 23:59:59.500+01:00\n" + undated + "\t-\n");
    run = RunCli("datetaken '" + not_jpeg + "' '" + dated + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, not_jpeg + "\t-\n" + dated + "\t2024-02-29 23:59:59.500+01:00\n");
    EXPECT_EQ(RunCli("datetaken").status, 2);
}
