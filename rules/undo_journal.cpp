// The batch journal, its steps, the undo journal of the last batch and the
// undo (portable engine).
#include "rules/undo_journal.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "base/checked_writer.h"
#include "base/file_io.h"
#include "base/safe_write.h"
#include "metadata/photo_rating.h"
#include "metadata/date_taken_shift.h"
#include "rules/batch_names.h"
#include "rules/jpeg_rewrite.h"

namespace {

// First line of a journal in the current format. ParseJournal compares the whole line, so any
// change to this text makes journals already on disk unreadable.
const char kHeader[] = "Vistarium batch journal 2";
// The journal of earlier versions: complete by construction, renames and times only.
const char kHeaderVersion1[] = "Vistarium undo journal 1";

// Steps between two flushes of the batch journal to the disk. A kill loses
// nothing the system was given; a power cut loses at most these notes, and
// recovery finds each file by its stamp anyway.
constexpr int kStepsPerFlush = 16;

// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochSeconds = 11644473600ull;
// Write times are counted in steps of 100 ns since 1601, so 1970-01-01 00:00:01 is (11644473600 +
// 1) * 10000000 = 116444736010000000.
constexpr uint64_t kTicksPerSecond = 10000000ull;

// The journal has no escaping: a tab ends a field and a line feed ends a line, so a path that
// contains one could not be read back. An empty path is refused as well, because the parser takes
// an empty field for damage.
bool Fits(const std::string& text) {
    return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos;
}

// Keeps empty fields, so n tabs give n + 1 fields: "a\t\tb" gives "a", "" and "b", and an empty
// line gives one empty field. The parsers rely on this when they compare the field count with the
// one a line must have.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Decimal digits alone: a sign, a space or an empty text fails, and value is then left as it was.
// Twenty digits is the length of the largest 64-bit number, 18446744073709551615.
bool ParseNumber(const std::string& text, uint64_t* value) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before it can happen. With n = 1844674407370955161 a digit 5 passes,
        // as (max - 5) / 10 is that same number; a digit 6 gives a limit one lower and is refused.
        if (n > (UINT64_MAX - digit) / 10) return false;
        n = n * 10 + digit;
    }
    *value = n;
    return true;
}

// The part of the path before the file name, with its separator, so that folder + name gives a
// full path again. A bare name gives an empty folder. Both c_str() calls point into the same
// unchanged string, which is what makes the subtraction valid.
std::string FolderOf(const std::string& path) {
    return path.substr(0, static_cast<size_t>(FileNameOf(path.c_str()) - path.c_str()));
}

// The letters are part of the file format and stand both in the entry lines and in the step notes.
// ParseState must know each one written here, or the journal is refused on reading.
const char* StateLetter(EntryState state) {
    switch (state) {
        case EntryState::Planned:
            return "p";
        case EntryState::Done:
            return "d";
        case EntryState::Skipped:
            return "s";
        case EntryState::Held:
            return "h";
    }
    // Reached only with a value outside the enum; the entry then counts as not yet carried out.
    return "p";
}

// The inverse of StateLetter. An unknown letter returns false and leaves state unset, so callers
// must not use it then.
bool ParseState(const std::string& text, EntryState* state) {
    static const struct {
        const char* letter;
        EntryState state;
    } kStates[] = {{"p", EntryState::Planned},
                   {"d", EntryState::Done},
                   {"s", EntryState::Skipped},
                   {"h", EntryState::Held}};
    for (const auto& entry : kStates)
        if (text == entry.letter) {
            *state = entry.state;
            return true;
        }
    return false;
}

// The word for the kind in the journal's second line, matched by ParseJournal. DateShifts has no
// test of its own: it is what remains after the other three.
const char* KindName(JournalKind kind) {
    return kind == JournalKind::Renames   ? "renames"
           : kind == JournalKind::Times   ? "times"
           : kind == JournalKind::Ratings ? "ratings"
                                          : "dates";
}

// The entry's file still has the time (or date taken) the step gave it.
bool HasTime(const JournalKind kind, const std::string& path, const FileStamp& stamp,
             uint64_t time) {
    // The unit of time depends on the kind: 100 ns steps since 1601 for a write time, seconds
    // since 1970 for a date taken. For a date shift the stamp is not looked at, and a photo whose
    // date cannot be read counts as not having the time.
    if (kind != JournalKind::DateShifts) return stamp.write_time == time;
    uint64_t seconds = 0;
    return PhotoDateSeconds(path, &seconds) && seconds == time;
}

// Header, kind and the entries with their states, up to the line that
// begins the steps.
std::string PlanText(const UndoJournal& journal) {
    // An undo is told from a batch by the prefix of the kind line alone, as in "undo renames".
    // LastBatchOf later depends on that flag to decide which entries survive.
    std::string text =
        std::string(kHeader) + "\n" + (journal.undo ? "undo " : "") + KindName(journal.kind) + "\n";
    for (size_t i = 0; i < JournalEntryCount(journal); ++i) {
        const char* state = StateLetter(JournalEntryState(journal, i));
        if (journal.kind == JournalKind::Renames) {
            const JournalRename& entry = journal.renames[i];
            // Nine tab-separated fields in the order ParseJournal expects. A missing temporary
            // path is written as "-", since an empty field would make the whole journal
            // unreadable.
            text += std::string("r\t") + state + "\t" + entry.old_path + "\t" + entry.new_path +
                    "\t" + (entry.temp_path.empty() ? "-" : entry.temp_path) + "\t" +
                    std::to_string(entry.stamp.size) + "\t" +
                    std::to_string(entry.stamp.write_time) + "\t" + std::to_string(entry.stamp.id) +
                    "\t" + (entry.stamp.read_only ? "1" : "0") + "\n";
        } else if (journal.kind == JournalKind::Ratings) {
            const JournalRating& entry = journal.ratings[i];
            text += std::string("g\t") + state + "\t" + entry.path + "\t" +
                    RatingName(entry.old_rating) + "\t" + RatingName(entry.new_rating) + "\n";
        } else {
            const JournalTime& entry = journal.times[i];
            text += std::string("t\t") + state + "\t" + entry.path + "\t" +
                    std::to_string(entry.old_time) + "\t" + std::to_string(entry.new_time) + "\t" +
                    (entry.read_only ? "1" : "0") + "\n";
        }
    }
    // The line marks the plan as whole. Entry lines start with a letter and a tab, so none of them
    // can be mistaken for it, and step notes can simply be appended after it.
    return text + "begin\n";
}

