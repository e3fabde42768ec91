// The interface language of the main window: relabelling and the title (Win32 user interface).
#pragma once

struct AppState;

// Makes offset (0 English, 4096 Slovenian) current and sets every label of
// the main window in that language.
void ApplyLanguage(AppState* state, int offset);
// Title: text 413, then "  [" current_folder "]" when a folder is shown.
void UpdateWindowTitle(AppState* state);
