// What an interrupted rewrite in place can leave in a folder (Win32 user interface).
#include "operations/left_overs_win.h"

#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/safe_write.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "platform/holders_win.h"
#include "platform/message_box_win.h"
#include "rules/download_names.h"
#include "rules/jpeg_rewrite.h"
#include "rules/undo_journal.h"

namespace {

// One or more ASCII digits from text on; returns the first character after them, or null.
const wchar_t* SkipDigits(const wchar_t* text) {
    const wchar_t* start = text;
    while (*text >= L'0' && *text <= L'9') ++text;
    // For "12-3" the result points at "-3"; for "-3" no digit was passed and the result is null,
    // which callers must test before reading on.
    return text == start ? nullptr : text;
}

// A file that starts as a JPEG does (its SOI marker), read without keeping
// anyone else from the file.
bool StartsAsJpeg(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    unsigned char start[2] = {};
    DWORD read = 0;
    // ReadFile also succeeds at the end of a file with fewer bytes than asked for, so the count is
    // compared too: a file of one byte is no JPEG.
    return ReadFile(file.Get(), start, sizeof start, &read, nullptr) && read == sizeof start &&
           start[0] == 0xFF && start[1] == 0xD8;
}

}  // namespace

bool ClearLeftOvers(HINSTANCE instance, HWND owner, const char* folder) {
    bool put_back = false;
    for (const LeftOverFile& left_over : FindLeftOvers(folder)) {
        // The length of the photo and the completeness of the new file decide together. The new
        // file is therefore read through for each left-over, even where the photo is still there.
        switch (
            DecideLeftOver(left_over.photo_length, JpegReadsToEnd(left_over.new_path.c_str()))) {
            case LeftOverAction::Remove:
                RemoveLeftOver(left_over.new_path);
                break;
            case LeftOverAction::OfferPutBack: {
                std::string text =
                    std::string(LoadText(kTextPutBackNewFile)) + "\n" + left_over.new_path;
                // This break leaves the switch, not the loop: the new file stays where it is and
                // the next left-over is looked at.
                if (AppMessageBox(instance, owner, text.c_str(), left_over.photo_path.c_str(),
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
                    break;
                // Only a put back that succeeded sets the result, and a later failure does not
                // clear it, so the caller still refills its list.
                if (PutBackLeftOver(left_over)) {
                    put_back = true;
                } else {
                    std::string failed = std::string(LoadText(kTextCannotPutNewFileInPlace)) +
                                         "\n" + left_over.new_path;
                    AppMessageBox(instance, owner, failed.c_str(), left_over.photo_path.c_str(),
                                  MB_OK | MB_ICONERROR);
                }
                break;
            }
        }
    }
    return put_back;
}

bool ClearLeftOversOfLastRun(HINSTANCE instance, HWND owner, const char* settings_path,
                             const char* download_folder) {
    bool put_back = false;
    std::string places;
    if (settings_path && *settings_path) {
        places = PlacesPathBeside(settings_path);
        for (const std::string& folder : ReadPlaces(places)) {
            // The |= calls ClearLeftOvers for every noted folder. Written with ||, the first photo
            // put back would keep the remaining folders from being cleared.
            put_back |= ClearLeftOvers(instance, owner, folder.c_str());
            RemovePartialCopies(folder);
        }
    }
    if (download_folder && *download_folder) {
        // The download folder and its direct subfolders lose only their partial copies;
        // ClearLeftOvers is not run on them here.
        RemovePartialCopies(download_folder);
        WIN32_FIND_DATAW found;
        FindHandle search(
            FindFirstFileW(Utf8ToWide(PathInFolder(download_folder, "*").c_str()).c_str(), &found));
        if (search.Valid()) {
            do {
                // Links and junctions are passed over so that nothing is removed outside the
                // download folder. "." would repeat the folder itself and ".." would reach its
                // parent. The continue goes on to FindNextFileW, so the search still advances.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                    (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                    wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
                    continue;
                RemovePartialCopies(PathInFolder(download_folder, WideToUtf8(found.cFileName)));
            } while (FindNextFileW(search.Get(), &found));
        }
    }
    // The note goes last: if the program ends during the clearing, the next start finds the same
    // folders again. It also goes when the user answered No.
    if (!places.empty()) RemoveFileUtf8(places.c_str());
    return put_back;
}

bool IsEarlierSafetyCopyName(const wchar_t* name) {
    const wchar_t prefix[] = L"vistarium-";
    // The array has 11 elements with its terminator, so length is 10. Counting the terminator
    // would make the comparison below fail for every longer name.
    size_t length = sizeof prefix / sizeof prefix[0] - 1;
    if (wcsncmp(name, prefix, length) != 0) return false;
    // For "vistarium-12-3.jpg" rest goes from "-3.jpg" to ".jpg" and the name matches. An empty
    // digit group, a ".JPG" ending or text after ".jpg" makes it false.
    const wchar_t* rest = SkipDigits(name + length);
    if (!rest || *rest != L'-') return false;
    rest = SkipDigits(rest + 1);
    return rest && wcscmp(rest, L".jpg") == 0;
}

int CountEarlierSafetyCopies(const char* folder) {
    if (!folder || !*folder) return 0;
    int count = 0;
    WIN32_FIND_DATAW found;
    FindHandle search(FindFirstFileW(
        Utf8ToWide(PathInFolder(folder, "vistarium-*-*.jpg").c_str()).c_str(), &found));
    if (!search.Valid()) return 0;
    do {
        // The pattern also matches through short names and in any case: each
        // name is checked, and only a file that is not empty and starts as a
        // JPEG counts.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Both halves are needed: a file of exactly 4 GB has a low half of 0 too.
        if (found.nFileSizeHigh == 0 && found.nFileSizeLow == 0) continue;
        if (!IsEarlierSafetyCopyName(found.cFileName)) continue;
        // Comes last because it opens the file; the checks above need only the search data.
        if (StartsAsJpeg(Utf8ToWide(PathInFolder(folder, WideToUtf8(found.cFileName)).c_str())))
            ++count;
    } while (FindNextFileW(search.Get(), &found));
    return count;
}

int TellOfEarlierSafetyCopies(HINSTANCE instance, HWND owner) {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // On success GetTempPathW returns the length without the terminator, 0 on failure, and the
    // size needed when the buffer is too small. Above MAX_PATH the buffer therefore holds no
    // usable path.
    if (length == 0 || length > MAX_PATH) return 0;
    std::string folder = WideToUtf8(temp);
    int count = CountEarlierSafetyCopies(folder.c_str());
    if (count == 0) return 0;
    std::string text = std::string(LoadText(kTextEarlierSafetyCopies)) + "\n\n" + folder + "\n" +
                       FillCounts(LoadText(kTextEarlierSafetyCopyCount), count, 0);
    AppMessageBox(instance, owner, text.c_str(), folder.c_str(), MB_OK | MB_ICONWARNING);
    return count;
}