// Checked before anything is written, so a path that does not fit stops the batch or the journal
// as a whole instead of leaving one entry out. An empty temporary path is fine, as PlanText writes
// "-" for it.
bool EntriesFit(const UndoJournal& journal) {
    for (const JournalRename& entry : journal.renames)
        if (!Fits(entry.old_path) || !Fits(entry.new_path) ||
            (!entry.temp_path.empty() && !Fits(entry.temp_path)))
            return false;
    for (const JournalTime& entry : journal.times)
        if (!Fits(entry.path)) return false;
    for (const JournalRating& entry : journal.ratings)
        if (!Fits(entry.path)) return false;
    return true;
}

// False only when the file cannot be opened; an empty file gives true and no lines. The lines are
// added to what the vector already holds.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
    std::FILE* in = OpenFileUtf8(path.c_str(), "rb");
    if (!in) return false;
    std::string text;
    char buffer[4096];
    size_t n;
    // Stops once 64 MiB of text are held, so that a huge file under the journal's name cannot fill
    // the memory.
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0 && text.size() < (64u << 20))
        text.append(buffer, n);
    std::fclose(in);
    // Whole lines only: a note cut short by a kill is no note.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines->push_back(text.substr(start, end - start));
    return true;
}

// The older layout: header, kind, one line per entry without a state letter, and "end" as the last
// line. A missing "end" means the file is cut short, and the whole journal is refused.
bool ParseVersion1(const std::vector<std::string>& lines, UndoJournal* journal) {
    if (lines.size() < 3 || lines.back() != "end") return false;
    if (lines[1] == "renames")
        journal->kind = JournalKind::Renames;
    else if (lines[1] == "times")
        journal->kind = JournalKind::Times;
    else
        return false;
    // Starts after header and kind and stops before the last line, the "end" checked above. With
    // five lines, the entries are lines[2] and lines[3].
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        std::vector<std::string> f = SplitTabs(lines[i]);
        if (journal->kind == JournalKind::Renames) {
            JournalRename entry;
            if (f.size() != 4 || f[0].empty() || f[1].empty() ||
                !ParseNumber(f[2], &entry.stamp.size) ||
                !ParseNumber(f[3], &entry.stamp.write_time))
                return false;
            entry.old_path = f[0];
            entry.new_path = f[1];
            journal->renames.push_back(entry);
        } else {
            JournalTime entry;
            if (f.size() != 3 || f[0].empty() || !ParseNumber(f[1], &entry.old_time) ||
                !ParseNumber(f[2], &entry.new_time))
                return false;
            entry.path = f[0];
            journal->times.push_back(entry);
        }
    }
    // This layout notes no states. Marking the entries Done is what lets PlanUndo take them up, as
    // it passes over entries in any other state.
    journal->states.assign(JournalEntryCount(*journal), EntryState::Done);
    journal->complete = true;
    return true;
}

