// Rewriting a photo so that it is never lost or cut short: the steps on the
// Win32 file system (Win32 platform helper; the interface and the other
// builds' steps are in base/durable_replace.h).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "base/durable_replace.h"
#include "base/file_io.h"
#include "platform/holders_win.h"

namespace {

bool Fail(DurableReplace* replace, ReplaceStep step, DWORD error) {
    if (replace->failed == ReplaceStep::None) {
        replace->failed = step;
        replace->error = static_cast<int>(error);
    }
    return false;
}

int64_t Int64OfFileTime(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME FileTimeOfInt64(int64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
    return time;
}

// Removes a file that may carry the hidden or read-only attribute.
void RemoveNewFile(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// The steps of both Begins: photo is false for a whole file that is not a photo.
bool BeginReplace(DurableReplace* replace, const char* path, bool photo) {
    replace->path = path;
    replace->new_path = NewFilePathOf(path);
    replace->failed = ReplaceStep::None;
    replace->error = 0;
    replace->keep_times = photo;
    replace->had_target = true;
    std::wstring wide = Utf8ToWide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (photo || error != ERROR_FILE_NOT_FOUND) return Fail(replace, ReplaceStep::Unavailable, error);
        // A file created new: only the hidden mark of the new file goes.
        replace->had_target = false;
        attributes = FILE_ATTRIBUTE_NORMAL;
    } else {
        // Root may open a read-only file for writing under Wine, so the
        // attribute itself is what refuses it.
        if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
            return Fail(replace, ReplaceStep::Unavailable, ERROR_ACCESS_DENIED);
        // Without sharing, so that a file another program holds is refused.
        UniqueHandle target(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!target.Valid()) return Fail(replace, ReplaceStep::Unavailable, GetLastError());
        FILETIME times[3];
        LARGE_INTEGER size;
        if (!GetFileTime(target.Get(), &times[0], &times[1], &times[2]) || !GetFileSizeEx(target.Get(), &size))
            return Fail(replace, ReplaceStep::Unavailable, GetLastError());
        // An empty photo is no photo to rewrite (and may wait for its new
        // file to be put back).
        if (photo && size.QuadPart == 0) return Fail(replace, ReplaceStep::Unavailable, ERROR_HANDLE_EOF);
        for (int i = 0; i < 3; ++i) replace->times[i] = Int64OfFileTime(times[i]);
    }
    replace->attributes = attributes;
    // A new file left by an interrupted run of the same file is stale: the
    // file is here and about to be replaced.
    std::wstring new_wide = Utf8ToWide(replace->new_path.c_str());
    RemoveNewFile(new_wide);
    UniqueHandle created(CreateFileW(new_wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!created) return Fail(replace, ReplaceStep::Create, GetLastError());
    int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(created.Get()), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        created.Reset();  // closed first, or the empty file could not be removed
        RemoveNewFile(new_wide);
        return Fail(replace, ReplaceStep::Create, ERROR_TOO_MANY_OPEN_FILES);
    }
    created.Release();  // the writer owns the handle now
    AdoptCheckedWriter(&replace->writer, descriptor);
    return true;
}

}  // namespace

bool BeginDurableReplace(DurableReplace* replace, const char* path) { return BeginReplace(replace, path, true); }

bool BeginWholeFileReplace(DurableReplace* replace, const char* path) { return BeginReplace(replace, path, false); }

bool CommitDurableReplace(DurableReplace* replace, VerifyNewFile verify, void* user) {
    std::wstring new_wide = Utf8ToWide(replace->new_path.c_str());
    std::wstring wide = Utf8ToWide(replace->path.c_str());
    // The writer's flush is FlushFileBuffers; its length check reads what
    // the file system holds.
    bool ok = CloseCheckedWriter(&replace->writer, true) ||
              Fail(replace, ReplaceStep::Write, static_cast<DWORD>(replace->writer.error));
    if (ok && verify && !verify(replace->new_path.c_str(), replace->path.c_str(), user))
        ok = Fail(replace, ReplaceStep::Verify, 0);
    if (ok && replace->keep_times) {
        FILETIME times[3] = {FileTimeOfInt64(replace->times[0]), FileTimeOfInt64(replace->times[1]),
                             FileTimeOfInt64(replace->times[2])};
        UniqueHandle file(CreateFileW(new_wide.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file.Valid() || !SetFileTime(file.Get(), &times[0], &times[1], &times[2]))
            ok = Fail(replace, ReplaceStep::FileState, GetLastError());
    }
    if (ok && !SetFileAttributesW(new_wide.c_str(), replace->attributes))
        ok = Fail(replace, ReplaceStep::FileState, GetLastError());
    // One rename on the same volume: the photo's name holds either the old
    // bytes or the new ones, never a part.
    if (ok && !MoveFileExW(new_wide.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = Fail(replace, ReplaceStep::Replace, GetLastError());
    if (!ok) RemoveNewFile(new_wide);
    return ok;
}

void AbandonDurableReplace(DurableReplace* replace) {
    if (CheckedWriterFailed(&replace->writer))
        Fail(replace, ReplaceStep::Write, static_cast<DWORD>(replace->writer.error));
    if (replace->writer.descriptor >= 0) DiscardCheckedWriter(&replace->writer);
    if (!replace->new_path.empty() && replace->failed != ReplaceStep::Unavailable)
        RemoveNewFile(Utf8ToWide(replace->new_path.c_str()));
}
