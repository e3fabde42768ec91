// Rewriting a photo so that it is never lost or cut short (portable
// interface; the steps that touch the file system are the platform's).
//
// The new content goes to a new hidden file beside the photo, named
// ".NAME.vistarium-new", through a CheckedWriter. Commit flushes it to the
// disk, checks its length, lets the caller check that it reads back whole,
// carries the photo's file times and attributes over to it, and only then
// puts it in the photo's place with one replace that keeps the name. The
// photo's own bytes are never opened for writing, so a failure at any step
// leaves the photo as it was; the new file is then removed.
//
//     DurableReplace replace;
//     if (BeginDurableReplace(&replace, path) && Produce(path, &replace.writer))
//         CommitDurableReplace(&replace, Verify, user);
//     else
//         AbandonDurableReplace(&replace);
//     // replace.failed and replace.error tell what failed
//
// Files that are not photos (the settings file, the undo journal, an
// export, an output of the command line) are replaced whole the same way,
// through BeginWholeFileReplace or ReplaceWholeFile: the file may be missing
// (it is then created) or empty, and the new content keeps its own times.
//
// The Windows build implements Begin, Commit and Abandon in
// platform/durable_replace_win.cpp, every other build in
// base/durable_replace.cpp; the Windows build therefore links the platform
// layer beneath the base layer's users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/checked_writer.h"

enum class ReplaceStep : uint8_t {
    None,
    Unavailable,  // the photo is missing, a folder, read-only or held by another program
    Create,       // the new file could not be created beside the photo
    Write,        // writing the new content failed (a full disk among the causes)
    Verify,       // the new file does not read back as the whole image
    FileState,    // the photo's times or attributes could not be carried over
    Replace,      // the new file could not take the photo's place
};

struct DurableReplace {
    std::string path;      // the photo (UTF-8)
    std::string new_path;  // the new file beside it
    CheckedWriter writer;  // open on the new file from Begin to Commit
    ReplaceStep failed = ReplaceStep::None;
    int error = 0;  // the system's code of the failing call, when there was one
    // The photo's state to carry over: the three file times in the
    // platform's units (creation, last access, last write) and its
    // attributes (Win32 attribute bits, or the POSIX mode).
    int64_t times[3] = {0, 0, 0};
    uint32_t attributes = 0;
    bool keep_times = true;   // a photo keeps its times; a whole file gets new ones
    bool had_target = true;   // false: the file did not exist and is created
};

// Suffix of the new file's name, after the photo's name and a leading dot.
inline constexpr const char kNewFileSuffix[] = ".vistarium-new";

// The new file's path for the photo at path: same folder, ".NAME.vistarium-new".
std::string NewFilePathOf(const char* path);
// For a bare file name of that form, the photo's name; false for any other name.
bool PhotoNameOfNewFile(const char* name, std::string* photo_name);

// Reads the photo's state and creates the new file, open in replace->writer.
// Fails with Unavailable or Create; nothing is left behind then.
bool BeginDurableReplace(DurableReplace* replace, const char* path);

// The same for a whole file that is not a photo: a missing file is no
// failure (Commit creates it, with the attributes of a new file), an empty
// one may be replaced, and Commit carries over the attributes but not the
// times. Fails with Unavailable (a folder, read-only, held by another
// program) or Create.
bool BeginWholeFileReplace(DurableReplace* replace, const char* path);

// Checks the new file (new_path, photo path, user); null skips the check.
using VerifyNewFile = bool (*)(const char* new_path, const char* path, void* user);

// Closes the writer (flushed to the disk), checks the length, runs verify,
// carries the state over and replaces the photo. On failure the new file is
// removed and the photo is byte-identical to what it was.
bool CommitDurableReplace(DurableReplace* replace, VerifyNewFile verify, void* user);

// Ends a replace that will not be committed (the content could not be
// produced, or the user cancelled): closes and removes the new file. A
// writer that had failed is reported as ReplaceStep::Write.
void AbandonDurableReplace(DurableReplace* replace);

// Writes bytes as the whole content of the file at path through a whole-file
// replace; on failure the file is as it was and no new file is left.
// replace (may be null) tells what failed.
bool ReplaceWholeFile(const char* path, const void* bytes, size_t count, DurableReplace* replace = nullptr);
