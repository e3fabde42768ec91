// vistarium-cli datetaken (one line per file, "-" without a date, status 1
// when a file is not a JPEG image) and settime --from-date-taken.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/jpeg_bytes.h"
#include "support/shell_run.h"

namespace {

// The environment text goes straight before the program's path, so it must end in a space, as
// "TZ=Europe/Berlin " does. Error output is dropped so that run.out can be compared whole with the
// expected lines.
ShellRun RunCli(const std::string& arguments, const std::string& environment = "") {
    return RunShell(environment + std::string(VISTARIUM_CLI) + " " + arguments,
                    ErrorOutput::Dropped);
}

}  // namespace

TEST(CliDateTaken, LinesAndStatus) {
    // The subsecond text is a decimal fraction: "5" has to come out as .500, not .005.
    std::string dated = WriteScratch(
        "cli-dated.jpg", Join({Soi(),
                               ExifSegment(BuildTiff(true, {},
                                                     {{0x9003, 2, {}, "2024:02:29 23:59:59"},
                                                      {0x9291, 2, {}, "5"},
                                                      {0x9011, 2, {}, "+01:00"}})),
                               Eoi()}));
    std::string undated = WriteScratch("cli-undated.jpg", Join({Soi(), Jfif(), Eoi()}));
    std::string not_jpeg = WriteScratch("cli-text.jpg", Text("text"));
    ShellRun run = RunCli("datetaken " + ShellQuote(dated) + " " + ShellQuote(undated));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dated + "\t2024-02-29 23:59:59.500+01:00\n" + undated + "\t-\n");
    // The file that fails comes first: the dated one after it must still get its line, and its
    // success must not reset the status to 1's opposite, 0.
    run = RunCli("datetaken " + ShellQuote(not_jpeg) + " " + ShellQuote(dated));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, not_jpeg + "\t-\n" + dated + "\t2024-02-29 23:59:59.500+01:00\n");
    EXPECT_EQ(RunCli("datetaken").status, 2);
}

namespace {

// Seconds since 1970 and milliseconds of a file's last-write time.
int64_t WriteMillis(const std::string& path) {
    // The epoch of file_clock is left to the library, so only the time converted to the system
    // clock counts from 1970.
    auto when = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path));
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

// An empty subsec or offset leaves its entry out of the EXIF block altogether, rather than writing
// an empty text.
std::string Photo(const std::string& name, const std::string& date, const std::string& subsec,
                  const std::string& offset) {
    std::vector<TiffEntry> sub = {{0x9003, 2, {}, date}};
    if (!subsec.empty()) sub.push_back({0x9291, 2, {}, subsec});
    if (!offset.empty()) sub.push_back({0x9011, 2, {}, offset});
    return WriteScratch(name, Join({Soi(), ExifSegment(BuildTiff(true, {}, sub)), Eoi()}));
}

}  // namespace

TEST(CliSetTime, FromDateTakenByTheRuleOfTheDate) {
    // Without an offset of its own the date is read in the zone of TZ: Berlin is at +02:00 in
    // July, so 12:00 becomes 10:00Z.
    std::string summer = Photo("set-summer.jpg", "2021:07:01 12:00:00", "", "");
    // Berlin's clocks jump from 02:00 to 03:00 on this day, so 02:30 does not exist; it is
    // expected to count with the winter offset +01:00, giving 01:30Z.
    std::string gap = Photo("set-gap.jpg", "2021:03:28 02:30:00", "", "");
    // The photo's own offset wins over TZ: 02:30 less 5:30 is 21:00Z the day before, and "25" is
    // 250 ms. In Berlin this 02:30 would occur twice.
    std::string zoned = Photo("set-zoned.jpg", "2021:10:31 02:30:00", "25", "+05:30");
    std::string undated = WriteScratch("set-undated.jpg", Join({Soi(), Jfif(), Eoi()}));
    int64_t before = WriteMillis(undated);
    ShellRun run = RunCli("settime --from-date-taken " + ShellQuote(summer) + " " +
                              ShellQuote(gap) + " " + ShellQuote(zoned) + " " + ShellQuote(undated),
                          "TZ=Europe/Berlin ");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, summer + "\t2021-07-01 10:00:00.000Z\n" + gap +
                           "\t2021-03-28 01:30:00.000Z\n" + zoned + "\t2021-10-30 21:00:00.250Z\n" +
                           undated + "\t-\n");
    // The printed lines alone would not show that the files were changed, so the times are read
    // back from disk.
    EXPECT_EQ(WriteMillis(summer), int64_t{1625133600} * 1000);
    EXPECT_EQ(WriteMillis(gap), int64_t{1616895000} * 1000);
    EXPECT_EQ(WriteMillis(zoned), int64_t{1635627600} * 1000 + 250);
    EXPECT_EQ(WriteMillis(undated), before);
    EXPECT_EQ(RunCli("settime " + ShellQuote(summer)).status, 2);
}
