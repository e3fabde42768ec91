// The panes of the main window: their creation at start-up, the layout of the
// main window and the information container, and their release at shutdown
// (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;

// Start-up steps 12 to 23: splitters, tree, viewer, histogram, file list,
// information container with pane, tab control and pages; panes given to the
// splitters; first layout.
void CreateMainWindowPanes(AppState& app);
// Start-up step 25: the file list filled from current_folder.
void ShowCurrentFolder(AppState& app);
// The size handler for the main window, the information container and the page panel.
void LayoutMainWindow(AppState& app, HWND window);
// Shutdown steps 2 to 4: columns and pane sizes into app.settings, panes released.
void ReleaseMainWindowPanes(AppState& app);

// The pane windows of the folder tree (200), the image viewer (233) and the
// histogram window (255); null when absent.
HWND FolderTreePane();
HWND ViewerPane();
HWND HistogramPane();
// The tab control (203) inside the information container.
HWND TabControl(const AppState& app);
