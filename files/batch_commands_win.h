// The main window's commands that run a batch operation or an EXIF flow:
// one table from the command id to its operation (Win32 user interface).
#pragma once

#include <windows.h>
#include <commctrl.h>

struct AppState;

// Runs the operation of command id; false when id is none of them.
bool RunBatchCommand(AppState* app, int id);

// The file list's label edit notifications: F2 with exactly one selected row
// starts the edit; the end of an edit with text renames the row's file.
// True when the notification is answered with *result.
bool OnFileListLabelNotify(AppState* app, const NMHDR* header, LRESULT* result);
