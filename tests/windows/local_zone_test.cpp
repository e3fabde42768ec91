// Local times by the rule of their own date: "Set time", the file list's
// Time texts, the download folder's date and "Set time from date taken".
// The ZoneRules cases need the process started in Europe/Berlin (ctest runs
// them so, with TZ set); elsewhere they skip.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "base/file_io.h"
#include "operations/file_times_win.h"
#include "platform/local_time_win.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/jpeg_bytes.h"

namespace {

// Checks that write times, which are UTC instants, and local dates are converted with the offset
// in force on the date itself. A test starts the main window on a scratch folder, gives the files
// their contents and times, then sends a page button's command or calls the operation directly,
// and reads the result back from the disk or the list. Contents come before times because writing
// a file moves its write time. Expected values are built from UTC fields, so they do not depend on
// the process's zone. The tests share one application record, so each closes its window before the
// next starts.
AppState& g_app = *GetAppState();
// A file with these bytes has no date taken, so the date command must leave it as it is.
const FileBytes kBytes = {0xFF, 0xD8, 0xFF, 0xD9};

// Joins the two halves of the FILETIME into one 64-bit count of 100 ns ticks, so that instants
// compare as plain numbers; 250 milliseconds add 2,500,000. The 0 after the month is the weekday,
// which SystemTimeToFileTime ignores.
uint64_t Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
             WORD millisecond = 0) {
    SYSTEMTIME st = {year, month, 0, day, hour, minute, second, millisecond};
    FILETIME time;
    SystemTimeToFileTime(&st, &time);
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The variable alone is not enough: the system must have taken over the zone's rules too. A bias
// is the minutes to add to local time to get UTC, so -60 means UTC+1, and the further -60 of
// daylight time makes summer UTC+2.
bool InBerlin() {
    const char* zone = std::getenv("TZ");
    TIME_ZONE_INFORMATION info;
    return zone && std::strcmp(zone, "Europe/Berlin") == 0 &&
           GetTimeZoneInformation(&info) != TIME_ZONE_ID_INVALID && info.Bias == -60 &&
           info.DaylightBias == -60;
}

// Finds the row by its name, since the sort decides the row numbers. A missing file gives a text
// that no expected cell has, so the comparison fails and says why.
std::string ListCell(const std::string& name, int column) {
    HWND list = g_app.file_list;
    int rows = ListView_GetItemCount(list);
    for (int row = 0; row < rows; ++row) {
        wchar_t text[256] = L"";
        ListView_GetItemText(list, row, 0, text, 256);
        if (WideToUtf8(text) != name) continue;
        ListView_GetItemText(list, row, column, text, 256);
        return WideToUtf8(text);
    }
    return "(no row)";
}

// Builds a JPEG that holds just an EXIF segment: 0x9003 is the date, 0x9291 the fraction of its
// second, 0x9011 its offset from UTC. An empty subsec or offset leaves the tag out altogether.
FileBytes PhotoTaken(const std::string& date, const std::string& subsec = "",
                     const std::string& offset = "") {
    std::vector<TiffEntry> sub = {{0x9003, 2, {}, date}};
    if (!subsec.empty()) sub.push_back({0x9291, 2, {}, subsec});
    if (!offset.empty()) sub.push_back({0x9011, 2, {}, offset});
    return Join({Soi(), ExifSegment(BuildTiff(true, {}, sub)), Eoi()});
}

class ZoneTest : public ::testing::Test {
   protected:
    // Runs after a skip as well, when the test has started no window; CloseMainWindow tests
    // main_window for that.
    void TearDown() override { CloseMainWindow(); }
};

}  // namespace

