// The thumbnail view of the file list: the same list view in its icon mode,
// each photo's thumbnail made by worker threads (visible cells first, then
// the others), kept in a bounded cache, with a placeholder while it is made
// and a "damaged" one, whose tooltip gives the file's error, for a photo that
// cannot be read (Win32 user interface).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

// The cell sizes at 96 DPI of the small, medium and large thumbnails.
constexpr int kThumbnailCells[3] = {96, 160, 256};
// The memory the cached thumbnails of one list may take: at 160 pixels at
// 96 DPI some 2,000 of them.
constexpr int64_t kThumbnailCacheBytes = int64_t{160} << 20;

// Shows the list as thumbnails of cell x cell pixels (turned upright when
// upright), or, with on false, as its details again. What was pending is
// given up. A change of cell or upright makes every thumbnail again.
void ShowFileListThumbnails(HWND list, bool on, int cell, bool upright);
bool FileListShowsThumbnails(HWND list);
// The texts of the damaged placeholder's tooltip, by the status of
// MakeThumbnail (ThumbnailStatus: cannot open, not handled, damaged, memory).
void SetThumbnailErrorTexts(HWND list, const std::vector<std::string>& texts);

// The answer to the list's LVN_GETDISPINFOW: the image of a row (its
// thumbnail, the placeholder while it is made, or the damaged one); a row
// without a thumbnail is queued first. False when the list shows no thumbnails.
bool AnswerThumbnailDispInfo(HWND list, NMLVDISPINFOW* info);
// The answer to LVN_GETINFOTIPW: a damaged photo's error. False otherwise.
bool AnswerThumbnailInfoTip(HWND list, NMLVGETINFOTIPW* tip);

// Called by the file list: a fill of folder (UTF-8) gives up what was pending
// and queues every row; a row whose file was rewritten is made again.
void ThumbnailsAfterFill(HWND list, const char* folder);
void ThumbnailOfRowChanged(HWND list, int row);
// Frees the workers and the cache; called before the list is destroyed.
void ReleaseFileListThumbnails(HWND list);

// What the thumbnails of a list have done, for tests and measurement.
struct ThumbnailCounts {
    int64_t made = 0;      // pictures put into the cache
    int64_t damaged = 0;   // photos that could not be read
    int64_t given_up = 0;  // jobs dropped by a fill or a change of view
    int pending = 0;       // jobs queued or being made
    int cached = 0;        // thumbnails in the cache now
    int capacity = 0;      // the most it holds
};
ThumbnailCounts CountThumbnails(HWND list);
// Takes the finished thumbnails into the cache now (the list's timer does it
// while messages are served).
void CollectThumbnails(HWND list);
// The cell of a row as shown: cell x cell blue-green-red pixels, rows top
// first, no padding; false when the row has no thumbnail in the cache.
bool ThumbnailCellPixels(HWND list, int row, std::vector<uint8_t>* pixels, int* cell);
