// Completes or cancels a platform dialog (file chooser, folder browser) of the
// test thread from a second thread while the dialog's own loop runs (Win32 tests).
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

struct DialogDriver {
    DWORD ui_thread;
    std::function<void(HWND)> act;  // runs on the second thread with the dialog
    bool saw_dialog;
    std::thread worker;
};

// Starts a thread that waits (up to ten seconds) for a visible dialog of the
// calling thread and then calls act with it.
void StartDialogDriver(DialogDriver* driver, std::function<void(HWND)> act);
// Waits for the thread; true when it found a dialog.
bool FinishDialogDriver(DialogDriver* driver);

// Actions for act.
void PressDialogButton(HWND dialog, int id);  // posted click: IDOK, IDCANCEL
// Types name into the file dialog's name field and, when filter_index > 0,
// chooses that filter (1 = first), then presses OK.
void CompleteFileDialog(HWND dialog, const wchar_t* name, int filter_index = 0);
// The name field's text of a file dialog.
std::wstring FileDialogName(HWND dialog);
// The file type a file dialog shows (1 = first).
int FileDialogFileType(HWND dialog);
// Selects path in the folder browser and presses OK.
void CompleteFolderBrowser(HWND dialog, const wchar_t* path);
