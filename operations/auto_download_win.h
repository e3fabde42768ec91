// Auto download from removable media: on the arrival of a volume, every JPEG
// image on it is copied into a dated subfolder of the download folder (Win32 user interface).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "operations/download_progress_win.h"

struct AppState;
struct FolderTree;

// The main window's WM_DEVICECHANGE handler. On the arrival of a logical
// volume, with auto download on, downloads from the lowest drive letter of the
// unit mask, sets *result and returns true; otherwise returns false and the
// message takes its default course. ui null: the progress window and message box.
bool AutoDownloadOnDeviceChange(AppState* state, FolderTree* folders, WPARAM wparam, LPARAM lparam, LRESULT* result,
                                const DownloadUi* ui = nullptr);

// Copies the images below root_path (e.g. "E:\") into the download folder's
// subfolder named from the first image's UTC date with state->date_format.
// Only ever copies: an existing file is never overwritten. Afterwards, when
// the download took place, the subfolder becomes current_folder, the folder
// tree is rebuilt on it and the file list refilled. Returns true.
bool AutoDownload(AppState* state, FolderTree* folders, const char* root_path, const DownloadUi* ui = nullptr);

// Appends the images of folder and of all its subfolders (depth first: a
// folder's "*.jpg" files, then its "*.jpeg" files, then its subfolders) as full
// UTF-8 paths. Returns false when the user cancelled.
bool ScanForImages(const DownloadUi* ui, const std::string& folder, std::vector<std::string>* images);

// Creates every missing folder along path (UTF-8). Returns the number of path
// components handled, 0 on failure (an existing file of a component's name,
// a path longer than 260 characters, an empty path).
int CreateDirectoryPath(const char* path);
