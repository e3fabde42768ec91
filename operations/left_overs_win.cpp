// What an interrupted rewrite in place can leave in a folder (Win32 user interface).
#include "operations/left_overs_win.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/durable_replace.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "platform/holders_win.h"
#include "platform/message_box_win.h"
#include "rules/download_names.h"
#include "rules/jpeg_rewrite.h"

namespace {

// Adds a backslash only where the folder lacks a separator: "C:\photos" and "a.jpg" give
// "C:\photos\a.jpg", "C:/photos/" gets none, and an empty folder gives the bare name.
std::string JoinPath(const char* folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path + name;
}

// The photo's length, -1 when it is not there.
int64_t PhotoLength(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    // A directory of that name is no photo and counts as missing. An empty file gives 0, which
    // stays distinct from -1 for DecideLeftOver.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    // The two halves make one 64-bit length: high 1 and low 5 give 4294967301.
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

void RemoveFile(const std::wstring& path) {
    // DeleteFileW refuses a read-only file, so the attributes are cleared first. A file that still
    // cannot be deleted stays and is met again at the next call.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// One or more ASCII digits from text on; returns the first character after them, or null.
const wchar_t* SkipDigits(const wchar_t* text) {
    const wchar_t* start = text;
    while (*text >= L'0' && *text <= L'9') ++text;
    // For "12-3" this is the "-3"; for "-3" no digit was passed, so the result is null.
    return text == start ? nullptr : text;
}

// A file that starts as a JPEG does (its SOI marker), read without keeping
// anyone else from the file.
bool StartsAsJpeg(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    unsigned char start[2] = {};
    DWORD read = 0;
    // ReadFile also succeeds at the end of a short file, so the count is checked too: a file of
    // one byte is no JPEG.
    return ReadFile(file.Get(), start, sizeof start, &read, nullptr) && read == sizeof start && start[0] == 0xFF &&
           start[1] == 0xD8;
}

}  // namespace

// Works in two passes: the names are gathered and the search closed, then each new file is judged
// by its photo's length and by whether it reads to the end itself.
bool ClearLeftOvers(HINSTANCE instance, HWND owner, const char* folder) {
    if (!folder || !*folder) return false;
    // The names first: the folder changes while they are handled.
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    FindHandle search(
        FindFirstFileW(Utf8ToWide(JoinPath(folder, std::string("*") + kNewFileSuffix).c_str()).c_str(), &found));
    if (!search.Valid()) return false;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        names.push_back(WideToUtf8(found.cFileName));
    } while (FindNextFileW(search.Get(), &found));
    search.Reset();
    // Sorted so that the questions come in the same order whatever order the file system lists the
    // names in.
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
                // The caption names the photo and the text the new file. Any answer but Yes keeps
                // the new file, so the question can come again at the next call.
                if (AppMessageBox(instance, owner, text.c_str(), photo_path.c_str(),
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
                    break;
                // A move keeps the file's attributes, so the hidden flag is taken off first;
                // otherwise the photo put back would be hidden.
                DWORD attributes = GetFileAttributesW(new_wide.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES)
                    SetFileAttributesW(new_wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN});
                // The photo may still exist as an empty file, hence the replace flag. With
                // write-through the call returns only once the move has reached the disk.
                if (MoveFileExW(new_wide.c_str(), photo_wide.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                    put_back = true;
                } else {
                    // The new file is still at new_path, so the message gives that path for the
                    // user to find it.
                    std::string failed = std::string(LoadText(702)) + "\n" + new_path;
                    AppMessageBox(instance, owner, failed.c_str(), photo_path.c_str(), MB_OK | MB_ICONERROR);
                }
                break;
            }
        }
    }
    return put_back;
}

bool IsEarlierSafetyCopyName(const wchar_t* name) {
    const wchar_t prefix[] = L"vistarium-";
    // The array's 11 elements include the terminating zero, so the length is 10.
    size_t length = sizeof prefix / sizeof prefix[0] - 1;
    if (wcsncmp(name, prefix, length) != 0) return false;
    // For "vistarium-12-345.jpg" rest moves to "-345.jpg" and then to ".jpg", which matches.
    // "vistarium-12-.jpg" fails because no digit follows the second hyphen. Letter case matters
    // throughout.
    const wchar_t* rest = SkipDigits(name + length);
    if (!rest || *rest != L'-') return false;
    rest = SkipDigits(rest + 1);
    return rest && wcscmp(rest, L".jpg") == 0;
}

int CountEarlierSafetyCopies(const char* folder) {
    if (!folder || !*folder) return 0;
    int count = 0;
    WIN32_FIND_DATAW found;
    FindHandle search(FindFirstFileW(Utf8ToWide(JoinPath(folder, "vistarium-*-*.jpg").c_str()).c_str(), &found));
    if (!search.Valid()) return 0;
    do {
        // The pattern also matches through short names and in any case: each
        // name is checked, and only a file that is not empty and starts as a
        // JPEG counts.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (found.nFileSizeHigh == 0 && found.nFileSizeLow == 0) continue;
        if (!IsEarlierSafetyCopyName(found.cFileName)) continue;
        // The file is opened last, only after the tests that need no more than the search data
        // have passed.
        if (StartsAsJpeg(Utf8ToWide(JoinPath(folder, WideToUtf8(found.cFileName)).c_str()))) ++count;
    } while (FindNextFileW(search.Get(), &found));
    return count;
}

int TellOfEarlierSafetyCopies(HINSTANCE instance, HWND owner) {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // When the buffer is too small GetTempPathW returns the size it needs and not a path, so a
    // length above MAX_PATH means temp is not usable.
    if (length == 0 || length > MAX_PATH) return 0;
    std::string folder = WideToUtf8(temp);
    int count = CountEarlierSafetyCopies(folder.c_str());
    if (count == 0) return 0;
    std::string text = std::string(LoadText(kTextEarlierSafetyCopies)) + "\n\n" + folder + "\n" +
                       FillCounts(LoadText(kTextEarlierSafetyCopyCount), count, 0);
    AppMessageBox(instance, owner, text.c_str(), folder.c_str(), MB_OK | MB_ICONWARNING);
    return count;
}
