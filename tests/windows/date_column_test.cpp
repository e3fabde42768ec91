// The file list's "Date taken" column: its title in both languages, the
// cells read after the fill, the sort by time with photos without a date
// last in both directions, the refresh in place and the saved layout.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/language_win.h"
#include "base/file_io.h"
#include "controls/file_list_win.h"
#include "rules/file_list_text.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/jpeg_bytes.h"

namespace {

AppState& g_app = *GetAppState();

FileBytes PhotoTaken(const std::string& date) {
    return Join({Soi(), ExifSegment(BuildTiff(true, {}, {{0x9003, 2, {}, date}})), Eoi()});
}

std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row)
        texts.push_back(CellText(g_app.file_list, row, column));
    return texts;
}

class DateColumnTest : public ::testing::Test {
   protected:
    void SetUp() override {
        folder_ = StartOnFolder("date-column", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"},
                                {0xFF, 0xD8, 0xFF, 0xD9});
        WriteAll(folder_ + "a.jpg", PhotoTaken("2021:07:01 12:00:00"));
        WriteAll(folder_ + "b.jpg", PhotoTaken("2019:12:31 23:59:59"));
        WriteAll(folder_ + "d.jpg", PhotoTaken("2024:02:29 08:00:00"));
        ShowCurrentFolder();
        WaitForFileListDates(g_app.file_list);
    }
    void TearDown() override { CloseMainWindow(); }
    std::string folder_;
};

}  // namespace

TEST_F(DateColumnTest, TitlesAndCells) {
    EXPECT_EQ(ColumnTitle(g_app.file_list, kDateTakenColumn), "Date taken");
    ApplyLanguage(&g_app, 4096);
    EXPECT_EQ(ColumnTitle(g_app.file_list, kDateTakenColumn), "Datum posnetka");
    ApplyLanguage(&g_app, 0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    EXPECT_EQ(Column(kDateTakenColumn),
              (std::vector<std::string>{"2021-07-01   12:00:00", "2019-12-31   23:59:59", "",
                                        "2024-02-29   08:00:00"}));
}

TEST_F(DateColumnTest, SortsByTimeWithoutDatesLast) {
    ClickColumn(kDateTakenColumn);
    EXPECT_EQ(ColumnTitle(g_app.file_list, kDateTakenColumn), "Date taken +");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b.jpg", "a.jpg", "d.jpg", "c.jpg"}));
    ClickColumn(kDateTakenColumn);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"d.jpg", "a.jpg", "b.jpg", "c.jpg"}));
    // A refill sorted by the column reads the dates before it sorts.
    WriteAll(folder_ + "e.jpg", PhotoTaken("2030:01:01 00:00:00"));
    FillFileList(g_app.file_list, g_app.current_folder, false, g_app.sort_column,
                 g_app.sort_descending);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"e.jpg", "d.jpg", "a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(DateColumnTest, RefreshInPlaceReplacesTheDates) {
    WriteAll(folder_ + "a.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
    WriteAll(folder_ + "c.jpg", PhotoTaken("2001:02:03 04:05:06"));
    FillFileList(g_app.file_list, g_app.current_folder, true, g_app.sort_column,
                 g_app.sort_descending);
    WaitForFileListDates(g_app.file_list);
    EXPECT_EQ(Column(kDateTakenColumn),
              (std::vector<std::string>{"", "2019-12-31   23:59:59", "2001-02-03   04:05:06",
                                        "2024-02-29   08:00:00"}));
}

TEST_F(DateColumnTest, LayoutKeepsTheColumnsPlaceAndWidth) {
    HWND list = g_app.file_list;
    int order[kFileListColumns] = {3, 0, 1, 2, 4, 5};
    ListView_SetColumnOrderArray(list, kFileListColumns, order);
    ListView_SetColumnWidth(list, kDateTakenColumn, 140);
    // The Time column is as wide as its text needs (more than 100 pixels).
    std::string time = std::to_string(ListView_GetColumnWidth(list, 2));
    EXPECT_EQ(FileListColumnLayout(list), "3:180,0:100,1:" + time + ",2:140,4:100,5:100,");
    CloseMainWindow();
    // A layout saved before the column existed puts it last, as wide as its
    // text like the Time column (and the Rating column after it).
    ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder_ +
                                "\r\n[List]\r\nColumns=2:150,0:200,1:80,\r\n"));
    EXPECT_EQ(FileListColumnLayout(g_app.file_list),
              "2:150,0:200,1:" + time + ",3:" + time + ",4:100,5:100,");
    // One narrowed to nothing stays hidden.
    CloseMainWindow();
    ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder_ +
                                "\r\n[List]\r\nColumns=0:100,1:100,2:150,3:0,\r\n"));
    EXPECT_EQ(ListView_GetColumnWidth(g_app.file_list, kDateTakenColumn), 0);
}

TEST_F(DateColumnTest, DatesArriveWhileMessagesAreServed) {
    WriteAll(folder_ + "c.jpg", PhotoTaken("2010:10:10 10:10:10"));
    FillFileList(g_app.file_list, g_app.current_folder, false, 0, false);
    // Served as the program's message loop serves them, without waiting.
    ULONGLONG give_up = GetTickCount64() + 10000;
    while (CellText(g_app.file_list, 2, kDateTakenColumn).empty() && GetTickCount64() < give_up) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
    EXPECT_EQ(Column(kDateTakenColumn),
              (std::vector<std::string>{"2021-07-01   12:00:00", "2019-12-31   23:59:59",
                                        "2010-10-10   10:10:10", "2024-02-29   08:00:00"}));
}
