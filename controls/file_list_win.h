// The file list (the JPEG files of the current folder with size and time) and
// the cell helpers shared with the information pane (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The identity of a file on its volume, kept by a rename; index 0 is unknown.
struct FileIdentity {
    uint32_t volume = 0;
    uint64_t index = 0;
    bool Known() const { return index != 0; }
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};

// Image list with "ImageIcon", header dragging and grid lines, the three
// columns (Name, Size, Time, Date taken) with the saved layout applied
// ("List"/"Columns" value, may be null).
bool SetUpFileList(HWND list, HINSTANCE instance, const char* columns_layout);
// The "Columns" value for the list as it is now: display order and widths.
std::string FileListColumnLayout(HWND list);

// Lists the *.jpg and then the *.jpeg files of folder (UTF-8) and sorts them.
// Every row is replaced; with refresh the rows that were selected and focused
// are selected and focused again where they show the same files, also under
// new names: by identity after FileListKeepSelection, otherwise a row whose
// name has gone follows the one entry of a new name with its size and times.
// False only without a list.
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
// True while a fill is clearing and restoring the selection: the selection
// notifications it causes are not the user's.
bool FileListIsRestoring();
// The identity of the file at path; false when it cannot be read.
bool FileIdentityOf(const char* path, FileIdentity* identity);
// Reads the cells of the row of the file at path (UTF-8, in the listed folder)
// again after a command rewrote it: size, time and date taken. False when the
// list shows no such row or the file cannot be read.
bool RefreshFileListRow(HWND list, const char* path);
// The byte count and last-write time (FILETIME as 64 bits) of the file of a
// row as the list last read them; false without such a row.
bool FileListRowStamp(HWND list, int row, uint64_t* size, uint64_t* write_time);
// What another module of the list (the thumbnail view) is told: a fill of
// the folder ended, a row's file was rewritten, the list is released. Set
// once per list; null functions are skipped.
struct FileListObserver {
    void (*filled)(HWND list, const char* folder) = nullptr;
    void (*row_changed)(HWND list, int row) = nullptr;
    void (*released)(HWND list) = nullptr;
};
void SetFileListObserver(HWND list, const FileListObserver& observer);
// Remembers the selected and focused rows with their files' identities, for
// the next refresh to find them again after an operation renames them.
void FileListKeepSelection(HWND list, const char* folder);
// Forgets what FileListKeepSelection remembered, used or not.
void FileListDropKeptSelection(HWND list);
// The row of a file that the last refresh found under a new name with that
// identity, or -1.
int FindFileListRow(HWND list, const FileIdentity& identity);
// The new name under which the last refresh found a selected or focused file
// whose old name (UTF-8, no folder) had gone, by the same byte count and
// creation and last-write times where exactly one new entry had them; "" when
// it followed no such file.
std::string FileListFollowedName(HWND list, const char* old_name);

int CompareListItems(LPARAM a, LPARAM b, HWND list, int sort_column, bool sort_descending);
// The rating of a row's photo as the list read it (kNoRating when none), and
// the rating a command just wrote into it, shown in its cell; both wait for
// the head reader first.
int FileListRowRating(HWND list, int row);
// The ListFilter of the fills from now on: a filtered fill lists only the
// photos whose rating passes it (rules/file_list_text.h), reading each
// photo's rating before its row is listed; kFilterAll lists every photo.
void SetFileListFilter(HWND list, int filter);
void SetFileListRowRating(HWND list, int row, int rating);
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
