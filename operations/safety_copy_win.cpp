// The safety copy around a rewrite of a photo in place (Win32 user interface).
#include "operations/safety_copy_win.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/file_io.h"
#include "platform/message_box_win.h"
#include "base/texts.h"
#include "operations/jpeg_error_report_win.h"
#include "codec/jpeg_file.h"

namespace {

// Rewrites a photo in place with a way back. RewriteInPlace first has CopyToTempFile record the
// times and attributes and copy the photo to the temporary folder, then lets the callback read
// that copy and write over the photo. Success goes to RestoreFileState, failure to
// PutBackSafetyCopy, which restores the bytes first; the copy is deleted only once times and
// attributes are set again. The SafetyCopy filled at the start carries everything the later steps
// need, and ReportRewrite turns the result into a message.
unsigned g_copy_sequence = 0;
void (*g_observer)(const char*, const SafetyCopy&) = nullptr;

// An open handle that closes itself.
struct Handle {
    // INVALID_HANDLE_VALUE, not null, marks a failed open, as CreateFileW returns it.
    HANDLE value;
    explicit Handle(HANDLE h) : value(h) {}
    ~Handle() {
        if (value != INVALID_HANDLE_VALUE) CloseHandle(value);
    }
    // Two holders of one handle would close it twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return value != INVALID_HANDLE_VALUE; }
};

std::wstring TempFolder() {
    wchar_t folder[MAX_PATH + 2] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // On success the length excludes the terminator; a larger value is the size the buffer would
    // have needed, and then the folder text is not usable. An empty result tells the caller of
    // either failure.
    if (length == 0 || length > MAX_PATH) return L"";
    std::wstring text = folder;
    if (text.back() != L'\\') text += L'\\';
    return text;
}

// A file that cannot be opened counts as different, so PutBackSafetyCopy then tries to copy rather
// than assume the photo is intact.
bool SameBytes(const std::wstring& a, const std::wstring& b) {
    std::FILE* x = _wfopen(a.c_str(), L"rb");
    std::FILE* y = _wfopen(b.c_str(), L"rb");
    bool same = x && y;
    std::vector<char> p(65536), q(65536);
    while (same) {
        size_t n = std::fread(p.data(), 1, p.size(), x);
        size_t m = std::fread(q.data(), 1, q.size(), y);
        if (n != m || std::memcmp(p.data(), q.data(), n) != 0) same = false;
        // A short block is the end of both files, as the counts were equal. Files of exactly 65536
        // bytes need a second pass, which reads 0 from each and ends here.
        if (n < p.size()) break;
    }
    if (x) std::fclose(x);
    if (y) std::fclose(y);
    return same;
}

}  // namespace

