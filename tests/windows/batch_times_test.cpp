// The file-time operations on real files: the set and repair of the
// last-write time through the file list, read-only files kept read-only,
// locked files passed over, the page fields read and reset.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "app/control_ids.h"
#include "operations/file_times_win.h"
#include "batch_test_support.h"
#include "main_window_harness.h"

namespace {

// Runs the set and repair operations on three small files and compares their last-write times with
// expected ones. The fixture gives the files the same starting time, so a changed file and an
// untouched one are easy to tell apart. Some tests call the operation through the test host,
// others fill the page controls and press the button.
AppState& g_app = *GetAppState();
const FileBytes kBytes = {0xFF, 0xD8, 0xFF, 0xD9};

// Gives the time as one 64-bit count of 100-nanosecond steps since 1601. The 0 after the month is
// the day of the week, which the conversion ignores.
uint64_t UtcTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME st = {year, month, 0, day, hour, minute, second, 0};
    FILETIME time;
    SystemTimeToFileTime(&st, &time);
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

uint64_t LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    // With the offset of that date, as the set operation converts.
    SYSTEMTIME st = {year, month, 0, day, hour, minute, second, 0};
    SYSTEMTIME universal;
    FILETIME utc;
    // A null zone means the current zone of the machine, so the expected value fits wherever the
    // tests run.
    TzSpecificLocalTimeToSystemTime(nullptr, &st, &universal);
    SystemTimeToFileTime(&universal, &utc);
    return (uint64_t{utc.dwHighDateTime} << 32) | utc.dwLowDateTime;
}

class BatchTimesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        folder_ = StartOnFolder("batch-times", {"a.jpg", "b.jpg", "c.jpg"}, kBytes);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            SetWriteTime(folder_ + name, UtcTime(2004, 1, 31, 12, 0, 0));
    }
    void TearDown() override {
        // Comes first because a failed ASSERT leaves the test body before its own call, and the
        // prompts would keep pointing to answers that no longer exist.
        DisarmPrompts();
        // A read-only file cannot be deleted or overwritten, so the attribute must not outlive the
        // test.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            SetFileAttributesW(Utf8ToWide((folder_ + name).c_str()).c_str(), FILE_ATTRIBUTE_NORMAL);
        CloseMainWindow();
    }
    std::string folder_;
};

TEST_F(BatchTimesTest, RepairShiftsTheSelectedFilesInUtc) {
    SelectNames({"a.jpg", "c.jpg"});
    EXPECT_TRUE(RepairFileTimes(TestHost(), TimeOffsets{0, 1, 0, 0, 0, 0}));
    // 31 January plus one month is 31 February; 2004 has 29 days there, so the 2 left over give 2
    // March.
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), UtcTime(2004, 3, 2, 12, 0, 0));
    EXPECT_EQ(WriteTime(folder_ + "b.jpg"), UtcTime(2004, 1, 31, 12, 0, 0));
    EXPECT_EQ(WriteTime(folder_ + "c.jpg"), UtcTime(2004, 3, 2, 12, 0, 0));
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), kBytes);
}

TEST_F(BatchTimesTest, RepairFromThePageFieldsResetsThem) {
    SelectNames({});
    const int fields[6] = {IDC_YEAR_FIELD, IDC_MONTH_FIELD,  IDC_DAY_FIELD,
                           IDC_HOUR_FIELD, IDC_MINUTE_FIELD, IDC_SECOND_FIELD};
    // Empty and unreadable fields count as 0. Day 31 + 2 is 33 January, thus 2 February, and 12 -
    // 3 gives 9 o'clock.
    const wchar_t* values[6] = {L"-1", L"", L"2", L"-3", L"x", L"5"};
    for (int i = 0; i < 6; ++i) SetDlgItemTextW(g_app.page_panel, fields[i], values[i]);
    PressButton(IDC_REPAIR_TIME);
    // 2004-01-31 12:00:00 - 1 year + 2 days - 3 hours + 5 seconds
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_EQ(WriteTime(folder_ + name), UtcTime(2003, 2, 2, 9, 0, 5)) << name;
    for (int field : fields) {
        wchar_t text[16];
        GetDlgItemTextW(g_app.page_panel, field, text, 16);
        EXPECT_STREQ(text, L"0");
    }
}

TEST_F(BatchTimesTest, SetKeepsReadOnlyAndPassesOverALockedFile) {
    std::wstring b = Utf8ToWide((folder_ + "b.jpg").c_str());
    std::wstring c = Utf8ToWide((folder_ + "c.jpg").c_str());
    SetFileAttributesW(b.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    // Share mode 0 refuses other opens for reading or writing until the handle is closed.
    HANDLE lock = CreateFileW(c.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    PromptAnswers answers;
    ArmPrompts(&answers);
    SYSTEMTIME when = {2005, 7, 0, 1, 14, 5, 30, 0};
    EXPECT_TRUE(SetFileTimes(TestHost(), when));
    DisarmPrompts();
    CloseHandle(lock);
    // No box for the locked file, which the summary names with the reason.
    ASSERT_EQ(answers.seen.size(), 1u);
    // Searching from position 0 makes rfind a test for a prefix; the wording of the reason after
    // it is left open.
    EXPECT_EQ(answers.seen[0].text.rfind(
                  "Left as they were: 1 of 3 files\n\nc.jpg - Cannot set file time: ", 0),
              0u)
        << answers.seen[0].text;
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), LocalTime(2005, 7, 1, 14, 5, 30));
    EXPECT_EQ(WriteTime(folder_ + "b.jpg"), LocalTime(2005, 7, 1, 14, 5, 30));
    EXPECT_EQ(Attributes(folder_ + "b.jpg") & FILE_ATTRIBUTE_READONLY,
              DWORD{FILE_ATTRIBUTE_READONLY});
    EXPECT_EQ(WriteTime(folder_ + "c.jpg"), UtcTime(2004, 1, 31, 12, 0, 0));
}

TEST_F(BatchTimesTest, SetFromThePickers) {
    SelectNames({"b.jpg"});
    // The time in date and the day in clock are decoys: neither 9:09:09 nor 1 January 2001 may
    // reach the file.
    SYSTEMTIME date = {2005, 7, 0, 1, 9, 9, 9, 0};
    SYSTEMTIME clock = {2001, 1, 0, 1, 14, 5, 30, 0};
    SendDlgItemMessageW(g_app.page_panel, IDC_DATE_PICKER, DTM_SETSYSTEMTIME, GDT_VALID,
                        reinterpret_cast<LPARAM>(&date));
    SendDlgItemMessageW(g_app.page_panel, IDC_TIME_PICKER, DTM_SETSYSTEMTIME, GDT_VALID,
                        reinterpret_cast<LPARAM>(&clock));
    PressButton(IDC_SET_TIME);
    EXPECT_EQ(WriteTime(folder_ + "b.jpg"), LocalTime(2005, 7, 1, 14, 5, 30));
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), UtcTime(2004, 1, 31, 12, 0, 0));
}

TEST_F(BatchTimesTest, AShiftOutsideTheFileTimesLeavesTheTime) {
    SelectNames({"a.jpg"});
    // 2004 - 600 is 1404, before 1601 where file times begin. The call still returns true, so true
    // does not mean that a time was changed.
    EXPECT_TRUE(RepairFileTimes(TestHost(), TimeOffsets{-600, 0, 0, 0, 0, 0}));
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), UtcTime(2004, 1, 31, 12, 0, 0));
}

}  // namespace
