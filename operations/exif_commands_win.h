// The EXIF page's commands on the current file (save to a ".xif" file, copy
// to the clipboard in the "ExifData" format, replace from a file or from the
// clipboard) and the export of the file list (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstddef>

#include "metadata/export_list.h"

#include "operations/batch_loop_win.h"

// The flows once the file is chosen; each reports its own failure. image is
// the file the panes show (UTF-8).
bool SaveExifOfFile(const BatchHost* host, const char* image, const char* xif_path);
// The block goes to the clipboard in format; true when it was placed there.
bool CopyExifToClipboard(const BatchHost* host, const char* image, UINT format);
// The replace itself, without the question: image is rewritten in place
// through the durable replace, keeping its times and attributes. True when it was.
bool ReplaceExifOfFile(const BatchHost* host, const char* image, const char* xif_path);
bool ReplaceExifFromClipboardData(const BatchHost* host, const char* image, UINT format);
// The export of the target files to output_path, with the progress dialog;
// false only when the output could not be written.
bool ExportTargetFiles(const BatchHost* host, const char* output_path, bool with_metadata,
                       const ExportOptions& options = kExportDefaults);

// The commands as the page's buttons give them: question, file chooser
// (xif_name, of capacity bytes, holds the name last chosen), flow, messages.
// The replaces return true when the image was rewritten.
void SaveExifCommand(const BatchHost* host, const char* image, char* xif_name, size_t capacity);
bool ReplaceExifFromFileCommand(const BatchHost* host, const char* image, char* xif_name,
                                size_t capacity);
bool ReplaceExifFromClipboardCommand(const BatchHost* host, const char* image, UINT format);
// file_type is the export dialog's file type to offer (from 1) and receives
// the one chosen; it names the UTF-8 and CSV separator choices. readable
// gives the JSON export the readable value texts.
void ExportListCommand(const BatchHost* host, bool with_metadata, int* file_type,
                       bool readable = false);
