// Removal of a folder that holds nothing but empty plain folders (Win32).
// Header-only so that the deletion program compiles the same rules without
// linking anything of the uninstaller.
#pragma once

#include <windows.h>

#include <string>

#include "platform/holders_win.h"

namespace folder_tree_detail {

// Folders deeper than this are left alone (a guard against linked folders
// that lead back into themselves).
constexpr int kMaxDepth = 64;

inline std::wstring FolderPattern(const std::wstring& folder) {
    std::wstring pattern = folder;
    if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
    return pattern + L"*.*";
}

inline bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

inline std::wstring ChildPath(const std::wstring& folder, const wchar_t* name) {
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path + name;
}

// Walks the folder: every entry must be exactly a plain folder (attributes
// FILE_ATTRIBUTE_DIRECTORY and nothing else), recursively. When remove is set,
// each plain subfolder is removed after its own contents; the folder itself
// is left to the caller.
inline bool WalkPlainFolders(const std::wstring& folder, bool remove, int depth) {
    if (depth > kMaxDepth) return false;
    WIN32_FIND_DATAW found;
    FindHandle find(FindFirstFileW(FolderPattern(folder).c_str(), &found));
    if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
    bool plain = true;
    do {
        if (IsDotEntry(found.cFileName)) continue;
        if (found.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY) {
            plain = false;
            break;
        }
        std::wstring child = ChildPath(folder, found.cFileName);
        if (!WalkPlainFolders(child, remove, depth + 1) ||
            (remove && !RemoveDirectoryW(child.c_str()))) {
            plain = false;
            break;
        }
    } while (FindNextFileW(find.Get(), &found));
    return plain;
}

}  // namespace folder_tree_detail

// Removes the folder when it holds nothing but (recursively) empty plain
// subfolders; returns whether it did. The whole tree is checked before
// anything is removed, so a folder that holds a file keeps even its empty
// subfolders.
inline bool RemoveEmptyFolderTree(const wchar_t* folder) {
    if (!folder || !*folder) return false;
    std::wstring path = folder;
    if (!folder_tree_detail::WalkPlainFolders(path, false, 0)) return false;
    if (!folder_tree_detail::WalkPlainFolders(path, true, 0)) return false;
    return RemoveDirectoryW(path.c_str()) != 0;
}
