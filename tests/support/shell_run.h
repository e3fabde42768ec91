// Running a shell command from a native test: what it printed and how it
// ended, and paths quoted for its command line (native tests only).
#pragma once

#include <string>

// Where the command's error output goes.
enum class ErrorOutput {
    Shown,    // to the test's own error output
    Merged,   // into the kept output, in the order written
    Dropped,  // nowhere
};

struct ShellRun {
    int status = -1;  // the exit status; -1 when the shell did not start or the command was killed
    std::string out;  // everything it wrote to its standard output
};

// Runs command with /bin/sh and waits for it to end.
ShellRun RunShell(const std::string& command, ErrorOutput errors = ErrorOutput::Shown);

// Whether the shell finds a program of that name.
bool HaveCommand(const std::string& name);

// text as one word of a shell command line, whatever characters it holds.
std::string ShellQuote(const std::string& text);
