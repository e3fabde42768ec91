// Test folders on the Linux side mapped to drive letters of the test's Wine
// prefix (a symbolic link in $WINEPREFIX/dosdevices), and small file helpers (Win32 tests).
#pragma once

#include <string>

// Runs a shell command on the Linux side and returns its exit code (-1 when it cannot start).
int RunUnixShell(const std::string& command);
// The same with the Linux tools' folders first on PATH (exiftool, djpeg, jpegtran...).
int RunUnixTool(const std::string& command);
// text as one single-quoted word of a Linux shell command.
std::string UnixQuote(const std::string& text);
// What makes a Linux-side name of this test process unique: its process id
// and its Wine prefix. Tests run side by side in prefixes of their own, and
// each prefix's wineserver hands out the same small process ids, so the id
// alone names another test's files in /tmp.
std::string UnixProcessTag();
// A new empty folder /tmp/vistarium-<name>-<tag>; returns its Linux path, or "" on failure.
std::string MakeUnixScratch(const std::string& name);
// The Windows path of a Linux path (through drive Z:).
std::string WindowsPathOfUnix(const std::string& unix_path);
// Points drive `letter` (lower case) at a Linux folder; false when the prefix is unknown.
bool MapWineDrive(char letter, const std::string& unix_folder);
void UnmapWineDrive(char letter);
// Creates a folder (with its parents) or a file with the given bytes, by UTF-8 Windows path.
bool MakeFolder(const std::string& path);
bool MakeFile(const std::string& path, const std::string& bytes);
