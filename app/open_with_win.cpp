// Open-with for the viewer's double click and the file list's activated row
// (Win32 user interface).
#include "app/open_with_win.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "platform/message_box_win.h"
#include "controls/file_list_win.h"

namespace {

constexpr INT_PTR kNoAssociation = 31;  // SE_ERR_NOASSOC

// The shell's open-with dialog of Windows Vista and later, looked up at run
// time. https://learn.microsoft.com/windows/win32/api/shlobj_core/nf-shlobj_core-shopenwithdialog
struct OpenAsInfo {
    const wchar_t* file;
    const wchar_t* file_class;
    int flags;
};
constexpr int kOpenAsAllowRegistration = 0x1;
constexpr int kOpenAsExec = 0x4;
using OpenWithDialogFunction = HRESULT(WINAPI*)(HWND, const OpenAsInfo*);

OpenWithDialogFunction OpenWithDialog() {
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    if (!shell) return nullptr;
    return reinterpret_cast<OpenWithDialogFunction>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SHOpenWithDialog")));
}

// No program for the file: the system's dialog for choosing one, or, where
// the system has none to show, a message that says so.
void OfferOtherProgram(AppState* app, const char* path, const std::wstring& wide_path) {
    if (OpenWithDialogFunction dialog = OpenWithDialog()) {
        OpenAsInfo info = {wide_path.c_str(), nullptr, kOpenAsAllowRegistration | kOpenAsExec};
        HRESULT answer = dialog(app->main_window, &info);
        if (SUCCEEDED(answer) || answer == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return;
        AppMessageBox(app->instance, app->main_window, LoadText(kTextNoProgramForFile), path,
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The open-with dialog takes the file's path as the rest of its parameters.
    snprintf(app->scratch, sizeof app->scratch, "shell32.dll,OpenAs_RunDLL %s", path);
    ShellExecuteW(app->main_window, nullptr, L"rundll32.exe", Utf8ToWide(app->scratch).c_str(),
                  nullptr, SW_SHOWNORMAL);
}

}  // namespace

bool OpenWithAssociatedProgram(AppState* app, const char* path) {
    if (!path || !path[0]) return false;
    std::wstring wide_path = Utf8ToWide(path);
    auto answer = reinterpret_cast<INT_PTR>(
        ShellExecuteW(app->main_window, L"open", wide_path.c_str(), nullptr, nullptr, SW_SHOW));
    if (answer == kNoAssociation) OfferOtherProgram(app, path, wide_path);
    return true;
}

bool OpenWithOtherProgram(AppState* app, const char* path) {
    if (!path || !path[0]) return false;
    OfferOtherProgram(app, path, Utf8ToWide(path));
    return true;
}

bool OpenListItem(AppState* app, int row) {
    std::string path = app->current_folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += CellText(app->file_list, row, 0, 511);
    snprintf(app->scratch, sizeof app->scratch, "%s", path.c_str());
    std::string kept = app->scratch;  // the open-with fallback reuses the scratch text
    return OpenWithAssociatedProgram(app, kept.c_str());
}
