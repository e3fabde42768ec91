// The main window's handling of drawing, page switching, the file
// list's selection and sorting, and the Settings page's options (Win32 user
// interface). MainWindowProc hands every message here first.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

struct AppState;

// Handles what it knows of the message for the main window, the information
// container or the page panel. True when the message is answered with *result;
// false when it goes on to the rest of MainWindowProc and its common tail, of
// which the folder tree's part (FolderTreeNotify) has then already run here.
bool HandlePaneMessage(AppState* app, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                       LRESULT* result);

// The item-changed rule of the file list: a single newly selected row becomes
// current_file; the information pane and the image commands follow it.
void OnFileListItemChanged(AppState* app, const NMLISTVIEW* change);
// The histogram window shows current_file: from the viewer's pixels when the
// preview shows it, otherwise decoded from the file.
void UpdateHistogram(AppState* app);
// Path of the file list's row in current_folder (UTF-8).
std::string FileListRowPath(const AppState* app, int row);
