// The journals of the rename and file-time batches as the program keeps
// them beside its settings file: the plan written before a batch touches a
// file, the recovery of a batch the program did not end, and the "Undo last
// batch" command (Win32 user interface).
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "operations/batch_loop_win.h"
#include "rules/undo_journal.h"

// The stamp of a file as the journal records it: size, last-write time, its
// number on the volume and the read-only attribute. False for a folder or a
// missing file.
bool JournalStat(const std::string& path, FileStamp* stamp);
// The journal's file system on Win32: the plan's moves, this stat, and
// last-write times set with the file's attributes kept.
JournalFileSystem Win32JournalFileSystem();

// When the journal beside settings_path holds a batch the program did not
// end, tells the user what was interrupted and finishes it (Yes) or puts
// every file back (No). False when files are left that could not be moved
// (they are listed; the journal stays for the next try).
bool SettleInterruptedBatch(HINSTANCE instance, HWND owner, const char* settings_path);

// A batch in its journal: begun before the first file, each step noted, ended.
struct HostBatch {
    UndoJournal journal;
    BatchJournalWriter writer;
};

// Settles an interrupted batch first, then writes plan's journal. False,
// with a message, when the batch must not start. A host without a settings
// file keeps no journal.
bool BeginHostBatch(const BatchHost* host, HostBatch* batch);
// Notes entry index as done or given up.
void NoteHostStep(HostBatch* batch, size_t index, bool done);
// Marks the journal complete (it becomes the last batch), or, when files are
// left under temporary names, leaves it for the next start to settle. A
// journal that cannot be written is reported.
void EndHostBatch(const BatchHost* host, HostBatch* batch, bool stranded);

// Restores the last batch for the files still as it left them, refreshes the
// list and says what was left alone; what could not be restored stays in
// the journal. renamed receives the renames it undid (from, to).
void UndoLastBatchCommand(const BatchHost* host,
                          std::vector<std::pair<std::string, std::string>>* renamed);
