// The panes inside the main window: creation, layout, filling and release
// (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;
struct Settings;

// Creates every pane and control of the main window (after the app font exists).
void CreateMainWindowPanes(AppState* state);
// Size handler for the main window, the information container and the page panel.
void LayoutMainWindow(AppState* state, HWND window);
// Fills the file list from current_folder.
void ShowCurrentFolder(AppState* state);
// Puts the list columns and pane sizes into settings (marking them present)
// and releases the panes, clearing each reference.
void ReleaseMainWindowPanes(AppState* state, Settings* settings);

// The pane windows of the folder tree, the image viewer and the histogram
// window; null when absent.
HWND FolderTreePane(const AppState* app);
HWND ViewerPane(const AppState* app);
HWND HistogramPane(const AppState* app);
// The tab control (203) inside the information container.
HWND TabControl(const AppState* state);
