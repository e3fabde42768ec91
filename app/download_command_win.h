// The auto download as the main window runs it: the app's download settings
// in, the downloaded folder shown afterwards (Win32 user interface).
#pragma once

#include <windows.h>

#include "operations/download_progress_win.h"

struct AppState;
struct FolderTree;

// The main window's WM_DEVICECHANGE handler. On the arrival of a logical
// volume, with auto download on, downloads from the lowest drive letter of the
// unit mask, sets *result and returns true; otherwise returns false and the
// message takes its default course. ui null: the progress window and message box.
bool AutoDownloadOnDeviceChange(AppState* state, FolderTree* folders, WPARAM wparam, LPARAM lparam,
                                LRESULT* result, const DownloadUi* ui = nullptr);

// Downloads the images below root_path (e.g. "E:\") with the app's download
// folder and date format. When the download took place, its subfolder becomes
// current_folder, the folder tree is rebuilt on it and the file list refilled.
// Returns true.
bool AutoDownload(AppState* state, FolderTree* folders, const char* root_path,
                  const DownloadUi* ui = nullptr);
