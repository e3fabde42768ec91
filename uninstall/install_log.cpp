// Reading the installer's record "install.log" line by line (portable engine).
#include "uninstall/install_log.h"

#include <cstring>

#include "base/file_io.h"

namespace {

bool StartsWithNoCase(const char* text, const char* key) {
    // Only text is folded to upper case, so key must be given in capitals. A text shorter than key
    // fails at its terminating zero, so nothing beyond it is read.
    for (; *key; ++text, ++key) {
        char c = *text;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != *key) return false;
    }
    return true;
}

}  // namespace

void CutLogLine(char* text) {
    text[std::strcspn(text, "\r\n")] = '\0';
}

bool ApplyLogLine(const char* text, LogSection* section, std::string* base) {
    if (StartsWithNoCase(text, "DIR=")) {
        *section = LogSection::Files;
        *base = text + 4;
        // Items are appended with no separator, so the base must bring its own: "DIR=C:\App" gives
        // "C:\App\". An empty base stays empty, which leaves its items relative.
        if (!base->empty() && base->back() != '\\') base->push_back('\\');
        return true;
    }
    if (StartsWithNoCase(text, "REG_LM=")) {
        *section = LogSection::LocalMachine;
        *base = text + 7;
        return true;
    }
    if (StartsWithNoCase(text, "REG_CR=")) {
        *section = LogSection::ClassesRoot;
        *base = text + 7;
        return true;
    }
    return false;
}

std::string JoinLogPath(const std::string& base, const std::string& item) {
    return base + item;
}

bool OpenInstallLog(InstallLog* log, const char* path) {
    *log = InstallLog{};
    log->file = OpenFileUtf8(path, "r");
    if (!log->file) return false;
    // The buffer must match the one in ReadInstallLogLine, or total_lines and line_number would
    // count different pieces. A line of 2000 characters counts as two in both.
    char piece[kLogPieceLength + 1];
    while (std::fgets(piece, sizeof piece, log->file)) ++log->total_lines;
    std::clearerr(log->file);
    std::rewind(log->file);
    return true;
}

bool ReadInstallLogLine(InstallLog* log, LogLine* line) {
    char piece[kLogPieceLength + 1];
    if (!log->file || !std::fgets(piece, sizeof piece, log->file)) return false;
    ++log->line_number;
    CutLogLine(piece);
    // Section and base live in the log between calls, so an item line takes those of the last key
    // line before it.
    line->is_key = ApplyLogLine(piece, &log->section, &log->base);
    line->section = log->section;
    line->base = log->base;
    line->item = line->is_key ? std::string() : std::string(piece);
    return true;
}

void CloseInstallLog(InstallLog* log) {
    if (log->file) std::fclose(log->file);
    log->file = nullptr;
}
