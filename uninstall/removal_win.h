// Removal of what the install log lists: files, COM servers, folders and
// registry entries (Win32 side of the uninstaller).
#pragma once

#include <windows.h>

#include "uninstall/deferred_paths.h"

// Handed to the uninstaller's dialog when it is created.
struct RemoverDialog {
    HINSTANCE instance = nullptr;  // also the owner of the error box
    HFONT title_font = nullptr;
    DeferredPaths* deferred = nullptr;  // what could not be removed while running
};

// Works through "install.log" in the current directory, showing the item in
// hand in status_id and the progress (0 to 65535) in progress_id, then deletes
// the log. False (after an error box) when the log cannot be opened.
bool RunRemoval(RemoverDialog* record, HWND dialog, int progress_id, int status_id);

// Deletes the value or key named by item_path below base_path of hive and
// then each key on the item path, deepest first, while it has no subkeys.
// The base key itself is never removed. True when the last step succeeded.
bool DeleteRegistryEntry(HKEY hive, const wchar_t* base_path, const wchar_t* item_path);

// Calls the exported "DllUnregisterServer" of a COM server, when it loads and
// has one.
void UnregisterComServer(const wchar_t* path);
