// The main window helpers in process: the title, child controls with the app font.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "app/app_state_win.h"
#include "app/language_win.h"
#include "app/child_control_win.h"
#include "app/main_window_win.h"
#include "base/texts.h"
#include "support/box_probe_win.h"

namespace {

// Checks window titles and child control creation against real Win32 windows made in the test
// process. Both tests build a plain STATIC top-level window, which stays hidden because WS_VISIBLE
// is not passed, hand it to the app helpers along with a local AppState, then read the result back
// through the Win32 API. The caller owns the returned window and must destroy it.
HWND MakeTopWindow() {
    return CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

TEST(MainWindow, TitleNamesTheCurrentFolder) {
    struct Case {
        const char* folder;
        int language;
        const wchar_t* title;
    };
    const Case cases[] = {
        {"D:\\Photos\\2005\\", kEnglish, L"Vistarium v1.2  [D:\\Photos\\2005\\]"},
        {"", kEnglish, L"Vistarium v1.2"},
        {"C:\\Slike\\\xC4\x8D\xC5\xA1\xC5\xBE", kSlovenian,
         L"Vistarium v1.2  [C:\\Slike\\\u010D\u0161\u017E]"},
    };
    AppState state;
    state.main_window = MakeTopWindow();
    ASSERT_NE(state.main_window, nullptr);
    for (const Case& c : cases) {
        // The folder has to be in place before ApplyLanguage, as the title is checked straight
        // after that call.
        std::strcpy(state.current_folder, c.folder);
        ApplyLanguage(&state, c.language);
        EXPECT_EQ(LanguageOffset(), c.language);
        EXPECT_EQ(WindowTextOf(state.main_window), c.title);
    }
    // The language offset lives outside the local state, so it is put back to English for tests
    // that run later in this process.
    SetLanguageOffset(kEnglish);
    DestroyWindow(state.main_window);
}

TEST(MainWindow, ChildControlsCarryTheAppFont) {
    AppState state;
    state.instance = GetModuleHandleW(nullptr);
    state.app_font =
        CreateFontW(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_TT_PRECIS,
                    CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial");
    HWND parent = MakeTopWindow();
    ASSERT_NE(parent, nullptr);
    struct Case {
        bool clip;
        DWORD style;
    };
    for (const Case& c : {Case{true, BS_PUSHBUTTON | WS_TABSTOP}, Case{false, BS_AUTOCHECKBOX}}) {
        HWND button = CreateChildControl(&state, WS_EX_CLIENTEDGE, L"BUTTON", "Prekli\xC4\x8Di",
                                         c.style, 5, 6, 70, 24, parent, 229, c.clip);
        ASSERT_NE(button, nullptr);
        DWORD style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE));
        EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
        EXPECT_EQ((style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) != 0, c.clip);
        // The low four bits hold the button type: 0 for BS_PUSHBUTTON, 3 for BS_AUTOCHECKBOX.
        // WS_TABSTOP lies outside this mask.
        EXPECT_EQ(style & 0xF, c.style & 0xF);
        EXPECT_TRUE(GetWindowLongW(button, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        EXPECT_EQ(GetDlgCtrlID(button), 229);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)), state.app_font);
        EXPECT_EQ(WindowTextOf(button), L"Prekli\u010Di");
        RECT rect = ChildRect(parent, 229);
        EXPECT_EQ(rect.left, 5);
        EXPECT_EQ(rect.top, 6);
        // Both rounds use id 229, so the first button must go before the second is looked up by
        // id.
        DestroyWindow(button);
    }
    DestroyWindow(parent);
    // Deleted last, once no control still uses the font.
    DeleteObject(state.app_font);
}