// Reads the plan first and then replays the step notes on top of it, so the states end up as they
// were at the last whole note. On false the journal may be partly filled and must not be used.
bool ParseJournal(const std::vector<std::string>& lines, UndoJournal* journal) {
    *journal = {};
    if (lines.size() >= 1 && lines[0] == kHeaderVersion1) return ParseVersion1(lines, journal);
    if (lines.size() < 3 || lines[0] != kHeader) return false;
    std::string kind = lines[1];
    // rfind with position 0 is a test for the beginning of the text; 5 is the length of "undo "
    // with its space.
    if (kind.rfind("undo ", 0) == 0) {
        journal->undo = true;
        kind = kind.substr(5);
    }
    if (kind == "renames")
        journal->kind = JournalKind::Renames;
    else if (kind == "times")
        journal->kind = JournalKind::Times;
    else if (kind == "ratings")
        journal->kind = JournalKind::Ratings;
    else if (kind == "dates")
        journal->kind = JournalKind::DateShifts;
    else
        return false;  // a kind of a later version
    size_t i = 2;
    for (; i < lines.size() && lines[i] != "begin"; ++i) {
        std::vector<std::string> f = SplitTabs(lines[i]);
        EntryState state;
        // One bad entry line refuses the whole journal. Step notes refer to entries by index, so
        // leaving out a line would shift the later ones and give their states to the wrong files.
        if (f.size() < 2 || !ParseState(f[1], &state)) return false;
        if (journal->kind == JournalKind::Renames) {
            JournalRename entry;
            uint64_t read_only = 0;
            if (f.size() != 9 || f[0] != "r" || f[2].empty() || f[3].empty() || f[4].empty() ||
                !ParseNumber(f[5], &entry.stamp.size) ||
                !ParseNumber(f[6], &entry.stamp.write_time) ||
                !ParseNumber(f[7], &entry.stamp.id) || !ParseNumber(f[8], &read_only) ||
                read_only > 1)
                return false;
            entry.old_path = f[2];
            entry.new_path = f[3];
            entry.temp_path = f[4] == "-" ? "" : f[4];
            entry.stamp.read_only = read_only == 1;
            journal->renames.push_back(entry);
        } else if (journal->kind == JournalKind::Ratings) {
            JournalRating entry;
            if (f.size() != 5 || f[0] != "g" || f[2].empty() ||
                !ParseRatingName(f[3].c_str(), &entry.old_rating) ||
                !ParseRatingName(f[4].c_str(), &entry.new_rating))
                return false;
            entry.path = f[2];
            journal->ratings.push_back(entry);
        } else {
            JournalTime entry;
            uint64_t read_only = 0;
            if (f.size() != 6 || f[0] != "t" || f[2].empty() ||
                !ParseNumber(f[3], &entry.old_time) || !ParseNumber(f[4], &entry.new_time) ||
                !ParseNumber(f[5], &read_only) || read_only > 1)
                return false;
            entry.path = f[2];
            entry.read_only = read_only == 1;
            journal->times.push_back(entry);
        }
        // Pushed once for each entry, after the entry itself, so states and the entry list of this
        // kind keep the same length and order.
        journal->states.push_back(state);
    }
    // Without its "begin" line the plan is not whole (it is written in one
    // replace, so this is damage, not a kill).
    if (i == lines.size()) return false;
    // Each note overrides the state from the plan, and a later note for the same entry wins:
    // "d\t3" followed by "s\t3" leaves entry 3 Skipped, as happens when a roll-back puts a file
    // back.
    for (++i; i < lines.size(); ++i) {
        if (lines[i] == "complete") {
            journal->complete = true;
            break;
        }
        // Unlike an entry line, a note that does not parse or has an index past the entries is
        // passed over: the rest of the journal still tells where the files are.
        std::vector<std::string> f = SplitTabs(lines[i]);
        uint64_t index = 0;
        EntryState state;
        if (f.size() == 2 && ParseState(f[0], &state) && ParseNumber(f[1], &index) &&
            index < journal->states.size())
            journal->states[index] = state;
    }
    // True also without "complete": such a journal belongs to a batch that was interrupted.
    // Callers that need a finished one must look at the flag.
    return true;
}

// On false a first part of the text may already be in the file. It has no line feed, so ReadLines
// drops it when nothing follows.
bool WriteAllTo(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        long n = WriteDescriptor(fd, reinterpret_cast<const uint8_t*>(text.data()) + done,
                                 text.size() - done);
        // A short count (a full disk, which Wine reports as success) goes on
        // with the rest; a write that takes nothing fails.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FlushTo(int fd) {
    return FlushDescriptorToDisk(fd);
}

// Setting fd to -1 makes a second call harmless, and it tells NoteBatchStep to keep the states in
// memory only.
void CloseWriter(BatchJournalWriter* writer) {
    if (writer->fd < 0) return;
    CloseDescriptor(writer->fd);
    writer->fd = -1;
}

// The stamp stays the same because it describes the file, which a rename does not change. The
// temporary path is left empty, so that AssignTemporaryNames picks one that is free at the time of
// the undo.
JournalRename Reversed(const JournalRename& entry) {
    return {entry.new_path, entry.old_path, "", entry.stamp};
}

JournalTime Reversed(const JournalTime& entry) {
    return {entry.path, entry.new_time, entry.old_time, entry.read_only};
}

// Writes the rating into the photo through the durable rewrite.
bool RatePhotoInPlace(const char* path, int rating) {
    JpegFilePtr file = MakeJpegFile();
    if (!file) return false;
    // The rating and the replace object are handed on by address and must live until
    // RewriteJpegInPlace returns.
    RatingWrite write = {rating};
    DurableReplace replace;
    return RewriteJpegInPlace(file.get(), path, RatePhotoInto, &write, &replace);
}

JournalRating Reversed(const JournalRating& entry) {
    return {entry.path, entry.new_rating, entry.old_rating};
}

// The journal that a complete batch leaves as the last batch.
UndoJournal LastBatchOf(const UndoJournal& batch) {
    // States are reduced to what can still be undone. A batch with the states done, skipped, done
    // keeps entries 0 and 2. An undo with done, skipped, held keeps entries 1 and 2, reversed a
    // second time, so they again read in the direction of the batch.
    UndoJournal last;
    last.kind = batch.kind;
    last.complete = true;
    for (size_t i = 0; i < JournalEntryCount(batch); ++i) {
        EntryState state = JournalEntryState(batch, i);
        // A batch leaves what it did; an undo leaves what it did not undo.
        if (batch.undo ? state == EntryState::Done : state != EntryState::Done) continue;
        if (batch.kind == JournalKind::Renames)
            last.renames.push_back(batch.undo ? Reversed(batch.renames[i]) : batch.renames[i]);
        else if (batch.kind == JournalKind::Ratings)
            last.ratings.push_back(batch.undo ? Reversed(batch.ratings[i]) : batch.ratings[i]);
        else
            last.times.push_back(batch.undo ? Reversed(batch.times[i]) : batch.times[i]);
        // Also for an entry the undo skipped or held: seen from the batch, its change is still in
        // place, and Done is the state the next undo looks for.
        last.states.push_back(EntryState::Done);
    }
    return last;
}

}  // namespace

