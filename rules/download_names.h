// Names and paths of the auto download: the dated subfolder name, the folders
// a download path needs, and the JPEG extension check (portable engine).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The longest subfolder name FormatFolderName is asked for.
constexpr size_t kFolderNameCapacity = 255;
// Paths longer than this many characters are refused by CreateDirectoryPath.
constexpr size_t kDirectoryPathLimit = 260;

// Writes the subfolder name for a date through format: "%Ny", "%Nm", "%Nd" give
// year, month and day zero-padded to at least N digits (N at most 16), case-
// insensitive; "%" with any other letter is dropped. At most `capacity`
// characters are written; `out` must hold capacity + 1 bytes for the terminator.
void FormatFolderName(const char* format, int year, int month, int day, char* out, size_t capacity);

// The walk of CreateDirectoryPath without touching the disk: fills `folders`
// with every prefix of path (up to each backslash, then the whole path) that
// must exist as a folder, in order, leaving out empty prefixes and drives
// ("E:"). Returns the number of components walked, 0 for an empty path or one
// longer than kDirectoryPathLimit characters.
int DirectoryPathFolders(const char* path, std::vector<std::string>* folders);

// True when the name's extension (after its last dot) is exactly `extension`,
// ASCII case-insensitive. FindFirstFile("*.jpg") also matches "x.jpgx" through
// its short name, so every found name is checked with this.
bool HasExtension(const char* name, const char* extension);

// folder, a backslash unless folder is empty or already ends with one, then name.
std::string JoinFolderPath(const std::string& folder, const std::string& name);

// The name a copy takes when `name` is held by a different photo: number 2
// gives "IMG_0001 (2).JPG", the number before the extension (after the whole
// name when it has no dot); number 1 gives the name itself.
std::string NumberedName(const std::string& name, int number);

// text with "%1" replaced by first and "%2" by second (the counts of a
// numbered text such as "%1 new photos, %2 already imported").
std::string FillCounts(const char* text, long long first, long long second);
