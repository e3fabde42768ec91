// The main window's commands, the file list's keys, activation and label
// edit, and the device arrivals (Win32 user interface). MainWindowProc hands
// them here after the panes' own handling.
#pragma once

#include <windows.h>

struct AppState;

// Handles the commands of the pages, the folder tree, the viewer, the
// accelerator and the links, the file list's F2, Enter and end of label edit,
// and WM_DEVICECHANGE. True when the message is
// answered with *result (an ended label edit with text, a device arrival that
// started the auto download); false when it goes on to the common tail.
bool HandleCommandMessage(AppState* app, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                          LRESULT* result);

// One command of the table: the control id and the notification code it
// answers (kAnyCode for any). Runs with the receiving window (the page panel
// for page controls) and the message's second parameter.
constexpr int kAnyCode = -1;
struct CommandRoute {
    int id;
    int code;
    void (*run)(AppState* app, HWND window, LPARAM lparam);
};
// The route for id and code, or null when the command does nothing.
const CommandRoute* FindCommandRoute(int id, int code);

// The "Show quantization table" command: table n of box 253 for current_file
// in a new data display window.
void ShowQuantizationTableCommand(AppState* app, HWND panel);
