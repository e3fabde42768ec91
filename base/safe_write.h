// Writing files so that nothing is lost or cut short: the one module of the
// safe writes (portable interface; safe_write_posix.cpp and safe_write_win.cpp
// hold the steps of each platform's file system, safe_write.cpp the rest).
//
// The temporary names. Every file in progress stands hidden beside the file
// it becomes, named after it: ".NAME.vistarium-new" for a rewrite or a
// whole-file replace, ".NAME.vistarium-part" for a verified copy.
//
// The durable replace. The new content goes to the new file through a
// CheckedWriter. Commit flushes it to the disk, checks its length, lets the
// caller check that it reads back whole (the read-back check: for a photo,
// NewJpegReadsBack of rules/jpeg_rewrite.h), carries the photo's file times
// and attributes over to it, and only then puts it in the photo's place with
// one replace that keeps the name. The photo's own bytes are never opened for
// writing, so a failure at any step leaves the photo as it was; the new file
// is then removed.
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
// The verified copy (CopyFileVerified) writes a copy under its temporary
// name, reads it back and compares it with the source before it takes its
// name; the checked append (AppendLineChecked) adds a line to a record and
// takes back a line cut short; the left-over search (FindLeftOvers,
// RemovePartialCopies) finds what an interrupted run left in a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/checked_writer.h"

// --- The temporary names ------------------------------------------------
// Suffixes of the temporary names, after the final file's name and a leading dot.
inline constexpr const char kNewFileSuffix[] = ".vistarium-new";
inline constexpr const char kPartialCopySuffix[] = ".vistarium-part";

// The temporary path for the file at path: same folder, "." + its name +
// suffix. The name is what follows the last "\\", "/" or ":". A name too
// long for that (past 255) gets a short one instead: ".vistarium-", 16
// hexadecimal digits of its hash, and the suffix.
std::string TemporaryPathOf(const char* path, const char* suffix);
// The new file's path for the photo at path: same folder, ".NAME.vistarium-new".
std::string NewFilePathOf(const char* path);
// For a bare file name of that form, the photo's name; false for any other name.
bool PhotoNameOfNewFile(const char* name, std::string* photo_name);
// The same for the short form too, whose photo is found among names (the
// names of the folder); false when it is not there.
bool PhotoNameOfNewFileIn(const char* name, const std::vector<std::string>& names,
                          std::string* photo_name);
// The temporary name of a copy in progress: ".NAME.vistarium-part" beside target.
std::string PartialCopyPath(const std::string& target);

// --- The durable replace ---------------------------------------------------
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
    bool keep_times = true;  // a photo keeps its times; a whole file gets new ones
    bool had_target = true;  // false: the file did not exist and is created
};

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
bool ReplaceWholeFile(const char* path, const void* bytes, size_t count,
                      DurableReplace* replace = nullptr);

// --- The verified copy -------------------------------------------------------
// A file's length and the SHA-256 of its bytes.
struct FileDigest {
    uint64_t size = 0;
    std::string hash;
};

// Reads the whole file (UTF-8 path); false when it cannot be opened or read to its end.
bool DigestFile(const std::string& path, FileDigest* digest);

// Copies source to target, which must not exist, keeping the source's
// attributes and file times, and sets *digest to the bytes copied. When
// `known` is set, *digest already holds the source's bytes as read before
// and the source must still have them. Nothing is ever left under the
// target's name unless the copy read back equal to the source; on failure
// the temporary file is removed and false returned. The source is only read.
bool CopyFileVerified(const std::string& source, const std::string& target, bool known,
                      FileDigest* digest);

// --- The checked append ------------------------------------------------------
// Appends line to the file at path (created when missing), after a CR LF
// when the file's last byte is no LF, and flushes it to the disk. A write cut
// short (a full disk) is taken back, so the file ends as it was; false then.
bool AppendLineChecked(const std::string& path, const std::string& line);

// --- The left-over search ----------------------------------------------------
// A new file that an interrupted rewrite left beside its photo.
struct LeftOverFile {
    std::string new_path;    // the new file, ".NAME.vistarium-new"
    std::string photo_path;  // the photo it was to become
    int64_t photo_length;    // -1 when the photo is not there
};
// Path of name in folder, with one separator between them.
std::string PathInFolder(const char* folder, const std::string& name);
// The new files of folder (not its subfolders), in the order of their names.
std::vector<LeftOverFile> FindLeftOvers(const char* folder);
// Removes a left-over temporary file, also when it is hidden or read-only.
bool RemoveLeftOver(const std::string& path);
// Puts a complete left-over new file in its photo's place (no longer hidden),
// replacing what stands there; false when it cannot.
bool PutBackLeftOver(const LeftOverFile& left_over);
// Removes the temporary files of verified copies that a crash or a power cut left in folder.
void RemovePartialCopies(const std::string& folder);
