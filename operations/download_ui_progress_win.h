// The auto download's progress and prompt table served by the batch
// operations' progress dialog and the program's message box (Win32 user
// interface).
#pragma once

#include <windows.h>

#include "operations/download_progress_win.h"
#include "controls/progress_dialog_win.h"

// State behind the table: the open dialog, if any.
struct DownloadProgressDialog {
    HINSTANCE instance;
    ProgressDialog dialog;
};

// The table bound to `progress` (which must outlive its use): one bar, the
// dialog's cancel flag, PumpMessages, AppMessageBox.
DownloadUi ProgressDialogDownloadUi(DownloadProgressDialog* progress, HINSTANCE instance);
