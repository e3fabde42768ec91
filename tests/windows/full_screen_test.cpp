// The full-screen viewer in the real main window under Wine: F11 and Space
// open it on the current photo over the monitor, its keys step in the list's
// order and sort with the selection following, zoom (1 = 100 %, 0 = fit, +,
// the wheel around the cursor), the facts line, a burst of keys decoding only
// the photo it ends on, a turn from the viewer, Esc back to the window, and
// two photos side by side at the same zoom and pan.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/full_screen_win.h"
#include "base/file_io.h"
#include "controls/file_list_win.h"
#include "controls/photo_viewer_win.h"
#include "metadata/photo_facts.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/wine_drive_win.h"

namespace {

AppState& g_app = *GetAppState();

// The list's key as the list view reports it to the main window.
void ListKey(WORD key) {
    NMLVKEYDOWN down = {};
    down.hdr.hwndFrom = g_app.file_list;
    down.hdr.idFrom = IDC_FILE_LIST;
    down.hdr.code = LVN_KEYDOWN;
    down.wVKey = key;
    SendMessageW(g_app.main_window, WM_NOTIFY, IDC_FILE_LIST, reinterpret_cast<LPARAM>(&down));
}

HWND ViewerWindow() {
    return PhotoViewerWindow(g_app.full_screen);
}

void ViewerKey(UINT key, bool control = false) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageW(ViewerWindow(), WM_KEYDOWN, key, 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

PhotoViewerView View() {
    return PhotoViewerState(g_app.full_screen);
}

bool WaitPainted() {
    return g_app.full_screen && PhotoViewerWaitPainted(g_app.full_screen, 15000);
}

std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int row = ListView_GetNextItem(g_app.file_list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(g_app.file_list, row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

class FullScreenTest : public ::testing::Test {
   protected:
    void SetUp() override {
        unix_ = "/tmp/vistarium-full-screen-" + UnixProcessTag();
        // Six photos of 2400 x 1600 (the fourth stored turned, Orientation 6)
        // and a small one; names in the order they are listed.
        ASSERT_EQ(RunUnixTool("rm -rf " + UnixQuote(unix_) + " && mkdir -p " + UnixQuote(unix_) +
                              " && cd " + UnixQuote(unix_) +
                              " && convert -size 600x400 plasma:fractal -seed 5 -resize 2400x1600! "
                              "-quality 85 photo-1.jpg"
                              " && for i in 2 3 5 6; do cp photo-1.jpg photo-$i.jpg; done"
                              " && convert photo-1.jpg -rotate 90 -quality 85 photo-4.jpg"
                              " && exiftool -q -overwrite_original -n -Orientation=6 photo-4.jpg"
                              " && convert -size 300x200 xc:orange -quality 90 small.jpg"),
                  0);
        folder_ = WindowsPathOfUnix(unix_) + "\\";
        ASSERT_TRUE(StartMainWindow(
            "[Window]\r\nConfirmAllFiles=0\r\n[Dir]\r\nCurrentDir=" + folder_ + "\r\n"));
        snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder_.c_str());
        ShowCurrentFolder();
        ASSERT_EQ(ListNames(), (std::vector<std::string>{
                                   "photo-1.jpg", "photo-2.jpg", "photo-3.jpg", "photo-4.jpg",
                                   "photo-5.jpg", "photo-6.jpg", "small.jpg"}));
    }
    void TearDown() override {
        if (g_app.full_screen) CloseFullScreen(&g_app);
        CloseMainWindow();
        RunUnixTool("rm -rf " + UnixQuote(unix_));
    }
    std::string unix_;
    std::string folder_;
};

}  // namespace

TEST_F(FullScreenTest, KeysStepZoomShowFactsAndReturn) {
    SelectNames({"photo-2.jpg"});
    ListKey(VK_F11);
    ASSERT_NE(g_app.full_screen, nullptr);
    // Over the whole monitor of the main window.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(g_app.main_window, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT window = {};
    GetWindowRect(ViewerWindow(), &window);
    EXPECT_TRUE(EqualRect(&window, &monitor.rcMonitor));
    ASSERT_TRUE(WaitPainted());
    PhotoViewerView view = View();
    EXPECT_EQ(view.index, 1);
    EXPECT_TRUE(view.fit);
    // Fitted: the smallest scale that still fills the monitor.
    int fill = 1;
    double fit =
        std::min(static_cast<double>(monitor.rcMonitor.right - monitor.rcMonitor.left) / 2400,
                 static_cast<double>(monitor.rcMonitor.bottom - monitor.rcMonitor.top) / 1600);
    while (fill < 8 && fit * fill * 2 <= 1.0) fill *= 2;
    EXPECT_EQ(view.divisor, fill);
    EXPECT_NEAR(view.zoom, fit, 1e-9);

    struct Step {
        UINT key;
        int index;
    } steps[] = {{VK_RIGHT, 2}, {VK_NEXT, 3}, {VK_LEFT, 2}, {VK_PRIOR, 1}, {VK_END, 6},
                 {VK_RIGHT, 6}, {VK_HOME, 0}, {VK_LEFT, 0}, {VK_RIGHT, 1}};
    for (const Step& step : steps) {
        ViewerKey(step.key);
        ASSERT_TRUE(WaitPainted()) << step.key;
        EXPECT_EQ(View().index, step.index) << step.key;
        EXPECT_EQ(SelectedRows(), std::vector<int>{step.index}) << step.key;
    }
    // The prefetched next photo is painted from what the worker made before.
    ViewerKey(VK_RIGHT);
    UpdateWindow(ViewerWindow());
    view = View();
    EXPECT_TRUE(view.painted);
    EXPECT_LT(view.step_to_paint_ms, 100);

    // 1: 100 %, decoded at full size; + zooms by 1.25; 0 fits again.
    ViewerKey('1');
    ASSERT_TRUE(WaitPainted());
    view = View();
    EXPECT_FALSE(view.fit);
    EXPECT_DOUBLE_EQ(view.zoom, 1.0);
    EXPECT_EQ(view.divisor, 1);
    ViewerKey(VK_SUBTRACT);
    ASSERT_TRUE(WaitPainted());
    EXPECT_NEAR(View().zoom, 0.8, 1e-9);
    EXPECT_EQ(View().divisor, 1);
    ViewerKey('0');
    ASSERT_TRUE(WaitPainted());
    EXPECT_TRUE(View().fit);
    // The wheel zooms around the cursor: the photo point under it stays.
    RECT client = {};
    GetClientRect(ViewerWindow(), &client);
    POINT at = {client.right / 4, client.bottom / 3};
    view = View();
    double before_x = view.centre_x + (at.x - client.right / 2.0) / (view.zoom * 2400);
    POINT screen = at;
    ClientToScreen(ViewerWindow(), &screen);
    SendMessageW(ViewerWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA),
                 MAKELPARAM(screen.x, screen.y));
    ASSERT_TRUE(WaitPainted());
    view = View();
    EXPECT_NEAR(view.zoom, fit * 1.5625, 1e-9);
    double after_x = view.centre_x + (at.x - client.right / 2.0) / (view.zoom * 2400);
    EXPECT_NEAR(after_x, before_x, 1e-6);
    // A drag pans: the view's centre moves against the mouse.
    SendMessageW(ViewerWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
    SendMessageW(ViewerWindow(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 300));
    SendMessageW(ViewerWindow(), WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
    EXPECT_NEAR(View().centre_x, view.centre_x + 100 / (view.zoom * 2400), 1e-9);

    // I: the facts line of the photo and its place in the list.
    ViewerKey('I');
    UpdateWindow(ViewerWindow());
    PhotoFacts facts;
    ReadPhotoFacts((folder_ + "photo-3.jpg").c_str(), true, &facts);
    EXPECT_EQ(View().facts_text, PhotoFactsLine(facts) + "   3 / 7");

    // Esc: back to the window with the photo selected and in the panes.
    ViewerKey(VK_ESCAPE);
    EXPECT_EQ(g_app.full_screen, nullptr);
    EXPECT_EQ(SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "photo-3.jpg");
    // Space opens it too, and F11 and Enter close it.
    ListKey(VK_SPACE);
    ASSERT_NE(g_app.full_screen, nullptr);
    EXPECT_EQ(View().index, 2);
    ViewerKey(VK_F11);
    EXPECT_EQ(g_app.full_screen, nullptr);
    ListKey(VK_F11);
    ViewerKey(VK_RETURN);
    EXPECT_EQ(g_app.full_screen, nullptr);
}

// The stepping order is the list's, sorted by a column click as it stands.
TEST_F(FullScreenTest, SteppingFollowsTheSort) {
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = g_app.file_list;
    click.hdr.idFrom = IDC_FILE_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = 0;
    SendMessageW(g_app.main_window, WM_NOTIFY, IDC_FILE_LIST, reinterpret_cast<LPARAM>(&click));
    SendMessageW(g_app.main_window, WM_NOTIFY, IDC_FILE_LIST, reinterpret_cast<LPARAM>(&click));
    std::vector<std::string> names = ListNames();
    ASSERT_EQ(names.front(), "small.jpg");
    SelectNames({names[0]});
    ListKey(VK_F11);
    ASSERT_NE(g_app.full_screen, nullptr);
    for (size_t i = 1; i < names.size(); ++i) {
        ViewerKey(VK_RIGHT);
        EXPECT_EQ(CellText(g_app.file_list, View().index, 0), names[i]);
    }
}

// A burst of keys decodes only where it ends (and what was under way when it
// began), not the photos passed over.
TEST_F(FullScreenTest, BurstOfKeysSkipsThePhotosPassedOver) {
    SelectNames({"photo-1.jpg"});
    ListKey(VK_F11);
    ASSERT_TRUE(WaitPainted());
    size_t before = View().decoded.size();
    for (int i = 0; i < 4; ++i) ViewerKey(VK_RIGHT);
    ASSERT_TRUE(WaitPainted());
    PhotoViewerView view = View();
    EXPECT_EQ(view.index, 4);
    std::vector<std::string> after(view.decoded.begin() + static_cast<std::ptrdiff_t>(before),
                                   view.decoded.end());
    // photo-2 was prefetched before the burst and photo-3 as the next of
    // photo-2 when the burst passed it; photo-4 was passed over and is
    // decoded only afterwards, as the previous of photo-5.
    auto landed = std::find(after.begin(), after.end(), folder_ + "photo-5.jpg");
    ASSERT_NE(landed, after.end());
    for (auto it = after.begin(); it != landed; ++it) EXPECT_EQ(*it, folder_ + "photo-3.jpg");
    EXPECT_LE(landed - after.begin(), 1);
}

// Ctrl+R turns the photo shown as the Image page's button does, and the
// viewer shows the result.
TEST_F(FullScreenTest, TurnFromTheViewer) {
    SelectNames({"small.jpg"});
    ListKey(VK_F11);
    ASSERT_TRUE(WaitPainted());
    ViewerKey('R', true);
    ASSERT_NE(g_app.full_screen, nullptr);
    ASSERT_TRUE(WaitPainted());
    PhotoFacts facts;
    ASSERT_TRUE(ReadPhotoFacts((folder_ + "small.jpg").c_str(), false, &facts));
    EXPECT_EQ(facts.width, 200);
    EXPECT_EQ(facts.height, 300);
    EXPECT_EQ(View().index, 6);
}

// Two selected photos side by side: C opens them, Right and Left replace the
// second, zoom and pan are those of both.
TEST_F(FullScreenTest, TwoSideBySide) {
    SelectNames({"photo-1.jpg", "photo-3.jpg"});
    ListKey('C');
    ASSERT_NE(g_app.full_screen, nullptr);
    ASSERT_TRUE(WaitPainted());
    PhotoViewerView view = View();
    EXPECT_TRUE(view.side_by_side);
    EXPECT_EQ(view.first, 0);
    EXPECT_EQ(view.index, 2);
    ViewerKey(VK_RIGHT);
    ViewerKey(VK_RIGHT);
    ASSERT_TRUE(WaitPainted());
    view = View();
    EXPECT_EQ(view.first, 0);
    EXPECT_EQ(view.index, 4);
    ViewerKey(VK_LEFT);
    EXPECT_EQ(View().index, 3);
    // Zoomed on the left photo, the right one has the same zoom and centre:
    // the view is one for both.
    RECT client = {};
    GetClientRect(ViewerWindow(), &client);
    PhotoViewerZoomBy(g_app.full_screen, 2.0, client.right / 4, client.bottom / 2);
    ASSERT_TRUE(WaitPainted());
    view = View();
    EXPECT_FALSE(view.fit);
    double fit_half = std::min(static_cast<double>(client.right / 2 - 1) / 2400,
                               static_cast<double>(client.bottom) / 1600);
    EXPECT_NEAR(view.zoom, fit_half * 2, 1e-9);
    PhotoViewerPan(g_app.full_screen, -50, 0);
    EXPECT_GT(View().centre_x, view.centre_x);
    ViewerKey(VK_ESCAPE);
    EXPECT_EQ(g_app.full_screen, nullptr);
}
