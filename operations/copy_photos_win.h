// Copying and moving photos, with their pair files, to a folder through the
// verified copy of the auto download: each file written under a hidden part
// name, read back and compared by length and SHA-256, and only then named;
// a move removes a source only after every file of its photo is verified
// there (Win32 user interface).
#pragma once

#include <string>
#include <vector>

#include "operations/batch_loop_win.h"

enum class CopyMode { Copy, Move };

struct CopyOutcome {
    std::vector<std::pair<std::string, std::string>> done;  // photo, its copy (full paths)
    std::vector<std::string> same;  // photos the folder already holds with the same bytes: skipped
    std::vector<std::string>
        failed;  // photos not copied (or not moved): their sources are as they were
};

// Copies (or moves) each photo (full UTF-8 path) and, with pair_files, its
// RAW and sidecar files into folder. A name that a different file holds
// takes the next free " (2)", the photo's pair files the same base name; a
// photo the folder holds under its name with the same bytes is skipped.
// A photo whose copy or any pair file's copy fails leaves nothing of itself
// in the folder and, for a move, keeps every source. run reports each
// failure (may be null).
CopyOutcome CopyPhotosToFolder(BatchRun* run, const std::vector<std::string>& photos,
                               const std::string& folder, CopyMode mode, bool pair_files);

// The selected photos of host's list to folder, with the progress dialog;
// then the list lists its folder again. Nothing without a selection.
CopyOutcome CopySelectedPhotos(const BatchHost* host, const std::string& folder, CopyMode mode);
