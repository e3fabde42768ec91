// Texts and rules of the file list that need no window: which names are
// listed, the row comparison and the time text (portable engine).
#pragma once

#include <string>

constexpr int kFileListColumns = 6;  // 0 Name, 1 Size, 2 Time, 3 Date taken, 4 Rating, 5 Pair
constexpr int kDateTakenColumn = 3;
constexpr int kRatingColumn = 4;
constexpr int kPairColumn = 5;

// True when the name's extension (after its last dot) is ext, ASCII
// case-insensitively ("a.JPG" with ".jpg"). Pattern matching through short
// 8.3 names lets "x.jpgx" match "*.jpg"; this test keeps such names out.
bool FileNameHasExtension(const char* name, const char* ext);

// Byte by byte, A-Z taken as a-z, bytes unsigned: the difference of the first
// differing pair, 0 when equal.
int CompareNoCase(const char* a, const char* b);

// "%.4d-%.2d-%.2d   %.2d:%.2d:%.2d" into out (at least 32 bytes).
void FormatListTime(int year, int month, int day, int hour, int minute, int second, char* out);

// The order of two cells of a column for the list's sort: CompareNoCase,
// negated when descending; in the date-taken column an empty cell (a photo
// without a date) comes after every date in both directions.
int CompareFileListCells(int column, const char* a, const char* b, bool descending);

// The Rating cell: one star per point ("\u2605"), the "Rejected" text, or
// empty for no rating and 0.
std::string RatingCellText(int rating);
// The Pair cell of a photo with a RAW file and/or an XMP sidecar beside it:
// "RAW", "XMP", "RAW + XMP", or empty.
std::string PairCellText(bool raw, bool sidecar);

// The filter box above the list, in its order: all photos, rated at least 1
// to 4 stars, rated 5, rejected, unrated (no rating or 0).
enum ListFilter : int {
    kFilterAll = 0,
    kFilterAtLeast1 = 1,  // 1 to 4: at least that many stars
    kFilterFive = 5,
    kFilterRejected = 6,
    kFilterUnrated = 7,
};
constexpr int kListFilterCount = 8;
// True when a photo with the rating is shown under the filter.
bool RatingPassesFilter(int rating, int filter);

// The order of two ratings for the list's sort: no rating and 0 before 1 and
// 1 to 5 upwards, negated when descending; rejected photos after all others
// in both directions.
int CompareRatings(int a, int b, bool descending);
