// How the auto download reports progress and asks the user: a small table of
// functions, served by the batch progress dialog and the program's message box
// (files/download_ui_progress_win.h), or by a test (Win32 user interface).
#pragma once

#include <windows.h>

struct DownloadUi {
    void* user;
    // Shows the progress and disables the owner while the download runs.
    void (*open)(void* user, HWND owner);
    void (*set_text)(void* user, const char* text);  // UTF-8
    void (*set_position)(void* user, int percent);
    // Dispatches every waiting message of the thread; true once the user has cancelled.
    bool (*pump)(void* user);
    // Enables the owner again, gives it the focus and removes the progress.
    void (*close)(void* user, HWND owner);
    // A message box: flags as for the system's, result the pressed button's id.
    int (*prompt)(void* user, HWND owner, const char* text, const char* caption, UINT flags);
};
