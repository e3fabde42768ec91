// Writing files so that nothing is lost or cut short: the temporary names
// and the whole-file replace built on the durable replace (portable engine;
// the steps on the file system are in safe_write_posix.cpp and
// safe_write_win.cpp).
#include "base/safe_write.h"

#include <cstdint>
#include <cstdio>

#include <cstring>

namespace {

// The longest file name the file systems take: 255 UTF-16 units on Windows,
// 255 bytes on Linux; UTF-8 bytes are never fewer than UTF-16 units.
constexpr size_t kLongestName = 255;

// The short form of a temporary name for a name too long to take the long
// one: ".vistarium-" and 16 hexadecimal digits of the name's FNV-1a hash.
std::string ShortTemporaryName(const std::string& name, const char* suffix) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(".vistarium-") + digits + suffix;
}

}  // namespace

std::string TemporaryPathOf(const char* path, const char* suffix) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    std::string temporary = std::string(".") + name + suffix;
    if (temporary.size() > kLongestName) temporary = ShortTemporaryName(name, suffix);
    return std::string(path, name) + temporary;
}

bool PhotoNameOfNewFileIn(const char* name, const std::vector<std::string>& names,
                          std::string* photo_name) {
    // The short form reads as a long one too (of a photo "vistarium-..."): a
    // photo of the folder whose short form it is comes first.
    if (std::strncmp(name, ".vistarium-", 11) == 0)
        for (const std::string& photo : names)
            if (std::string(".") + photo + kNewFileSuffix != name &&
                ShortTemporaryName(photo, kNewFileSuffix) == name) {
                *photo_name = photo;
                return true;
            }
    return PhotoNameOfNewFile(name, photo_name);
}

std::string NewFilePathOf(const char* path) {
    return TemporaryPathOf(path, kNewFileSuffix);
}

std::string PartialCopyPath(const std::string& target) {
    return TemporaryPathOf(target.c_str(), kPartialCopySuffix);
}

bool PhotoNameOfNewFile(const char* name, std::string* photo_name) {
    size_t length = std::strlen(name);
    size_t suffix = sizeof kNewFileSuffix - 1;
    if (length < suffix + 2 || name[0] != '.') return false;
    if (std::strcmp(name + length - suffix, kNewFileSuffix) != 0) return false;
    std::string photo(name + 1, length - suffix - 1);
    if (photo.find_first_of("\\/:") != std::string::npos) return false;
    *photo_name = photo;
    return true;
}

bool ReplaceWholeFile(const char* path, const void* bytes, size_t count, DurableReplace* replace) {
    DurableReplace own;
    if (!replace) replace = &own;
    if (!BeginWholeFileReplace(replace, path)) return false;
    if (!WriteChecked(&replace->writer, bytes, count)) {
        AbandonDurableReplace(replace);
        return false;
    }
    return CommitDurableReplace(replace, nullptr, nullptr);
}
