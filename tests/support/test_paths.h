// Paths the tests use: the real camera files, a scratch folder.
#pragma once

#include <string>

// Folder of real camera JPEG files, or "" when it is absent (tests then skip).
std::string CorpusDir();
// A new empty scratch folder for one test, of this process only; removed when the process ends.
std::string ScratchDir(const std::string& name);
