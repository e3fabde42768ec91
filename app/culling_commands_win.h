// The commands of going through a folder (Win32 user interface): the keys
// of the file list that rate and reject the selected photos.
#pragma once

#include <windows.h>

#include "app/commands_win.h"

struct AppState;

// A key-down meant for the file list that is one of its keys
// ("ListAccelerators"): sent as the key's command to the main window and
// taken out of the queue, so that the list's type-to-find never sees it.
// False for every other message.
bool TranslateListKey(AppState* app, MSG* message);

// IDC_RATE_0 to IDC_RATE_5 and IDC_REJECT: the selected photos rated.
bool OnRateCommand(AppState* app, const ControlEvent& event, LRESULT* result);
