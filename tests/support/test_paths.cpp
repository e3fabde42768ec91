// Paths the tests use: the real camera files, a scratch folder; whole-file reads and writes.
#include "support/test_paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Scratch folders of this process, removed when it ends. The process id is
// part of each name, so tests running side by side (ctest -j, or several
// build trees at once) never share a folder.
std::vector<fs::path>& ScratchFolders() {
    static std::vector<fs::path> folders;
    return folders;
}

void RemoveScratchFolders() {
    for (const fs::path& dir : ScratchFolders()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

}  // namespace

std::string CorpusDir() {
    const char* env = std::getenv("VISTARIUM_CORPUS");
    for (std::string candidate : {std::string(env ? env : ""), std::string(VISTARIUM_CORPUS_DIR)}) {
#ifdef _WIN32
        // Under Wine the Linux file system is drive Z:.
        if (!candidate.empty() && candidate[0] == '/') candidate = "Z:" + candidate;
#endif
        std::error_code ec;
        if (!candidate.empty() && fs::is_directory(candidate, ec)) return candidate;
    }
    // Under CI the real camera files are required: a run without them would
    // pass while testing nothing of them.
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") {
        std::fprintf(stderr, "CI=true but the camera corpus (%s) is missing\n",
                     VISTARIUM_CORPUS_DIR);
        std::exit(3);
    }
    return "";
}

std::string ScratchDir(const std::string& name) {
    fs::path dir =
        fs::temp_directory_path() / ("vistarium-test-" + std::to_string(getpid()) + "-" + name);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    if (ScratchFolders().empty()) std::atexit(RemoveScratchFolders);
    ScratchFolders().push_back(dir);
    return dir.string();
}

std::string ReadTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteTestFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}
