// The new-name rules of the batch renames and the label edit, and the path
// helpers of the batch loop (portable engine).
#include "rules/batch_names.h"

#include <algorithm>
#include <cstring>

namespace {

// Works out new names purely on path strings, without touching the disk. SplitPath finds where the
// base name starts and where the extension begins, and the rename rules rebuild the path around
// those two positions. Case rules cover ASCII letters alone, so the bytes of other UTF-8
// characters pass through unchanged.
bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

// Returns a pointer into path, valid as long as path is. A separator at index 0 is not looked at,
// so "/a" comes back whole.
const char* FileNameOf(const char* path) {
    if (!path) return nullptr;
    size_t length = std::strlen(path);
    for (size_t i = length; i > 1; --i)
        if (IsSeparator(path[i - 1])) return path + i;
    return path;
}

// For "C:\a.b\pic.jpg" base_start is 7 and dot is 10. Without an extension dot stays at the path's
// size, so callers can take the text from dot on and get an empty string.
PathParts SplitPath(const std::string& path) {
    PathParts parts = {0, path.size()};
    // The dot is looked for in the last name only: a dot of a folder is no
    // extension.
    for (size_t i = path.size(); i > 1; --i) {
        if (IsSeparator(path[i - 1])) break;
        if (path[i - 1] == '.') {
            parts.dot = i - 1;
            break;
        }
    }
    for (size_t i = parts.dot; i > 1; --i) {
        if (IsSeparator(path[i - 1])) {
            parts.base_start = i;
            break;
        }
    }
    return parts;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Bytes compare as unsigned, which puts non-ASCII characters after ASCII ones; when one name
// begins the other, the shorter comes first.
int CompareNamesAscii(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(AsciiLower(a[i]));
        auto y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

// The next code point of UTF-8 text from *i on; a byte that starts no valid
// sequence stands for itself, apart from every character (0xDC00 + byte).
char32_t NextCodePoint(const std::string& text, size_t* i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(*i);
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    if (lead < 0x80 || extra == 0 || *i + static_cast<size_t>(extra) >= text.size()) {
        ++*i;
        return lead < 0x80 ? lead : 0xDC00 + lead;
    }
    char32_t code = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = byte(*i + static_cast<size_t>(k));
        if ((next & 0xC0) != 0x80) {
            ++*i;
            return 0xDC00 + lead;
        }
        code = (code << 6) | (next & 0x3F);
    }
    *i += static_cast<size_t>(extra) + 1;
    return code;
}

}  // namespace

char32_t FileSystemUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    struct Pairs {
        char32_t first, last;
        bool upper_even;
    };
    // Latin Extended-A and -B, Greek and Coptic, Cyrillic, Latin Extended Additional.
    static const Pairs kPairs[] = {
        {0x100, 0x12F, true},   {0x132, 0x137, true},  {0x139, 0x148, false},
        {0x14A, 0x177, true},   {0x179, 0x17E, false}, {0x1CD, 0x1DC, false},
        {0x1DE, 0x1EF, true},   {0x1F8, 0x21F, true},  {0x222, 0x233, true},
        {0x3D8, 0x3EF, true},   {0x460, 0x481, true},  {0x48A, 0x4BF, true},
        {0x4C1, 0x4CE, false},  {0x4D0, 0x52F, true},  {0x1E00, 0x1E95, true},
        {0x1EA0, 0x1EFF, true},
    };
    for (const Pairs& pair : kPairs)
        if (c >= pair.first && c <= pair.last) return (c % 2 == 0) == pair.upper_even ? c : c - 1;
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;  // Greek
    if (c == 0x3C2) return 0x3A3;                                                   // final sigma
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c >= 0x3CD && c <= 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0x561 && c <= 0x586) return c - 0x30;    // Armenian
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;  // full-width Latin
    return c;
}

