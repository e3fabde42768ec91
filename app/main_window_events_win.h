// What the main window's panes do on its activation, its control colours,
// the file list's selection and the histogram's data (Win32 user interface).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

struct AppState;

// The main window's activation: the help popup ends when it loses the focus,
// and the clipboard's EXIF data is looked for again.
void OnMainWindowActivate(AppState* app, WPARAM wparam);
// The answer to WM_CTLCOLORBTN and WM_CTLCOLORSTATIC: transparent text on the
// button face.
LRESULT PaneControlColour(const AppState* app, WPARAM wparam);

// The item-changed rule of the file list: a single newly selected row becomes
// current_file; the information pane and the image commands follow it.
void OnFileListItemChanged(AppState* app, const NMLISTVIEW* change);
// The preview, the information pane, the Image page's commands and the
// histogram showing current_file.
void ShowCurrentFileInPanes(AppState* app);
// The histogram window shows current_file: from the viewer's pixels when the
// preview shows it, otherwise decoded from the file.
void UpdateHistogram(AppState* app);
// Path of the file list's row in current_folder (UTF-8).
std::string FileListRowPath(const AppState* app, int row);
