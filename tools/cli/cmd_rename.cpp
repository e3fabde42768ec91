// vistarium-cli rename [--apply] [--offset N] PATTERN FILE...: the plan of a
// rename by pattern, old and new path per file, carried out with --apply
// through the batch journal; vistarium-cli undo: the last batch undone;
// vistarium-cli recover [--finish|--rollback]: an interrupted batch settled.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/text_ids.h"
#include "base/texts.h"
#include "rules/batch_names.h"
#include "rules/pair_files.h"
#include "rules/batch_recovery.h"
#include "rules/pattern_dates.h"
#include "rules/rename_plan.h"
#include "rules/undo_journal.h"
#include "tools/cli/commands.h"

namespace {

// Plans, carries out, undoes and settles batches of file changes. A rename gathers its targets
// from one folder, plans the new names, adds the pair files and prints the plan; with --apply it
// then journals the whole batch before moving files. Undo and recover work on the same two
// journals, and rename and undo refuse to start while an interrupted batch is pending, so recover
// has to come first. Bad arguments return 2, and failures return 1 with a message.
std::string FolderOf(const char* path) {
    return std::string(path, static_cast<size_t>(FileNameOf(path) - path));
}

// Leaves *offset alone on failure. The test of *end refuses "12a" and also text without digits,
// where strtoull leaves end at the start. The minus sign needs its own test because strtoull
// accepts "-1" and wraps it to a huge value.
bool ParseOffset(const char* text, uint64_t* offset) {
    if (!*text) return false;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (*end || text[0] == '-') return false;
    *offset = value;
    return true;
}

void PrintStranded(const std::vector<StrandedFile>& stranded) {
    for (const StrandedFile& file : stranded)
        std::fprintf(stderr, "vistarium-cli: %s could not be put back as %s\n", file.now.c_str(),
                     file.belongs.c_str());
}

}  // namespace

// The undo journal: rename, rate and shiftdate end their batches into it, so undo takes back the
// last batch whichever of them made it.
std::string CliUndoJournalPath() {
    return JournalPathBeside(CliProgramPath());
}

// The journal of a batch under way, begun before the first file changes; FindInterruptedBatch is
// given this path to tell whether a batch was left unsettled.
std::string CliBatchJournalPath() {
    return BatchJournalPathBeside(CliProgramPath());
}

// True means the caller must stop: the message is already printed. Callers ask before
// BeginBatchJournal, since a new batch would use the same journal path as the pending one.
bool RefuseWhileInterrupted() {
    UndoJournal pending;
    if (!FindInterruptedBatch(CliBatchJournalPath(), CliUndoJournalPath(), &pending)) return false;
    std::fprintf(stderr,
                 "vistarium-cli: a batch was interrupted and is not settled; run \"vistarium-cli "
                 "recover --finish\" "
                 "or \"vistarium-cli recover --rollback\" first\n");
    return true;
}

