// The main window class and its procedure (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;

// Registers the main class, named by text 414, serving the main window, the
// information container and the page panel.
bool RegisterMainClass(AppState* state);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
