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
std::string BuildDeletionCommandLine(const std::string& program_path,
                                     const DeferredPaths& deferred);

// The longest command line a new process accepts, in characters.
constexpr size_t kMaxCommandLine = 32766;
// The same command line split, where it would be longer than max_length, into
// several lines of consecutive paths (each for one run of the deletion
// program). A path too long for any line gets a line of its own.
std::vector<std::string> BuildDeletionCommandLines(const std::string& program_path,
                                                   const DeferredPaths& deferred,
                                                   size_t max_length);
