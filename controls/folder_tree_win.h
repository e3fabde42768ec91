// The folder pane: the computer, its drives and their folders in a TreeViewer,
// loaded lazily and opened down to the selected path (Win32 user interface).
#pragma once

#include <windows.h>

#include "controls/tree_control_win.h"

constexpr int kFolderTreeControlId = 200;
constexpr size_t kFolderPathCapacity =
    1024;  // selected path and folder path buffers, terminator included

// Images of the "TreeImage" strip.
enum FolderTreeImage {
    kImageClosedFolder = 0,
    kImageOpenFolder = 1,
    kImageFixedDisk = 2,
    kImageRemovable = 3,
    kImageCdRom = 4,
    kImageRamDisk = 5,
    kImageNetwork = 6,
    kImageUnknownDrive = 7,
    kImageComputer = 8,
};

struct FolderTree {
    HWND owner;
    int control_id;
    HINSTANCE instance;
    char selected_path[kFolderPathCapacity];  // UTF-8: the folder the tree is to show
    TreeControl* tree;
};

// Creates the control (rect may be null: 0, 0, 1 x 1), loads "TreeImage", builds
// the tree open down to initial_path (UTF-8; null: the current directory) and shows it.
bool CreateFolderTree(FolderTree* folders, HINSTANCE instance, HWND owner, int control_id,
                      const RECT* rect, const char* initial_path);
// Destroys the control with all its entries and its image list.
void DestroyFolderTree(FolderTree* folders);
// Rebuilds the root, the drives and the chain down to the selected path, and
// selects that path's entry without notifying. False when there is no control.
bool RebuildFolderTree(FolderTree* folders);
// Lists the subfolders of folder_path (a buffer of kFolderPathCapacity bytes,
// restored on return) below entry, or in probe_only mode only marks entry
// expandable when it has one. With a selected path, only folders on the drive
// of that path are examined and the chain towards it is loaded and opened.
// Returns true when the folder was examined.
bool PopulateFolder(FolderTree* folders, char* folder_path, const char* selected_path,
                    TreeEntry* entry, bool probe_only);
// The owner's window procedure passes every message it handles here before
// default processing: loads a folder when its entry opens and keeps the path of
// a selected entry. Never changes the message's result.
void FolderTreeNotify(FolderTree* folders, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HWND FolderTreeWindow(const FolderTree* folders);
// The path the next rebuild opens and selects (UTF-8, cut at 1023 bytes).
void FolderTreeSetSelectedPath(FolderTree* folders, const char* path);
