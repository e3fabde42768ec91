// The main window's one way in for the uses of its controls: every command
// (WM_COMMAND) and notification (WM_NOTIFY) of the pages, the folder tree, the
// file list, the tab control, the viewer, the histogram window, the
// accelerator and the links is one entry of one table (Win32 user interface).
#pragma once

#include <windows.h>

#include <climits>

#include "operations/batch_loop_win.h"

struct AppState;

// How a control's use arrived.
enum class ControlMessage { Command, Notify };

// One use of a control: its id, the notification code (HIWORD of a command's
// wparam, or NMHDR::code), the window that received it (the page panel for
// page controls) and the message's lparam (the NMHDR for a notification).
struct ControlEvent {
    ControlMessage message;
    int id;
    int code;
    HWND window;
    LPARAM lparam;
};

// An entry of the table: answers the event and returns true when *result is
// the message's answer, false when the message goes on to the common tail.
constexpr int kAnyCode = INT_MIN;
struct CommandRoute {
    ControlMessage message;
    int id;
    int code;  // kAnyCode for any
    bool (*run)(AppState* app, const ControlEvent& event, LRESULT* result);
};

// The route for the event, or null when the event does nothing.
const CommandRoute* FindCommandRoute(ControlMessage message, int id, int code);
// Runs the route of the event, if any. True when *result is the answer.
bool DispatchControlEvent(AppState* app, const ControlEvent& event, LRESULT* result);

// What a batch operation is given by the main window: its owner, the file
// list of current_folder, the page panel.
BatchHost HostOf(const AppState* app);

// The "Show quantization table" command: table n of box 253 for current_file
// in a new data display window.
void ShowQuantizationTableCommand(AppState* app, HWND panel);
// The panes showing current_file again after it was rewritten in place.
void RefreshCurrentFilePanes(AppState* app);
