// The batch journal: every rename and file-time batch writes its whole plan
// to a journal before the first file is touched, notes each step as it is
// done and marks the journal complete at the end; a complete journal becomes
// the undo journal of the last batch, and the undo restores it for the files
// that are still as the batch left it (portable engine).
//
//     vistarium-batch.txt   the batch in progress (incomplete until its last line)
//     vistarium-undo.txt    the last batch that completed
//
// Both lie beside the settings file (or the command line's program file) and
// hold absolute paths. An incomplete batch journal means the program ended
// in the middle of a batch: batch_recovery.h finishes it or puts every file
// back, and no new batch starts before that.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rules/rename_plan.h"

// A file as the journal knows it. Times are file times: 100-nanosecond
// intervals since 1601-01-01 UTC.
struct FileStamp {
    uint64_t size = 0;
    uint64_t write_time = 0;
    uint64_t id = 0;  // the file's number on its volume, kept by a rename (0: not known)
    bool read_only = false;
};

struct JournalRename {
    std::string old_path;  // full paths, UTF-8
    std::string new_path;
    std::string temp_path;  // the temporary name beside them (empty: none planned)
    FileStamp stamp;        // the file, which a rename does not change
};

struct JournalTime {
    std::string path;
    uint64_t old_time;
    uint64_t new_time;
    bool read_only = false;  // the file was read-only before the batch and is again after it
};

// A photo given a rating (metadata/photo_rating.h values): the step is
// taken while the photo still has old_rating, and undone while it has new_rating.
struct JournalRating {
    std::string path;
    int old_rating;
    int new_rating;
};

// The kind of a batch; each names the form of its entries. Later kinds add
// their own entry lines. A date-shift batch keeps its entries in `times`:
// old_time and new_time are the photo's date taken before and after, as
// seconds since 1970-01-01 00:00:00 (an earlier date wraps below zero); a
// rating batch keeps its own in `ratings`.
enum class JournalKind { Renames, Times, DateShifts, Ratings };

enum class EntryState : uint8_t {
    Planned,  // not done (yet)
    Done,     // the step ended with the file as the batch wants it
    Skipped,  // the step was given up and the file left as it was
    Held,     // part of the journal, not of the batch: an undo keeps it for later
};

struct UndoJournal {
    JournalKind kind = JournalKind::Renames;
    bool undo = false;  // the batch undoes the last batch; its entries are the reverse steps
    std::vector<JournalRename> renames;
    std::vector<JournalTime> times;
    std::vector<JournalRating> ratings;
    std::vector<EntryState> states;  // one per entry; empty reads as every entry Done
    bool complete = false;
};

size_t JournalEntryCount(const UndoJournal& journal);
EntryState JournalEntryState(const UndoJournal& journal, size_t index);
// The entry's path as the user knows it (a rename's old path).
const std::string& JournalEntryPath(const UndoJournal& journal, size_t index);

// "vistarium-undo.txt" and "vistarium-batch.txt" in the folder of file_path
// (the settings file, or the program).
std::string JournalPathBeside(const std::string& file_path);
std::string BatchJournalPathBeside(const std::string& file_path);

// Writes a complete journal (every entry Done unless states say otherwise)
// to a new file and puts it in place of the old one; every byte and the
// close are checked. An empty batch removes the journal.
bool WriteUndoJournal(const std::string& path, const UndoJournal& journal);
// The last batch: false when there is no journal, it cannot be read whole, or
// it is not complete.
bool ReadUndoJournal(const std::string& path, UndoJournal* journal);
// Any journal, complete or not (a batch journal cut short by a kill reads up
// to its last whole line). False when missing or not a journal.
bool ReadBatchJournal(const std::string& path, UndoJournal* journal);
bool RemoveUndoJournal(const std::string& path);

// The journal of a running batch, open for appending.
struct BatchJournalWriter {
    std::string path;
    int fd = -1;
    int unflushed = 0;
    bool failed = false;  // an append did not reach the file whole
};

// Writes the whole plan durably (as a whole-file replace) and opens it for
// the steps. False when the plan cannot be written: the batch must not start.
bool BeginBatchJournal(BatchJournalWriter* writer, const std::string& path,
                       const UndoJournal& plan);
// Notes the state of entry index, in journal and in the file (appended and
// checked; flushed to the disk in groups).
void NoteBatchStep(BatchJournalWriter* writer, UndoJournal* journal, size_t index,
                   EntryState state);
// Marks the journal complete and settles it (SettleCompleteBatch). False
// when the mark or the undo journal cannot be written; the batch journal
// then stays for the next start to settle.
bool EndBatchJournal(BatchJournalWriter* writer, UndoJournal* journal,
                     const std::string& undo_path);
