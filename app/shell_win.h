// Life of the vistarium process: start-up, message loop, shutdown (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;

// The start-up sequence; false after a reported failure.
bool StartApplication(AppState* state, HINSTANCE instance);
// Runs until the quit message; returns 0.
int RunMessageLoop(AppState* state);
// Writes all settings and releases the panes and resources. Safe to call
// again: what was released is not released twice.
void SaveSettingsAndRelease(AppState* state);
// Writes the settings, shows message (fixed English text) with the product
// name as caption and the error icon, then destroys window when given.
void FatalStartupError(AppState* state, HWND window, const char* message);

// The app font, "Arial" of height 14 at 96 DPI, scaled to dpi.
HFONT CreateAppFont(int dpi);
// Language offset of the user's default language: Slovenian 4096, else English 0.
int DefaultLanguageOffset(LANGID language);
// The program file's folder followed by the settings file name (text 428), as UTF-8.
bool BuildSettingsPath(HINSTANCE instance, char* out, size_t size);
