// The preview of a rename plan: old and new name of every file, the names
// changed to avoid a clash marked, Rename or Cancel (Win32 user interface).
#pragma once

#include <windows.h>

#include <set>
#include <string>

#include "rules/rename_plan.h"

// The dialog's list of old and new names and the line above it.
constexpr int kPreviewList = 100;
constexpr int kPreviewSummary = 101;

// Shows the modal preview owned by owner; true when the user chose Rename.
// undated holds the old names of the files whose date is their file time.
bool ShowRenamePreview(HINSTANCE instance, HWND owner, const RenamePlan& plan,
                       const std::set<std::string>& undated);
