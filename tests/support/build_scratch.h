// Scratch folders and files for the EXIF transfer and export tests, inside
// the build folder: each test has its own, so that tests run in parallel,
// and builds of other presets or worktrees running at the same time, never
// share one.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A new empty folder for one test, removed by the next call with the same name.
inline std::string BuildScratchDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(VISTARIUM_BINARY_DIR) / "test-scratch" / name;
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Writes the bytes to dir/name and returns the path.
inline std::string WriteFileBytes(const std::string& dir, const std::string& name,
                                  const std::vector<uint8_t>& bytes) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}
