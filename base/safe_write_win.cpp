// Writing files so that nothing is lost or cut short: the steps on the
// Win32 file system (the interface is base/safe_write.h).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/file_io.h"
#include "base/safe_write.h"
#include "base/sha256.h"

namespace {

// The owner of a kernel handle, closed when it goes out of scope: null and
// INVALID_HANDLE_VALUE both mean none.
class UniqueHandle {
   public:
    explicit UniqueHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return Valid(); }
    HANDLE Release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void Reset() {
        if (Valid()) CloseHandle(handle_);
        handle_ = nullptr;
    }
    // Closes now and says whether that worked.
    bool Close() {
        HANDLE handle = Release();
        return handle == nullptr || handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != FALSE;
    }

   private:
    HANDLE handle_;
};

// The handle of a FindFirstFileW search, closed when it goes out of scope.
class FindHandle {
   public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle() { Reset(); }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return Valid(); }
    void Reset() {
        if (Valid()) FindClose(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

   private:
    HANDLE handle_;
};

bool Fail(DurableReplace* replace, ReplaceStep step, DWORD error) {
    if (replace->failed == ReplaceStep::None) {
        replace->failed = step;
        replace->error = static_cast<int>(error);
    }
    return false;
}

int64_t Int64OfFileTime(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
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
        if (photo || error != ERROR_FILE_NOT_FOUND)
            return Fail(replace, ReplaceStep::Unavailable, error);
        // A file created new: only the hidden mark of the new file goes.
        replace->had_target = false;
        attributes = FILE_ATTRIBUTE_NORMAL;
    } else {
        // Root may open a read-only file for writing under Wine, so the
        // attribute itself is what refuses it.
        if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
            return Fail(replace, ReplaceStep::Unavailable, ERROR_ACCESS_DENIED);
        // Without sharing, so that a file another program holds is refused.
        UniqueHandle target(
            CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!target.Valid()) return Fail(replace, ReplaceStep::Unavailable, GetLastError());
        FILETIME times[3];
        LARGE_INTEGER size;
        if (!GetFileTime(target.Get(), &times[0], &times[1], &times[2]) ||
            !GetFileSizeEx(target.Get(), &size))
            return Fail(replace, ReplaceStep::Unavailable, GetLastError());
        // An empty photo is no photo to rewrite (and may wait for its new
        // file to be put back).
        if (photo && size.QuadPart == 0)
            return Fail(replace, ReplaceStep::Unavailable, ERROR_HANDLE_EOF);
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

bool BeginDurableReplace(DurableReplace* replace, const char* path) {
    return BeginReplace(replace, path, true);
}

bool BeginWholeFileReplace(DurableReplace* replace, const char* path) {
    return BeginReplace(replace, path, false);
}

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
        UniqueHandle file(CreateFileW(new_wide.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        if (!file.Valid() || !SetFileTime(file.Get(), &times[0], &times[1], &times[2]))
            ok = Fail(replace, ReplaceStep::FileState, GetLastError());
    }
    if (ok && !SetFileAttributesW(new_wide.c_str(), replace->attributes))
        ok = Fail(replace, ReplaceStep::FileState, GetLastError());
    // One rename on the same volume: the photo's name holds either the old
    // bytes or the new ones, never a part.
    if (ok && !MoveFileExW(new_wide.c_str(), wide.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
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

// --- The verified copy -------------------------------------------------------

namespace {

constexpr DWORD kChunk = 1u << 20;

HANDLE OpenForReading(const std::string& path) {
    return CreateFileW(Utf8ToWide(path.c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Reads an open file to its end into the digest, handing each piece to
// `piece` (when not null). False on a read error or when piece refuses.
template <typename Piece>
bool DigestOpenFile(HANDLE file, std::vector<char>* buffer, FileDigest* digest, Piece piece) {
    Sha256 hash;
    Sha256Begin(&hash);
    uint64_t size = 0;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer->data(), kChunk, &read, nullptr)) return false;
        if (read == 0) break;
        Sha256Update(&hash, buffer->data(), read);
        size += read;
        if (!piece(buffer->data(), read)) return false;
    }
    digest->size = size;
    digest->hash = Sha256FinishHex(&hash);
    return true;
}

// Carries the source's three file times over to the finished copy.
bool CopyFileTimes(const FILETIME times[3], const std::string& path) {
    UniqueHandle file(CreateFileW(Utf8ToWide(path.c_str()).c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    return file.Valid() && SetFileTime(file.Get(), &times[0], &times[1], &times[2]) && file.Close();
}

// The copy under the temporary name: written through the checked writer
// (every count, the flush to the disk and the length checked), its times
// set, then read back.
bool WriteAndCheck(const std::string& source, const std::string& partial, bool known,
                   FileDigest* expected) {
    std::vector<char> buffer;
    try {
        buffer.resize(kChunk);
    } catch (const std::bad_alloc&) {
        return false;
    }
    UniqueHandle in(OpenForReading(source));
    if (!in.Valid()) return false;
    FILETIME times[3];
    if (!GetFileTime(in.Get(), &times[0], &times[1], &times[2])) return false;
    CheckedWriter out;
    if (!OpenCheckedWriter(&out, partial.c_str())) return false;
    // Hidden, like every file of the program that is not yet a photo; a failure here is harmless.
    SetFileAttributesW(Utf8ToWide(partial.c_str()).c_str(), FILE_ATTRIBUTE_HIDDEN);
    FileDigest copied;
    bool read = DigestOpenFile(in.Get(), &buffer, &copied, [&](const char* data, DWORD size) {
        return WriteChecked(&out, data, size);
    });
    in.Close();
    // The source read now must still be the photo that was looked up.
    bool same =
        read && (!known || (copied.size == expected->size && copied.hash == expected->hash));
    if (!same) {
        DiscardCheckedWriter(&out);
        return false;
    }
    if (!CloseCheckedWriter(&out, true) || !CopyFileTimes(times, partial)) return false;
    UniqueHandle back(OpenForReading(partial));
    if (!back.Valid()) return false;
    FileDigest read_back;
    if (!DigestOpenFile(back.Get(), &buffer, &read_back, [](const char*, DWORD) { return true; }))
        return false;
    if (read_back.size != copied.size || read_back.hash != copied.hash) return false;
    *expected = copied;
    return true;
}

// The photo's length, -1 when it is not there.
int64_t LengthOfFile(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                data.nFileSizeLow);
}

}  // namespace

bool DigestFile(const std::string& path, FileDigest* digest) {
    std::vector<char> buffer;
    try {
        buffer.resize(kChunk);
    } catch (const std::bad_alloc&) {
        return false;
    }
    UniqueHandle file(OpenForReading(path));
    if (!file.Valid()) return false;
    return DigestOpenFile(file.Get(), &buffer, digest, [](const char*, DWORD) { return true; });
}

bool CopyFileVerified(const std::string& source, const std::string& target, bool known,
                      FileDigest* digest) {
    DWORD attributes = GetFileAttributesW(Utf8ToWide(source.c_str()).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    std::string partial = PartialCopyPath(target);
    std::wstring wide_partial = Utf8ToWide(partial.c_str());
    // A left-over of an earlier run under this name is only ever a copy in progress.
    SetFileAttributesW(wide_partial.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide_partial.c_str());
    bool ok = WriteAndCheck(source, partial, known, digest) &&
              MoveFileExW(wide_partial.c_str(), Utf8ToWide(target.c_str()).c_str(),
                          MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileW(wide_partial.c_str());
        return false;
    }
    // The copy carries the source's attributes, not the temporary file's hidden one.
    DWORD kept = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    SetFileAttributesW(Utf8ToWide(target.c_str()).c_str(),
                       kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    return true;
}

// --- The checked append ------------------------------------------------------

bool AppendLineChecked(const std::string& path, const std::string& line) {
    UniqueHandle record(CreateFileW(Utf8ToWide(path.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!record) return false;
    HANDLE file = record.Get();
    LARGE_INTEGER size;
    std::string text = line;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        LARGE_INTEGER last = {};
        last.QuadPart = size.QuadPart - 1;
        char c = 0;
        DWORD read = 0;
        if (SetFilePointerEx(file, last, nullptr, FILE_BEGIN) &&
            ReadFile(file, &c, 1, &read, nullptr) && read == 1 && c != '\n')
            text = "\r\n" + text;
    }
    LARGE_INTEGER end = {};
    DWORD written = 0;
    // Under Wine a write cut short by a full disk reports success: the count decides.
    bool ok = GetFileSizeEx(file, &size) && SetFilePointerEx(file, end, nullptr, FILE_END) &&
              WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size() && FlushFileBuffers(file);
    if (!ok && SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    return ok;
}

// --- The left-over search ----------------------------------------------------

std::string PathInFolder(const char* folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path + name;
}

std::vector<LeftOverFile> FindLeftOvers(const char* folder) {
    std::vector<LeftOverFile> found;
    if (!folder || !*folder) return found;
    // The names first: the folder changes while they are handled.
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    // Every name: a short temporary name is matched to its photo among them.
    FindHandle search(FindFirstFileW(Utf8ToWide(PathInFolder(folder, "*").c_str()).c_str(), &data));
    if (!search.Valid()) return found;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        names.push_back(WideToUtf8(data.cFileName));
    } while (FindNextFileW(search.Get(), &data));
    search.Reset();
    std::sort(names.begin(), names.end());
    size_t suffix = std::strlen(kNewFileSuffix);
    for (const std::string& name : names) {
        std::string photo_name;
        if (name.size() <= suffix ||
            name.compare(name.size() - suffix, suffix, kNewFileSuffix) != 0 ||
            !PhotoNameOfNewFileIn(name.c_str(), names, &photo_name))
            continue;
        LeftOverFile left_over;
        left_over.new_path = PathInFolder(folder, name);
        left_over.photo_path = PathInFolder(folder, photo_name);
        left_over.photo_length = LengthOfFile(Utf8ToWide(left_over.photo_path.c_str()));
        found.push_back(left_over);
    }
    return found;
}

bool RemoveLeftOver(const std::string& path) {
    std::wstring wide = Utf8ToWide(path.c_str());
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(wide.c_str()) != FALSE;
}

bool PutBackLeftOver(const LeftOverFile& left_over) {
    std::wstring new_wide = Utf8ToWide(left_over.new_path.c_str());
    DWORD attributes = GetFileAttributesW(new_wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(new_wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN});
    return MoveFileExW(new_wide.c_str(), Utf8ToWide(left_over.photo_path.c_str()).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

void RemovePartialCopies(const std::string& folder) {
    WIN32_FIND_DATAW data;
    std::wstring pattern =
        Utf8ToWide(PathInFolder(folder.c_str(), std::string(".*") + kPartialCopySuffix).c_str());
    FindHandle find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return;
    size_t suffix = std::strlen(kPartialCopySuffix);
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        std::string name = WideToUtf8(data.cFileName);
        // The pattern also matches through short names: the whole name must fit.
        if (name.size() <= suffix + 1 || name[0] != '.' ||
            name.compare(name.size() - suffix, suffix, kPartialCopySuffix) != 0)
            continue;
        RemoveLeftOver(PathInFolder(folder.c_str(), name));
    } while (FindNextFileW(find.Get(), &data));
}
