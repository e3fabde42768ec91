// Opening files by UTF-8 path on every platform (portable engine).
#pragma once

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

#ifdef _WIN32
std::wstring Utf8ToWide(const char* text);
std::string WideToUtf8(const wchar_t* text);
#endif