// Write times and date shifts share the times list, so both kinds end in the last case. The kind
// must be set before this is called.
size_t JournalEntryCount(const UndoJournal& journal) {
    if (journal.kind == JournalKind::Ratings) return journal.ratings.size();
    return journal.kind == JournalKind::Renames ? journal.renames.size() : journal.times.size();
}

// An entry without a state of its own counts as Done, so a journal built without filling states
// can be written and undone like a finished batch.
EntryState JournalEntryState(const UndoJournal& journal, size_t index) {
    return index < journal.states.size() ? journal.states[index] : EntryState::Done;
}

// For a rename this is the path the file had before the step. In an undo plan, which is reversed,
// that is the name the batch gave it. The index must be below JournalEntryCount, and the reference
// is good only as long as the journal's list is unchanged.
const std::string& JournalEntryPath(const UndoJournal& journal, size_t index) {
    if (journal.kind == JournalKind::Ratings) return journal.ratings[index].path;
    return journal.kind == JournalKind::Renames ? journal.renames[index].old_path
                                                : journal.times[index].path;
}

std::string JournalPathBeside(const std::string& file_path) {
    return FolderOf(file_path) + "vistarium-undo.txt";
}

// A separate file from the undo journal: the running batch is noted here while the last finished
// one stays untouched, until SettleCompleteBatch replaces it.
std::string BatchJournalPathBeside(const std::string& file_path) {
    return FolderOf(file_path) + "vistarium-batch.txt";
}

std::string PlacesPathBeside(const std::string& file_path) {
    return FolderOf(file_path) + "vistarium-places.txt";
}

// Appends the folder unless it is already the last line, so repeated batches in one place do not
// make the file grow. The folders A, B, A still give three lines; ReadPlaces leaves out the
// repeat.
bool NotePlace(const std::string& places_path, const std::string& folder) {
    std::vector<std::string> lines;
    if (folder.empty() || !Fits(folder)) return false;
    if (ReadLines(places_path, &lines) && !lines.empty() && lines.back() == folder) return true;
    return AppendLineChecked(places_path, folder + "\n");
}

// Each folder once, in the order of its first line. A file that cannot be opened gives an empty
// list, not an error.
std::vector<std::string> ReadPlaces(const std::string& places_path) {
    std::vector<std::string> lines, places;
    ReadLines(places_path, &lines);
    std::set<std::string> seen;
    for (std::string& line : lines) {
        // ReadLines reads in binary and splits at the line feed alone, so a file with Windows line
        // ends keeps its carriage return up to here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && seen.insert(line).second) places.push_back(line);
    }
    return places;
}

// An empty journal is not written but removes the file, so there is no undo that would do nothing.
// When a path does not fit, the journal before stays as it is and the result is false.
bool WriteUndoJournal(const std::string& path, const UndoJournal& journal) {
    if (JournalEntryCount(journal) == 0) return RemoveUndoJournal(path);
    if (!EntriesFit(journal)) return false;
    std::string text = PlanText(journal) + "complete\n";
    // A new file first, every byte checked and on the disk, then in place of the old in one step.
    return ReplaceWholeFile(path.c_str(), text.data(), text.size());
}

// False for an interrupted journal as well, although the journal is filled in that case. Undo must
// start from a finished one.
bool ReadUndoJournal(const std::string& path, UndoJournal* journal) {
    return ReadBatchJournal(path, journal) && journal->complete;
}

bool ReadBatchJournal(const std::string& path, UndoJournal* journal) {
    std::vector<std::string> lines;
    return ReadLines(path, &lines) && ParseJournal(lines, journal);
}

// A journal that is not there counts as removed, so callers need not check first. False means that
// it is there and could not be deleted.
bool RemoveUndoJournal(const std::string& path) {
    uint64_t size = 0, time = 0;
    if (!StatFile(path, &size, &time)) return true;
    return RemoveFileUtf8(path.c_str());
}

// Must succeed before the first file is touched: the whole plan is then on the disk, temporary
// names included, and a batch that stops halfway can be put in order from it.
bool BeginBatchJournal(BatchJournalWriter* writer, const std::string& path,
                       const UndoJournal& plan) {
    *writer = {};
    writer->path = path;
    if (!EntriesFit(plan)) return false;
    std::string text = PlanText(plan);
    if (!ReplaceWholeFile(path.c_str(), text.data(), text.size())) return false;
    writer->fd = OpenDescriptorForAppending(path.c_str());
    // Without a descriptor no step could be noted, so the batch must not start. The plan just
    // written goes too, or it would look like a batch that was interrupted.
    if (writer->fd < 0) {
        RemoveFileUtf8(path.c_str());
        return false;
    }
    return true;
}

// The state in memory changes first and in any case, even with no writer or a closed one, so the
// caller can read the result from the journal. Trouble with the disk sets writer->failed and does
// not stop the batch, whose file has already been changed at this point.
void NoteBatchStep(BatchJournalWriter* writer, UndoJournal* journal, size_t index,
                   EntryState state) {
    if (index < journal->states.size()) journal->states[index] = state;
    if (!writer || writer->fd < 0) return;
    std::string line = std::string(StateLetter(state)) + "\t" + std::to_string(index) + "\n";
    if (!WriteAllTo(writer->fd, line)) writer->failed = true;
    // With 40 steps there is a flush after the 16th and the 32nd; the last 8 notes reach the disk
    // with the flush in EndBatchJournal or AbandonBatchJournal.
    if (++writer->unflushed >= kStepsPerFlush) {
        writer->unflushed = 0;
        if (!FlushTo(writer->fd)) writer->failed = true;
    }
}