// Closes the writer without a mark: the journal stays incomplete (files were
// left under temporary names that recovery must settle).
void AbandonBatchJournal(BatchJournalWriter* writer);

// What a complete batch journal leaves: a batch that did something becomes
// the undo journal; an undo leaves the entries it did not restore (none: no
// journal); a batch that did nothing leaves the undo journal of the batch
// before. Then the batch journal goes. Settling twice gives the same result.
bool SettleCompleteBatch(const std::string& batch_path, const UndoJournal& journal,
                         const std::string& undo_path);

// "vistarium-places.txt" beside file_path: the folders batches of this run
// wrote in, so that the next start looks there for what an interrupted one
// left (new files of a rewrite, partial copies). NotePlace appends folder
// (checked) unless it is the last one noted; ReadPlaces gives them all.
std::string PlacesPathBeside(const std::string& file_path);
bool NotePlace(const std::string& places_path, const std::string& folder);
std::vector<std::string> ReadPlaces(const std::string& places_path);

// The file system the journal's batches work on.
struct JournalFileSystem {
    PlanFileSystem plan;
    // The file's stamp; false when it is not there or is not a file.
    bool (*stat)(const std::string& path, FileStamp* stamp, void* user);
    // Sets the last-write time only, the other times and the attributes kept.
    bool (*set_write_time)(const std::string& path, uint64_t time, void* user);
    bool (*set_read_only)(const std::string& path, void* user);
    // The photo's rating, and the rating written into it (through the
    // durable rewrite on the disk).
    int (*read_rating)(const std::string& path, void* user);
    bool (*rate)(const std::string& path, int rating, void* user);
    void* user;
};

// True when the file at path is the journal's file: a file, with the same
// number on its volume when both are known, else the same size and time.
bool IsSameFile(const JournalFileSystem& fs, const std::string& path, const FileStamp& stamp);

// The plan that undoes journal (the last batch): renamed files still where
// and as the batch left it get their old names back, files whose old name
// another file holds now are held for later, as are files that are not
// there; a time goes back while the file still has the batch's time.
// Changed files are listed in left_alone and dropped.
struct UndoPlan {
    UndoJournal batch;  // undo = true; the reverse steps, held entries included
    std::vector<std::string> left_alone;
};
UndoPlan PlanUndo(const UndoJournal& journal, const JournalFileSystem& fs);

struct UndoOutcome {
    size_t restored = 0;
    std::vector<std::string> left_alone;  // changed, moved or held since the batch
    std::vector<std::string> failed;      // a restoring step failed for these
    std::vector<StrandedFile> stranded;   // a failed undo that could not roll back
    std::vector<std::pair<std::string, std::string>> renamed;  // the renames undone (from, to)
};

// Carries out the renames of a batch journal (its Planned entries) as one
// rename plan per folder, noting each step in writer (may be null). The
// files of a folder whose plan failed are put back and noted Skipped.
PlanOutcome CarryOutJournalRenames(UndoJournal* journal, const JournalFileSystem& fs,
                                   BatchJournalWriter* writer);
// Rates the photos of a batch journal's Planned entries, each only while it
// still has its old rating.
void CarryOutJournalRatings(UndoJournal* journal, const JournalFileSystem& fs,
                            BatchJournalWriter* writer);
// Sets the times of a batch journal's Planned entries, each only while the
// file still has its old time.
void CarryOutJournalTimes(UndoJournal* journal, const JournalFileSystem& fs,
                          BatchJournalWriter* writer);

// The whole undo of the last batch in the journal at undo_path, through the
// batch journal at batch_path. False (with nothing touched) when there is
// no batch to undo or its plan cannot be written.
bool UndoLastBatch(const std::string& undo_path, const std::string& batch_path,
                   const JournalFileSystem& fs, UndoOutcome* outcome);

// Temporary names for the renames of journal that have none: short names
// beside the file ("vistarium-rename-N" and the file's extension) that no
// file of the folder holds.
void AssignTemporaryNames(UndoJournal* journal, const PlanFileSystem& fs);

// Rewrites the photo at path with its date taken moved by seconds, through
// the program's durable rewrite; set by the programs that carry out
// date-shift batches (null: such steps are given up).
extern bool (*g_shift_photo_dates)(const std::string& path, int64_t seconds);
// The photo's date taken as a date-shift entry records it; false when the
// photo states none.
bool PhotoDateSeconds(const std::string& path, uint64_t* seconds);

// The journal's file system on this platform's disk.
JournalFileSystem DiskJournalFileSystem();
bool StatFile(const std::string& path, uint64_t* size, uint64_t* write_time);
bool StatFileStamp(const std::string& path, FileStamp* stamp);
bool SetFileWriteTime(const std::string& path, uint64_t time);
// The absolute form of a path given relative to the working directory.
std::string AbsolutePath(const std::string& path);
