// Auto download from removable media: on the arrival of a volume, every JPEG
// image on it is copied into a dated subfolder of the download folder (Win32 user interface).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "operations/download_progress_win.h"

// Where and how the images are downloaded, and who owns the prompts.
struct DownloadTarget {
    HINSTANCE instance;
    HWND owner;
    const char* date_format;      // the subfolder's name pattern
    const char* download_folder;  // the folder the dated subfolders are made in (UTF-8)
    size_t max_path_bytes;        // a subfolder path must be shorter than this
    bool name_from_date_taken;  // the subfolder's date from the first image's date taken, else its
                                // file time
    bool pair_files = true;     // the RAW and sidecar files beside each photo are copied with it
};

// The drive whose arrival a WM_DEVICECHANGE message announces: root receives
// "X:\" of the lowest drive letter of a logical volume's unit mask. False for
// any other message.
bool ArrivedVolumeRoot(WPARAM wparam, LPARAM lparam, char root[4]);

// Copies the images below root_path (e.g. "E:\") into the download folder's
// subfolder named with the date format from the first image's date taken (when
// chosen and present) or the local date of its last write. Each copy is verified
// before it takes its name; a photo whose bytes the import record of the
// download folder holds, or that the subfolder holds already, is not copied
// again; a name held by another photo gets the next free " (N)". Only ever
// copies: an existing file is never overwritten, the card is only read.
// Returns the subfolder when the download took place, else an empty string.
// ui null: the progress window and message box.
std::string DownloadImages(const DownloadTarget& target, const char* root_path,
                           const DownloadUi* ui = nullptr);

// Appends the images of folder and of all its subfolders (depth first: a
// folder's "*.jpg" files, then its "*.jpeg" files, then its subfolders) as full
// UTF-8 paths. Returns false when the user cancelled.
bool ScanForImages(const DownloadUi* ui, const std::string& folder,
                   std::vector<std::string>* images);

// Creates every missing folder along path (UTF-8). Returns the number of path
// components handled, 0 on failure (an existing file of a component's name,
// a path longer than 260 characters, an empty path).
int CreateDirectoryPath(const char* path);
