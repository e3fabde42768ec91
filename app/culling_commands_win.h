// The commands of going through a folder (Win32 user interface): the keys
// of the file list that rate and reject the selected photos.
#pragma once

#include <windows.h>

#include "operations/batch_loop_win.h"

struct AppState;

// A key-down meant for the file list that is one of its keys
// ("ListAccelerators"): sent as the key's command to the main window and
// taken out of the queue, so that the list's type-to-find never sees it.
// False for every other message.
bool TranslateListKey(AppState* app, MSG* message);

// The keys 0 to 5 and X (IDC_RATE_0 to IDC_RATE_5, IDC_REJECT): the
// selected photos of host's list rated.
void RateSelection(AppState* app, const BatchHost& host, int rating);

// IDC_DELETE (Del in the list, the Image page's button): the selected photos
// and their pair files to the Recycle Bin after one question naming the
// count (unless "ConfirmDelete" is off); then the photo after them is
// selected and shown. IDC_DELETE_REJECTED: every rejected photo of the
// folder, after one question listing them.
void DeleteSelectedPhotos(AppState* app);
void DeleteRejectedPhotos(AppState* app);

// Ctrl+1 to Ctrl+9 (target 0 to 8) and Ctrl+Shift+1 to Ctrl+Shift+9: the
// selected photos and their pair files copied or moved to the target's
// folder, which is asked for (and kept) when it has none yet; target -1 (the
// "Copy to..." and "Move to..." buttons) asks for a folder each time. After
// a move the photo after the moved ones is selected.
void CopySelectionTo(AppState* app, const BatchHost& host, int target, bool move);