TEST_F(ZoneTest, DateTakenSetsTheInstantWhereTheOffsetIsKnown) {
    std::string folder = StartOnFolder("zone-taken", {"a.jpg", "b.jpg", "c.jpg"}, kBytes);
    WriteAll(folder + "a.jpg", PhotoTaken("2021:10:31 02:30:00", "25", "+05:30"));
    WriteAll(folder + "b.jpg", PhotoTaken("2024:02:29 23:59:59", "", "-08:00"));
    WriteAll(folder + "c.jpg", kBytes);  // no date: keeps its time
    // One old time for all three, set after the contents were written, so that a file the command
    // leaves alone can be told from a changed one.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        SetWriteTime(folder + name, Utc(2004, 1, 31, 12, 0, 0));
    ShowCurrentFolder();
    SelectNames({});
    PromptAnswers answers;
    ArmPrompts(&answers);
    SendMessageW(
        g_app.page_panel, WM_COMMAND, MAKEWPARAM(IDC_SET_TIME_FROM_DATE_TAKEN, BN_CLICKED),
        reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, IDC_SET_TIME_FROM_DATE_TAKEN)));
    DisarmPrompts();
    // The photo without a date is named in the summary, with how many were left.
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Left as they were: 1 of 3 files\n\nc.jpg - no date taken");
    // 02:30 at +05:30 is 21:00 UTC on the day before. The digits "25" are a decimal fraction, 0.25
    // s, hence 250 ms and not 25.
    EXPECT_EQ(WriteTime(folder + "a.jpg"), Utc(2021, 10, 30, 21, 0, 0, 250));
    // At -08:00 the instant is eight hours later in UTC, which carries it over 29 February into 1
    // March.
    EXPECT_EQ(WriteTime(folder + "b.jpg"), Utc(2024, 3, 1, 7, 59, 59));
    EXPECT_EQ(WriteTime(folder + "c.jpg"), Utc(2004, 1, 31, 12, 0, 0));
    EXPECT_EQ(ReadAll(folder + "c.jpg"), kBytes);
}

TEST_F(ZoneTest, TimesFromDateTakenAndTheCurrentTimeComeUndone) {
    std::string folder = StartOnFolder("zone-undo", {"a.jpg", "b.jpg"}, kBytes);
    WriteAll(folder + "a.jpg", PhotoTaken("2021:10:31 02:30:00", "", "+01:00"));
    const uint64_t kOld = Utc(2004, 1, 31, 12, 0, 0);
    for (const char* name : {"a.jpg", "b.jpg"}) SetWriteTime(folder + name, kOld);
    ShowCurrentFolder();
    SelectNames({});
    // The undo at the end of a round brings both files back to kOld, so the second command starts
    // from the same state as the first.
    for (int command : {IDC_SET_TIME_FROM_DATE_TAKEN, IDC_SET_CURRENT_TIME}) {
        PromptAnswers summary;  // b.jpg has no date taken
        ArmPrompts(&summary);
        SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, command)));
        DisarmPrompts();
        // Without this a command that did nothing would pass the undo checks below.
        EXPECT_NE(WriteTime(folder + "a.jpg"), kOld) << command;
        PromptAnswers answers;
        ArmPrompts(&answers);
        SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(IDC_UNDO_TIME_PAGE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, IDC_UNDO_TIME_PAGE)));
        DisarmPrompts();
        EXPECT_EQ(WriteTime(folder + "a.jpg"), kOld) << command;
        EXPECT_EQ(WriteTime(folder + "b.jpg"), kOld) << command;
    }
}

TEST_F(ZoneTest, CurrentTimeIsTheInstantItself) {
    std::string folder = StartOnFolder("zone-now", {"a.jpg"}, kBytes);
    SetWriteTime(folder + "a.jpg", Utc(2004, 1, 31, 12, 0, 0));
    FILETIME before, after;
    GetSystemTimeAsFileTime(&before);
    SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(IDC_SET_CURRENT_TIME, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, IDC_SET_CURRENT_TIME)));
    // SendMessageW returns after the handler has run, so the written time lies between the two
    // readings. The bounds are inclusive because the system clock advances in steps and may read
    // the same twice.
    GetSystemTimeAsFileTime(&after);
    uint64_t written = WriteTime(folder + "a.jpg");
    EXPECT_GE(written, (uint64_t{before.dwHighDateTime} << 32) | before.dwLowDateTime);
    EXPECT_LE(written, (uint64_t{after.dwHighDateTime} << 32) | after.dwLowDateTime);
}

