// Helpers shared by the libFuzzer targets (portable engine, Linux only): a
// per-process scratch file for the APIs that take a path, and the split of
// one input into two parts.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// FuzzPath(name): the path of scratch file `name` in a folder of this
// process's own, removed at exit; stable for the process, so targets write it
// again for each input. WriteFuzzFile writes the bytes (truncating), false
// when the file cannot be written; ReadFuzzFile gives a file's bytes, empty
// when it cannot be read. FuzzFail stops the process with a message when an
// invariant fails, so that libFuzzer records the input as a crash.
#define FUZZ_CHECK(condition)                   \
    do {                                        \
        if (!(condition)) FuzzFail(#condition); \
    } while (0)

// An input of two parts: the first two bytes (little-endian) give the first
// part's length, cut to what follows; the second part is the rest.
struct FuzzSplit {
    const uint8_t* first;
    size_t first_size;
    const uint8_t* second;
    size_t second_size;
};

namespace fuzz_detail {

// Kept for the whole process (never destroyed), so that the removal at exit
// still finds them.
inline std::string& ScratchFolder() {
    static std::string* folder = new std::string;
    return *folder;
}

inline std::map<std::string, std::string>& ScratchFiles() {
    static std::map<std::string, std::string>* files = new std::map<std::string, std::string>;
    return *files;
}

inline void RemoveScratch() {
    for (const auto& entry : ScratchFiles()) std::remove(entry.second.c_str());
    if (!ScratchFolder().empty()) rmdir(ScratchFolder().c_str());
}

}  // namespace fuzz_detail

inline const std::string& FuzzPath(const char* name) {
    std::string& folder = fuzz_detail::ScratchFolder();
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vistarium-fuzz-" +
                 std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        std::atexit(fuzz_detail::RemoveScratch);
    }
    auto found = fuzz_detail::ScratchFiles().find(name);
    if (found != fuzz_detail::ScratchFiles().end()) return found->second;
    return fuzz_detail::ScratchFiles().emplace(name, folder + "/" + name).first->second;
}

inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && ok;
}

inline std::string ReadFuzzFile(const std::string& path) {
    std::string bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return bytes;
    char piece[65536];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0) bytes.append(piece, got);
    std::fclose(in);
    return bytes;
}

[[noreturn]] inline void FuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz invariant failed: %s\n", what);
    std::abort();
}

inline FuzzSplit SplitFuzzInput(const uint8_t* data, size_t size) {
    if (size < 2) return {data, 0, data + size, 0};
    size_t first = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
    if (first > size - 2) first = size - 2;
    return {data + 2, first, data + 2 + first, size - 2 - first};
}
