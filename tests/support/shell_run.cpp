// Running a shell command from a native test: what it printed and how it
// ended, and paths quoted for its command line (native tests only).
#include "support/shell_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

ShellRun RunShell(const std::string& command, ErrorOutput errors) {
    std::string line = command;
    if (errors == ErrorOutput::Merged) line += " 2>&1";
    if (errors == ErrorOutput::Dropped) line += " 2>/dev/null";
    ShellRun run;
    std::FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return run;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    int status = pclose(pipe);
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool HaveCommand(const std::string& name) {
    return std::system(("command -v " + ShellQuote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ShellQuote(const std::string& text) {
    // Inside single quotes only a single quote itself is special: it ends
    // the quoted part, is written escaped, and a new quoted part begins.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
