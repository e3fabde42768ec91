// The file list's two views, details and thumbnails: the button and the key
// that switch them, the thumbnails' size, and the list's questions for the
// thumbnails' images and tooltips (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;

// The cell of the thumbnails at the window's DPI for the size setting.
int ThumbnailCell(const AppState* app);
// Shows the list as app->thumbnails says, with the button checked to match.
void ApplyListView(AppState* app);
// The texts of the strip over the list, after a change of language.
void LabelListStrip(AppState* app);

// Shows the details (false) or the thumbnails (true), the list focused.
void SetListView(AppState* app, bool thumbnails);
// Sets the thumbnails' size: 0 small, 1 medium, 2 large.
void SetThumbnailSize(AppState* app, int size);
