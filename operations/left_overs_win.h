// What an interrupted rewrite in place can leave in a folder, cleared at
// start-up and before each batch (Win32 user interface).
#pragma once

#include <windows.h>

// Looks for new files (".NAME.vistarium-new") in folder: one whose photo is
// there is removed (the rewrite never took the photo's place), as is one
// that is incomplete; where the photo is missing or empty and the new file
// complete, the user is asked (Yes, No) whether to put it in the photo's
// place, and it is kept when the answer is No. Returns true when a photo
// was put back (the file list then needs a refill).
bool ClearLeftOvers(HINSTANCE instance, HWND owner, const char* folder);

// At start-up: what an interrupted run left anywhere it wrote. The folders
// the batches of the last run noted beside settings_path are cleared as
// ClearLeftOvers does, of partial copies too, and so is every subfolder of
// the download folder (null: none), where an interrupted download leaves its
// partial copies; then the note goes. Returns true when a photo was put back.
bool ClearLeftOversOfLastRun(HINSTANCE instance, HWND owner, const char* settings_path,
                             const char* download_folder);

// Earlier versions of the program kept a safety copy of a photo during a
// rewrite in the temporary folder, "vistarium-<digits>-<digits>.jpg"; a
// crash could leave the only good copy of a photo there. True for exactly
// such a name.
bool IsEarlierSafetyCopyName(const wchar_t* name);
// The number of such copies in folder that are not empty and start with a
// JPEG's SOI marker.
int CountEarlierSafetyCopies(const char* folder);
// At start-up: when the temporary folder holds such copies, tells the user
// in one message where they are and how many there are; opens, changes and
// removes nothing (one of them may be someone's only copy). Returns the number.
int TellOfEarlierSafetyCopies(HINSTANCE instance, HWND owner);
