// The progress dialog of the batch operations: its two layouts in both
// languages, centred on the screen, the owner disabled while it is open,
// Cancel and the close box raising the flag that only the next dialog clears.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "base/file_io.h"
#include "base/texts.h"
#include "operations/download_ui_progress_win.h"
#include "controls/progress_dialog_win.h"

namespace {

// Reads through a 256-character buffer, so a longer text comes back cut. The buffer starts zeroed,
// so a window with no text gives an empty string. The result is UTF-8 so that it compares directly
// with the narrow literals below.
std::string TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return WideToUtf8(text);
}

// Gives each test its own visible, enabled owner window, since the tests judge the dialog partly
// by what it does to the owner's enabled state.
class ProgressDialogTest : public ::testing::Test {
   protected:
    void SetUp() override {
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        // The language offset is tied to no window and would outlast the test: the last layout
        // case leaves Slovenian set.
        SetLanguageOffset(kEnglish);
        DestroyWindow(owner_);
    }
    HWND owner_ = nullptr;
};

TEST_F(ProgressDialogTest, LayoutsLanguagesAndPlace) {
    struct Case {
        int bars;
        int offset;
        const char* caption;
        const char* cancel;
        bool second_bar;
    };
    // A count of 2 brings the second bar. 7 stands for a count that is neither 1 nor 2 and expects
    // the layout with one bar. In the Slovenian caption \xc4\x8d is the UTF-8 form of č, and the i
    // after it ends the escape because it is not a hex digit.
    const Case cases[] = {{1, kEnglish, "Processing", "&Cancel", false},
                          {2, kEnglish, "Processing", "&Cancel", true},
                          {2, kSlovenian, "Procesiram", "&Prekli\xc4\x8di", true},
                          {7, kSlovenian, "Procesiram", "&Prekli\xc4\x8di", false}};
    for (const Case& c : cases) {
        SetLanguageOffset(c.offset);
        ProgressDialog dialog = OpenProgressDialog(owner_, c.bars);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(IsWindowEnabled(owner_));
        EXPECT_EQ(TextOf(dialog), c.caption);
        EXPECT_EQ(TextOf(GetDlgItem(dialog, IDCANCEL)), c.cancel);
        // The text control still holds its placeholder until SetProgressText replaces it.
        EXPECT_EQ(TextOf(GetDlgItem(dialog, kProgressTextId)), "%1");
        EXPECT_NE(GetDlgItem(dialog, kProgressBarId), nullptr);
        EXPECT_EQ(GetDlgItem(dialog, kProgressSecondBarId) != nullptr, c.second_bar);
        RECT frame;
        GetWindowRect(dialog, &frame);
        int width = frame.right - frame.left;
        int height = frame.bottom - frame.top;
        // Integer division drops an odd pixel: a dialog 301 wide on a screen of 1024 starts at 723
        // / 2 = 361. The measure is the whole primary screen, not the work area without the
        // taskbar.
        EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
        EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
        // A name outside ASCII shows that the text is taken as UTF-8; TextOf converts it back.
        SetProgressText(dialog, "IMG_\xc4\x8d.JPG");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, kProgressTextId)), "IMG_\xc4\x8d.JPG");
        SetProgressPosition(dialog, kProgressBarId, 42);
        EXPECT_EQ(SendDlgItemMessageW(dialog, kProgressBarId, PBM_GETPOS, 0, 0), 42);
        CloseProgressDialog(owner_, dialog);
        EXPECT_TRUE(IsWindowEnabled(owner_));
        EXPECT_FALSE(IsWindow(dialog));
    }
}

TEST_F(ProgressDialogTest, CancelAndTheCloseBoxRaiseTheFlag) {
    for (bool close_box : {false, true}) {
        ProgressDialog dialog = OpenProgressDialog(owner_, 1);
        // Nothing has asked to cancel yet, so pumping the queue must report false.
        EXPECT_FALSE(PumpMessages(dialog));
        // Both messages are posted, not sent, so they wait in the queue until PumpMessages takes
        // them out. That makes its result the thing under test.
        if (close_box)
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        EXPECT_TRUE(PumpMessages(dialog));
        EXPECT_TRUE(IsWindow(dialog));  // Cancel does not close it
        EXPECT_TRUE(ProgressCancelled(dialog));
        // The same flag seen through TransformProgress: false once cancelled, true again with the
        // next dialog.
        EXPECT_FALSE(TransformProgress(dialog, 0, 10));
        CloseProgressDialog(owner_, dialog);
        ProgressDialog next = OpenProgressDialog(owner_, 2);
        EXPECT_FALSE(ProgressCancelled(next));  // each dialog starts uncancelled
        EXPECT_TRUE(TransformProgress(next, 1, 10));
        CloseProgressDialog(owner_, next);
    }
    // Without a dialog the batch runs without visible progress.
    CloseProgressDialog(owner_, nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace

namespace {

TEST_F(ProgressDialogTest, ServesTheAutoDownloadsTable) {
    // The table's functions work on this object through ui.user, so it has to live as long as ui
    // is used.
    DownloadProgressDialog progress;
    DownloadUi ui = ProgressDialogDownloadUi(&progress, GetModuleHandleW(nullptr));
    ui.open(ui.user, owner_);
    ASSERT_NE(progress.dialog, nullptr);
    EXPECT_FALSE(IsWindowEnabled(owner_));
    ui.set_text(ui.user, "DCIM\\100CANON");
    EXPECT_EQ(TextOf(GetDlgItem(progress.dialog, kProgressTextId)), "DCIM\\100CANON");
    ui.set_position(ui.user, 30);
    EXPECT_EQ(SendDlgItemMessageW(progress.dialog, kProgressBarId, PBM_GETPOS, 0, 0), 30);
    EXPECT_FALSE(ui.pump(ui.user));
    // Posted, so the click takes effect only inside the following ui.pump.
    PostMessageW(GetDlgItem(progress.dialog, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(ui.pump(ui.user));
    ui.close(ui.user, owner_);
    EXPECT_EQ(progress.dialog, nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

}  // namespace
