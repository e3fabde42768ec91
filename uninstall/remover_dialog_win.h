// The uninstaller's dialog "Uninstall": logo, title, status, progress and Ok
// (Win32 side of the uninstaller).
#pragma once

#include <windows.h>

#include "uninstall/removal_win.h"

// Control ids of the dialog templates "UninstallEng" and "UninstallSlo".
constexpr int kStatusTextId = 102;
constexpr int kProgressBarId = 104;
constexpr int kOkButtonId = 105;
constexpr int kTitleTextId = 119;
// Posted to the dialog at its initialisation: starts the removal once the
// dialog is on screen.
constexpr int kStartRemovalCommand = 124;

// Shows the dialog in the current language modally; the removal runs inside
// it. Returns IDOK after Ok, IDCANCEL when the log was missing, -1 when the
// dialog could not be created.
INT_PTR ShowRemoverDialog(RemoverDialog* record);
