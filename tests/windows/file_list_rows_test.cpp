// The file list's rows as the user meets them: a click anywhere on a row
// selects it, another folder opens at its first row, and a command that
// rewrites or renames a file leaves its row showing the file as it now is.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "controls/file_list_win.h"
#include "controls/folder_tree_win.h"
#include "operations/exif_commands_win.h"
#include "base/file_io.h"
#include "rules/file_list_text.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/dpi_run_win.h"
#include "support/test_paths.h"

namespace {

AppState& g_app = *GetAppState();

using Cells = std::vector<std::string>;

constexpr uint64_t kYear2010 = 129067776000000000;  // 2010-01-01 00:00 UTC as a FILETIME

Cells RowCells(int row) {
    Cells cells;
    for (int column = 0; column < kFileListColumns; ++column)
        cells.push_back(CellText(g_app.file_list, row, column));
    return cells;
}

int RowOf(const std::string& name) {
    for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row)
        if (CellText(g_app.file_list, row, 0) == name) return row;
    return -1;
}

// The cells a fresh read of the folder gives the file.
Cells FreshCells(const std::string& name) {
    FillFileList(g_app.file_list, g_app.current_folder, true, g_app.sort_column,
                 g_app.sort_descending);
    WaitForFileListDates(g_app.file_list);
    int row = RowOf(name);
    return row >= 0 ? RowCells(row) : Cells{};
}

// A left click at a point of the list's client area, as the mouse gives it:
// the button's release is already queued for the list's drag detection.
void ClickAt(POINT at) {
    PostMessageW(g_app.file_list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(g_app.file_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PumpPostedMessages();
}

std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int row = ListView_GetNextItem(g_app.file_list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(g_app.file_list, row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

class FileListRowsTest : public ::testing::Test {
   protected:
    void TearDown() override {
        DisarmPrompts();
        CloseMainWindow();
    }
};

// A click on the Name, Size, Time or Date taken cell of a row selects that
// row alone; before, a click beside the name selected nothing, and a batch
// then worked on the whole folder.
TEST_F(FileListRowsTest, AClickOnAnyCellSelectsItsRow) {
    StartOnFolder("rows-click", {"a.jpg", "b.jpg", "c.jpg"}, FixturePhoto());
    if (ExpectedDpi() != 0) {
        ASSERT_EQ(g_app.dpi, ExpectedDpi());
    }
    WaitForFileListDates(g_app.file_list);
    ASSERT_EQ(ListView_GetItemCount(g_app.file_list), 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < kFileListColumns; ++column) {
            RECT cell = {};
            ASSERT_TRUE(ListView_GetSubItemRect(g_app.file_list, row, column, LVIR_LABEL, &cell));
            ClickAt({(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
            EXPECT_EQ(SelectedRows(), std::vector<int>{row})
                << "row " << row << " column " << column;
        }
}

// A folder opened after the end of a long one was shown opens at its first row.
TEST_F(FileListRowsTest, AnotherFolderOpensAtItsFirstRow) {
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        char name[16];
        snprintf(name, sizeof name, "p%03d.jpg", i);
        names.push_back(name);
    }
    FileBytes photo = FixturePhoto();
    std::string folder = StartOnFolder("rows-scroll", names, photo);
    std::string other = folder + "other\\";
    CreateDirectoryW(Utf8ToWide(other.c_str()).c_str(), nullptr);
    for (const std::string& name : names) WriteAll(other + name, photo);
    ListView_EnsureVisible(g_app.file_list, 59, FALSE);  // End
    ASSERT_GT(ListView_GetTopIndex(g_app.file_list), 0);
    TreeEntry* entry = TreeAddEntry(g_app.folder_tree->tree, nullptr, other.c_str(), "other", 0, 1,
                                    -1, false, false, 0, false);
    ASSERT_NE(entry, nullptr);
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_FOLDER_TREE, kTreeNotifySelected),
                 reinterpret_cast<LPARAM>(entry));
    ASSERT_EQ(ListView_GetItemCount(g_app.file_list), 60);
    EXPECT_EQ(ListView_GetTopIndex(g_app.file_list), 0);
    RECT first = {};
    ListView_GetItemRect(g_app.file_list, 0, &first, LVIR_BOUNDS);
    EXPECT_GE(first.top, 0);
}

// After a rotate, an EXIF replace and a rename, the row of the file shows
// what a fresh read of the folder shows: before, the Size and Date taken
// cells kept the file's old values until F5.
TEST_F(FileListRowsTest, RowsShowTheFileAfterEachCommand) {
    if (CorpusDir().empty()) GTEST_SKIP() << "no camera files";
    std::string cameras = CorpusDir() + "/cameras/";
    FileBytes nikon = ReadAll(WindowsFolder(cameras) + "Nikon_D70.jpg");
    ASSERT_FALSE(nikon.empty());
    std::string folder = StartOnFolder("rows-stale", {"a.jpg", "b.jpg"}, nikon);
    WriteAll(folder + "canon.jpg", ReadAll(WindowsFolder(cameras) + "Canon_40D.jpg"));
    // Turned, this one grows from 5.8 to 5.9 KB.
    WriteAll(folder + "a.jpg", ReadAll(WindowsFolder(cameras) + "Kodak_CX7530.jpg"));
    // An old last-write time, so that a rewrite shows in the Time cell too.
    for (const char* name : {"a.jpg", "b.jpg"}) SetWriteTime(folder + name, kYear2010);
    ShowCurrentFolder();
    WaitForFileListDates(g_app.file_list);
    struct Case {
        const char* what;
        const char* name;  // the file's name after the command
        void (*run)();
    };
    const Case kCases[] = {
        {"rotate", "a.jpg",
         [] {
             SelectNames({"a.jpg"});
             PressButton(IDC_ROTATE_RIGHT);
         }},
        {"replace", "b.jpg",
         [] {
             SelectNames({"b.jpg"});
             std::string canon = std::string(g_app.current_folder) + "canon.jpg";
             ASSERT_TRUE(
                 CopyExifToClipboard(TestHost(), canon.c_str(), g_app.exif_clipboard_format));
             PromptAnswers answers{{IDYES}, {}};
             ArmPrompts(&answers);
             PressButton(IDC_REPLACE_EXIF_FROM_CLIPBOARD);
             DisarmPrompts();
         }},
        {"rename", "x_b.jpg",
         [] {
             SelectNames({"b.jpg"});
             SetDlgItemTextW(g_app.page_panel, IDC_PREFIX_FIELD, L"x_");
             PressButton(IDC_PREFIX);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        int before_row = RowOf(c.name[0] == 'x' ? "b.jpg" : c.name);
        ASSERT_GE(before_row, 0);
        Cells before = RowCells(before_row);
        c.run();
        WaitForFileListDates(g_app.file_list);
        int row = RowOf(c.name);
        ASSERT_GE(row, 0);
        Cells shown = RowCells(row);
        EXPECT_EQ(shown, FreshCells(c.name));
        EXPECT_NE(shown, before);
    }
}

TEST(FileListRowsDpi, At144Dpi) {
    if (IsDpiChild()) GTEST_SKIP() << "already the child";
    EXPECT_EQ(RunAtDpi(144, L"FileListRowsTest.*"), 0u);
}

}  // namespace
