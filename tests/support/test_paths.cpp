// Paths the tests use: the real camera files, a scratch folder.
#include "support/test_paths.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string CorpusDir() {
    const char* env = std::getenv("VISTARIUM_CORPUS");
    for (std::string candidate : {std::string(env ? env : ""), std::string(VISTARIUM_CORPUS_DIR),
                                  std::string("/work/shared/corpus")}) {
#ifdef _WIN32
        // Under Wine the Linux file system is drive Z:.
        if (!candidate.empty() && candidate[0] == '/') candidate = "Z:" + candidate;
#endif
        std::error_code ec;
        if (!candidate.empty() && fs::is_directory(candidate, ec)) return candidate;
    }
    return "";
}

std::string ScratchDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("vistarium-test-" + name);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir.string();
}
