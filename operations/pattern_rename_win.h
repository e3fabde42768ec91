// Rename by pattern: the plan of the target files, its preview, and the plan
// carried out with its journal kept for the undo (Win32 user interface).
#pragma once

#include <cstdint>

struct AppState;

// False when the targets could not be collected; true also when the user
// cancelled the preview or the pattern could not be used (both reported).
bool RenameByPattern(AppState* app, const char* pattern, uint64_t offset);

// 760: the pattern of field 761 and the offset of field 208.
void RenameByPatternFromFields(AppState* app);
