// The undo journal of the rename and file-time batches as the program keeps
// it beside its settings file, and the "Undo last batch" command (Win32 user
// interface).
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "operations/batch_loop_win.h"
#include "rules/undo_journal.h"

// Size and last-write time of a file, as the journal records them.
bool JournalStat(const std::string& path, uint64_t* size, uint64_t* write_time);
// The journal's file system on Win32: the plan's moves, this stat, and
// last-write times set with the file's attributes kept.
JournalFileSystem Win32JournalFileSystem();

// Appends a rename that succeeded, with the file as it is now.
void JournalRenameDone(UndoJournal* journal, const std::string& old_path, const std::string& new_path);

// Makes journal the last batch, beside the host's settings file. A batch
// that changed nothing leaves the journal of the batch before in place. A
// journal that cannot be written is reported.
void KeepBatchJournal(const BatchHost* host, const UndoJournal& journal);

// Restores the last batch for the files still as it left them, refreshes the
// list and says what was left alone; the journal is used up. renamed receives
// the renames it undid (from, to).
void UndoLastBatchCommand(const BatchHost* host, std::vector<std::pair<std::string, std::string>>* renamed);
