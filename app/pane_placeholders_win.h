// Stand-ins for the folder tree, the image viewer and the histogram window
// until their own modules exist: empty windows of the right class and id in
// their places (Win32 user interface).
#pragma once

#include <windows.h>

// Child of the main window, id 200, class "TreeViewer".
HWND CreateFolderTreeStandIn(HWND main_window, HINSTANCE instance);
// Child of the main window, id 233, class "ImageViewerClass", sunken edge.
HWND CreateViewerStandIn(HWND main_window, HINSTANCE instance);
// Top-level tool window owned by the main window, id 255, class "HistogramClass".
HWND CreateHistogramStandIn(HWND main_window, HINSTANCE instance, const char* title);