// The mark must be on the disk before the undo journal is touched, and the descriptor is closed
// before SettleCompleteBatch removes the file. If the mark fails, the batch journal stays in place
// and the undo journal of the batch before is kept.
bool EndBatchJournal(BatchJournalWriter* writer, UndoJournal* journal,
                     const std::string& undo_path) {
    if (writer->fd < 0) return false;
    bool marked = WriteAllTo(writer->fd, "complete\n") && FlushTo(writer->fd);
    CloseWriter(writer);
    if (!marked) return false;
    journal->complete = true;
    return SettleCompleteBatch(writer->path, *journal, undo_path);
}

// Leaves the file on the disk without "complete", which shows that the batch still has files to be
// put in order. The notes made so far are flushed first.
void AbandonBatchJournal(BatchJournalWriter* writer) {
    if (writer->fd >= 0) FlushTo(writer->fd);
    CloseWriter(writer);
}

// Moves the result of a finished batch into the undo journal. Running it again on the same batch
// journal gives the same result, so it can be repeated after a stop between its two steps.
bool SettleCompleteBatch(const std::string& batch_path, const UndoJournal& journal,
                         const std::string& undo_path) {
    UndoJournal last = LastBatchOf(journal);
    bool kept = true;
    if (journal.undo)
        kept = WriteUndoJournal(undo_path, last);  // none left: the journal goes
    else if (JournalEntryCount(last) > 0)
        kept = WriteUndoJournal(undo_path, last);  // nothing done: the batch before stays the last
    // The batch journal goes last. While the undo journal could not be written, it is the only
    // record of what the batch did.
    if (!kept) return false;
    return RemoveUndoJournal(batch_path);
}

// Size and write time must both match exactly, so a photo edited after the batch is no longer the
// same file. The read-only mark is not compared.
bool IsSameFile(const JournalFileSystem& fs, const std::string& path, const FileStamp& stamp) {
    FileStamp now;
    if (!fs.stat(path, &now, fs.user)) return false;
    // The id decides only when both sides have one. A zero on either side, such as in a stamp
    // without an id, leaves the answer to size and write time.
    if (now.id && stamp.id && now.id != stamp.id) return false;
    return now.size == stamp.size && now.write_time == stamp.write_time;
}

// Changes nothing on the disk; it sorts the Done entries. One that can go back is added reversed
// and Planned. One that cannot go back now is added as Held and listed in left_alone. One changed
// since is only listed, and so drops out of the undo journal once this undo is settled.
UndoPlan PlanUndo(const UndoJournal& journal, const JournalFileSystem& fs) {
    UndoPlan plan;
    plan.batch.kind = journal.kind;
    plan.batch.undo = true;
    // Must be called once after each push to the entry list, since entry and state belong together
    // by index alone.
    auto add = [&](EntryState state) { plan.batch.states.push_back(state); };
    if (journal.kind == JournalKind::Ratings) {
        // Back while the photo still has the batch's rating; a photo rated
        // since, or gone, is left alone.
        for (size_t i = 0; i < journal.ratings.size(); ++i) {
            if (JournalEntryState(journal, i) != EntryState::Done) continue;
            const JournalRating& entry = journal.ratings[i];
            if (fs.read_rating(entry.path, fs.user) != entry.new_rating) {
                plan.left_alone.push_back(entry.path);
                continue;
            }
            plan.batch.ratings.push_back(Reversed(entry));
            add(EntryState::Planned);
        }
        return plan;
    }
    if (journal.kind != JournalKind::Renames) {
        for (size_t i = 0; i < journal.times.size(); ++i) {
            if (JournalEntryState(journal, i) != EntryState::Done) continue;
            const JournalTime& entry = journal.times[i];
            FileStamp now;
            if (!fs.stat(entry.path, &now, fs.user)) {
                // Not there (a card out, a folder moved away): kept for a later undo.
                plan.left_alone.push_back(entry.path);
                plan.batch.times.push_back(Reversed(entry));
                add(EntryState::Held);
            } else if (!HasTime(journal.kind, entry.path, now, entry.new_time)) {
                plan.left_alone.push_back(entry.path);
            } else {
                JournalTime back = Reversed(entry);
                // The mark as it is now, not as it was at the batch: the user may have changed it
                // since, and setting the time back must not bring the old one back.
                back.read_only = now.read_only;
                plan.batch.times.push_back(back);
                add(EntryState::Planned);
            }
        }
        return plan;
    }
    // Grouped by folder because a name can be blocked only by a file beside it, and one listing
    // then serves all entries of the folder. The pointers refer to journal.renames, which does not
    // change here.
    std::map<std::string, std::vector<const JournalRename*>> folders;
    std::set<std::string> seen;
    for (size_t i = 0; i < journal.renames.size(); ++i) {
        if (JournalEntryState(journal, i) != EntryState::Done) continue;
        const JournalRename& entry = journal.renames[i];
        // A file named twice in one journal is not trusted: the first wins.
        if (!seen.insert(entry.new_path).second || entry.old_path == entry.new_path) continue;
        // A rename plan works inside one folder, so an entry that crosses folders cannot be
        // carried out. It is listed but not held for later.
        if (FolderOf(entry.old_path) != FolderOf(entry.new_path)) {
            plan.left_alone.push_back(entry.new_path);
            continue;
        }
        folders[FolderOf(entry.new_path)].push_back(&entry);
    }
    for (auto& [folder, entries] : folders) {
        std::vector<std::string> on_disk;
        // When the folder cannot be listed, its entries are all held: without the names on the
        // disk there is no telling whether an old name is free.
        bool listed = fs.plan.list(folder, &on_disk, fs.plan.user);
        std::vector<const JournalRename*> kept;
        for (const JournalRename* entry : entries) {
            FileStamp now;
            if (listed && IsSameFile(fs, entry->new_path, entry->stamp)) {
                kept.push_back(entry);
                continue;
            }
            plan.left_alone.push_back(entry->new_path);
            // Changed since the batch: never restored. Not there: kept for later.
            if (!listed || !fs.stat(entry->new_path, &now, fs.user)) {
                plan.batch.renames.push_back(Reversed(*entry));
                add(EntryState::Held);
            }
        }
        // An old name another file holds now, one that is not itself going
        // back, keeps its file where it is (held for later); that may free
        // others in turn.
        for (bool changed = true; changed;) {
            changed = false;
            // Take a batch a to b and b to c, with a new file now called a. Going back, b is
            // blocked by that new a and is held, so b is no longer leaving. The next pass then
            // finds the name b occupied, and c is held too.
            std::set<std::string> leaving;
            for (const JournalRename* entry : kept)
                leaving.insert(FileNameOf(entry->new_path.c_str()));
            for (size_t i = 0; i < kept.size(); ++i) {
                std::string old_name = FileNameOf(kept[i]->old_path.c_str());
                std::string new_name = FileNameOf(kept[i]->new_path.c_str());
                bool blocked = false;
                // Compared without regard to ASCII case, since two such names can be one file on
                // the disk. The entry's own present name does not count, so a rename from IMG.JPG
                // to img.jpg can still be undone.
                for (const std::string& name : on_disk)
                    if (SameNameIgnoringCase(name, old_name) && name != new_name &&
                        !leaving.count(name))
                        blocked = true;
                if (blocked) {
                    plan.left_alone.push_back(kept[i]->new_path);
                    plan.batch.renames.push_back(Reversed(*kept[i]));
                    add(EntryState::Held);
                    // After the erase the set of leaving names is out of date, so the search
                    // starts anew. Each new pass has one entry fewer, which is why the loop ends.
                    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                    break;
                }
            }
        }
        for (const JournalRename* entry : kept) {
            plan.batch.renames.push_back(Reversed(*entry));
            add(EntryState::Planned);
        }
    }
    return plan;
}

