// The language switch: every label of the main window set again in the chosen
// language, and the window title (Win32 user interface).
#pragma once

struct AppState;

// Makes the offset (0 English, 4096 Slovenian) current and relabels the title,
// the list, pane and tab titles and every page control.
void ApplyLanguage(AppState& app, int offset);
// Text 413, followed by "  [current_folder]" when there is a current folder.
void UpdateWindowTitle(AppState& app);
