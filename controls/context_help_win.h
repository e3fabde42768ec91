// Context help of the main window: the help text of the control under a right
// click or with F1, shown in the HTML Help text popup, or in a tracking
// tooltip of the program's own where that popup shows nothing (Win32 user
// interface).
#pragma once

#include <windows.h>

#include <string>

// What the help popup of one program knows: the HTML Help entry, loaded on the
// first request, and the program's own tooltip with its text.
struct ContextHelp {
    using HtmlHelpFunction = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);
    bool html_help_tried = false;
    HtmlHelpFunction html_help = nullptr;  // null when the component could not be loaded
    HWND tooltip = nullptr;
    HWND tooltip_owner = nullptr;
    std::wstring tooltip_text;  // the tooltip reads it while shown
};

// For WM_CONTEXTMENU and WM_HELP: finds the control (a label without an id
// stands for the control after it), maps the standard ids 1, 2, 6 and 7 to the
// four substitutes and shows the text numbered by the id, when there is one,
// at the point. True when it looked for a text; false for other messages, no
// control or the id -1.
bool ShowContextHelp(ContextHelp* help, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                     int substitute_ok, int substitute_cancel, int substitute_yes,
                     int substitute_no);

// The program's own help popup, null until it was first needed.
HWND ContextHelpPopup(const ContextHelp* help);
// Hides the program's own help popup, if shown.
void HideContextHelp(ContextHelp* help);
