// The information pane: header data and EXIF entries of one image (Win32 user interface).
#pragma once

#include <windows.h>

#include <vector>

#include "metadata/info_rows.h"

// What the pane shows, for the commands on its rows: the rows in pane order
// (a value shown as its size keeps its bytes) and the photo's position.
struct InfoPaneContent {
    std::vector<InfoRow> rows;
    GpsFix gps = {};
};

// Replaces the pane's rows with those of the image at path (UTF-8): the image
// data group, an empty separator row when both groups are on, the EXIF group
// with the value texts chosen by texts. An empty path or both groups off
// leave the pane empty. shown, when given, receives the rows and position.
// False only without a pane.
bool FillInfoPane(const char* path, HWND pane, bool show_image_data, bool show_metadata,
                  ExifTexts texts = ExifTexts::Original, InfoPaneContent* shown = nullptr);
// The Value column as wide as its longest text, and at least to the pane's
// right edge.
void FitInfoPaneColumns(HWND pane);
