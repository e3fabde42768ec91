// The interface language of the main window: its labels (Win32 user interface).
#pragma once

struct AppState;

// Makes offset (0 English, 4096 Slovenian) current and sets every label of
// the main window in that language.
void ApplyLanguage(AppState* state, int offset);
