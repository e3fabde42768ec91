// The programs' own message box, with button captions in the interface
// language (Win32 user interface, shared by vistarium and remover).
#pragma once

#include <windows.h>

// Identifiers of the text and icon controls inside the box.
constexpr int kMessageBoxTextId = 80;
constexpr int kMessageBoxIconId = 81;

// Shows a modal box owned by owner with a UTF-8 text and caption (a null
// caption counts as empty). flags take the system message box's values:
// flags & 7 the buttons (MB_OK .. MB_RETRYCANCEL), flags & 0x70 the icon
// (MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION), loaded
// from instance as "IconError", "IconQuestion", "IconWarning", "IconInformation".
// Returns the pressed button's identifier (IDOK 1 .. IDNO 7); Esc gives 2, as
// does a failure to build the box. The focus goes back where it was.
int AppMessageBox(HINSTANCE instance, HWND owner, const char* text, const char* caption,
                  UINT flags);

// A flag of AppMessageBox beyond the system's values: one more button after
// the others, "Ignore all", whose identifier and caption text number are
// kIgnoreAllButton.
constexpr UINT kMessageBoxIgnoreAll = 0x10000000;
constexpr int kIgnoreAllButton = 820;

// A flag of AppMessageBox: one more button, "Copy list", that puts the
// message text on the clipboard and ends the box with kCopyListButton (also
// its caption's text number).
constexpr UINT kMessageBoxCopyList = 0x20000000;
constexpr int kCopyListButton = 1401;