TEST_F(ZoneTest, ZoneRulesOfEachDate) {
    if (!InBerlin()) GTEST_SKIP() << "needs TZ=Europe/Berlin";
    std::string folder = StartOnFolder("zone-rules", {"a.jpg"}, kBytes);
    struct Case {
        SYSTEMTIME local;
        uint64_t utc;
        const char* what;
    };
    // Noon is 10:00 UTC in July (UTC+2) and 11:00 in December (UTC+1). On 28 March 02:30 does not
    // exist; read at the winter offset it is 01:30 UTC, which clocks show as 03:30. On 31 October
    // 02:30 comes twice, at 00:30 and 01:30 UTC, and the earlier one is expected.
    const Case cases[] = {
        {{2021, 7, 0, 1, 12, 0, 0, 0}, Utc(2021, 7, 1, 10, 0, 0), "summer"},
        {{2021, 12, 0, 1, 12, 0, 0, 0}, Utc(2021, 12, 1, 11, 0, 0), "winter"},
        {{2021, 3, 0, 28, 1, 59, 59, 0}, Utc(2021, 3, 28, 0, 59, 59), "before the spring change"},
        {{2021, 3, 0, 28, 2, 30, 0, 0}, Utc(2021, 3, 28, 1, 30, 0), "the lost hour moves forward"},
        {{2021, 3, 0, 28, 3, 0, 0, 0}, Utc(2021, 3, 28, 1, 0, 0), "after the spring change"},
        {{2021, 10, 0, 31, 2, 30, 0, 0},
         Utc(2021, 10, 31, 0, 30, 0),
         "the repeated hour takes the first"},
        {{2021, 10, 0, 31, 3, 0, 0, 0}, Utc(2021, 10, 31, 2, 0, 0), "after the autumn change"},
        {{2024, 2, 0, 29, 23, 30, 0, 0}, Utc(2024, 2, 29, 22, 30, 0), "29 February"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SetFileTimes(TestHost(), c.local)) << c.what;
        EXPECT_EQ(WriteTime(folder + "a.jpg"), c.utc) << c.what;
    }
}

TEST_F(ZoneTest, ZoneRulesInTheListAndTheDownloadDate) {
    if (!InBerlin()) GTEST_SKIP() << "needs TZ=Europe/Berlin";
    std::string folder =
        StartOnFolder("zone-list", {"summer.jpg", "winter.jpg", "leap.jpg"}, kBytes);
    SetWriteTime(folder + "summer.jpg", Utc(2021, 7, 1, 10, 0, 0));
    SetWriteTime(folder + "winter.jpg", Utc(2021, 12, 1, 11, 0, 0));
    SetWriteTime(folder + "leap.jpg", Utc(2024, 2, 29, 23, 30, 0));
    ShowCurrentFolder();
    // Both noons come from different UTC hours, 10:00 and 11:00; a single offset for all dates
    // would put one of them an hour out.
    EXPECT_EQ(ListCell("summer.jpg", 2), "2021-07-01   12:00:00");
    EXPECT_EQ(ListCell("winter.jpg", 2), "2021-12-01   12:00:00");
    EXPECT_EQ(ListCell("leap.jpg", 2), "2024-03-01   00:30:00");
    // The download folder is named from the local date of this conversion.
    FILETIME late = {static_cast<DWORD>(Utc(2004, 12, 1, 23, 30, 0)),
                     static_cast<DWORD>(Utc(2004, 12, 1, 23, 30, 0) >> 32)};
    SYSTEMTIME local = {};
    // 23:30 UTC is 00:30 of the next day at UTC+1, so a date taken from the UTC fields would be
    // the 1st.
    ASSERT_TRUE(FileTimeToLocalTime(late, &local));
    EXPECT_EQ(local.wDay, 2);
    EXPECT_EQ(local.wHour, 0);
    EXPECT_EQ(local.wMinute, 30);
}

TEST_F(ZoneTest, ZoneRulesForDateTakenWithoutOffset) {
    if (!InBerlin()) GTEST_SKIP() << "needs TZ=Europe/Berlin";
    std::string folder =
        StartOnFolder("zone-taken-local", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, kBytes);
    WriteAll(folder + "a.jpg", PhotoTaken("2021:07:01 12:00:00"));
    WriteAll(folder + "b.jpg", PhotoTaken("2021:03:28 02:30:00", "5"));
    WriteAll(folder + "c.jpg", PhotoTaken("2021:10:31 02:30:00"));
    WriteAll(folder + "d.jpg", PhotoTaken("2024:02:29 00:15:00"));
    ShowCurrentFolder();
    SelectNames({});
    EXPECT_TRUE(SetFileTimesFromDateTaken(TestHost()));
    EXPECT_EQ(WriteTime(folder + "a.jpg"), Utc(2021, 7, 1, 10, 0, 0));
    // The lost hour again, now from a photo: 02:30 moves forward to 01:30 UTC, and the single
    // digit "5" is 0.5 s, so 500 ms.
    EXPECT_EQ(WriteTime(folder + "b.jpg"), Utc(2021, 3, 28, 1, 30, 0, 500));
    EXPECT_EQ(WriteTime(folder + "c.jpg"), Utc(2021, 10, 31, 0, 30, 0));
    // A quarter past midnight at UTC+1 falls on the previous day in UTC.
    EXPECT_EQ(WriteTime(folder + "d.jpg"), Utc(2024, 2, 28, 23, 15, 0));
}
