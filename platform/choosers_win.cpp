// File and folder choosers (Win32 user interface).
#include "platform/choosers_win.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/texts.h"

namespace {

// Copies utf8 into out when it fits with its terminator.
bool CopyIfFits(const std::string& utf8, char* out, size_t size) {
    // The terminator counts: 259 bytes of text need a buffer of 260. On false, out is untouched.
    if (utf8.size() + 1 > size) return false;
    std::memcpy(out, utf8.c_str(), utf8.size() + 1);
    return true;
}

}  // namespace

bool ChooseFile(HWND owner, char* name, size_t name_size, char* filter, int title_text, bool open,
                int* file_type) {
    if (!name || name_size < 2) return false;
    // The filter text becomes the dialog's list of description and pattern
    // strings, which an empty string ends.
    std::vector<wchar_t> filter_list;
    if (filter) {
        // Measured before the bars become terminators, since strlen would afterwards stop at the
        // first description.
        const size_t length = std::strlen(filter);
        for (size_t i = 0; i < length; ++i)
            if (filter[i] == '|') filter[i] = '\0';
        // "JPEG|*.jpg|" has length 11: the parts start at 0 and 5, and the next start, 11, ends
        // the loop.
        for (size_t start = 0; start < length;) {
            std::wstring part = Utf8ToWide(filter + start);
            filter_list.insert(filter_list.end(), part.begin(), part.end());
            filter_list.push_back(L'\0');
            start += std::strlen(filter + start) + 1;
        }
    }
    // Two terminators, so that a null or empty filter also gives a properly ended list.
    filter_list.push_back(L'\0');
    filter_list.push_back(L'\0');

    std::vector<wchar_t> buffer(name_size, L'\0');
    std::wstring initial = Utf8ToWide(name);
    // One element fewer than the buffer holds, so the last zero stays as terminator even for a cut
    // name.
    wcsncpy(buffer.data(), initial.c_str(), name_size - 1);
    std::wstring title = Utf8ToWide(LoadText(title_text));

    OPENFILENAMEW request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filter_list.data();
    request.nFilterIndex = file_type && *file_type > 0 ? static_cast<DWORD>(*file_type) : 1;
    request.lpstrFile = buffer.data();
    request.nMaxFile = static_cast<DWORD>(name_size);
    request.lpstrTitle = title.c_str();
    request.lpstrDefExt = L"";
    request.Flags =
        OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    BOOL chosen = open ? GetOpenFileNameW(&request) : GetSaveFileNameW(&request);
    if (!chosen) return false;
    // The dialog counts UTF-16 units but name holds UTF-8 bytes: 200 letters "ä" take 400 bytes,
    // so a name the dialog accepted may still not fit.
    if (!CopyIfFits(WideToUtf8(buffer.data()), name, name_size)) return false;
    if (file_type) *file_type = static_cast<int>(request.nFilterIndex);
    return true;
}

bool BrowseForFolder(HWND owner, char* path, size_t path_size) {
    if (!path || path_size == 0) return false;
    wchar_t display_name[MAX_PATH] = L"";
    BROWSEINFOW request = {};
    request.hwndOwner = owner;
    request.pszDisplayName = display_name;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&request);
    if (!item) return false;
    wchar_t chosen[MAX_PATH] = L"";
    if (!SHGetPathFromIDListW(item, chosen)) chosen[0] = L'\0';
    // The shell allocated the item for the caller, so it is freed whether or not it had a path.
    CoTaskMemFree(item);
    std::string utf8 = WideToUtf8(chosen);
    // A drive root such as "C:\" already ends in a backslash and gets no second one.
    if (!utf8.empty() && utf8.back() != '\\') utf8 += '\\';
    return CopyIfFits(utf8, path, path_size);
}
