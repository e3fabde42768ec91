// The undo journal: the last rename or file-time batch, written beside the
// settings file, and the undo that restores it for the files that are still
// as the batch left them (portable engine).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/rename_plan.h"

// Times are file times: 100-nanosecond intervals since 1601-01-01 UTC.
struct JournalRename {
    std::string old_path;  // full paths, UTF-8
    std::string new_path;
    uint64_t size;        // the file as the batch left it
    uint64_t write_time;
};

struct JournalTime {
    std::string path;
    uint64_t old_time;
    uint64_t new_time;
};

enum class JournalKind { Renames, Times };

struct UndoJournal {
    JournalKind kind;
    std::vector<JournalRename> renames;
    std::vector<JournalTime> times;
};

// "vistarium-undo.txt" in the folder of the settings file (or of the program).
std::string JournalPathBeside(const std::string& file_path);

// Writes the journal to a new file and puts it in place of the old one; every
// byte and the close are checked. An empty batch removes the journal.
bool WriteUndoJournal(const std::string& path, const UndoJournal& journal);
// False when there is no journal or it cannot be read whole.
bool ReadUndoJournal(const std::string& path, UndoJournal* journal);
bool RemoveUndoJournal(const std::string& path);

// The file system the undo works on.
struct JournalFileSystem {
    PlanFileSystem plan;
    // Size and last-write time; false when the file is not there.
    bool (*stat)(const std::string& path, uint64_t* size, uint64_t* write_time, void* user);
    // Sets the last-write time only, the other times and the attributes kept.
    bool (*set_write_time)(const std::string& path, uint64_t time, void* user);
    void* user;
};

struct UndoOutcome {
    size_t restored;
    std::vector<std::string> left_alone;  // changed or moved since the batch
    std::vector<std::string> failed;      // a restoring step failed for these
    std::vector<StrandedFile> stranded;   // a failed undo that could not roll back
};

// Restores every file of the journal that is still where and as the batch
// left it: renamed files get their old names back (through a rename plan, so
// swaps and cycles come undone too), files whose name another file took
// since are left alone; a time goes back only while the file still has the
// time the batch gave it.
UndoOutcome UndoLastBatch(const UndoJournal& journal, const JournalFileSystem& fs);

// The journal's file system on this platform's disk.
JournalFileSystem DiskJournalFileSystem();
bool StatFile(const std::string& path, uint64_t* size, uint64_t* write_time);
bool SetFileWriteTime(const std::string& path, uint64_t time);