namespace {

// The rename steps are plain function pointers and cannot capture anything, so what they need
// travels through their user pointer in this struct.
struct JournalPlanRun {
    UndoJournal* journal;
    const JournalFileSystem* fs;
    BatchJournalWriter* writer;
    const std::vector<size_t>* indices;  // plan entry -> journal entry
};

}  // namespace

// Carries out the Planned entries, one rename plan per folder. Each folder succeeds or is rolled
// back by itself: a failure in one does not stop those after it or undo those before it. The
// states in the journal tell the result of each entry, the outcome only the first failure.
PlanOutcome CarryOutJournalRenames(UndoJournal* journal, const JournalFileSystem& fs,
                                   BatchJournalWriter* writer) {
    PlanOutcome total = {true, "", "", true, {}};
    std::map<std::string, std::vector<size_t>> folders;
    for (size_t i = 0; i < journal->renames.size(); ++i)
        if (JournalEntryState(*journal, i) == EntryState::Planned)
            folders[FolderOf(journal->renames[i].old_path)].push_back(i);
    for (auto& [folder, indices] : folders) {
        RenamePlan plan;
        plan.folder = folder;
        for (size_t i : indices) {
            const JournalRename& entry = journal->renames[i];
            // Clashes were settled when the journal was made, so the wanted name is simply the new
            // one.
            PlanEntry step = {FileNameOf(entry.old_path.c_str()),
                              FileNameOf(entry.new_path.c_str()),
                              FileNameOf(entry.new_path.c_str()), PlanClash::None};
            // The temporary name must be the one written in the journal, otherwise a file caught
            // halfway by a stop could not be found under it.
            if (!entry.temp_path.empty()) step.temporary = FileNameOf(entry.temp_path.c_str());
            plan.entries.push_back(step);
        }
        JournalPlanRun run = {journal, &fs, writer, &indices};
        PlanSteps steps;
        // The index counts within this folder's plan and is translated first: with indices {2, 5},
        // plan entry 1 is journal entry 5. The stamp check right before the move catches a file
        // replaced since the plan was made.
        steps.still_same = [](size_t entry, void* user) {
            auto* run = static_cast<JournalPlanRun*>(user);
            const JournalRename& rename = run->journal->renames[(*run->indices)[entry]];
            return IsSameFile(*run->fs, rename.old_path, rename.stamp);
        };
        steps.moved = [](size_t entry, bool at_final, void* user) {
            auto* run = static_cast<JournalPlanRun*>(user);
            NoteBatchStep(run->writer, run->journal, (*run->indices)[entry],
                          at_final ? EntryState::Done : EntryState::Skipped);
        };
        steps.user = &run;
        PlanOutcome outcome = CarryOutPlan(plan, fs.plan, &steps);
        // Settles entries for which no move was reported. After a failure without stranded files,
        // those still Planned did not change and become Skipped. With stranded files they stay
        // Planned, so the unfinished journal still shows them as open.
        for (size_t k = 0; k < indices.size(); ++k) {
            // Onto its own name: nothing to move.
            if (plan.entries[k].old_name == plan.entries[k].new_name && outcome.done)
                NoteBatchStep(writer, journal, indices[k], EntryState::Done);
            else if (!outcome.done &&
                     JournalEntryState(*journal, indices[k]) == EntryState::Planned &&
                     outcome.stranded.empty())
                NoteBatchStep(writer, journal, indices[k], EntryState::Skipped);
        }
        // Only the first failed folder gives the names for the message; stranded files are
        // collected from all of them below.
        if (!outcome.done && total.done) {
            total.done = false;
            total.failed_from = outcome.failed_from;
            total.failed_to = outcome.failed_to;
            total.checked_out = outcome.checked_out;
        }
        total.stranded.insert(total.stranded.end(), outcome.stranded.begin(),
                              outcome.stranded.end());
    }
    return total;
}

