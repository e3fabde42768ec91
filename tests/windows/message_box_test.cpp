// The programs' message box under Wine: layout, captions in both languages, the pressed button's
// result.
// Windows test group: controls (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/message_box_win.h"
#include "base/texts.h"
#include "support/box_probe_win.h"

namespace {

// The lambda writes its result through a reference, so the value is ready once RunWithBoxProbe
// returns. The starting 0 is none of the button ids the tests expect, so a box that never ran
// cannot match one by chance.
int RunBox(BoxProbe* probe, const char* text, const char* caption, UINT flags,
           HWND owner = nullptr) {
    int result = 0;
    RunWithBoxProbe(probe, [&] {
        result = AppMessageBox(GetModuleHandleW(nullptr), owner, text, caption, flags);
    });
    return result;
}

// The layout below is for 96 DPI; the box scales it by the system's DPI, the
// one its font in points grows with.
int Scaled(int value) {
    // MulDiv rounds to the nearest integer, so expected sizes must scale each length on its own
    // and then add, as the tests do. At 120 DPI Scaled(10) is 12.5 rounded to 13, and 2 *
    // Scaled(10) is 26, while Scaled(20) would be 25.
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return MulDiv(value, dpi > 0 ? dpi : 96, 96);
}

class MessageBoxTest : public ::testing::Test {
   protected:
    // The language offset outlives a single test, and several suites share this process. It is set
    // on both sides of each test so that a case ending in Slovenian cannot change the captions
    // seen by the next one.
    void SetUp() override { SetLanguageOffset(kEnglish); }
    void TearDown() override { SetLanguageOffset(kEnglish); }
};

}  // namespace

