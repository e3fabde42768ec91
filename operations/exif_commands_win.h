// The EXIF page's commands on the current file (save to a ".xif" file, copy
// to the clipboard in the "ExifData" format, replace from a file or from the
// clipboard) and the export of the file list (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;

// The flows once the file is chosen; each reports its own failure.
bool SaveExifOfCurrentFile(AppState* app, const char* xif_path);
bool CopyExifToClipboard(AppState* app);
// The replace itself, without the question: the current file is rewritten in
// place through its safety copy, keeping its times and attributes.
bool ReplaceExifOfCurrentFile(AppState* app, const char* xif_path);
bool ReplaceExifFromClipboardData(AppState* app);
// The export of the target files to output_path, with the progress dialog;
// false only when the output could not be written.
bool ExportTargetFiles(AppState* app, const char* output_path);

// The commands as the page's buttons give them: question, file chooser,
// flow, messages.
void SaveExifCommand(AppState* app);                  // 229
void CopyExifCommand(AppState* app);                  // 230
void ReplaceExifFromFileCommand(AppState* app);       // 231
void ReplaceExifFromClipboardCommand(AppState* app);  // 232
void ExportListCommand(AppState* app);                // 256
