// Working through the install log: files with their COM servers and folders,
// registry entries, progress and the log itself (Win32 side of the uninstaller).
#include "uninstall/removal_win.h"

#include <commctrl.h>

#include <string>

#include "base/file_io.h"
#include "platform/message_box_win.h"
#include "base/texts.h"
#include "uninstall/empty_folder_removal_win.h"
#include "uninstall/install_log.h"
#include "uninstall/removal_rules.h"
#include "uninstall/remover_texts.h"

namespace {

// The log is written by the installer in the system's 8-bit code page.
std::wstring AnsiToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
    return wide;
}

// A relative path resolved against the current directory (the uninstaller's
// folder), so that a deferred path means the same file to the deletion
// program, which works from the root of the drive.
std::wstring AbsolutePath(const std::wstring& path) {
    if (path.empty() || IsAbsoluteWindowsPath(WideToUtf8(path.c_str()))) return path;
    wchar_t buffer[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, buffer, nullptr);
    if (length == 0 || length >= MAX_PATH * 4) return path;
    return buffer;
}

void ShowStatus(HWND dialog, int status_id, int text_number, const std::string& item) {
    std::wstring status = Utf8ToWide(LoadText(text_number)) + AnsiToWide(item);
    SetDlgItemTextW(dialog, status_id, status.c_str());
}

// Dispatches every message waiting in the thread's queue so that the dialog
// repaints while the removal runs.
void PumpWaitingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void RemoveLoggedFile(RemoverDialog* record, const LogLine& line) {
    std::wstring full = AbsolutePath(AnsiToWide(JoinLogPath(line.base, line.item)));
    std::string full_utf8 = WideToUtf8(full.c_str());
    if (IsComServerPath(full_utf8)) UnregisterComServer(full.c_str());
    if (!DeleteFileW(full.c_str())) DeferPath(record->deferred, full_utf8);
    // Only the file's own folder is tried; a folder that cannot be removed yet
    // goes to the deletion program through the file's path.
    std::string folder;
    if (FolderOfPath(full_utf8, &folder) &&
        !RemoveEmptyFolderTree(Utf8ToWide(folder.c_str()).c_str()))
        DeferPath(record->deferred, full_utf8);
}

void RemoveLoggedRegistryEntry(const LogLine& line) {
    HKEY hive = line.section == LogSection::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
    DeleteRegistryEntry(hive, AnsiToWide(line.base).c_str(), AnsiToWide(line.item).c_str());
}

}  // namespace

void UnregisterComServer(const wchar_t* path) {
    // The altered search path lets the server find the libraries beside it.
    HMODULE server = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!server) return;
    using UnregisterFunction = HRESULT(STDAPICALLTYPE*)();
    FARPROC entry = GetProcAddress(server, "DllUnregisterServer");
    if (entry) reinterpret_cast<UnregisterFunction>(reinterpret_cast<void*>(entry))();
    FreeLibrary(server);
}

bool RunRemoval(RemoverDialog* record, HWND dialog, int progress_id, int status_id) {
    InstallLog log;
    if (!OpenInstallLog(&log, "install.log")) {
        AppMessageBox(record->instance, nullptr, LoadText(kTextLogNotFound),
                      LoadText(kTextErrorCaption), MB_OK | MB_ICONERROR);
        return false;
    }
    LogLine line;
    while (ReadInstallLogLine(&log, &line)) {
        if (!line.is_key && line.section == LogSection::Files) {
            ShowStatus(dialog, status_id, kTextRemovingFile, line.item);
            RemoveLoggedFile(record, line);
        } else if (!line.is_key) {
            ShowStatus(dialog, status_id, kTextRemovingRegistryKey, line.item);
            RemoveLoggedRegistryEntry(line);
        }
        SendDlgItemMessageW(dialog, progress_id, PBM_SETPOS,
                            RemovalProgress(log.line_number, log.total_lines), 0);
        PumpWaitingMessages();
    }
    CloseInstallLog(&log);
    if (!DeleteFileW(L"install.log"))
        DeferPath(record->deferred, WideToUtf8(AbsolutePath(L"install.log").c_str()));
    return true;
}
