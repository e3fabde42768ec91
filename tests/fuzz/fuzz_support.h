// Helpers shared by the libFuzzer targets (portable engine, Linux only): a
// per-process scratch file for the APIs that take a path, and the split of
// one input into two parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The path of scratch file `name` in a folder of this process's own, removed
// at exit. Stable for the process, so targets write it again for each input.
const std::string& FuzzPath(const char* name);

// Writes the bytes to path (truncating); false when the file cannot be written.
bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size);

// The file's bytes, empty when it cannot be read.
std::string ReadFuzzFile(const std::string& path);

// Stops the process with a message when an invariant fails, so that
// libFuzzer records the input as a crash.
[[noreturn]] void FuzzFail(const char* what);
#define FUZZ_CHECK(condition) \
    do {                      \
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
FuzzSplit SplitFuzzInput(const uint8_t* data, size_t size);