int CompareNamesAsFileSystem(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t x = FileSystemUpper(NextCodePoint(a, &i));
        char32_t y = FileSystemUpper(NextCodePoint(b, &j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return CompareNamesAsFileSystem(a, b) == 0;
}

std::string ExtensionCaseName(const std::string& path, bool upper) {
    std::string name = path;
    for (size_t i = SplitPath(path).dot; i < name.size(); ++i)
        name[i] = upper ? AsciiUpper(name[i]) : AsciiLower(name[i]);
    return name;
}

bool HasNameAffix(const char* prefix, const char* suffix) {
    bool has_prefix = prefix && prefix[0];
    bool has_suffix = suffix && suffix[0];
    return has_prefix || has_suffix;
}

// "C:\a\pic.jpg" with "x_" and "_1" becomes "C:\a\x_pic_1.jpg"; a null affix adds nothing.
std::string PrefixSuffixName(const std::string& path, const char* prefix, const char* suffix) {
    PathParts parts = SplitPath(path);
    std::string name = path.substr(0, parts.base_start);
    if (prefix) name += prefix;
    name.append(path, parts.base_start, parts.dot - parts.base_start);
    if (suffix) name += suffix;
    name.append(path, parts.dot, std::string::npos);
    return name;
}

std::string StripName(const std::string& path, uint64_t first, uint64_t last) {
    PathParts parts = SplitPath(path);
    uint64_t length = parts.dot - parts.base_start;
    uint64_t start = std::min<uint64_t>(first, length);
    uint64_t end = last < length ? length - last : 0;
    // Removing 4 and 4 from a base of 6 gives start 4 and end 2; without this the unsigned end -
    // start would wrap. The base becomes empty instead.
    if (end < start) end = start;
    std::string name = path.substr(0, parts.base_start);
    name.append(path, parts.base_start + start, end - start);
    name.append(path, parts.dot, std::string::npos);
    return name;
}

int NumberWidth(size_t count) {
    if (count < 1000) return 3;
    if (count < 10000) return 4;
    return 5;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

std::string RenumberedName(const std::string& folder, uint64_t number, int width,
                           const std::string& old_path) {
    std::string digits = std::to_string(number);
    // The width is a minimum: 7 at width 3 gives "007", while a longer number keeps all its
    // digits.
    if (digits.size() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    PathParts parts = SplitPath(old_path);
    // Keeps at most 15 bytes of the old extension, its dot included.
    return JoinFolder(folder, digits + old_path.substr(parts.dot, 15));
}

void SortPathsForRenumber(std::vector<const char*>* paths) {
    std::stable_sort(paths->begin(), paths->end(), [](const char* a, const char* b) {
        // Null paths go last, and two nulls count as equal, which keeps the ordering valid for the
        // sort.
        if (!a || !b) return a && !b;
        return CompareNamesAscii(a, b) < 0;
    });
}

LabelEditTarget LabelEditTargetOf(const std::string& folder, const std::string& text) {
    LabelEditTarget target = {JoinFolder(folder, text), text, false, false};
    size_t dot = text.size() > 1 ? text.rfind('.') : std::string::npos;
    // A name with no dot, or just a leading one, is completed: ".png" becomes ".png.jpg".
    if (dot == std::string::npos || dot == 0) {
        target.path += ".jpg";
        target.label += ".jpg";
        target.completed = true;
        return target;
    }
    std::string extension = text.substr(dot);
    target.confirm_extension =
        !SameNameIgnoringCase(extension, ".jpg") && !SameNameIgnoringCase(extension, ".jpeg");
    return target;
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Unsigned, so that UTF-8 bytes from 128 up are not taken for control characters below 32.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || std::strchr("\\/:*?\"<>|", c)) return false;
    }
    return true;
}

int BatchPercent(size_t index, size_t count) {
    if (count == 0) return 0;
    uint64_t i = index;
    uint64_t n = count;
    // Rounds to the nearest percent in integers: 2 of 3 gives 403 / 6 = 67.
    return static_cast<int>((200 * i + n) / (2 * n));
}

int TransformPercent(int pass, int percent) {
    // Each pass fills half of the bar: pass 1 at 50 percent shows 75.
    int value = percent / 2 + pass * 50;
    return std::clamp(value, 0, 100);
}
