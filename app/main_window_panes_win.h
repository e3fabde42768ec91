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
// The histogram window beside the main window where there is room, else at
// its stored place, always on the screen.
void PlaceHistogramWindow(AppState* state);
// After the main window moved or changed size: a shown histogram window that
// now covers the file list or the information pane, or left the screen, is
// placed again.
void KeepHistogramInView(AppState* state);
// The information container's height without a stored "ListPageHeight":
// room for the tallest page.
int InfoContainerDefaultHeight(const AppState* state);
// The pane sizes without stored ones, for a client area of width x height:
// the left column's width, the folder tree's height over the preview, the
// file list's height over the information container.
struct PaneDefaults {
    int column_width = 0;
    int tree_height = 0;
    int list_height = 0;
};
PaneDefaults DefaultPaneSizes(const AppState* state, int width, int height);
// Keeps the histogram window's place for the settings file.
void KeepHistogramPlace(AppState* state);
// The Time column as wide as its text, the last column filling a wide list.
void FitFileListColumns(AppState* state);
// After the texts changed (a language switch): the pages laid out to fit
// them, the columns and the information container laid out again.
void RelayOutForTexts(AppState* state);
// The main window moved to another DPI: font, pictures, columns and layout
// scaled to it, the window placed on the suggested rectangle.
void OnDpiChanged(AppState* state, int dpi, const RECT* suggested);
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
