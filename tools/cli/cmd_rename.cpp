// vistarium-cli rename [--apply] [--offset N] PATTERN FILE...: the plan of a
// rename by pattern, old and new path per file, carried out with --apply and
// written to the undo journal; vistarium-cli undo: the last journal undone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "rules/batch_names.h"
#include "rules/pattern_dates.h"
#include "rules/rename_plan.h"
#include "rules/undo_journal.h"
#include "tools/cli/commands.h"

namespace {

// Plans a rename within one folder, prints it, and on request carries it out and records it so
// that the next undo can reverse it. RunRename gathers the targets and the other names in the
// folder, has the plan made, and writes the journal only after the whole plan has succeeded.
// RunUndo reads that journal from the same path, which both derive from CliProgramPath. Full paths
// are joined as folder plus name with nothing between, so the folder text has to keep its trailing
// separator.
std::string FolderOf(const char* path) {
    return std::string(path, static_cast<size_t>(FileNameOf(path) - path));
}

// Takes the whole text as a decimal number and leaves *offset alone on failure. strtoull would
// turn "-1" into a huge value and read an empty text as 0, so both are refused.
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

int RunRename(int argc, char** argv) {
    bool apply = false;
    uint64_t offset = 1;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--apply") == 0)
            apply = true;
        else if (std::strcmp(argv[i], "--offset") == 0 && i + 1 < argc && ParseOffset(argv[i + 1], &offset))
            ++i;
        else
            return 2;
    }
    if (argc - i < 2) return 2;
    const char* pattern = argv[i++];
    std::string folder = FolderOf(argv[i]);
    std::vector<PatternTarget> targets;
    std::set<std::string> names;
    for (; i < argc; ++i) {
        // Folders are compared as text, so "./a.jpg" and "a.jpg" count as lying in different ones.
        if (FolderOf(argv[i]) != folder) {
            std::fprintf(stderr, "vistarium-cli: %s: all files of one rename lie in one folder\n", argv[i]);
            return 1;
        }
        PatternTarget target = {FileNameOf(argv[i]), {}};
        // A name given twice is planned once. The set also serves below to tell the renamed files
        // from the others.
        if (!names.insert(target.name).second) continue;
        if (!DateForPattern(argv[i], &target.date))
            std::fprintf(stderr, "vistarium-cli: %s: no date taken, its last-write time is used\n", argv[i]);
        targets.push_back(target);
    }
    std::vector<std::string> on_disk;
    if (!ListFolderNames(folder, &on_disk)) {
        std::fprintf(stderr, "vistarium-cli: %s: cannot read the folder\n", folder.c_str());
        return 1;
    }
    // Names in the folder that this rename does not touch, for the planner to take into account:
    // with a, b and c on disk and a and b given, only c is listed.
    std::vector<std::string> others;
    for (const std::string& name : on_disk)
        if (!names.count(name)) others.push_back(name);
    RenamePlan plan;
    std::string bad;
    if (!PlanPatternRename(folder, targets, pattern, offset, others, &plan, &bad)) {
        std::fprintf(stderr, "vistarium-cli: the pattern gives a name that cannot be used: \"%s\"\n", bad.c_str());
        return 1;
    }
    for (const PlanEntry& entry : plan.entries)
        std::printf("%s%s\t%s%s\n", folder.c_str(), entry.old_name.c_str(), folder.c_str(),
                    entry.new_name.c_str());
    if (!apply) return 0;
    // Puts the plan out before any message about carrying it out.
    std::fflush(stdout);
    PlanOutcome outcome = CarryOutPlan(plan, DiskPlanFileSystem());
    if (!outcome.done) {
        std::fprintf(stderr, "vistarium-cli: cannot rename %s to %s; %s\n", outcome.failed_from.c_str(),
                     outcome.failed_to.c_str(),
                     outcome.stranded.empty() ? "no file was renamed" : "not every file could be put back");
        PrintStranded(outcome.stranded);
        return 1;
    }
    UndoJournal journal = {JournalKind::Renames, {}, {}};
    for (const PlanEntry& entry : plan.entries) {
        // A file that keeps its name has nothing to undo.
        if (entry.old_name == entry.new_name) continue;
        JournalRename rename = {folder + entry.old_name, folder + entry.new_name, 0, 0};
        // Size and time are read at the new path, after the rename, as the state the batch left
        // behind. A file that cannot be read here is left out of the journal.
        if (StatFile(rename.new_path, &rename.size, &rename.write_time)) journal.renames.push_back(rename);
    }
    // The renames stand even when this fails; the status 1 tells that they cannot be undone by
    // this command.
    if (!WriteUndoJournal(JournalPathBeside(CliProgramPath()), journal)) {
        std::fprintf(stderr, "vistarium-cli: the files are renamed, but the undo journal cannot be written\n");
        return 1;
    }
    return 0;
}

int RunUndo(int argc, char**) {
    if (argc != 0) return 2;
    std::string path = JournalPathBeside(CliProgramPath());
    UndoJournal journal;
    if (!ReadUndoJournal(path, &journal)) {
        std::fprintf(stderr, "vistarium-cli: there is no batch to undo\n");
        return 1;
    }
    UndoOutcome outcome = UndoLastBatch(journal, DiskJournalFileSystem());
    // Removed whatever the outcome, so a batch is undone at most once; a second undo finds no
    // journal.
    RemoveUndoJournal(path);
    std::printf("%zu restored\n", outcome.restored);
    for (const std::string& file : outcome.left_alone)
        std::printf("left alone (changed since the batch): %s\n", file.c_str());
    for (const std::string& file : outcome.failed)
        std::fprintf(stderr, "vistarium-cli: %s: cannot be restored\n", file.c_str());
    PrintStranded(outcome.stranded);
    // Files left alone because they changed do not make the undo a failure.
    return outcome.failed.empty() ? 0 : 1;
}
