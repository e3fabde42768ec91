// Rename by pattern: the plan of the target files, its preview, and the plan
// carried out with its journal kept for the undo (Win32 user interface).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "operations/batch_loop_win.h"

// The files a rename moved: old and new full path.
using RenamedFiles = std::vector<std::pair<std::string, std::string>>;

// False when the targets could not be collected; true also when the user
// cancelled the preview or the pattern could not be used (both reported).
// renamed receives what was renamed.
bool RenameByPattern(const BatchHost* host, const char* pattern, uint64_t offset,
                     RenamedFiles* renamed);
