// Writing files so that nothing is lost or cut short: the temporary names
// and the whole-file replace built on the durable replace (portable engine;
// the steps on the file system are in safe_write_posix.cpp and
// safe_write_win.cpp).
#include "base/safe_write.h"

#include <cstring>

std::string TemporaryPathOf(const char* path, const char* suffix) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return std::string(path, name) + "." + name + suffix;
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