// Each file stands alone: one that cannot be set is noted as Skipped and the next one follows.
// There is no roll-back.
void CarryOutJournalTimes(UndoJournal* journal, const JournalFileSystem& fs,
                          BatchJournalWriter* writer) {
    for (size_t i = 0; i < journal->times.size(); ++i) {
        if (JournalEntryState(*journal, i) != EntryState::Planned) continue;
        const JournalTime& entry = journal->times[i];
        FileStamp now;
        // The file must still have the old time, so a change made after planning is not
        // overwritten. The later conditions run only if this holds.
        bool set = fs.stat(entry.path, &now, fs.user) &&
                   HasTime(journal->kind, entry.path, now, entry.old_time);
        // A date shift is passed on as a signed difference. The subtraction is unsigned and may
        // wrap, but the cast restores the sign: from 1000 to 400 gives -600. With no shift
        // function set, the entry is skipped.
        if (journal->kind == JournalKind::DateShifts)
            set = set && g_shift_photo_dates &&
                  g_shift_photo_dates(entry.path,
                                      static_cast<int64_t>(entry.new_time - entry.old_time));
        else
            set = set && fs.set_write_time(entry.path, entry.new_time, fs.user);
        NoteBatchStep(writer, journal, i, set ? EntryState::Done : EntryState::Skipped);
    }
}

void CarryOutJournalRatings(UndoJournal* journal, const JournalFileSystem& fs,
                            BatchJournalWriter* writer) {
    for (size_t i = 0; i < journal->ratings.size(); ++i) {
        if (JournalEntryState(*journal, i) != EntryState::Planned) continue;
        const JournalRating& entry = journal->ratings[i];
        // Read again just before writing: a photo that got another rating since the plan was made
        // is skipped, and rate is not called for it.
        bool rated = fs.read_rating(entry.path, fs.user) == entry.old_rating &&
                     fs.rate(entry.path, entry.new_rating, fs.user);
        NoteBatchStep(writer, journal, i, rated ? EntryState::Done : EntryState::Skipped);
    }
}

// False means that nothing was changed: there is no finished undo journal, or the new batch
// journal could not be started. After that the result is true even when single files fail, and the
// outcome tells which ones.
bool UndoLastBatch(const std::string& undo_path, const std::string& batch_path,
                   const JournalFileSystem& fs, UndoOutcome* outcome) {
    *outcome = {};
    UndoJournal last;
    if (!ReadUndoJournal(undo_path, &last)) return false;
    UndoPlan plan = PlanUndo(last, fs);
    // Has to come before BeginBatchJournal, which writes the plan with its temporary names to the
    // disk.
    AssignTemporaryNames(&plan.batch, fs.plan);
    BatchJournalWriter writer;
    if (!BeginBatchJournal(&writer, batch_path, plan.batch)) return false;
    outcome->left_alone = plan.left_alone;
    // The states from before the run tell entries that were to be undone from held ones, which
    // count neither as restored nor as failed; they are already in left_alone.
    std::vector<EntryState> before = plan.batch.states;
    if (plan.batch.kind == JournalKind::Renames) {
        PlanOutcome done = CarryOutJournalRenames(&plan.batch, fs, &writer);
        outcome->stranded = done.stranded;
    } else if (plan.batch.kind == JournalKind::Ratings) {
        CarryOutJournalRatings(&plan.batch, fs, &writer);
    } else {
        CarryOutJournalTimes(&plan.batch, fs, &writer);
    }
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != EntryState::Planned) continue;
        if (plan.batch.states[i] == EntryState::Done) {
            ++outcome->restored;
            if (plan.batch.kind == JournalKind::Renames)
                outcome->renamed.push_back(
                    {plan.batch.renames[i].old_path, plan.batch.renames[i].new_path});
        } else
            outcome->failed.push_back(JournalEntryPath(plan.batch, i));
    }
    // Files left under temporary names keep the journal incomplete: the next
    // start puts them back.
    if (!outcome->stranded.empty())
        AbandonBatchJournal(&writer);
    else
        EndBatchJournal(&writer, &plan.batch, undo_path);
    return true;
}

