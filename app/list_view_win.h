// The file list's two views, details and thumbnails: the button and the key
// that switch them, the thumbnails' size, and the list's questions for the
// thumbnails' images and tooltips (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;
struct ControlEvent;

// The cell of the thumbnails at the window's DPI for the size setting.
int ThumbnailCell(const AppState* app);
// Shows the list as app->thumbnails says, with the button checked to match.
void ApplyListView(AppState* app);
// The texts of the strip over the list, after a change of language.
void LabelListStrip(AppState* app);

// Routes of the command table.
bool OnListViewButton(AppState* app, const ControlEvent& event, LRESULT* result);
bool OnThumbnailSizeList(AppState* app, const ControlEvent& event, LRESULT* result);
bool OnFileListDispInfo(AppState* app, const ControlEvent& event, LRESULT* result);
bool OnFileListInfoTip(AppState* app, const ControlEvent& event, LRESULT* result);
