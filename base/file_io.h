// Opening, reading and writing files by UTF-8 path on every platform
// (portable interface: file_io_posix.cpp and file_io_win.cpp hold the steps
// of each platform's file system, file_io.cpp the text conversions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// fopen with a UTF-8 path; on Windows the path goes through the wide-character
// C library so that names outside the ANSI code page open too.
std::FILE* OpenFileUtf8(const char* path, const char* mode);

// A new, empty file for reading and writing that is deleted when closed (the
// temporary folder on Windows, the system's on other platforms); null when
// none can be made.
std::FILE* OpenScratchFile();

// 64-bit seek and tell on a stdio stream.
bool SeekFile(std::FILE* stream, int64_t offset);
int64_t TellFile(std::FILE* stream);

// A second descriptor of a stream's file, for a writer that closes its own.
int DuplicateDescriptor(std::FILE* stream);

// The C library's descriptors: created (or emptied) for writing, a write of
// at most count bytes (the count written, or -1), a seek from the start, the
// flush to the disk, the length the file system holds (-1 on failure), the
// close (0 on success). errno tells why a call failed.
int OpenDescriptorForWriting(const char* path);
// An existing file opened for writing at its end (-1 when it cannot be).
int OpenDescriptorForAppending(const char* path);
long WriteDescriptor(int descriptor, const uint8_t* bytes, size_t count);
bool SeekDescriptor(int descriptor, int64_t offset);
bool FlushDescriptorToDisk(int descriptor);
int64_t DescriptorLength(int descriptor);
int CloseDescriptor(int descriptor);

// Removes a file by UTF-8 path; false when it could not be removed.
bool RemoveFileUtf8(const char* path);
// The length of a file by UTF-8 path, -1 when it cannot be read.
int64_t FileLengthUtf8(const char* path);

// Renames from to to, failing when to exists (a file or not).
bool RenameNoReplace(const char* from, const char* to);

// What the file system tells of a regular file: its length, its last-write
// time (seconds since 1970 and the nanoseconds the file system keeps beyond
// them), its number (0 where the C library has none: Windows) and whether it
// is read-only.
struct RegularFile {
    uint64_t size = 0;
    int64_t write_seconds = 0;
    int32_t write_nanoseconds = 0;
    uint64_t id = 0;
    bool read_only = false;
};
// False for a missing file or a folder.
bool RegularFileState(const char* path, RegularFile* file);
// Sets a file's last-write time (as above), leaving its last-access time; a
// read-only file takes it too.
bool SetFileWriteTimeUtf8(const char* path, int64_t seconds, int32_t nanoseconds);
// Takes the write permission away from a file.
bool MakeFileReadOnly(const char* path);

// UTF-8 and the UTF-16 of the Win32 wide-character calls (one wchar_t per
// UTF-16 unit); invalid input becomes U+FFFD.
std::wstring Utf8ToWide(const char* text);
std::string WideToUtf8(const wchar_t* text);
