// Paths the tests use: the real camera files, a scratch folder; whole-file reads and writes.
#pragma once

#include <string>

// Folder of real camera JPEG files, or "" when it is absent (tests then skip).
std::string CorpusDir();
// A new empty scratch folder for one test, of this process only; removed when the process ends.
std::string ScratchDir(const std::string& name);

// The whole content of a file, read in binary ("" when it cannot be read).
std::string ReadTestFile(const std::string& path);
// Writes data as the whole content of a file, in binary.
void WriteTestFile(const std::string& path, const std::string& data);
