// Reading the installer's record "install.log" line by line (portable engine).
//
// The log is a sequence of sections. A key line ("DIR=", "REG_LM=", "REG_CR=",
// in any ASCII case) starts a section and sets its base; every other line,
// empty ones included, is an item of the current section. Before the first key
// line the section is a files section with an empty base.
#pragma once

#include <cstdio>
#include <string>

enum class LogSection { Files, LocalMachine, ClassesRoot };

// The log is read in pieces of at most this many characters; each piece is
// one line, so a longer line is read as several lines.
constexpr int kLogPieceLength = 1022;

struct LogLine {
    bool is_key = false;  // a key line: section and base changed
    LogSection section = LogSection::Files;
    std::string base;  // the current section's base after this line
    std::string item;  // the item text, for item lines (as written)
};

struct InstallLog {
    std::FILE* file = nullptr;
    int total_lines = 0;  // lines counted when the log was opened
    int line_number = 0;  // lines read so far, counting from 1
    LogSection section = LogSection::Files;
    std::string base;
};

// Opens the log at path (UTF-8), counts its lines and goes back to its start.
// False when it cannot be opened.
bool OpenInstallLog(InstallLog* log, const char* path);
// Reads the next line into *line; false at the end of the log.
bool ReadInstallLogLine(InstallLog* log, LogLine* line);
void CloseInstallLog(InstallLog* log);

// Applies one line (already cut at its first CR or LF) to the section state;
// returns true when it was a key line.
bool ApplyLogLine(const char* text, LogSection* section, std::string* base);
// Cuts a piece at its first carriage return or line feed, in place.
void CutLogLine(char* text);
// A files-section item's full path: the base and the item simply joined.
std::string JoinLogPath(const std::string& base, const std::string& item);