int RunRename(int argc, char** argv) {
    bool apply = false;
    uint64_t offset = 1;
    int i = 0;
    // ParseOffset is part of the condition, so a missing or malformed number falls through to the
    // usage result. With "--offset 5" the inner ++i steps onto the 5 and the loop's own step
    // passes it.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--apply") == 0)
            apply = true;
        else if (std::strcmp(argv[i], "--offset") == 0 && i + 1 < argc &&
                 ParseOffset(argv[i + 1], &offset))
            ++i;
        else
            return 2;
    }
    // Needs the pattern and at least one file, which also makes argv[i] valid for the folder taken
    // from the first file below.
    if (argc - i < 2) return 2;
    const char* pattern = argv[i++];
    // The journal holds absolute paths: an undo from another folder finds the files.
    std::string folder = FolderOf(AbsolutePath(argv[i]).c_str());
    std::vector<PatternTarget> targets;
    std::set<std::string> names;
    for (; i < argc; ++i) {
        if (FolderOf(AbsolutePath(argv[i]).c_str()) != folder) {
            std::fprintf(stderr, "vistarium-cli: %s: all files of one rename lie in one folder\n",
                         argv[i]);
            return 1;
        }
        PatternTarget target = {FileNameOf(argv[i]), {}};
        // One folder holds all the files, so the bare name is enough to spot a repeat: a.jpg given
        // twice is planned once and takes one number of the sequence at most.
        if (!names.insert(target.name).second) continue;
        // A missing date only warns; the photo stays in the plan.
        if (!DateForPattern(argv[i], &target.date))
            std::fprintf(stderr, "vistarium-cli: %s: no date taken, its last-write time is used\n",
                         argv[i]);
        targets.push_back(target);
    }
    std::vector<std::string> on_disk;
    if (!ListFolderNames(folder, &on_disk)) {
        std::fprintf(stderr, "vistarium-cli: %s: cannot read the folder\n", folder.c_str());
        return 1;
    }
    // Names in the folder that this pattern does not rename. With a.jpg and b.jpg given and c.jpg
    // also on disk, only c.jpg goes here; the targets' own names are left out because they are
    // being given up.
    std::vector<std::string> others;
    for (const std::string& name : on_disk)
        if (!names.count(name)) others.push_back(name);
    RenamePlan plan;
    std::string bad;
    if (!PlanPatternRename(folder, targets, pattern, offset, others, &plan, &bad)) {
        std::fprintf(stderr,
                     "vistarium-cli: the pattern gives a name that cannot be used: \"%s\"\n",
                     bad.c_str());
        return 1;
    }
    // The RAW and sidecar files of each photo take its new name with it.
    std::string clash;
    if (!AddPairFilesToPlan(&plan, on_disk, &clash)) {
        std::fprintf(stderr, "vistarium-cli: %s%s: %s\n", folder.c_str(), clash.c_str(),
                     LoadText(kTextPairNameHeld));
        return 1;
    }
    for (const PlanEntry& entry : plan.entries)
        std::printf("%s%s\t%s%s\n", folder.c_str(), entry.old_name.c_str(), folder.c_str(),
                    entry.new_name.c_str());
    if (!apply) return 0;
    // Pushes the plan out before messages on standard error and before the first move.
    std::fflush(stdout);
    if (RefuseWhileInterrupted()) return 1;
    // The whole plan goes to the batch journal before the first file moves.
    UndoJournal journal;
    journal.kind = JournalKind::Renames;
    for (const PlanEntry& entry : plan.entries) {
        // An unchanged name was shown in the plan but needs no move, so it gets no journal entry.
        if (entry.old_name == entry.new_name) continue;
        JournalRename rename = {folder + entry.old_name, folder + entry.new_name, "", {}};
        // The stamps are taken while every file still has its old name. A failure here returns
        // before the journal is begun, so nothing has to be put back.
        if (!StatFileStamp(rename.old_path, &rename.stamp)) {
            std::fprintf(stderr, "vistarium-cli: %s: not a file; no file was renamed\n",
                         rename.old_path.c_str());
            return 1;
        }
        journal.renames.push_back(rename);
        // One state per rename, at the same index.
        journal.states.push_back(EntryState::Planned);
    }
    // Runs on the complete list and before BeginBatchJournal, so the journal on disk already holds
    // the assigned names when the first file moves.
    AssignTemporaryNames(&journal, DiskPlanFileSystem());
    BatchJournalWriter writer;
    if (!BeginBatchJournal(&writer, CliBatchJournalPath(), journal)) {
        std::fprintf(stderr,
                     "vistarium-cli: the batch journal cannot be written; no file was renamed\n");
        return 1;
    }
    PlanOutcome outcome = CarryOutJournalRenames(&journal, DiskJournalFileSystem(), &writer);
    // With stranded files the batch is abandoned instead of ended, and nothing is handed to the
    // undo journal. A rename that failed but had its files put back still ends its journal here
    // and is reported below.
    if (!outcome.stranded.empty()) {
        AbandonBatchJournal(&writer);
    } else if (!EndBatchJournal(&writer, &journal, CliUndoJournalPath())) {
        std::fprintf(stderr, "vistarium-cli: the undo journal cannot be written\n");
        return 1;
    }
    if (!outcome.done) {
        std::fprintf(
            stderr, "vistarium-cli: cannot rename %s to %s; %s\n", outcome.failed_from.c_str(),
            outcome.failed_to.c_str(),
            outcome.stranded.empty() ? "no file was renamed" : "not every file could be put back");
        PrintStranded(outcome.stranded);
        return 1;
    }
    return 0;
}

