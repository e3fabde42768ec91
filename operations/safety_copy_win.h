// The safety copy around a rewrite of a photo in place (lossless transforms,
// EXIF replace): a copy of its own for every file and run in the temporary
// folder, the file's times and attributes kept, and the copy put back when
// the rewrite fails (Win32 user interface).
#pragma once

#include <windows.h>

#include <string>

struct JpegFile;

// The file's creation, last-access and last-write times.
struct FileTimes {
    FILETIME creation;
    FILETIME last_access;
    FILETIME last_write;
};

// What CopyToTempFile made: the copy's path (UTF-8), the file's times and attributes.
struct SafetyCopy {
    std::string temp_path;
    FileTimes times;
    DWORD attributes;
};

enum class CopyResult {
    Made,
    Unavailable,  // missing, read-only, or opened by another program
    NotMade,      // the copy itself could not be written
};

// Reads the file's times (opening it without sharing, so a file another
// program holds is refused) and attributes, refuses a read-only file, and
// copies it to a new file in the temporary folder that no earlier copy
// occupies; the copy's read-only bit is cleared.
CopyResult CopyToTempFile(const char* path, SafetyCopy* copy);
// Puts the saved times and attributes back on the file and then deletes the
// copy. False, with the copy kept, when they could not be set.
bool RestoreFileState(const char* path, const SafetyCopy& copy);

// Copies the safety copy back over the file, restores its times and
// attributes, checks the bytes and deletes the copy. False, with the copy
// kept, when the file could not be put back.
bool PutBackSafetyCopy(const char* path, const SafetyCopy& copy);

enum class RewriteResult {
    Done,          // rewritten, times and attributes kept, copy gone
    Refused,       // the file cannot be rewritten now (file->error = CannotOpenImage)
    NoSafetyCopy,  // nothing was touched: the copy could not be made
    Failed,        // the rewrite failed (file->error) and the file is as it was
    NotPutBack,    // the rewrite failed and the file could not be put back: the copy is kept
};

// The rewrite: writes output_path new from source_path (the safety copy).
using RewriteFunction = bool (*)(JpegFile* file, const char* source_path, const char* output_path,
                                 void* user);

// Rewrites path in place through its safety copy; *copy tells where the copy
// is when the result is NotPutBack.
RewriteResult RewriteInPlace(JpegFile* file, const char* path, RewriteFunction rewrite, void* user,
                             SafetyCopy* copy);

// Seen by tests: called after the safety copy is made and before the rewrite.
void SetSafetyCopyObserver(void (*observer)(const char* path, const SafetyCopy& copy));

// Tells the user what a rewrite that did not succeed left behind: the file's
// error report, "Cannot write file" when no safety copy could be made, and
// where the safety copy is when the file could not be put back. Nothing for
// Done and for the codes that have no message (a cancel among them).
void ReportRewrite(HINSTANCE instance, HWND owner, RewriteResult result, const JpegFile* file,
                   const char* path, const SafetyCopy& copy);
