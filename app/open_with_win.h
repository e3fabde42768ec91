// Opening an image with the program the system associates with it, or the
// system's open-with dialog when there is none (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;

// Performs the shell's "open" verb on path (UTF-8), owned by the main window;
// when no program is associated with the file, starts the system's dialog for
// choosing one. Other shell failures are not reported. False only for an
// absent or empty path.
bool OpenWithAssociatedProgram(AppState* app, const char* path);
// The system's dialog for choosing the program that opens path (UTF-8).
// False only for an absent or empty path.
bool OpenWithOtherProgram(AppState* app, const char* path);
// The file of the file list's row in current_folder, opened as above.
bool OpenListItem(AppState* app, int row);
