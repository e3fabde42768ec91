// The new-name rules of the batch renames and the label edit, and the path
// helpers of the batch loop (portable engine). A name's case is changed in
// ASCII only, every other byte left as it is; names are compared for a clash
// as the file system compares them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The part of path after its last backslash or slash, searched from the end
// back to the second character; the whole path when there is none. A
// position inside path, not a copy; null for a null path.
const char* FileNameOf(const char* path);

// The pieces of a path: folder part (up to and including the separator),
// base name and extension (from the last dot on, the dot included). The dot
// is searched from the end back to the second character, the separator from
// the dot back to the second character.
struct PathParts {
    size_t base_start;  // end of the folder part
    size_t dot;         // start of the extension; path.size() when there is none
};
PathParts SplitPath(const std::string& path);

// ASCII-only case helpers.
char AsciiLower(char c);
char AsciiUpper(char c);
// Byte-by-byte comparison as unsigned values after lowering A to Z: the
// order of the renumbering.
int CompareNamesAscii(const std::string& a, const std::string& b);

// Names compared as the file system compares them for a clash: UTF-8 code
// points through the simple upper-case table Windows uses for names
// (Latin, Greek, Cyrillic, Armenian and full-width letters; no letter
// becomes two, so "ß" stays apart from "SS").
char32_t FileSystemUpper(char32_t c);
int CompareNamesAsFileSystem(const std::string& a, const std::string& b);
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// The path with its extension, dot included, in lower or upper case.
std::string ExtensionCaseName(const std::string& path, bool upper);
// False when there is nothing to add: both texts absent or empty, or the one
// given empty.
bool HasNameAffix(const char* prefix, const char* suffix);
// Folder part, prefix, base name, suffix, extension (a null text adds nothing).
std::string PrefixSuffixName(const std::string& path, const char* prefix, const char* suffix);
// The base name without its first `first` and last `last` characters.
std::string StripName(const std::string& path, uint64_t first, uint64_t last);

// Digits of the renumbered names for n targets: 3 below 1000, 4 below 10000,
// 5 from there on.
int NumberWidth(size_t count);
// folder, a backslash unless it already ends with one, the number zero-padded
// to width, and the old path's extension cut to its first 15 characters.
std::string RenumberedName(const std::string& folder, uint64_t number, int width,
                           const std::string& old_path);
// Sorts paths by CompareNamesAscii, null entries last, keeping equal names in
// their order.
void SortPathsForRenumber(std::vector<const char*>* paths);

// folder joined with name: a backslash between them unless the folder is
// empty or already ends with one.
std::string JoinFolder(const std::string& folder, const std::string& name);

// What a label edit with the typed text renames to.
struct LabelEditTarget {
    std::string path;        // the new full path
    std::string label;       // the label the row should show
    bool completed;          // ".jpg" was appended: the label is to be replaced
    bool confirm_extension;  // the extension is neither .jpg nor .jpeg: ask first
};
LabelEditTarget LabelEditTargetOf(const std::string& folder, const std::string& text);
// A name the user typed may not leave the folder or hold the characters
// Windows refuses in names: no separators, drive colons, wildcards, quotes,
// angle brackets, bars or control characters, and not "." or "..".
bool IsPlainFileName(const std::string& name);

// The first bar's position before file i of count: i * 100 / count rounded
// to the nearest integer, halves up; 0 for an empty batch.
int BatchPercent(size_t index, size_t count);
// The second bar during a transform: percent / 2 + pass * 50, within 0..100.
int TransformPercent(int pass, int percent);