int RunUndo(int argc, char**) {
    if (argc != 0) return 2;
    if (RefuseWhileInterrupted()) return 1;
    UndoJournal journal;
    // Read only to learn whether there is a batch at all; UndoLastBatch gets the journal paths,
    // not this object.
    if (!ReadUndoJournal(CliUndoJournalPath(), &journal)) {
        std::fprintf(stderr, "vistarium-cli: there is no batch to undo\n");
        return 1;
    }
    // What cannot be restored now stays in the journal for a later undo.
    UndoOutcome outcome;
    if (!UndoLastBatch(CliUndoJournalPath(), CliBatchJournalPath(), DiskJournalFileSystem(),
                       &outcome)) {
        std::fprintf(stderr,
                     "vistarium-cli: the batch journal cannot be written; nothing was undone\n");
        return 1;
    }
    std::printf("%zu restored\n", outcome.restored);
    for (const std::string& file : outcome.left_alone)
        std::printf("left alone (changed since the batch): %s\n", file.c_str());
    for (const std::string& file : outcome.failed)
        std::fprintf(stderr, "vistarium-cli: %s: cannot be restored\n", file.c_str());
    PrintStranded(outcome.stranded);
    // Files left alone are no failure: 3 restored and 2 left alone return 0, while one failed file
    // returns 1.
    return outcome.failed.empty() ? 0 : 1;
}

// Without an argument it only surveys the interrupted batch and changes nothing; --finish or
// --rollback settles it. An unknown argument is refused before the journals are looked at.
int RunRecover(int argc, char** argv) {
    if (argc > 1) return 2;
    RecoveryChoice choice = RecoveryChoice::Finish;
    bool act = argc == 1;
    if (act && std::strcmp(argv[0], "--finish") != 0) {
        if (std::strcmp(argv[0], "--rollback") != 0) return 2;
        choice = RecoveryChoice::Rollback;
    }
    UndoJournal pending;
    if (!FindInterruptedBatch(CliBatchJournalPath(), CliUndoJournalPath(), &pending)) {
        std::printf("no interrupted batch\n");
        return 0;
    }
    JournalFileSystem fs = DiskJournalFileSystem();
    if (!act) {
        RecoveryOutcome survey = SurveyBatch(pending, fs);
        // "Elsewhere" is what remains: of 10 files with 6 done and 3 not yet, 1 is in neither
        // state.
        std::printf("interrupted %s%s: %zu files, %zu done, %zu not yet, %zu elsewhere\n",
                    pending.undo ? "undo of " : "",
                    pending.kind == JournalKind::Renames   ? "renames"
                    : pending.kind == JournalKind::Ratings ? "ratings"
                                                           : "file times",
                    survey.files, survey.changed, survey.put_back,
                    survey.files - survey.changed - survey.put_back);
        std::printf(
            "finish it with \"vistarium-cli recover --finish\" or put every file back with "
            "\"vistarium-cli recover --rollback\"\n");
        // Still unsettled, so the result differs from the 0 given when there is no interrupted
        // batch.
        return 1;
    }
    RecoveryOutcome outcome;
    bool settled =
        RecoverAndSettle(CliBatchJournalPath(), CliUndoJournalPath(), choice, fs, &outcome);
    // Printed whether or not the batch was settled, so that a failed attempt also shows how far
    // the files got.
    std::printf("%zu files: %zu in their new state, %zu in their old state\n", outcome.files,
                outcome.changed, outcome.put_back);
    for (const std::string& file : outcome.lost)
        std::printf("not found under any of its names (moved since): %s\n", file.c_str());
    PrintStranded(outcome.stranded);
    if (!settled) {
        std::fprintf(stderr, "vistarium-cli: the batch is not settled; run recover again\n");
        return 1;
    }
    return 0;
}
