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
