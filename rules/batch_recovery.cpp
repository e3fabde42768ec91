// Recovery of an interrupted batch from its journal (portable engine).
#include "rules/batch_recovery.h"

#include "base/file_io.h"
#include "base/safe_write.h"

namespace {

enum class Where { Old, Temporary, New, Nowhere };

// Where the file of a rename is now, found by its stamp.
Where Locate(const JournalFileSystem& fs, const JournalRename& entry) {
    if (entry.old_path == entry.new_path)
        return IsSameFile(fs, entry.old_path, entry.stamp) ? Where::New : Where::Nowhere;
    if (IsSameFile(fs, entry.new_path, entry.stamp)) return Where::New;
    if (!entry.temp_path.empty() && IsSameFile(fs, entry.temp_path, entry.stamp))
        return Where::Temporary;
    if (IsSameFile(fs, entry.old_path, entry.stamp)) return Where::Old;
    return Where::Nowhere;
}

bool Move(const JournalFileSystem& fs, const std::string& from, const std::string& to) {
    return fs.plan.move(from, to, fs.plan.user);
}

RecoveryOutcome RecoverRenames(UndoJournal* journal, RecoveryChoice choice,
                               const JournalFileSystem& fs) {
    RecoveryOutcome outcome;
    size_t count = journal->renames.size();
    std::vector<Where> where(count, Where::Nowhere);
    for (size_t i = 0; i < count; ++i) {
        if (JournalEntryState(*journal, i) == EntryState::Held) continue;
        ++outcome.files;
        where[i] = Locate(fs, journal->renames[i]);
    }
    bool finish = choice == RecoveryChoice::Finish;
    // Two phases, as the batch itself moves: first every file that is to
    // move goes to its temporary name, so that every name it moves to is free.
    for (size_t i = 0; i < count; ++i) {
        const JournalRename& entry = journal->renames[i];
        if (entry.temp_path.empty()) continue;
        bool away =
            finish ? where[i] == Where::Old && JournalEntryState(*journal, i) != EntryState::Skipped
                   : where[i] == Where::New && entry.old_path != entry.new_path;
        if (away && Move(fs, finish ? entry.old_path : entry.new_path, entry.temp_path))
            where[i] = Where::Temporary;
    }
    for (size_t i = 0; i < count; ++i) {
        const JournalRename& entry = journal->renames[i];
        if (where[i] != Where::Temporary) continue;
        const std::string& target = finish ? entry.new_path : entry.old_path;
        const std::string& other = finish ? entry.old_path : entry.new_path;
        if (Move(fs, entry.temp_path, target))
            where[i] = finish ? Where::New : Where::Old;
        else if (Move(fs, entry.temp_path, other))
            where[i] = finish ? Where::Old : Where::New;
        else
            outcome.stranded.push_back({entry.temp_path, entry.old_path});
    }
    journal->states.resize(count, EntryState::Done);
    for (size_t i = 0; i < count; ++i) {
        if (JournalEntryState(*journal, i) == EntryState::Held) continue;
        switch (where[i]) {
            case Where::New:
                ++outcome.changed;
                journal->states[i] = EntryState::Done;
                break;
            case Where::Old:
                ++outcome.put_back;
                journal->states[i] = EntryState::Skipped;
                break;
            case Where::Temporary:
                break;
            case Where::Nowhere:
                outcome.lost.push_back(journal->renames[i].old_path);
                journal->states[i] = EntryState::Skipped;
                break;
        }
    }
    return outcome;
}

// Each photo of a date-shift batch was rewritten whole or not at all: the
// journal takes each as it is, shifted or not, and moves nothing.
RecoveryOutcome RecoverDateShifts(UndoJournal* journal) {
    RecoveryOutcome outcome;
    journal->states.resize(journal->times.size(), EntryState::Done);
    for (size_t i = 0; i < journal->times.size(); ++i) {
        if (JournalEntryState(*journal, i) == EntryState::Held) continue;
        ++outcome.files;
        uint64_t seconds = 0;
        const JournalTime& entry = journal->times[i];
        if (!PhotoDateSeconds(entry.path, &seconds)) {
            outcome.lost.push_back(entry.path);
            journal->states[i] = EntryState::Skipped;
            continue;
        }
        bool at_new = seconds == entry.new_time && entry.new_time != entry.old_time;
        journal->states[i] = at_new ? EntryState::Done : EntryState::Skipped;
        ++(at_new ? outcome.changed : outcome.put_back);
    }
    return outcome;
}

RecoveryOutcome RecoverTimes(UndoJournal* journal, RecoveryChoice choice,
                             const JournalFileSystem& fs) {
    RecoveryOutcome outcome;
    journal->states.resize(journal->times.size(), EntryState::Done);
    for (size_t i = 0; i < journal->times.size(); ++i) {
        EntryState state = JournalEntryState(*journal, i);
        if (state == EntryState::Held) continue;
        ++outcome.files;
        const JournalTime& entry = journal->times[i];
        FileStamp now;
        if (!fs.stat(entry.path, &now, fs.user)) {
            outcome.lost.push_back(entry.path);
            journal->states[i] = EntryState::Skipped;
            continue;
        }
        bool at_new = now.write_time == entry.new_time;
        if (choice == RecoveryChoice::Finish && !at_new && state != EntryState::Skipped &&
            now.write_time == entry.old_time)
            at_new = fs.set_write_time(entry.path, entry.new_time, fs.user);
        else if (choice == RecoveryChoice::Rollback && at_new && entry.new_time != entry.old_time)
            at_new = !fs.set_write_time(entry.path, entry.old_time, fs.user);
        // The step clears the attribute for its write and sets it again after it.
        if (entry.read_only && !now.read_only) fs.set_read_only(entry.path, fs.user);
        journal->states[i] = at_new ? EntryState::Done : EntryState::Skipped;
        ++(at_new ? outcome.changed : outcome.put_back);
    }
    return outcome;
}

// A rating step is whole or not taken (the durable rewrite): finishing rates
// the photos still at their old rating, a rollback those at their new one.
RecoveryOutcome RecoverRatings(UndoJournal* journal, RecoveryChoice choice,
                               const JournalFileSystem& fs) {
    RecoveryOutcome outcome;
    journal->states.resize(journal->ratings.size(), EntryState::Done);
    for (size_t i = 0; i < journal->ratings.size(); ++i) {
        EntryState state = JournalEntryState(*journal, i);
        if (state == EntryState::Held) continue;
        ++outcome.files;
        const JournalRating& entry = journal->ratings[i];
        int now = fs.read_rating(entry.path, fs.user);
        bool at_new = now == entry.new_rating;
        if (choice == RecoveryChoice::Finish && !at_new && state != EntryState::Skipped &&
            now == entry.old_rating)
            at_new = fs.rate(entry.path, entry.new_rating, fs.user);
        else if (choice == RecoveryChoice::Rollback && at_new &&
                 entry.new_rating != entry.old_rating)
            at_new = !fs.rate(entry.path, entry.old_rating, fs.user);
        journal->states[i] = at_new ? EntryState::Done : EntryState::Skipped;
        ++(at_new ? outcome.changed : outcome.put_back);
    }
    return outcome;
}

}  // namespace

