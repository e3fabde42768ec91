// Drives platform dialogs from a second thread (Win32 tests).
#include "support/dialog_driver_win.h"

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>
#include <commctrl.h>

#include <string>

namespace {

struct Search {
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM user) {
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
        reinterpret_cast<Search*>(user)->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void StartDialogDriver(DialogDriver* driver, std::function<void(HWND)> act) {
    // Taken here and not in the worker, whose own id would differ: the caller must be the thread
    // that is going to show the dialog.
    driver->ui_thread = GetCurrentThreadId();
    driver->act = std::move(act);
    driver->saw_dialog = false;
    // The worker keeps the bare pointer, so the driver must stay alive and in place until
    // FinishDialogDriver has joined the thread. Destroying a thread that was not joined would
    // terminate the program.
    driver->worker = std::thread([driver] {
        // 200 tries with 50 ms between them give the ten seconds.
        for (int tries = 0; tries < 200; ++tries) {
            Search search = {};
            EnumThreadWindows(driver->ui_thread, FindDialog, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                Sleep(100);  // let the dialog finish its initialisation
                driver->saw_dialog = true;
                driver->act(search.found);
                return;
            }
            Sleep(50);
        }
    });
}

bool FinishDialogDriver(DialogDriver* driver) {
    // After the join the worker no longer writes saw_dialog, so it can be read without a lock. The
    // joinable check permits a second call.
    if (driver->worker.joinable()) driver->worker.join();
    return driver->saw_dialog;
}

void PressDialogButton(HWND dialog, int id) {
    // Posted, so the worker doesn't wait while the dialog handles the press and closes.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void CompleteFileDialog(HWND dialog, const wchar_t* name, int filter_index) {
    if (filter_index > 0) {
        HWND filters = GetDlgItem(dialog, cmb1);
        // The combo box counts from 0, so filter 2 is item 1. CB_SETCURSEL doesn't notify the
        // parent, which is why the notifications are sent by hand below.
        SendMessageW(filters, CB_SETCURSEL, static_cast<WPARAM>(filter_index - 1), 0);
        // As the drop list tells its parent after a choice by mouse or key.
        for (WORD code : {CBN_SELCHANGE, CBN_SELENDOK})
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, code),
                         reinterpret_cast<LPARAM>(filters));
    }
    // Sent, so the name is in place before the OK is posted.
    SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(name));
    PressDialogButton(dialog, IDOK);
}

std::wstring FileDialogName(HWND dialog) {
    wchar_t name[MAX_PATH] = L"";
    SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(name));
    return name;
}

int FileDialogFileType(HWND dialog) {
    // Back to counting from 1; with nothing selected CB_GETCURSEL gives -1 and the result is 0.
    return static_cast<int>(SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0)) + 1;
}

void CompleteFolderBrowser(HWND dialog, const wchar_t* path) {
    // The browser fills and selects its tree after it shows: select again
    // until the tree's selection is the folder's last component.
    std::wstring wanted = path;
    while (!wanted.empty() && wanted.back() == L'\\') wanted.pop_back();
    wanted = wanted.substr(wanted.find_last_of(L'\\') + 1);
    HWND tree = FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr);
    // Tries for at least 2.5 seconds, then presses OK even if the selection never matched.
    for (int tries = 0; tries < 50; ++tries) {
        // TRUE says that the last argument is a path string and not an item identifier list.
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path));
        Sleep(50);
        wchar_t text[MAX_PATH] = L"";
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        if (item.hItem && SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) &&
            wanted == text)
            break;
    }
    PressDialogButton(dialog, IDOK);
}
