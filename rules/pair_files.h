// The pair files of a photo: the files beside a JPEG with its base name and
// a RAW extension, or ".xmp" (a sidecar), which travel with it through every
// rename, delete, copy and move (portable engine).
#pragma once

#include <string>
#include <vector>

#include "rules/rename_plan.h"

// True for the extensions of camera RAW files (".cr2", ".nef", ".dng", ...)
// and, for IsPairExtension, ".xmp" too; the dot included, ASCII case ignored.
bool IsRawExtension(const std::string& ext);
bool IsPairExtension(const std::string& ext);

// True when the name's extension is ".jpg" or ".jpeg", case ignored.
bool IsJpegName(const std::string& name);

// The pair files of the JPEG named jpeg_name among the names of its folder:
// the same base name (ASCII case ignored, as the file system compares) and a
// pair extension; RAW files first, then the sidecar, each in folder order.
std::vector<std::string> PairFilesOf(const std::string& jpeg_name,
                                     const std::vector<std::string>& folder_names);

// The name a pair file takes when its JPEG is named new_jpeg_name: the
// JPEG's new base name and the pair's own extension, its case kept.
std::string PairNameFor(const std::string& pair_name, const std::string& new_jpeg_name);

// The RAW pair and the sidecar of a JPEG, by name ("" when it has none);
// the sidecar's name when it has a RAW pair but no sidecar yet.
struct PhotoPairs {
    std::string raw;
    std::string sidecar;
    bool sidecar_exists = false;
};
PhotoPairs PairsOf(const std::string& jpeg_name, const std::vector<std::string>& folder_names);

// Adds to the plan the renames of the pair files of every JPEG it renames
// (folder_names: every name in the plan's folder). Each pair file follows
// its JPEG's new base name. Before anything moves, every new name of a pair
// file is checked: one that a file outside the batch holds, or that another
// file of the batch gets, makes the whole plan fail (false, clash set to the
// name), since giving the pair another name than its photo would split it.
bool AddPairFilesToPlan(RenamePlan* plan, const std::vector<std::string>& folder_names,
                        std::string* clash);
