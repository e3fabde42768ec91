// The panes inside the main window (Win32 user interface). The panes are not
// built yet: these are the places where the start-up and shutdown reach them.
#include "app/main_window_panes_win.h"

#include "app/app_state_win.h"

void CreateMainWindowPanes(AppState*) {}

void LayoutMainWindow(AppState*, HWND) {}

void ShowCurrentFolder(AppState*) {}

void ReleaseMainWindowPanes(AppState*, Settings*) {}
