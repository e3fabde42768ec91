// Scratch files and input splitting of the libFuzzer targets (portable
// engine, Linux only).
#include "fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Kept for the whole process (never destroyed), so that the removal at exit
// still finds them.
std::string& ScratchFolder() {
    static std::string* folder = new std::string;
    return *folder;
}

std::map<std::string, std::string>& ScratchFiles() {
    static std::map<std::string, std::string>* files = new std::map<std::string, std::string>;
    return *files;
}

// Each file goes before the folder, because rmdir takes only an empty directory.
void RemoveScratch() {
    for (const auto& entry : ScratchFiles()) std::remove(entry.second.c_str());
    if (!ScratchFolder().empty()) rmdir(ScratchFolder().c_str());
}

}  // namespace

// The first call fixes the folder and registers the removal; later calls find the folder name set
// and skip both. The returned reference stays valid while other names are added, since a std::map
// never moves its elements.
const std::string& FuzzPath(const char* name) {
    std::string& folder = ScratchFolder();
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vistarium-fuzz-" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        std::atexit(RemoveScratch);
    }
    auto found = ScratchFiles().find(name);
    if (found != ScratchFiles().end()) return found->second;
    return ScratchFiles().emplace(name, folder + "/" + name).first->second;
}

bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, out) == size;
    // The close comes first in the expression, so the stream is closed even after a short write,
    // and a failure to flush buffered bytes also gives false.
    return std::fclose(out) == 0 && ok;
}

std::string ReadFuzzFile(const std::string& path) {
    std::string bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return bytes;
    char piece[65536];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0) bytes.append(piece, got);
    std::fclose(in);
    return bytes;
}

void FuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz invariant failed: %s\n", what);
    // abort skips the atexit handlers, so the scratch files stay behind after a failed check.
    std::abort();
}

FuzzSplit SplitFuzzInput(const uint8_t* data, size_t size) {
    // Too short for a length prefix: both parts are empty, and the bytes are dropped.
    if (size < 2) return {data, 0, data + size, 0};
    size_t first = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
    // With size 10, the bytes 3, 0 give parts of 3 and 5 bytes; 3, 1 ask for 259, are cut to 8 and
    // leave the second part empty.
    if (first > size - 2) first = size - 2;
    return {data + 2, first, data + 2 + first, size - 2 - first};
}
