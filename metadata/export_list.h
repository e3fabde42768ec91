// The list export: the header data and EXIF entries of many images written
// into one file as tab-separated text, an HTML page, an SQL script, CSV or
// JSON (portable engine; the Windows progress dialog and the command line
// both drive it).
#pragma once

#include <cstdint>

// Called before each image with the number of images read so far, their
// total and the next image's path; returns false to stop (Cancel). The
// images read before the stop are still written.
using ExportProgress = bool (*)(void* user, int32_t done, int32_t count, const char* path);

// What the user chose beside the format.
struct ExportOptions {
    bool utf8;       // text, HTML and SQL in UTF-8 with whole values (CSV and JSON always are)
    char separator;  // between the fields of CSV: ',' or, for some locales' spreadsheets, ';'
    bool readable;   // JSON values in the readable texts, as the window shows them
};
constexpr ExportOptions kExportDefaults = {false, ',', false};

// The options of file type index (from 1) of the export's save dialog
// (text 850): 1 to 3 the 8-bit text, HTML and SQL, 4 CSV, 5 CSV with ";",
// 6 JSON, 7 to 9 text, HTML and SQL in UTF-8.
ExportOptions ExportOptionsOfFileType(int index);

// Writes the export of paths[0..count) to output_path, in the format of its
// extension and the code page of the current language (UTF-8 for CSV, JSON
// and when options.utf8 is set); EXIF entries are read only when with_exif
// is set. Null paths are passed over. An image that cannot be read
// contributes what its reading filled. The output is replaced whole: False
// only when it cannot be created or written, and then a file that was at
// output_path is as it was and nothing new is left.
bool ExportList(const char* output_path, const char* const* paths, int32_t count, bool with_exif,
                ExportProgress progress, void* progress_user,
                const ExportOptions& options = kExportDefaults);
