// The full-screen viewer of the file list's photos: opening it on the
// current photo (F11 or Space) or on two selected photos side by side (C),
// its table of keys and their commands, and its closing back to the window
// with the photo shown selected (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;
struct PhotoViewer;

// Opens the viewer on the list's current photo, or with second >= 0 on rows
// first and second side by side. False when the list has no photo or the
// window cannot be made.
// run_command runs a command of the Image page (by its control id) on the
// selected photo: the viewer's turns go through it.
using PageCommand = void (*)(AppState* app, int id);
bool OpenFullScreen(AppState* app, int first, int second, PageCommand run_command);
// Opens the viewer for a key of the file list (F11, Space; C with two
// photos selected). True when it did.
bool FullScreenKeyOnList(AppState* app, UINT key, PageCommand run_command);
// Closes the viewer; the photo it showed stays selected and fills the panes.
void CloseFullScreen(AppState* app);

// One key of the viewer and its command; the table is the viewer's whole
// keyboard, in the order looked up.
struct FullScreenKey {
    UINT key;
    bool control;
    void (*run)(AppState* app, PhotoViewer* viewer);
};
extern const FullScreenKey kFullScreenKeys[];
extern const int kFullScreenKeyCount;
