// Paths the uninstaller could not remove while it ran, and the command line
// that hands them to the deletion program (portable engine).
#pragma once

#include <string>
#include <vector>

struct DeferredPaths {
    std::vector<std::string> paths;  // in the order deferred, UTF-8
};

// Appends a copy of path; an append that cannot allocate is dropped.
void DeferPath(DeferredPaths* deferred, const std::string& path);
void ReleaseDeferredPaths(DeferredPaths* deferred);

// One argument of the deletion program: the path with every space written
// as "|", a character no file name can hold, so no argument holds a space.
std::string EncodeDeletionArgument(const std::string& path);
// The deletion program's command line: its own path in double quotes, then a
// space and the encoded path for every deferred path, in order.
std::string BuildDeletionCommandLine(const std::string& program_path, const DeferredPaths& deferred);