// Gives a temporary path to each entry that has none, in two passes. The first collects all names
// in use or wanted, the second chooses, so a name given to an early entry cannot be the target of
// a later one.
void AssignTemporaryNames(UndoJournal* journal, const PlanFileSystem& fs) {
    struct FolderNames {
        std::vector<std::string> on_disk;
        std::set<std::string> taken;  // lower-cased in ASCII
        int next = 1;
    };
    // Names differing only in ASCII case are treated as equal, because on a file system that
    // ignores case they would be one file.
    auto lowered = [](std::string name) {
        for (char& c : name) c = AsciiLower(c);
        return name;
    };
    std::map<std::string, FolderNames> folders;
    for (const JournalRename& entry : journal->renames) {
        std::string folder = FolderOf(entry.old_path);
        auto found = folders.find(folder);
        // The folder is listed once, at its first entry; later entries of the same folder only add
        // their own names to the set.
        if (found == folders.end()) {
            found = folders.emplace(folder, FolderNames{}).first;
            fs.list(folder, &found->second.on_disk, fs.user);
            for (const std::string& name : found->second.on_disk)
                found->second.taken.insert(lowered(name));
        }
        // No temporary name may be one a file of the batch moves to.
        found->second.taken.insert(lowered(FileNameOf(entry.new_path.c_str())));
        if (!entry.temp_path.empty())
            found->second.taken.insert(lowered(FileNameOf(entry.temp_path.c_str())));
    }
    for (JournalRename& entry : journal->renames) {
        if (!entry.temp_path.empty()) continue;
        std::string folder = FolderOf(entry.old_path);
        FolderNames& names = folders[folder];
        std::string name;
        // The counter goes on from entry to entry within a folder. If vistarium-rename-1.jpg is
        // there already, the first .jpg file gets number 2 and the next entry starts at 3.
        do name = ShortTemporaryName(FileNameOf(entry.old_path.c_str()), names.next++);
        while (names.taken.count(lowered(name)));
        names.taken.insert(lowered(name));
        entry.temp_path = folder + name;
    }
}

bool StatFile(const std::string& path, uint64_t* size, uint64_t* write_time) {
    FileStamp stamp;
    if (!StatFileStamp(path, &stamp)) return false;
    *size = stamp.size;
    *write_time = stamp.write_time;
    return true;
}

// False when RegularFileState does not accept the path, and the stamp is then unchanged.
bool StatFileStamp(const std::string& path, FileStamp* stamp) {
    RegularFile file;
    if (!RegularFileState(path.c_str(), &file)) return false;
    stamp->size = file.size;
    // From seconds and nanoseconds since 1970 to 100 ns steps since 1601: 1 s and 500 ns give
    // 116444736010000005. A time before 1970 works too, since adding the epoch brings the negative
    // seconds back into range. What is below 100 ns is dropped.
    stamp->write_time =
        (static_cast<uint64_t>(file.write_seconds) + kUnixEpochSeconds) * kTicksPerSecond +
        static_cast<uint64_t>(file.write_nanoseconds) / 100;
    stamp->id = file.id;
    stamp->read_only = file.read_only;
    return true;
}

// The inverse of the conversion in StatFileStamp. A time before 1970 is refused, because the
// subtraction below would wrap to a date far in the future.
bool SetFileWriteTime(const std::string& path, uint64_t time) {
    if (time < kUnixEpochSeconds * kTicksPerSecond) return false;
    // Split into whole seconds and the rest: 10000005 steps give 1 second and 5 * 100 = 500
    // nanoseconds.
    uint64_t since_1970 = time - kUnixEpochSeconds * kTicksPerSecond;
    // A read-only file takes its time too (Windows makes it writable for the
    // moment); the journal knows to make it read-only again should the
    // program end in between.
    return SetFileWriteTimeUtf8(path.c_str(), static_cast<int64_t>(since_1970 / kTicksPerSecond),
                                static_cast<int32_t>(since_1970 % kTicksPerSecond) * 100);
}

// Goes through u8string because a path made from plain char would be read in the system's code
// page on Windows, not as UTF-8. The file need not exist; on an error the path comes back as
// given.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(
        std::filesystem::path(std::u8string(path.begin(), path.end())), error);
    if (error) return path;
    std::u8string text = absolute.u8string();
    return std::string(text.begin(), text.end());
}

// Null until another part of the program sets it. As long as it is null, CarryOutJournalTimes
// skips the entries of a date shift.
bool (*g_shift_photo_dates)(const std::string& path, int64_t seconds) = nullptr;

// Plans a shift of 0 seconds merely to get the date the photo has now, and counts it from 1970
// without any time zone. An earlier date is negative and wraps in the unsigned result, which does
// no harm: the values are compared for equality or subtracted.
bool PhotoDateSeconds(const std::string& path, uint64_t* seconds) {
    std::vector<uint8_t> photo;
    bool opened = false;
    DateShiftPlan plan;
    int64_t since = 0;
    if (!ReadPhotoBytes(path.c_str(), &photo, &opened) ||
        !PlanDateShift(photo.data(), photo.size(), 0, &plan) ||
        !ExifDateDifference("1970:01:01 00:00:00", plan.old_date, &since))
        return false;
    *seconds = static_cast<uint64_t>(since);
    return true;
}

// The lambdas capture nothing, so they convert to the plain function pointers of the struct. They
// ignore their user argument, hence the null; fs.plan has a user pointer of its own.
JournalFileSystem DiskJournalFileSystem() {
    JournalFileSystem fs;
    fs.plan = DiskPlanFileSystem();
    fs.stat = [](const std::string& path, FileStamp* stamp, void*) {
        return StatFileStamp(path, stamp);
    };
    fs.set_write_time = [](const std::string& path, uint64_t time, void*) {
        return SetFileWriteTime(path, time);
    };
    fs.set_read_only = [](const std::string& path, void*) {
        return MakeFileReadOnly(path.c_str());
    };
    fs.read_rating = [](const std::string& path, void*) { return ReadPhotoRating(path.c_str()); };
    fs.rate = [](const std::string& path, int rating, void*) {
        return RatePhotoInPlace(path.c_str(), rating);
    };
    fs.user = nullptr;
    return fs;
}
