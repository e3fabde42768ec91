// Texts and rules of the file list that need no window: which names are
// listed, the row comparison and the time text (portable engine).
#pragma once

constexpr int kFileListColumns = 4;  // 0 Name, 1 Size, 2 Time, 3 Date taken
constexpr int kDateTakenColumn = 3;

// True when the name's extension (after its last dot) is ext, ASCII
// case-insensitively ("a.JPG" with ".jpg"). Pattern matching through short
// 8.3 names lets "x.jpgx" match "*.jpg"; this test keeps such names out.
bool FileNameHasExtension(const char* name, const char* ext);

// Byte by byte, A-Z taken as a-z, bytes unsigned: the difference of the first
// differing pair, 0 when equal.
int CompareNoCase(const char* a, const char* b);

// "%.4d-%.2d-%.2d   %.2d:%.2d:%.2d" into out (at least 32 bytes).
void FormatListTime(int year, int month, int day, int hour, int minute, int second, char* out);

// Two file names in Explorer's order: the names without their extensions
// first, then the extensions; digits by their value, letters ASCII
// case-insensitively, a name that is the start of the other first
// ("IMG_9.jpg", "IMG_10.jpg"; "20220601_100000.jpg", "20220601_100000 (2).jpg").
int CompareFileNames(const char* a, const char* b);

// The order of two cells of a column for the list's sort: names by
// CompareFileNames, the other columns by CompareNoCase,
// negated when descending; in the date-taken column an empty cell (a photo
// without a date) comes after every date in both directions.
int CompareFileListCells(int column, const char* a, const char* b, bool descending);
