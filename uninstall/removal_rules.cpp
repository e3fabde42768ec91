// Small rules of the removal shared by its steps: progress, COM servers,
// folder parts and the choice of language (portable engine).
#include "uninstall/removal_rules.h"

#include <cstdint>

#include "base/texts.h"

int RemovalProgress(int line_number, int total_lines) {
    if (total_lines <= 0 || line_number <= 0) return 0;
    if (line_number >= total_lines) return 65535;
    int64_t scaled = static_cast<int64_t>(line_number) * 65535;
    return static_cast<int>((scaled + total_lines / 2) / total_lines);
}

bool IsComServerPath(const std::string& path) {
    if (path.size() <= 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return tail == ".dll" || tail == ".ocx";
}

bool FolderOfPath(const std::string& path, std::string* folder) {
    size_t cut = path.rfind('\\');
    // A cut at 0, as in "\file.txt", would leave an empty folder part.
    if (cut == std::string::npos || cut == 0) return false;
    std::string part = path.substr(0, cut);
    // "C:" and "\\server" name no folder of the product.
    if (part.size() == 2 && part[1] == ':') return false;
    // For "\\server\file" the part is "\\server", with no backslash after the first two, so it is
    // refused; "\\server\share\file" yields "\\server\share".
    if (part.size() >= 2 && part[0] == '\\' && part[1] == '\\' &&
        part.find('\\', 2) == std::string::npos)
        return false;
    *folder = part;
    return true;
}

bool IsAbsoluteWindowsPath(const std::string& path) {
    // "C:file" fails here for lack of the backslash, since it depends on the current directory of
    // that drive.
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
        char d = path[0];
        return (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
    }
    return path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
}

int RemoverLanguageOffset(int primary_language) {
    return primary_language == 9 ? kEnglish : kSlovenian;
}
