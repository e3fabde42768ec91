// Conversion of the engine's UTF-8 texts to the code page of an export
// file: windows-1250 for the Slovenian interface, windows-1252 for the
// English one, or UTF-8 throughout (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum CodePage {
    kWindows1250 = 1250,
    kWindows1252 = 1252,
    kUtf8 = 65001,
};

// windows-1250 under the Slovenian language offset, windows-1252 otherwise.
CodePage CodePageOfLanguage(int language_offset);
// The name an HTML page declares for the code page: "windows-1250",
// "windows-1252" or "utf-8".
const char* CodePageCharsetName(CodePage code_page);
// The server's name of the code page in an SQL script: "cp1250", "latin1"
// (MariaDB's and MySQL's latin1 is windows-1252) or "utf8mb4".
const char* CodePageSqlName(CodePage code_page);

// Appends text, read as UTF-8, to out in the code page. A character the code
// page lacks becomes "?"; a byte that does not start a well-formed UTF-8
// sequence is copied unchanged, so texts taken byte for byte from a file
// (EXIF strings written in an 8-bit code page) keep their bytes. In UTF-8
// such a byte is taken as windows-1252 and converted, so that the result is
// always well-formed UTF-8.
// At most max_bytes characters are appended, so that a long text can be cut
// without converting all of it.
void AppendInCodePage(std::string* out, const char* text, CodePage code_page,
                      size_t max_bytes = SIZE_MAX);
std::string TextInCodePage(const char* text, CodePage code_page, size_t max_bytes = SIZE_MAX);
