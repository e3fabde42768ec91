// The file chooser for EXIF files and exports and the folder chooser for the
// auto download folder, on the platform's dialogs (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstddef>

// Runs the open (open true) or save dialog titled by text title_text.
// filter is a "description|pattern|" text (UTF-8), rewritten in place into the
// dialog's list: each "|" becomes a terminator. name is a UTF-8 buffer of
// name_size bytes; its content is offered as the initial name and the dialog
// takes at most name_size - 1 characters. An empty default extension makes
// the dialog append the chosen filter's extension to a name typed without one.
// True when a name was chosen and stands in name; false when cancelled (or
// the chosen name does not fit the buffer), name unchanged. A non-null
// file_type gives the list entry (from 1) the dialog starts on and receives
// the one chosen.
bool ChooseFile(HWND owner, char* name, size_t name_size, char* filter, int title_text, bool open,
                int* file_type = nullptr);

// The shell's folder browser. path is a UTF-8 buffer of path_size bytes (at
// least 260). True when a folder was chosen: path then holds it with a
// trailing backslash (empty for an item without a file-system path).
bool BrowseForFolder(HWND owner, char* path, size_t path_size);
