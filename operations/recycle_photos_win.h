// Moving photos, with their pair files, to the Recycle Bin through the
// shell's file operation, undo allowed (Win32 user interface).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct RecycleOutcome {
    std::vector<std::string> recycled;  // photos that went, with their pair files
    std::vector<std::string> kept;      // photos that are still there
};

// Each photo (full UTF-8 path) and, with pair_files, the RAW and sidecar
// files beside it, as one shell operation that puts them in the Recycle
// Bin. Where the Recycle Bin cannot take them (a drive without one), the
// shell asks before it would delete them outright, and a No keeps them;
// they are never deleted outright without that question. owner owns the
// shell's questions.
RecycleOutcome RecyclePhotos(HWND owner, const std::vector<std::string>& photos, bool pair_files);

// The pair files of each photo (full paths), for the confirmation's count.
std::vector<std::string> PairFilePathsOf(const std::string& photo);
