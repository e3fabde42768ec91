// The main window's layout as a user meets it on a first start and after a
// move to another DPI: what a first click shows, and the sizes a settings
// file kept at one DPI scaled to another, every page row in sight.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/main_window_panes_win.h"
#include "app/pages_win.h"
#include "controls/file_list_win.h"
#include "controls/image_viewer_win.h"
#include "controls/splitter_win.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/dpi_run_win.h"
#include "support/test_paths.h"

namespace {

AppState& g_app = *GetAppState();

void SelectTab(int index) {
    HWND tab = TabControl(&g_app);
    SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR change = {tab, IDC_PAGE_TABS, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(g_app.info_container, WM_NOTIFY, IDC_PAGE_TABS, reinterpret_cast<LPARAM>(&change));
}

// Every visible control of every page lies inside the page panel, and the
// panel inside the main window's client area.
void ExpectEveryPageRowInSight() {
    RECT panel;
    GetWindowRect(g_app.page_panel, &panel);
    RECT client;
    GetClientRect(g_app.main_window, &client);
    MapWindowPoints(g_app.main_window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_LE(panel.bottom, client.bottom);
    for (int page = 0; page < kPageCount; ++page) {
        SelectTab(page);
        for (HWND child = GetWindow(g_app.page_panel, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            wchar_t cls[32] = L"";
            GetClassNameW(child, cls, 32);
            if (lstrcmpiW(cls, L"ComboBox") == 0) continue;  // its rectangle holds its list
            RECT r;
            GetWindowRect(child, &r);
            EXPECT_LE(r.bottom, panel.bottom)
                << "page " << page << " control " << GetDlgCtrlID(child);
            EXPECT_LE(r.right, panel.right)
                << "page " << page << " control " << GetDlgCtrlID(child);
        }
    }
    SelectTab(0);
}

class WindowLayoutTest : public ::testing::Test {
   protected:
    void TearDown() override { CloseMainWindow(); }
};

// With no settings file, a click on a photo shows its preview, its image
// data and its EXIF rows.
TEST_F(WindowLayoutTest, AFirstStartShowsTheClickedPhoto) {
    if (CorpusDir().empty()) GTEST_SKIP() << "no camera files";
    std::string folder = WindowsFolder(ScratchDir("first-start"));
    WriteAll(folder + "canon.jpg", ReadAll(WindowsFolder(CorpusDir()) + "cameras\\Canon_40D.jpg"));
    ASSERT_TRUE(StartMainWindow(""));
    if (ExpectedDpi() != 0) {
        ASSERT_EQ(g_app.dpi, ExpectedDpi());
    }
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder.c_str());
    ShowCurrentFolder();
    ASSERT_EQ(ListView_GetItemCount(g_app.file_list), 1);
    RECT cell = {};
    ListView_GetSubItemRect(g_app.file_list, 0, 1, LVIR_LABEL, &cell);
    POINT at = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    PostMessageW(g_app.file_list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(g_app.file_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PumpPostedMessages();
    EXPECT_EQ(std::string(g_app.current_file), folder + "canon.jpg");
    ASSERT_NE(g_app.viewer, nullptr);
    EXPECT_TRUE(IsWindowVisible(ViewerPane(&g_app)));
    EXPECT_GT(g_app.viewer->image_width, 0);
    std::vector<std::string> parameters;
    for (int row = 0; row < ListView_GetItemCount(g_app.info_pane); ++row)
        parameters.push_back(CellText(g_app.info_pane, row, 0));
    auto has = [&](const char* name) {
        for (const std::string& p : parameters)
            if (p == name) return true;
        return false;
    };
    EXPECT_TRUE(has("Width"));  // image data
    EXPECT_TRUE(has("Make"));   // EXIF
    // The Value column reaches the pane's right edge at least.
    RECT pane;
    GetClientRect(g_app.info_pane, &pane);
    EXPECT_GE(
        ListView_GetColumnWidth(g_app.info_pane, 0) + ListView_GetColumnWidth(g_app.info_pane, 1),
        pane.right);
    ExpectEveryPageRowInSight();
}

// A settings file written at 96 DPI (no Dpi key) opens at the window's DPI
// with its window, pane and column sizes scaled, every page row in sight.
TEST_F(WindowLayoutTest, SizesStoredAt96DpiAreScaledToTheWindow) {
    std::string folder = WindowsFolder(ScratchDir("stored-sizes"));
    ASSERT_TRUE(StartMainWindow(
        "[Window]\r\nX=0\r\nY=0\r\nW=640\r\nH=480\r\nTreePageWidth=200\r\nTreePageHeight=300\r\n"
        "ListPageHeight=150\r\n[Dir]\r\nCurrentDir=" +
        folder + "\r\n[List]\r\nColumns=0:100,1:80,2:121,3:121,\r\n"));
    if (ExpectedDpi() != 0) {
        ASSERT_EQ(g_app.dpi, ExpectedDpi());
    }
    auto s = [](int value) { return MulDiv(value, g_app.dpi, 96); };
    RECT window;
    GetWindowRect(g_app.main_window, &window);
    EXPECT_EQ(window.right - window.left, s(640));
    EXPECT_EQ(window.bottom - window.top, s(480));
    EXPECT_EQ(PaneSize(g_app.root_splitter, IDC_LEFT_COLUMN_PANE), s(200));
    EXPECT_EQ(PaneSize(g_app.left_splitter, IDC_FOLDER_TREE_PANE), s(300));
    EXPECT_EQ(PaneSize(g_app.right_splitter, IDC_FILE_LIST_PANE), s(150));
    EXPECT_EQ(ListView_GetColumnWidth(g_app.file_list, 0), s(100));
    EXPECT_EQ(ListView_GetColumnWidth(g_app.file_list, 1), s(80));
    ExpectEveryPageRowInSight();
    // Written back with the DPI they were taken at.
    CloseMainWindow();
    std::string text = ReadSettingsText();
    EXPECT_NE(text.find("Dpi=" + std::to_string(g_app.dpi) + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TreePageWidth=" + std::to_string(s(200)) + "\r\n"), std::string::npos)
        << text;
}

TEST(WindowLayoutDpi, At144Dpi) {
    if (IsDpiChild()) GTEST_SKIP() << "already the child";
    EXPECT_EQ(RunAtDpi(144, L"WindowLayoutTest.*"), 0u);
}

}  // namespace
