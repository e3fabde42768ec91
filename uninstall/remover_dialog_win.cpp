// The uninstaller's dialog "Uninstall": logo, title, status, progress and Ok
// (Win32 side of the uninstaller).
#include "uninstall/remover_dialog_win.h"

#include <commctrl.h>

#include <string>

#include "base/file_io.h"
#include "base/texts.h"
#include "platform/window_util_win.h"
#include "uninstall/remover_texts.h"

namespace {

// Runs the removal from within a modal dialog. The record given to DialogBoxParamW arrives as
// lparam of WM_INITDIALOG, is kept in DWLP_USER and is read back when the posted start command
// comes in. The removal then runs on the dialog's own thread inside that command's handler, with
// Ok disabled until it returns.
RemoverDialog* RecordOf(HWND dialog) {
    return reinterpret_cast<RemoverDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void OnInitDialog(HWND dialog, RemoverDialog* record) {
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    if (record->title_font)
        SendDlgItemMessageW(dialog, kTitleTextId, WM_SETFONT,
                            reinterpret_cast<WPARAM>(record->title_font), TRUE);
    // The range must match the 0 to 65535 that RunRemoval reports.
    SendDlgItemMessageW(dialog, kProgressBarId, PBM_SETRANGE32, 0, 65535);
    SendDlgItemMessageW(dialog, kProgressBarId, PBM_SETPOS, 0, 0);
    EnableWindow(GetDlgItem(dialog, kOkButtonId), FALSE);
    // Posted, not sent: a sent command would run the whole removal inside WM_INITDIALOG, before
    // the dialog is shown.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStartRemovalCommand, 0), 0);
    CenterOnScreen(dialog);
}

void OnStartRemoval(HWND dialog) {
    if (!RunRemoval(RecordOf(dialog), dialog, kProgressBarId, kStatusTextId))
        EndDialog(dialog, IDCANCEL);
    SetDlgItemTextW(dialog, kStatusTextId, Utf8ToWide(LoadText(kTextRemovalComplete)).c_str());
    EnableWindow(GetDlgItem(dialog, kOkButtonId), TRUE);
}

INT_PTR CALLBACK RemoverDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog, reinterpret_cast<RemoverDialog*>(lparam));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case kStartRemovalCommand:
                    OnStartRemoval(dialog);
                    return TRUE;
                case kOkButtonId:
                    EndDialog(dialog, IDOK);
                    return TRUE;
                case IDCANCEL:  // Escape and the close box: not before the removal has finished
                    return TRUE;
            }
            break;
    }
    // FALSE leaves the message to the system's default dialog handling.
    return FALSE;
}

}  // namespace

INT_PTR ShowRemoverDialog(RemoverDialog* record) {
    // The suffix picks the template of the current language, such as "UninstallEng", so the
    // language must be set before this call.
    std::wstring name = Utf8ToWide(LanguageSuffix("Uninstall"));
    return DialogBoxParamW(record->instance, name.c_str(), nullptr, RemoverDialogProc,
                           reinterpret_cast<LPARAM>(record));
}
