// Files by UTF-8 path on Windows: every path goes through the wide-character
// C library, so that names outside the ANSI code page open too.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/utime.h>

#include <cwchar>

#include "base/file_io.h"

std::FILE* OpenFileUtf8(const char* path, const char* mode) {
    return _wfopen(Utf8ToWide(path).c_str(), Utf8ToWide(mode).c_str());
}

bool SeekFile(std::FILE* stream, int64_t offset) {
    return _fseeki64(stream, offset, SEEK_SET) == 0;
}

int64_t TellFile(std::FILE* stream) {
    return _ftelli64(stream);
}

std::FILE* OpenScratchFile() {
    // The C library's tmpfile() writes to the root of the current drive,
    // which a user may not write to; the temporary folder is meant for this.
    const wchar_t* folder = _wgetenv(L"TEMP");
    if (folder == nullptr || *folder == 0) folder = _wgetenv(L"TMP");
    if (folder == nullptr || *folder == 0) return nullptr;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring path = folder;
        if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
        path += L"vistarium-" + std::to_wstring(_getpid()) + L"-" + std::to_wstring(++counter) +
                L".tmp";
        int fd = _wopen(path.c_str(),
                        _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_SHORT_LIVED,
                        _S_IREAD | _S_IWRITE);
        if (fd < 0) continue;
        std::FILE* stream = _wfdopen(fd, L"w+b");
        if (stream == nullptr) _close(fd);
        return stream;
    }
    return nullptr;
}

int DuplicateDescriptor(std::FILE* stream) {
    return _dup(_fileno(stream));
}

int OpenDescriptorForWriting(const char* path) {
    return _wopen(Utf8ToWide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}

int OpenDescriptorForAppending(const char* path) {
    return _wopen(Utf8ToWide(path).c_str(), _O_WRONLY | _O_APPEND | _O_BINARY);
}

long WriteDescriptor(int descriptor, const uint8_t* bytes, size_t count) {
    // The C library's count is an int: pieces stay well below it.
    unsigned piece = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
    return _write(descriptor, bytes, piece);
}

bool SeekDescriptor(int descriptor, int64_t offset) {
    return _lseeki64(descriptor, offset, SEEK_SET) == offset;
}

bool FlushDescriptorToDisk(int descriptor) {
    return _commit(descriptor) == 0;
}

int64_t DescriptorLength(int descriptor) {
    struct _stati64 status;
    return _fstati64(descriptor, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

int CloseDescriptor(int descriptor) {
    return _close(descriptor);
}

bool RemoveFileUtf8(const char* path) {
    return _wunlink(Utf8ToWide(path).c_str()) == 0;
}

int64_t FileLengthUtf8(const char* path) {
    struct _stati64 status;
    return _wstati64(Utf8ToWide(path).c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size)
                                                             : -1;
}

bool RenameNoReplace(const char* from, const char* to) {
    // The C library's rename does not replace an existing file on Windows.
    return _wrename(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str()) == 0;
}

bool RegularFileState(const char* path, RegularFile* file) {
    struct _stat64 info;
    if (_wstat64(Utf8ToWide(path).c_str(), &info) != 0) return false;
    if (!(info.st_mode & _S_IFREG)) return false;
    file->size = static_cast<uint64_t>(info.st_size);
    file->write_seconds = static_cast<int64_t>(info.st_mtime);
    file->write_nanoseconds = 0;  // the C library keeps whole seconds
    file->id = 0;                 // and has no file numbers
    file->read_only = !(info.st_mode & _S_IWRITE);
    return true;
}

bool SetFileWriteTimeUtf8(const char* path, int64_t seconds, int32_t) {
    struct _stat64 info;
    std::wstring wide = Utf8ToWide(path);
    if (_wstat64(wide.c_str(), &info) != 0) return false;
    // A read-only file takes no time: it is made writable for the moment.
    bool read_only = !(info.st_mode & _S_IWRITE);
    if (read_only) _wchmod(wide.c_str(), _S_IREAD | _S_IWRITE);
    struct __utimbuf64 times = {info.st_atime, static_cast<__time64_t>(seconds)};
    bool set = _wutime64(wide.c_str(), &times) == 0;
    if (read_only) _wchmod(wide.c_str(), _S_IREAD);
    return set;
}

bool MakeFileReadOnly(const char* path) {
    return _wchmod(Utf8ToWide(path).c_str(), _S_IREAD) == 0;
}