CopyResult CopyToTempFile(const char* path, SafetyCopy* copy) {
    std::wstring wide = Utf8ToWide(path);
    copy->temp_path.clear();
    copy->attributes = GetFileAttributesW(wide.c_str());
    // Root may open a read-only file for writing under Wine, so the
    // attribute itself is what refuses it.
    if (copy->attributes == INVALID_FILE_ATTRIBUTES ||
        (copy->attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return CopyResult::Unavailable;
    {
        // The block closes this unshared handle before CopyFileW runs; left open, it would make
        // that copy fail with a sharing violation.
        Handle file(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file.ok()) return CopyResult::Unavailable;
        if (!GetFileTime(file.value, &copy->times.creation, &copy->times.last_access,
                         &copy->times.last_write))
            return CopyResult::Unavailable;
    }
    std::wstring folder = TempFolder();
    if (folder.empty()) return CopyResult::NotMade;
    // A name of its own for this file in this run of this process: a copy
    // left by an earlier failure, or made by another running copy of the
    // program, is never overwritten.
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[64];
        // The number rises on every attempt, so a retry gets a new name. Even with two ten-digit
        // numbers the name has 35 characters and fits the 64.
        std::swprintf(name, 64, L"vistarium-%lu-%u.jpg", GetCurrentProcessId(), ++g_copy_sequence);
        std::wstring temp = folder + name;
        // TRUE makes the copy fail when the name exists, so the check and the creation are one
        // step.
        if (CopyFileW(wide.c_str(), temp.c_str(), TRUE)) {
            SetFileAttributesW(temp.c_str(), copy->attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            copy->temp_path = WideToUtf8(temp.c_str());
            return CopyResult::Made;
        }
        DWORD error = GetLastError();
        // Only an occupied name is worth another number; a full disk, for example, would fail the
        // same way each time.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return CopyResult::NotMade;
}

bool RestoreFileState(const char* path, const SafetyCopy& copy) {
    std::wstring wide = Utf8ToWide(path);
    bool ok;
    {
        Handle file(CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr));
        ok = file.ok() && SetFileTime(file.value, &copy.times.creation, &copy.times.last_access,
                                      &copy.times.last_write);
    }
    // The call stands before "&& ok" so that the attributes are set even when the times could not
    // be.
    ok = SetFileAttributesW(wide.c_str(), copy.attributes) && ok;
    if (ok) DeleteFileW(Utf8ToWide(copy.temp_path.c_str()).c_str());
    return ok;
}

bool PutBackSafetyCopy(const char* path, const SafetyCopy& copy) {
    std::wstring wide = Utf8ToWide(path);
    std::wstring temp = Utf8ToWide(copy.temp_path.c_str());
    // A rewrite that failed before it touched the file leaves nothing to copy.
    if (!SameBytes(temp, wide)) {
        // CopyFileW refuses to overwrite a hidden or read-only file, and a hidden photo does get
        // this far. The saved attributes return on both ways out.
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The bytes are compared again after the copy, so its reported success alone is not
        // enough.
        if (!CopyFileW(temp.c_str(), wide.c_str(), FALSE) || !SameBytes(temp, wide)) {
            SetFileAttributesW(wide.c_str(), copy.attributes);
            return false;
        }
    }
    // The result does not change the answer, which speaks for the bytes; if the times or
    // attributes cannot be set, the copy merely stays.
    RestoreFileState(path, copy);
    return true;
}

RewriteResult RewriteInPlace(JpegFile* file, const char* path, RewriteFunction rewrite, void* user,
                             SafetyCopy* copy) {
    switch (CopyToTempFile(path, copy)) {
        case CopyResult::Made:
            break;
        case CopyResult::Unavailable:
            // The callback has not run yet, so the reason ReportRewrite shows is set here.
            file->error = CannotOpenImage;
            return RewriteResult::Refused;
        case CopyResult::NotMade:
            return RewriteResult::NoSafetyCopy;
    }
    if (g_observer) g_observer(path, *copy);
    // The callback reads from the copy because its output path is the photo itself.
    if (rewrite(file, copy->temp_path.c_str(), path, user)) {
        // The copy goes once the times and attributes are back; should they
        // fail, the rewritten file is still complete and the copy is kept.
        RestoreFileState(path, *copy);
        return RewriteResult::Done;
    }
    return PutBackSafetyCopy(path, *copy) ? RewriteResult::Failed : RewriteResult::NotPutBack;
}

void SetSafetyCopyObserver(void (*observer)(const char* path, const SafetyCopy& copy)) {
    g_observer = observer;
}

void ReportRewrite(HINSTANCE instance, HWND owner, RewriteResult result, const JpegFile* file,
                   const char* path, const SafetyCopy& copy) {
    switch (result) {
        case RewriteResult::Done:
            return;
        case RewriteResult::Refused:
        case RewriteResult::Failed:
            ReportJpegError(instance, owner, file->error);
            return;
        case RewriteResult::NoSafetyCopy:
            AppMessageBox(instance, owner, LoadText(653), path, MB_OK | MB_ICONERROR);
            return;
        case RewriteResult::NotPutBack: {
            // The second line of the message shows where the kept copy is, the photo's path being
            // the caption.
            std::string text = std::string(LoadText(653)) + "\n" + copy.temp_path;
            AppMessageBox(instance, owner, text.c_str(), path, MB_OK | MB_ICONERROR);
            return;
        }
    }
}
