// The auto download as the main window runs it (Win32 user interface).
#include "app/download_command_win.h"

#include <cstring>
#include <string>

#include "app/app_state_win.h"
#include "app/main_window_panes_win.h"
#include "controls/folder_tree_win.h"
#include "operations/auto_download_win.h"

// Runs the auto download for an arrived volume and shows its outcome in the main window. The
// device-change handler finds the volume's root and hands it to AutoDownload, which passes the
// app's settings on as a DownloadTarget. An empty result leaves current_folder, the tree and the
// list as they were.
bool AutoDownload(AppState* state, FolderTree* folders, const char* root_path,
                  const DownloadUi* ui) {
    DownloadTarget target = {state->instance,
                             state->main_window,
                             state->date_format,
                             state->auto_download_folder,
                             sizeof state->current_folder,
                             state->download_name_from_date_taken,
                             state->pair_files};
    std::string downloaded = DownloadImages(target, root_path, ui);
    if (downloaded.empty()) return true;
    // The extra byte copies the terminating null.
    std::memcpy(state->current_folder, downloaded.c_str(), downloaded.size() + 1);
    if (folders != nullptr) {
        // The path is set first, so that the rebuild finds it as the selected one.
        FolderTreeSetSelectedPath(folders, state->current_folder);
        RebuildFolderTree(folders);
    }
    ShowCurrentFolder(state);
    return true;
}

bool AutoDownloadOnDeviceChange(AppState* state, FolderTree* folders, WPARAM wparam, LPARAM lparam,
                                LRESULT* result, const DownloadUi* ui) {
    // Room for a root such as "E:\" and its null.
    char root[4];
    if (!ArrivedVolumeRoot(wparam, lparam, root) || !state->auto_download) return false;
    *result = AutoDownload(state, folders, root, ui) ? TRUE : FALSE;
    return true;
}
