// Shared between the two halves of the "TreeViewer" control: the entry lists
// and the window (painting, scrolling, input) (Win32 user interface).
#pragma once

#include "controls/tree_control_win.h"

// Sends WM_COMMAND (id, code) with the entry to the parent window.
void TreeNotify(TreeControl* tree, int code, TreeEntry* entry);
// Invalidates one entry's row (or everything when its row is unknown), if redraw is on.
void TreeInvalidateEntry(TreeControl* tree, const TreeEntry* entry);
void TreeInvalidateAll(TreeControl* tree);
// Scrolls so that the entry's row is visible (after a layout).
void TreeScrollIntoView(TreeControl* tree, const TreeEntry* entry);
// Sets the vertical scroll position to first_row (clamped by the scroll bar).
void TreeScrollToRow(TreeControl* tree, int first_row);
// ASCII case-insensitive comparisons used by sorting, look-up and type-ahead.
bool TreeTextStartsWith(const char* text, const char* prefix, int prefix_length);
// Next entry in pre-order over the whole tree, collapsed branches included.
TreeEntry* TreeNextPreorder(const TreeEntry* entry);
LRESULT CALLBACK TreeWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
