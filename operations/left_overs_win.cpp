// What an interrupted rewrite in place can leave in a folder (Win32 user interface).
#include "operations/left_overs_win.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/durable_replace.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "platform/message_box_win.h"
#include "rules/jpeg_rewrite.h"

namespace {

std::string JoinPath(const char* folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path + name;
}

// The photo's length, -1 when it is not there.
int64_t PhotoLength(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

void RemoveFile(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

}  // namespace

bool ClearLeftOvers(HINSTANCE instance, HWND owner, const char* folder) {
    if (!folder || !*folder) return false;
    // The names first: the folder changes while they are handled.
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Utf8ToWide(JoinPath(folder, std::string("*") + kNewFileSuffix).c_str()).c_str(),
                                   &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        names.push_back(WideToUtf8(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());

    bool put_back = false;
    for (const std::string& name : names) {
        std::string photo_name;
        // The pattern also matches through short names: each name is checked.
        if (!PhotoNameOfNewFile(name.c_str(), &photo_name)) continue;
        std::string new_path = JoinPath(folder, name);
        std::string photo_path = JoinPath(folder, photo_name);
        std::wstring new_wide = Utf8ToWide(new_path.c_str());
        std::wstring photo_wide = Utf8ToWide(photo_path.c_str());
        switch (DecideLeftOver(PhotoLength(photo_wide), JpegReadsToEnd(new_path.c_str()))) {
            case LeftOverAction::Remove:
                RemoveFile(new_wide);
                break;
            case LeftOverAction::OfferPutBack: {
                std::string text = std::string(LoadText(kTextPutBackNewFile)) + "\n" + new_path;
                if (AppMessageBox(instance, owner, text.c_str(), photo_path.c_str(),
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
                    break;
                DWORD attributes = GetFileAttributesW(new_wide.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES)
                    SetFileAttributesW(new_wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN});
                if (MoveFileExW(new_wide.c_str(), photo_wide.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                    put_back = true;
                } else {
                    std::string failed = std::string(LoadText(702)) + "\n" + new_path;
                    AppMessageBox(instance, owner, failed.c_str(), photo_path.c_str(), MB_OK | MB_ICONERROR);
                }
                break;
            }
        }
    }
    return put_back;
}
