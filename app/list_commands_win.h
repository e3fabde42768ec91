// What the main window offers around its file list and information pane:
// the context menus (one table of entries), Ctrl+A, copying paths and rows,
// the folder in Explorer, the status bar, the tooltips of the icon buttons,
// a folder dropped on the window and photos dragged out of the list
// (Win32 user interface).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

struct AppState;

// The two context menus.
enum class ContextMenuKind { FileList, InfoPane };

// The menu of kind as it stands now (entries enabled by the selection);
// the caller destroys it.
HMENU BuildContextMenu(const AppState* app, ContextMenuKind kind);
// WM_CONTEXTMENU of the main window: the menu of the file list or the
// information pane at the mouse (or, from the keyboard, at the focused row);
// the chosen entry goes to the command table as a WM_COMMAND. False when the
// message is not for either list.
bool OnListContextMenu(AppState* app, HWND window, WPARAM wparam, LPARAM lparam);

// The commands of the menus and of Ctrl+A, routed by the command table.
bool RunListCommand(AppState* app, int id);
// The full paths of the selected rows (or of the focused row), one a line.
std::string SelectedPathsText(const AppState* app);

// The status bar: created along with the panes, laid out at the bottom of
// the main window, its texts set again after the list or the selection
// changed (at once, or after the messages of a change have passed).
HWND CreateStatusBar(AppState* app);
int StatusBarHeight(const AppState* app);
void UpdateStatusBar(AppState* app);
void UpdateStatusBarSoon(AppState* app);
// The main window's message that UpdateStatusBarSoon posted: true when message is it.
bool OnStatusBarMessage(AppState* app, UINT message);
// The status bar's text of one part (0 photos, 1 selected, 2 the current photo).
std::string StatusBarText(const AppState* app, int part);

// The tooltips of the icon buttons of the Image page, naming their commands
// and keys; made again after a language switch.
void SetUpButtonTips(AppState* app);
// The tooltip text of an icon button, "" for none.
std::string ButtonTipText(const AppState* app, int id);

// WM_DROPFILES: a dropped folder is opened (a dropped photo opens its folder).
void OnFilesDropped(AppState* app, HDROP drop);
// Opens folder (UTF-8) in the list, as a choice in the folder tree does.
bool OpenFolder(AppState* app, const char* folder);

// LVN_BEGINDRAG of the file list: the selected photos handed to the shell
// as files (CF_HDROP), to be copied where they are dropped.
void OnFileListBeginDrag(AppState* app);
