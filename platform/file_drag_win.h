// Files handed to the shell by drag and drop: a data object holding their
// paths as CF_HDROP, and the drag itself (Win32 user interface).
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

// A data object offering paths (full Windows paths) as CF_HDROP in global
// memory; the caller releases it. Null without memory or paths.
IDataObject* CreateFileDropData(const std::vector<std::wstring>& paths);
// Drags paths out for a copy (the left button is down); the effect the
// target chose, DROPEFFECT_NONE when the drag was cancelled or failed.
DWORD DragFilesOut(const std::vector<std::wstring>& paths);
