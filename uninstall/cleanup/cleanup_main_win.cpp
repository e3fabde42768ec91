// cleanup: deletes what remover could not delete while it ran (Win32, no
// window, no message). Started as "_del.exe" with the paths on its command
// line, spaces in them written as "|"; links nothing of the other programs.
#include <windows.h>

#include <string>
#include <vector>

#include "../empty_folder_removal_win.h"

namespace {

constexpr int kAttempts = 10;
constexpr DWORD kPauseMs = 100;

// The arguments after the program's own (quoted) path, "|" turned back into
// spaces. No argument holds a space, so single spaces separate them.
std::vector<std::wstring> PathArguments(const wchar_t* command_line) {
    const wchar_t* p = command_line;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    std::vector<std::wstring> paths;
    while (*p) {
        while (*p == L' ' || *p == L'\t') ++p;
        std::wstring path;
        for (; *p && *p != L' ' && *p != L'\t'; ++p) path += *p == L'|' ? L' ' : *p;
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

// Only full paths ("X:\..." or "\\server\...") are acted on: the program works
// from the root of the drive, where a relative path would name something else.
bool IsFullPath(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return true;
    return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

// Keeps no product folder in use: the root of the drive it was started in.
void MoveToDriveRoot() {
    wchar_t folder[MAX_PATH * 4];
    DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, folder);
    if (length < 2 || length >= MAX_PATH * 4 || folder[1] != L':') return;
    wchar_t root[4] = {folder[0], L':', L'\\', L'\0'};
    SetCurrentDirectoryW(root);
}

// Deletes the file, retrying while it is in use (the uninstaller may not have
// ended yet); a file or path that does not exist ends the work at once.
void DeleteWithRetries(const std::wstring& path) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (DeleteFileW(path.c_str())) return;
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME)
            return;
        if (attempt + 1 < kAttempts) Sleep(kPauseMs);
    }
}

// The folder of a path, cut at its last backslash; drive and share roots and
// paths without a folder part give nothing.
bool FolderOf(const std::wstring& path, std::wstring* folder) {
    size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos || cut < 3) return false;
    std::wstring part = path.substr(0, cut);
    if (part[0] == L'\\' && part.find(L'\\', 2) == std::wstring::npos) return false;
    *folder = part;
    return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    MoveToDriveRoot();
    std::vector<std::wstring> paths = PathArguments(GetCommandLineW());
    for (const std::wstring& path : paths) {
        if (IsFullPath(path)) DeleteWithRetries(path);
    }
    for (const std::wstring& path : paths) {
        std::wstring folder;
        if (IsFullPath(path) && FolderOf(path, &folder)) RemoveEmptyFolderTree(folder.c_str());
    }
    return 0;
}
