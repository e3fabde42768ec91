// Context help of the main window: the help text of the control under a right
// click or with F1, shown in the HTML Help text popup, or in a tracking
// tooltip of the program's own where that popup shows nothing (Win32 user
// interface).
#pragma once

#include <windows.h>

// For WM_CONTEXTMENU and WM_HELP: finds the control (a label without an id
// stands for the control after it), maps the standard ids 1, 2, 6 and 7 to the
// four substitutes and shows the text numbered by the id, when there is one,
// at the point. True when it looked for a text; false for other messages, no
// control or the id -1.
bool ShowContextHelp(HWND window, UINT message, WPARAM wparam, LPARAM lparam, int substitute_ok,
                     int substitute_cancel, int substitute_yes, int substitute_no);

// The program's own help popup, null until it was first needed.
HWND ContextHelpPopup();
// Hides the program's own help popup, if shown.
void HideContextHelp();
