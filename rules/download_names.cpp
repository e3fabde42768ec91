// Names and paths of the auto download: the dated subfolder name, the folders
// a download path needs, and the JPEG extension check (portable engine).
#include "rules/download_names.h"

#include <cstring>

namespace {

int AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Code points of a UTF-8 string (continuation bytes not counted).
size_t CharacterCount(const char* text) {
    size_t count = 0;
    // A two-byte letter such as é counts once, because its second byte has the form 10xxxxxx and
    // is passed over.
    for (; *text != '\0'; ++text)
        if ((static_cast<unsigned char>(*text) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

void FormatFolderName(const char* format, int year, int month, int day, char* out,
                      size_t capacity) {
    size_t length = 0;
    if (out == nullptr) return;
    if (format == nullptr || capacity == 0) {
        out[0] = '\0';
        return;
    }
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out[length++] = *p++;
        } else {
            ++p;
            int width = 0;
            while (*p >= '0' && *p <= '9') {
                width = width * 10 + (*p - '0');
                if (width > 16) width = 16;
                ++p;
            }
            if (*p == '\0') break;
            int selector = AsciiLower(static_cast<unsigned char>(*p++));
            int value = selector == 'y'   ? year
                        : selector == 'm' ? month
                        : selector == 'd' ? day
                                          : -1;
            if (selector == 'y' || selector == 'm' || selector == 'd') {
                char digits[16];
                int count = 0;
                unsigned magnitude = value < 0 ? 0u : static_cast<unsigned>(value);
                do {
                    digits[count++] = static_cast<char>('0' + magnitude % 10);
                    magnitude /= 10;
                } while (magnitude != 0);
                int total = count > width ? count : width;
                if (length + static_cast<size_t>(total) >= capacity) break;
                for (int i = count; i < width; ++i) out[length++] = '0';
                while (count > 0) out[length++] = digits[--count];
            }
        }
        if (length >= capacity) break;
    }
    out[length] = '\0';
}

int DirectoryPathFolders(const char* path, std::vector<std::string>* folders) {
    if (folders != nullptr) folders->clear();
    // The limit counts characters, not bytes; folders is already cleared, so a refused path leaves
    // an empty list.
    if (path == nullptr || path[0] == '\0' || CharacterCount(path) > kDirectoryPathLimit) return 0;
    size_t length = std::strlen(path);
    int components = 0;
    size_t start = 0;
    while (start < length) {
        const char* separator = std::strchr(path + start, '\\');
        size_t end = separator != nullptr ? static_cast<size_t>(separator - path) : length;
        // "E:\a\b" is walked as "E:", "E:\a" and "E:\a\b". The drive is left out of folders but
        // still counted, so the result is 3.
        bool skipped = end == 0 || path[end - 1] == ':' || path[end - 1] == '\\';
        if (!skipped && folders != nullptr) folders->emplace_back(path, end);
        ++components;
        start = end + 1;
    }
    return components;
}

bool HasExtension(const char* name, const char* extension) {
    if (name == nullptr || extension == nullptr) return false;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) return false;
    const char* a = dot + 1;
    const char* b = extension;
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (AsciiLower(static_cast<unsigned char>(*a)) !=
            AsciiLower(static_cast<unsigned char>(*b)))
            return false;
    return *a == '\0' && *b == '\0';
}

std::string JoinFolderPath(const std::string& folder, const std::string& name) {
    // The empty test comes first because back() needs a non-empty string.
    if (folder.empty() || folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

std::string NumberedName(const std::string& name, int number) {
    if (number <= 1) return name;
    size_t dot = name.rfind('.');
    // A name whose only dot is its first character has no extension here: ".abc" becomes ".abc
    // (2)".
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(number) + ")" + name.substr(dot);
}

std::string FillCounts(const char* text, long long first, long long second) {
    std::string out;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        // Reading p[1] is within bounds even at the last character, where it is the terminator.
        // Inserted numbers are not scanned again.
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
            out += std::to_string(p[1] == '1' ? first : second);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
