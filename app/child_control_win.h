// The helper that makes every child control of the main window (Win32 user
// interface).
#pragma once

#include <windows.h>

struct AppState;

// A child window with style | WS_CHILD | WS_VISIBLE (and clip siblings and
// children when clip), carrying the app font. text is UTF-8.
HWND CreateChildControl(AppState* state, DWORD ex_style, const wchar_t* class_name,
                        const char* text, DWORD style, int x, int y, int width, int height,
                        HWND parent, int id, bool clip);
