// Child controls made with the app font (Win32 user interface).
#include "app/child_control_win.h"

namespace {
HFONT g_font = nullptr;
}

void SetChildControlFont(HFONT font) { g_font = font; }

HWND CreateChildControl(DWORD ex_style, const wchar_t* class_name, const wchar_t* text, DWORD style, int x, int y,
                        int width, int height, HWND parent, int id, bool clip) {
    DWORD full = style | WS_CHILD | WS_VISIBLE | (clip ? WS_CLIPSIBLINGS | WS_CLIPCHILDREN : 0);
    HWND window = CreateWindowExW(ex_style, class_name, text, full, x, y, width, height, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (window && g_font) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), TRUE);
    return window;
}
