// The main window class and its procedure, and the helper that makes every
// page control (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;

// Registers the main class, named by text 414, serving the main window, the
// information container and the page panel.
bool RegisterMainClass(AppState* state);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// A child window with style | WS_CHILD | WS_VISIBLE (and clip siblings and
// children when clip), carrying the app font. text is UTF-8.
HWND CreateChildControl(AppState* state, DWORD ex_style, const wchar_t* class_name,
                        const char* text, DWORD style, int x, int y, int width, int height,
                        HWND parent, int id, bool clip);
