// The main window's title: the product and the folder the list shows (Win32
// user interface).
#pragma once

struct AppState;

// Title: text 413, then "  [" current_folder "]" when a folder is shown.
void UpdateWindowTitle(AppState* state);
