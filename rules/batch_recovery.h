// Recovery of a batch the program did not end: the batch journal's plan
// tells every file's old and new state, each file is found by its stamp
// under its old, temporary or new name, and the batch is either finished or
// undone, so that no file stays under a temporary name (portable engine).
#pragma once

#include <string>
#include <vector>

#include "rules/undo_journal.h"

enum class RecoveryChoice { Finish, Rollback };

struct RecoveryOutcome {
    size_t files = 0;     // the batch's files
    size_t changed = 0;   // files the batch had reached or that recovery finished (new state)
    size_t put_back = 0;  // files in their old state
    std::vector<std::string>
        lost;  // files found under none of their names: moved or removed by others
    std::vector<StrandedFile> stranded;  // files recovery could not move; the journal stays
};

// What an interrupted batch had done: how many of its files it had reached.
RecoveryOutcome SurveyBatch(const UndoJournal& journal, const JournalFileSystem& fs);

// Finishes the batch (every file that has not reached its new state gets it,
// except those the batch had given up) or puts every file back; read-only
// files the batch had made writable are read-only again either way. The
// journal's states say afterwards which files are in their new state.
RecoveryOutcome RecoverBatch(UndoJournal* journal, RecoveryChoice choice,
                             const JournalFileSystem& fs);

// Recovery and the journals together: when batch_path holds an incomplete
// journal, recovers it and settles the journal (a finished batch becomes the
// last batch, one put back leaves the batch before as the last). A complete
// batch journal that was not yet settled is settled quietly. False when
// files are left that recovery could not move (the journal stays).
bool RecoverAndSettle(const std::string& batch_path, const std::string& undo_path,
                      RecoveryChoice choice, const JournalFileSystem& fs, RecoveryOutcome* outcome);

// True when batch_path holds a batch that did not end (settling first a
// complete one that was not settled); journal receives it.
bool FindInterruptedBatch(const std::string& batch_path, const std::string& undo_path,
                          UndoJournal* journal);
