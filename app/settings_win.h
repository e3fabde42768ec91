// Between the settings record and the running program: AppState fields and
// the main window's placement (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;
struct Settings;

// Copies the options, folders and date format read from the settings into AppState.
void ApplySettingsToState(AppState* state, const Settings& settings);
// Copies the options, folders, date format and the current language back into
// settings, and the main window's placement when the window exists.
void CollectSettingsFromState(const AppState* state, Settings* settings);

// The main window's normal rectangle and show state, as they are written:
// the restored rectangle of a minimised or maximised window, a minimised
// show state written as 1.
void ReadWindowPlacement(HWND window, Settings* settings);
