// The batch renames of the rename page and the rename by label edit in the
// file list (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "operations/batch_loop_win.h"

// Renames old_path to new_path (UTF-8) in its folder, never onto another
// file. A name that changes only in case goes through a temporary name (Wine
// reports success for a case-only move but keeps the old name) and is
// refused when another file holds the new name in a case-sensitive folder;
// when its last step fails the file is moved back, and when even that fails
// *stranded (if given) receives the path the file is left under. temporary
// (a full path, null or empty: one is chosen) is the case-only rename's way.
bool RenameFileInFolder(const char* old_path, const char* new_path, std::string* stranded = nullptr,
                        const char* temporary = nullptr);

// The six batch renames; false when the targets could not be collected (or,
// for prefix and suffix, there is nothing to add).
bool ChangeExtensionCase(const BatchHost* host, bool upper);
bool RenumberFiles(const BatchHost* host, uint64_t offset);
bool AddPrefixSuffix(const BatchHost* host, const char* prefix, const char* suffix);
bool StripCharacters(const BatchHost* host, uint64_t first, uint64_t last);

// The end of a label edit of the file list's row: text is the typed name
// (UTF-8), null when the edit was cancelled. Renames the row's own file;
// true when the list may keep the typed label. *new_path receives the file's
// new full path when it was renamed (or where a failed rename left it), else
// stays empty.
bool RenameByLabelEdit(const BatchHost* host, const char* text, int row, std::string* new_path);
