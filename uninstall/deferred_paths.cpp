// Paths the uninstaller could not remove while it ran, and the command line
// that hands them to the deletion program (portable engine).
#include "uninstall/deferred_paths.h"

#include <new>

void DeferPath(DeferredPaths* deferred, const std::string& path) {
    try {
        deferred->paths.push_back(path);
    } catch (const std::bad_alloc&) {
        // Dropped: the path stays on disk, which is the safe outcome.
    }
}

void ReleaseDeferredPaths(DeferredPaths* deferred) {
    std::vector<std::string>().swap(deferred->paths);
}

std::string EncodeDeletionArgument(const std::string& path) {
    std::string argument = path;
    for (char& c : argument) {
        if (c == ' ') c = '|';
    }
    return argument;
}

std::string BuildDeletionCommandLine(const std::string& program_path,
                                     const DeferredPaths& deferred) {
    std::string line = "\"" + program_path + "\"";
    for (const std::string& path : deferred.paths) {
        line += ' ';
        line += EncodeDeletionArgument(path);
    }
    return line;
}

std::vector<std::string> BuildDeletionCommandLines(const std::string& program_path,
                                                   const DeferredPaths& deferred,
                                                   size_t max_length) {
    std::vector<std::string> lines;
    std::string head = "\"" + program_path + "\"";
    std::string line = head;
    for (const std::string& path : deferred.paths) {
        std::string argument = EncodeDeletionArgument(path);
        if (line.size() > head.size() && line.size() + 1 + argument.size() > max_length) {
            lines.push_back(line);
            line = head;
        }
        line += ' ';
        line += argument;
    }
    if (line.size() > head.size()) lines.push_back(line);
    return lines;
}
