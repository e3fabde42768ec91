// The helper that makes every child control of the main window (Win32 user
// interface).
#include "app/child_control_win.h"

#include <string>

#include "app/app_state_win.h"
#include "base/file_io.h"

// Builds a child window in one pass, from caption conversion through creation to font, and returns
// null if Windows refuses to create it.
HWND CreateChildControl(AppState* state, DWORD ex_style, const wchar_t* class_name,
                        const char* text, DWORD style, int x, int y, int width, int height,
                        HWND parent, int id, bool clip) {
    DWORD full_style = style | WS_CHILD | WS_VISIBLE;
    if (clip) full_style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    std::wstring wide_text = Utf8ToWide(text ? text : "");
    // For a child window the menu argument carries the control id, which GetDlgItem and WM_COMMAND
    // use.
    HWND control = CreateWindowExW(
        ex_style, class_name, wide_text.c_str(), full_style, x, y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), state->instance, nullptr);
    // The control only borrows the font, so the font must outlive it.
    if (control && state->app_font)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->app_font), TRUE);
    return control;
}