TEST_F(MessageBoxTest, ErrorBoxLayout) {
    // Scaled(96) is the system DPI itself. A run that sets the variable stops here if the process
    // did not get that DPI, since the checks below adapt to whatever DPI they find and would pass
    // just the same.
    if (const char* expected = std::getenv("VISTARIUM_EXPECT_DPI")) {
        ASSERT_EQ(Scaled(96), std::atoi(expected));
    }
    BoxProbe probe;
    probe.inspect = [](HWND box) {
        RECT client;
        GetClientRect(box, &client);
        RECT text = ChildRect(box, kMessageBoxTextId);
        int tw = text.right - text.left;
        int th = text.bottom - text.top;
        EXPECT_GT(tw, 0);
        EXPECT_EQ(text.left, Scaled(65));
        EXPECT_EQ(WindowTextOf(GetDlgItem(box, kMessageBoxTextId)), L"Cannot write file");
        EXPECT_EQ(WindowTextOf(box), L"Error");
        // One line of text is moved down to the middle of the minimum height.
        EXPECT_EQ(client.bottom, Scaled(103));
        // Half of the height left over goes above the text. At 96 DPI with a text 13 high, the
        // content needs 13 + 63 = 76, 27 of the 103 remain, and the top is 10 + 13 = 23.
        EXPECT_EQ(text.top, Scaled(10) + (Scaled(103) - (th + Scaled(63))) / 2);
        // The wider of two rows decides: icon, text and right margin, or the single button with a
        // margin on each side. At 96 DPI that is 75 + tw against 95, so the text wins once it is
        // wider than 20.
        int width = std::max(Scaled(65) + tw + Scaled(10), Scaled(75) + 2 * Scaled(10));
        EXPECT_EQ(client.right, width);
        // The icon at its place, loaded from the resources.
        RECT icon = ChildRect(box, kMessageBoxIconId);
        EXPECT_EQ(icon.left, Scaled(10));
        EXPECT_EQ(icon.top, Scaled(10));
        // The static control exists even when it has no image, so its rectangle alone would not
        // show that the icon was loaded.
        EXPECT_NE(SendMessageW(GetDlgItem(box, kMessageBoxIconId), STM_GETICON, 0, 0), 0);
        // One button, centred, 33 above the bottom.
        RECT ok = ChildRect(box, IDOK);
        EXPECT_EQ(ok.left, (width - Scaled(75)) / 2);
        EXPECT_EQ(ok.top, Scaled(103) - Scaled(33));
        EXPECT_EQ(ok.right - ok.left, Scaled(75));
        EXPECT_EQ(ok.bottom - ok.top, Scaled(23));
        EXPECT_EQ(WindowTextOf(GetDlgItem(box, IDOK)), L"&Ok");
        EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
        // GetFocus answers only for the calling thread's message queue, so this check depends on
        // inspect running on the thread that owns the box.
        EXPECT_EQ(GetFocus(), GetDlgItem(box, IDOK));
        // Centred on the screen.
        RECT frame;
        GetWindowRect(box, &frame);
        // The whole window with its border and title bar is centred on the full screen, not the
        // client area and not the work area beside the taskbar.
        EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2);
        EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2);
    };
    EXPECT_EQ(RunBox(&probe, "Cannot write file", "Error", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_TRUE(probe.saw_box);
}

TEST_F(MessageBoxTest, SizeFollowsTheText) {
    struct Case {
        const char* text;
        UINT flags;
    };
    // Without spaces there is nowhere to break the line between words. The cases below keep
    // pointers into this string, so it has to outlive them.
    const std::string long_line(150, 'W');
    const Case cases[] = {
        {"Short", MB_OK},
        {"Short", MB_YESNOCANCEL | MB_ICONQUESTION},
        {long_line.c_str(), MB_OK | MB_ICONWARNING},
        {long_line.c_str(), MB_ABORTRETRYIGNORE},
        {"one\ntwo\nthree\nfour\nfive", MB_OK},
        {"one\ntwo\nthree\nfour\nfive", MB_RETRYCANCEL | MB_ICONINFORMATION},
        {"", MB_OK},
    };
    for (const Case& c : cases) {
        BoxProbe probe;
        // The case is captured by reference, which relies on RunBox being done with the box before
        // the loop moves on.
        probe.inspect = [&c](HWND box) {
            // These bits hold the icon kind in the MB_ flags; all of them zero means a box without
            // an icon, with the text starting further left.
            bool icon = (c.flags & 0x70) != 0;
            // Indexed by the low three bits of the flags, the button set. MB_YESNOCANCEL is 3 and
            // gives 3 buttons: at 96 DPI a row of 3 * 75 + 2 * 10 = 245, and a box at least 265
            // wide.
            int buttons[] = {1, 2, 3, 3, 2, 2, 0, 0};
            int n = buttons[c.flags & 7];
            int row = n * Scaled(75) + (n - 1) * Scaled(10);
            RECT client;
            GetClientRect(box, &client);
            RECT text = ChildRect(box, kMessageBoxTextId);
            int tw = text.right - text.left;
            int th = text.bottom - text.top;
            int left = Scaled(icon ? 65 : 15);
            int width = std::max(left + tw + Scaled(10), row + 2 * Scaled(10));
            // With an icon the minimum holds for texts up to 40 high at 96 DPI. Without one, th +
            // 63 is already above 53, so the text and button row decide the height even for the
            // empty text.
            int min_height = Scaled(icon ? 103 : 53);
            int height = std::max(th + Scaled(63), min_height);
            EXPECT_EQ(text.left, left) << c.text;
            EXPECT_EQ(client.right, width) << c.text;
            EXPECT_EQ(client.bottom, height) << c.text;
            EXPECT_EQ(GetDlgItem(box, kMessageBoxIconId) != nullptr, icon) << c.text;
            // Measured independently with the box's font.
            HDC dc = GetDC(box);
            HGDIOBJ old =
                SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
            // The rectangle is so wide that DT_WORDBREAK finds nothing to wrap; only the newlines
            // in the text start new lines.
            RECT measure = {0, 0, 32767, 32767};
            // Each byte becomes one wide character, which is right only for ASCII. A case with
            // other letters would need a real UTF-8 conversion here.
            std::wstring wide(c.text, c.text + std::char_traits<char>::length(c.text));
            DrawTextW(dc, wide.c_str(), -1, &measure,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
            SelectObject(dc, old);
            ReleaseDC(box, dc);
            // The label is a little wider than DrawText's measure, as ink may reach past it;
            // TextInkAndIconFitTheBox checks the drawn pixels. An empty text gets no extra and
            // keeps width 0.
            EXPECT_EQ(tw, measure.right + (measure.right > 0 ? Scaled(4) : 0)) << c.text;
            EXPECT_EQ(th, measure.bottom) << c.text;
            if (std::string(c.text).size() > 100) {
                EXPECT_GT(client.right, 600) << "a long line makes a wide box";
            }
            if (std::string(c.text).find('\n') != std::string::npos) {
                EXPECT_GT(client.bottom, Scaled(103)) << "five lines make a taller box";
            }
        };
        // Esc must give IDCANCEL for every set in the table, also for MB_OK and
        // MB_ABORTRETRYIGNORE, which have no Cancel button.
        probe.press = kPressEscape;
        EXPECT_EQ(RunBox(&probe, c.text, "Caption", c.flags), IDCANCEL) << c.text;
        EXPECT_TRUE(probe.saw_box);
    }
}

namespace {

// The rightmost column of ink of text drawn unclipped with the font of
// control, on a white bitmap far wider than it; -1 without ink.
int InkRight(HWND control, const std::wstring& text) {
    HDC screen = GetDC(control);
    HDC dc = CreateCompatibleDC(screen);
    const int width = 2000, height = 200;
    BITMAPINFO info = {};
    // The negative height makes the bitmap top-down, so row 0 is the top one. At 32 bits a pixel
    // the rows have no padding, and y * width + x finds a pixel directly.
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_font =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT all = {0, 0, width, height};
    // The new bitmap starts as zeros, which is black; without the fill every pixel would count as
    // ink.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), -1, &all, DT_NOCLIP | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
    // GDI may hold drawing calls back in a batch, so they must be finished before the pixels are
    // read through the pointer.
    GdiFlush();
    int right = -1;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // Anything but pure white counts, so the pale edge pixels of smoothed letters are ink too. The
    // top byte is masked off because it carries no colour in this format.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF && x > right) right = x;
    // The old objects go back first, because a bitmap cannot be deleted properly while it is
    // selected into a device context.
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(control, screen);
    return right;
}

}  // namespace

// The message's ink lies inside its label with the margin to the box's edge,
// in both languages, and the icon is scaled with the box: at 96 DPI the last
// digit of "Files restored: 6" was cut in half.
TEST_F(MessageBoxTest, TextInkAndIconFitTheBox) {
    struct Case {
        int language;
        const char* text;
        UINT flags;
    };
    const Case cases[] = {
        {kEnglish, "Files restored: 6", MB_OK | MB_ICONINFORMATION},
        {kEnglish, "Apply to all 7 files of this folder?", MB_YESNO | MB_ICONQUESTION},
        {kSlovenian, "Obnovljene datoteke: 6", MB_OK | MB_ICONINFORMATION},
        {kSlovenian, "Uporabim za vseh 7 datotek te mape?", MB_YESNO | MB_ICONQUESTION},
        {kEnglish, "Cannot rename file\nIMG_0001.JPG: the name is held by another file", MB_OK},
    };
    for (const Case& c : cases) {
        SetLanguageOffset(c.language);
        BoxProbe probe;
        probe.inspect = [&c](HWND box) {
            HWND label = GetDlgItem(box, kMessageBoxTextId);
            RECT text = ChildRect(box, kMessageBoxTextId);
            RECT client;
            GetClientRect(box, &client);
            int ink = InkRight(label, WindowTextOf(label));
            EXPECT_GE(ink, 0) << c.text;
            // Columns count from 0, so in a label 100 wide the last one that shows is 99; hence
            // strictly less.
            EXPECT_LT(ink, text.right - text.left) << c.text;
            EXPECT_LE(text.right + Scaled(10), client.right) << c.text;
            if (c.flags & 0x70) {
                RECT icon = ChildRect(box, kMessageBoxIconId);
                EXPECT_EQ(icon.right - icon.left, Scaled(32)) << c.text;
                EXPECT_EQ(icon.bottom - icon.top, Scaled(32)) << c.text;
                ICONINFO info = {};
                auto handle = reinterpret_cast<HICON>(
                    SendDlgItemMessageW(box, kMessageBoxIconId, STM_GETICON, 0, 0));
                // An ASSERT inside the lambda leaves only the lambda; the loop goes on with the
                // next case.
                ASSERT_TRUE(handle && GetIconInfo(handle, &info)) << c.text;
                BITMAP mask = {};
                GetObjectW(info.hbmMask, sizeof mask, &mask);
                // Only the width is compared: an icon without a colour bitmap keeps two images
                // stacked in its mask, which doubles the height.
                EXPECT_EQ(mask.bmWidth, Scaled(32)) << c.text;
                // GetIconInfo hands out copies of the bitmaps that the caller must delete. The
                // icon itself still belongs to the box and is left alone.
                if (info.hbmColor) DeleteObject(info.hbmColor);
                DeleteObject(info.hbmMask);
            }
        };
        probe.press = kPressEscape;
        RunBox(&probe, c.text, "Caption", c.flags);
        // RunBox's result is not looked at here, so this is what shows that a box opened and the
        // checks in inspect had their chance to run.
        EXPECT_TRUE(probe.saw_box) << c.text;
    }
}

TEST_F(MessageBoxTest, ButtonCaptionsInBothLanguages) {
    struct Case {
        int language;
        UINT flags;
        std::vector<std::pair<int, std::wstring>> buttons;  // left to right
    };
    // The last entry uses a button set number past MB_RETRYCANCEL, which is 5. It lists no buttons
    // to check, but the box must still open and close by Esc.
    const Case cases[] = {
        {kEnglish, MB_OK, {{IDOK, L"&Ok"}}},
        {kEnglish, MB_OKCANCEL, {{IDOK, L"&Ok"}, {IDCANCEL, L"&Cancel"}}},
        {kEnglish,
         MB_ABORTRETRYIGNORE,
         {{IDABORT, L"&Abort"}, {IDRETRY, L"&Retry"}, {IDIGNORE, L"&Ignore"}}},
        {kEnglish, MB_YESNOCANCEL, {{IDYES, L"&Yes"}, {IDNO, L"&No"}, {IDCANCEL, L"&Cancel"}}},
        {kEnglish, MB_YESNO, {{IDYES, L"&Yes"}, {IDNO, L"&No"}}},
        {kEnglish, MB_RETRYCANCEL, {{IDRETRY, L"&Retry"}, {IDCANCEL, L"&Cancel"}}},
        {kSlovenian, MB_OK | MB_ICONERROR, {{IDOK, L"&Ok"}}},
        {kSlovenian, MB_YESNO | MB_ICONQUESTION, {{IDYES, L"&Da"}, {IDNO, L"&Ne"}}},
        {kSlovenian, MB_OKCANCEL, {{IDOK, L"&Ok"}, {IDCANCEL, L"&Prekli\u010Di"}}},
        {kSlovenian,
         MB_ABORTRETRYIGNORE,
         {{IDABORT, L"Pre&kini"}, {IDRETRY, L"Po&novi"}, {IDIGNORE, L"&Ignoriraj"}}},
        {kSlovenian, 6, {}},
    };
    for (const Case& c : cases) {
        SetLanguageOffset(c.language);
        BoxProbe probe;
        probe.inspect = [&c](HWND box) {
            // The value -1 marks that no button came before, so the first one only has to start at
            // 0 or further right. Each later one must start a button width and a gap on, 85 at 96
            // DPI.
            int previous_left = -1;
            for (const auto& [id, caption] : c.buttons) {
                HWND button = GetDlgItem(box, id);
                ASSERT_NE(button, nullptr) << id;
                EXPECT_EQ(WindowTextOf(button), caption) << id;
                RECT rect = ChildRect(box, id);
                EXPECT_GT(rect.left, previous_left);
                if (previous_left >= 0) {
                    EXPECT_EQ(rect.left - previous_left, Scaled(75) + Scaled(10));
                }
                previous_left = rect.left;
            }
            if (!c.buttons.empty()) {
                HWND first = GetDlgItem(box, c.buttons[0].first);
                EXPECT_EQ(GetFocus(), first);
                // The low word of the reply is the default button's id, the one Enter presses. It
                // is checked apart from the focus, as the two are separate states of a dialog.
                EXPECT_EQ(LOWORD(SendMessageW(box, DM_GETDEFID, 0, 0)), c.buttons[0].first);
            }
        };
        probe.press = kPressEscape;
        EXPECT_EQ(RunBox(&probe, "Text \xC4\x8D\xC5\xA1\xC5\xBE", "Caption \xC4\x8C", c.flags),
                  IDCANCEL);
        EXPECT_TRUE(probe.saw_box);
    }
}

TEST_F(MessageBoxTest, SlovenianLettersReachTheControls) {
    BoxProbe probe;
    probe.inspect = [](HWND box) {
        EXPECT_EQ(WindowTextOf(box), L"Napaka \u010C\u0160\u017D");
        EXPECT_EQ(WindowTextOf(GetDlgItem(box, kMessageBoxTextId)), L"Ne morem \u010D\u0161\u017E");
    };
    // The texts go in as UTF-8 and must come out as UTF-16: the bytes C4 8D give 4 * 64 + 13 =
    // 269, which is the 010D expected above.
    RunBox(&probe, "Ne morem \xC4\x8D\xC5\xA1\xC5\xBE", "Napaka \xC4\x8C\xC5\xA0\xC5\xBD", MB_OK);
    EXPECT_TRUE(probe.saw_box);
}

TEST_F(MessageBoxTest, PressedButtonIsTheResult) {
    struct Case {
        UINT flags;
        int press;
        int result;
    };
    const Case cases[] = {
        {MB_OK, IDOK, IDOK},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT, IDABORT},
        {MB_ABORTRETRYIGNORE, IDRETRY, IDRETRY},
        {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
        {MB_YESNOCANCEL, IDYES, IDYES},
        {MB_YESNOCANCEL, IDNO, IDNO},
        {MB_YESNO | MB_ICONQUESTION, IDYES, IDYES},
        {MB_YESNO | MB_ICONQUESTION, kPressEscape, IDCANCEL},  // Esc without a Cancel button
        {MB_RETRYCANCEL, IDRETRY, IDRETRY},
        {MB_ABORTRETRYIGNORE, kPressEnter, IDABORT},  // Enter gives the default, first button
        {6, kPressEscape, IDCANCEL},
    };
    for (const Case& c : cases) {
        BoxProbe probe;
        probe.press = c.press;
        EXPECT_EQ(RunBox(&probe, "Question", "Prompt", c.flags), c.result)
            << c.flags << " " << c.press;
        EXPECT_TRUE(probe.saw_box);
    }
    SetLanguageOffset(kSlovenian);
    BoxProbe probe;
    probe.press = IDYES;
    // The literal is split because the letter a after \xA1 would be read as one more hex digit.
    // The null caption must not keep the box from opening and returning the pressed button.
    EXPECT_EQ(RunBox(&probe,
                     "Vpra\xC5\xA1"
                     "anje",
                     nullptr, MB_YESNO | MB_ICONQUESTION),
              IDYES);
}

TEST_F(MessageBoxTest, FocusGoesBack) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, owner,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(owner);
    SetFocus(edit);
    // If the edit did not have the focus before the box opened, finding it there afterwards would
    // prove nothing.
    ASSERT_EQ(GetFocus(), edit);
    BoxProbe probe;
    probe.inspect = [owner](HWND box) { EXPECT_EQ(GetWindow(box, GW_OWNER), owner); };
    EXPECT_EQ(RunBox(&probe, "Owned", "Caption", MB_OK, owner), IDOK);
    // The focus must return to the very child that had it, not merely to the owner window.
    EXPECT_EQ(GetFocus(), edit);
    // Destroying the owner also destroys its child, the edit.
    DestroyWindow(owner);
}

TEST_F(MessageBoxTest, LongCaptionIsKeptWhole) {
    const std::string caption(700, 'c');
    BoxProbe probe;
    probe.inspect = [&caption](HWND box) {
        // The length is counted in UTF-16 units, and each ASCII c is one byte and one unit, so
        // both sides are 700 when nothing is cut.
        EXPECT_EQ(GetWindowTextLengthW(box), static_cast<int>(caption.size()));
    };
    EXPECT_EQ(RunBox(&probe, "Text", caption.c_str(), MB_OK), IDOK);
    EXPECT_TRUE(probe.saw_box);
}
