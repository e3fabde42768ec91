// The file list (the JPEG files of the current folder with size and time) and
// the cell helpers shared with the information pane (Win32 user interface).
#pragma once

#include <windows.h>

#include <string>

// Image list with "ImageIcon", header dragging and grid lines, the three
// columns (Name, Size, Time, Date taken) with the saved layout applied
// ("List"/"Columns" value, may be null).
bool SetUpFileList(HWND list, HINSTANCE instance, const char* columns_layout);
// The "Columns" value for the list as it is now: display order and widths.
std::string FileListColumnLayout(HWND list);

// Lists the *.jpg and then the *.jpeg files of folder (UTF-8) and sorts them.
// Without refresh every row is replaced; with refresh the rows are rewritten in
// place, surplus rows removed and missing ones added. False only without a list.
// The date-taken cells (unless that column is narrowed to nothing) are read
// by a worker thread after the fill returns and set by a timer of the list
// while the thread's messages are served; sorted by that column, they are
// read before the sort.
bool FillFileList(HWND list, const char* folder, bool refresh, int sort_column,
                  bool sort_descending);
// Waits until every date-taken cell of the last fill is set.
void WaitForFileListDates(HWND list);
// Stops the date reader and frees what SetUpFileList attached to the list;
// called before the list is destroyed.
void ReleaseFileList(HWND list);

// The sort callback's comparison of the rows with item values a and b: the
// texts of the sort column (0 for none), ASCII case-insensitively, negated
// when descending; 0 when a row is missing.
int CompareListItems(LPARAM a, LPARAM b, HWND list, int sort_column, bool sort_descending);
// Sorts the rows in the order CompareListItems gives (stable), in n log n.
void SortFileList(HWND list, int sort_column, bool sort_descending);
// A click on column c: toggles or moves the sort state, moves the title marker
// (" +" ascending, " --" descending) and sorts.
void ClickFileListColumn(HWND list, int column, int* sort_column, bool* sort_descending);

// Text of one cell as UTF-8 (at most max_chars characters), "" when missing.
std::string CellText(HWND view, int row, int column, int max_chars = 254);
bool InsertRow(HWND view, int row, const char* text);
bool SetCell(HWND view, int row, int column, const char* text);
// Sets row's name to label (UTF-8) once the list view has ended the label
// edit that is under way and taken the typed text. Each call carries its own
// copy of the label.
void SetLabelAfterEdit(HWND list, int row, const std::string& label);
// Sets a column's title (UTF-8).
void SetColumnTitle(HWND view, int column, const char* title);
std::string ColumnTitle(HWND view, int column);
