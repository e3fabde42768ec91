// The information pane: header data and EXIF entries of one image (Win32 user interface).
#pragma once

#include <windows.h>

// Replaces the pane's rows with those of the image at path (UTF-8): the image
// data group, an empty separator row when both groups are on, the EXIF group.
// An empty path or both groups off leave the pane empty. False only without a pane.
bool FillInfoPane(const char* path, HWND pane, bool show_image_data, bool show_metadata);
// The Value column as wide as its longest text, and at least to the pane's
// right edge.
void FitInfoPaneColumns(HWND pane);
