// Small rules of the removal shared by its steps: progress, COM servers,
// folder parts and the choice of language (portable engine).
#pragma once

#include <string>

// Progress bar position after line_number of total_lines lines: the nearest
// integer to line_number * 65535 / total_lines, kept within 0 to 65535.
int RemovalProgress(int line_number, int total_lines);

// True for a path longer than 4 characters ending in ".dll" or ".ocx" (ASCII
// case-insensitive): a COM server to unregister before it is deleted.
bool IsComServerPath(const std::string& path);

// The folder part of a path, cut at its last backslash; false when the path
// has no backslash or the folder part is empty or a drive root, which are
// never removed.
bool FolderOfPath(const std::string& path, std::string* folder);

// True for "X:\..." and "\\server\..." paths, which mean the same whatever
// the current directory is.
bool IsAbsoluteWindowsPath(const std::string& path);

// The uninstaller's language: English for primary language 9, Slovenian for
// every other language. Returns the language offset.
int RemoverLanguageOffset(int primary_language);
