// A copy of a photo that is trusted only once it has been read back: written
// under a temporary name beside its destination with every byte count
// checked, compared by length and SHA-256 with the source, and only then
// renamed to its final name (Win32 user interface).
#include "operations/verified_copy_win.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/checked_writer.h"
#include "base/file_io.h"
#include "base/sha256.h"
#include "rules/download_names.h"
#include "platform/holders_win.h"

namespace {

constexpr const char* kPartialSuffix = ".vistarium-part";
constexpr DWORD kChunk = 1u << 20;

HANDLE OpenForReading(const std::string& path) {
    return CreateFileW(Utf8ToWide(path.c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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
    UniqueHandle file(CreateFileW(Utf8ToWide(path.c_str()).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                   0, nullptr));
    return file.Valid() && SetFileTime(file.Get(), &times[0], &times[1], &times[2]) &&
           file.Close();
}

// The copy under the temporary name: written through the checked writer
// (every count, the flush to the disk and the length checked), its times
// set, then read back.
bool WriteAndCheck(const std::string& source, const std::string& partial, bool known, FileDigest* expected) {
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
    bool read = DigestOpenFile(in.Get(), &buffer, &copied,
                               [&](const char* data, DWORD size) { return WriteChecked(&out, data, size); });
    in.Close();
    // The source read now must still be the photo that was looked up.
    bool same = read && (!known || (copied.size == expected->size && copied.hash == expected->hash));
    if (!same) {
        DiscardCheckedWriter(&out);
        return false;
    }
    if (!CloseCheckedWriter(&out, true) || !CopyFileTimes(times, partial)) return false;
    UniqueHandle back(OpenForReading(partial));
    if (!back.Valid()) return false;
    FileDigest read_back;
    if (!DigestOpenFile(back.Get(), &buffer, &read_back, [](const char*, DWORD) { return true; })) return false;
    if (read_back.size != copied.size || read_back.hash != copied.hash) return false;
    *expected = copied;
    return true;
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

std::string PartialCopyPath(const std::string& target) {
    size_t cut = target.find_last_of('\\');
    std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    return folder + "." + name + kPartialSuffix;
}

bool CopyFileVerified(const std::string& source, const std::string& target, bool known, FileDigest* digest) {
    DWORD attributes = GetFileAttributesW(Utf8ToWide(source.c_str()).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    std::string partial = PartialCopyPath(target);
    std::wstring wide_partial = Utf8ToWide(partial.c_str());
    // A left-over of an earlier run under this name is only ever a copy in progress.
    SetFileAttributesW(wide_partial.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide_partial.c_str());
    bool ok = WriteAndCheck(source, partial, known, digest) &&
              MoveFileExW(wide_partial.c_str(), Utf8ToWide(target.c_str()).c_str(), MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileW(wide_partial.c_str());
        return false;
    }
    // The copy carries the source's attributes, not the temporary file's hidden one.
    DWORD kept = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE);
    SetFileAttributesW(Utf8ToWide(target.c_str()).c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    return true;
}

bool WriteCopyVerified(const std::string& source, const std::string& target,
                       const std::vector<uint8_t>& bytes) {
    FILETIME times[3];
    {
        UniqueHandle in(OpenForReading(source));
        if (!in.Valid() || !GetFileTime(in.Get(), &times[0], &times[1], &times[2])) return false;
    }
    std::string partial = PartialCopyPath(target);
    std::wstring wide_partial = Utf8ToWide(partial.c_str());
    SetFileAttributesW(wide_partial.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide_partial.c_str());
    Sha256 hash;
    Sha256Begin(&hash);
    Sha256Update(&hash, bytes.data(), bytes.size());
    FileDigest expected = {bytes.size(), Sha256FinishHex(&hash)};
    bool ok = false;
    CheckedWriter out;
    if (OpenCheckedWriter(&out, partial.c_str())) {
        SetFileAttributesW(wide_partial.c_str(), FILE_ATTRIBUTE_HIDDEN);
        if (WriteChecked(&out, bytes.data(), bytes.size()))
            ok = CloseCheckedWriter(&out, true) && CopyFileTimes(times, partial);
        else
            DiscardCheckedWriter(&out);
    }
    FileDigest read_back;
    ok = ok && DigestFile(partial, &read_back) && read_back.size == expected.size &&
         read_back.hash == expected.hash &&
         MoveFileExW(wide_partial.c_str(), Utf8ToWide(target.c_str()).c_str(),
                     MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileW(wide_partial.c_str());
        return false;
    }
    SetFileAttributesW(Utf8ToWide(target.c_str()).c_str(), FILE_ATTRIBUTE_NORMAL);
    return true;
}

void RemovePartialCopies(const std::string& folder) {
    WIN32_FIND_DATAW data;
    std::wstring pattern = Utf8ToWide(JoinFolderPath(folder, std::string(".*") + kPartialSuffix).c_str());
    FindHandle find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return;
    size_t suffix = std::strlen(kPartialSuffix);
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        std::string name = WideToUtf8(data.cFileName);
        // The pattern also matches through short names: the whole name must fit.
        if (name.size() <= suffix + 1 || name[0] != '.' ||
            name.compare(name.size() - suffix, suffix, kPartialSuffix) != 0)
            continue;
        std::wstring path = Utf8ToWide(JoinFolderPath(folder, name).c_str());
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find.Get(), &data));
}