RecoveryOutcome SurveyBatch(const UndoJournal& journal, const JournalFileSystem& fs) {
    RecoveryOutcome outcome;
    for (size_t i = 0; i < JournalEntryCount(journal); ++i) {
        if (JournalEntryState(journal, i) == EntryState::Held) continue;
        ++outcome.files;
        if (journal.kind == JournalKind::Renames) {
            Where where = Locate(fs, journal.renames[i]);
            if (where == Where::New) ++outcome.changed;
            if (where == Where::Old) ++outcome.put_back;
            if (where == Where::Nowhere) outcome.lost.push_back(journal.renames[i].old_path);
        } else if (journal.kind == JournalKind::Ratings) {
            ++(fs.read_rating(journal.ratings[i].path, fs.user) == journal.ratings[i].new_rating
                   ? outcome.changed
                   : outcome.put_back);
        } else if (journal.kind == JournalKind::DateShifts) {
            uint64_t seconds = 0;
            if (!PhotoDateSeconds(journal.times[i].path, &seconds))
                outcome.lost.push_back(journal.times[i].path);
            else
                ++(seconds == journal.times[i].new_time ? outcome.changed : outcome.put_back);
        } else {
            FileStamp now;
            if (!fs.stat(journal.times[i].path, &now, fs.user))
                outcome.lost.push_back(journal.times[i].path);
            else
                ++(now.write_time == journal.times[i].new_time ? outcome.changed
                                                               : outcome.put_back);
        }
    }
    return outcome;
}

RecoveryOutcome RecoverBatch(UndoJournal* journal, RecoveryChoice choice,
                             const JournalFileSystem& fs) {
    if (journal->kind == JournalKind::Ratings) return RecoverRatings(journal, choice, fs);
    if (journal->kind == JournalKind::DateShifts) return RecoverDateShifts(journal);
    return journal->kind == JournalKind::Renames ? RecoverRenames(journal, choice, fs)
                                                 : RecoverTimes(journal, choice, fs);
}

bool FindInterruptedBatch(const std::string& batch_path, const std::string& undo_path,
                          UndoJournal* journal) {
    // A kill inside a journal's own whole-file replace leaves its new file:
    // the journal beside it is whole, the new file is not needed.
    for (const std::string* path : {&batch_path, &undo_path})
        RemoveFileUtf8(NewFilePathOf(path->c_str()).c_str());
    if (!ReadBatchJournal(batch_path, journal)) return false;
    if (!journal->complete) return true;
    SettleCompleteBatch(batch_path, *journal, undo_path);
    return false;
}

bool RecoverAndSettle(const std::string& batch_path, const std::string& undo_path,
                      RecoveryChoice choice, const JournalFileSystem& fs,
                      RecoveryOutcome* outcome) {
    *outcome = {};
    UndoJournal journal;
    if (!FindInterruptedBatch(batch_path, undo_path, &journal)) return true;
    *outcome = RecoverBatch(&journal, choice, fs);
    if (!outcome->stranded.empty()) return false;
    // The files in their new state are the batch's; none (every file put
    // back) leaves the batch before as the last batch.
    journal.complete = true;
    return SettleCompleteBatch(batch_path, journal, undo_path);
}
