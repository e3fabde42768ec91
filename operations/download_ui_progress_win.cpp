// The auto download's progress and prompt table on the batch progress dialog
// (Win32 user interface).
#include "operations/download_ui_progress_win.h"

#include "platform/message_box_win.h"

namespace {

DownloadProgressDialog* Of(void* user) {
    return static_cast<DownloadProgressDialog*>(user);
}

void Open(void* user, HWND owner) {
    Of(user)->dialog = OpenProgressDialog(owner, 1);
}

void SetText(void* user, const char* text) {
    SetProgressText(Of(user)->dialog, text);
}

void SetPosition(void* user, int percent) {
    SetProgressPosition(Of(user)->dialog, kProgressBarId, percent);
}

bool Pump(void* user) {
    return PumpMessages(Of(user)->dialog);
}

void Close(void* user, HWND owner) {
    CloseProgressDialog(owner, Of(user)->dialog);
    Of(user)->dialog = nullptr;
}

int Prompt(void* user, HWND owner, const char* text, const char* caption, UINT flags) {
    int answer = AppMessageBox(Of(user)->instance, owner, text, caption, flags);
    // The box may enable its owner again; it stays disabled while the dialog is open.
    if (Of(user)->dialog && owner) EnableWindow(owner, FALSE);
    return answer;
}

}  // namespace

DownloadUi ProgressDialogDownloadUi(DownloadProgressDialog* progress, HINSTANCE instance) {
    progress->instance = instance;
    progress->dialog = nullptr;
    return DownloadUi{progress, Open, SetText, SetPosition, Pump, Close, Prompt};
}
