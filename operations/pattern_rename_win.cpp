// Rename by pattern (Win32 user interface).
#include "operations/pattern_rename_win.h"

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/texts.h"
#include "operations/batch_journal_win.h"
#include "operations/batch_loop_win.h"
#include "base/text_ids.h"
#include "operations/rename_preview_win.h"
#include "platform/message_box_win.h"
#include "rules/batch_names.h"
#include "rules/pair_files.h"
#include "rules/pattern_dates.h"
#include "rules/rename_plan.h"

namespace {

// Renames the target files by a pattern as one planned batch. RenameByPattern collects the
// targets, has PlanPatternRename work out the new names, optionally adds the pair files, and shows
// the result; only after the user accepts does it journal the moves and carry them out. Each
// return before CarryOutJournalRenames therefore leaves the file names as they were. ShowFailure
// names the move that failed and, for each stranded file, where it is now and the name it belongs
// to.
void ShowFailure(const BatchHost* host, const PlanOutcome& outcome) {
    std::string text = std::string(LoadText(kTextCannotRenameFile)) + "\n" + outcome.failed_from +
                       "\n" + outcome.failed_to;
    if (outcome.stranded.empty()) text += std::string("\n\n") + LoadText(kTextNothingRenamed);
    for (const StrandedFile& file : outcome.stranded)
        text += std::string("\n\n") + LoadText(kTextStrandedNow) + "\n" + file.now + "\n" +
                LoadText(kTextStrandedOld) + "\n" + file.belongs;
    AppMessageBox(host->instance, host->owner, text.c_str(), LoadText(kTextError),
                  MB_OK | MB_ICONERROR);
}

}  // namespace

// The result only tells whether the targets could be collected. Success is seen in renamed, which
// is appended to (not cleared first) and only when the whole batch went through.
bool RenameByPattern(const BatchHost* host, const char* pattern, uint64_t offset,
                     RenamedFiles* renamed) {
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    std::string folder = JoinFolder(host->folder, "");
    std::vector<PatternTarget> planned;
    std::set<std::string> names;
    std::set<std::string> undated;
    for (int32_t i = 0; i < targets.count; ++i) {
        const char* path = targets.paths[i];
        // Only paths that start with the folder, byte for byte, are planned, because the rest of
        // the path becomes the name: with folder "C:\Pics\", "C:\Pics\a.jpg" gives "a.jpg".
        if (!path || std::strncmp(path, folder.c_str(), folder.size()) != 0) continue;
        PatternTarget target = {path + folder.size(), {}};
        // A file listed twice is planned once; a second entry would try to move it from a name it
        // no longer has.
        if (!names.insert(target.name).second) continue;
        // A photo without a date stays in the plan. Its name goes into undated so that the preview
        // can add a note to its row.
        if (!DateForPattern(path, &target.date)) undated.insert(target.name);
        planned.push_back(target);
    }
    ReleaseTargetFiles(&targets);
    if (planned.empty()) return true;

    std::vector<std::string> on_disk;
    std::vector<std::string> others;
    if (ListFolderNames(folder, &on_disk))
        for (const std::string& name : on_disk)
            if (!names.count(name)) others.push_back(name);
    RenamePlan plan;
    std::string bad;
    if (!PlanPatternRename(folder, planned, pattern ? pattern : "", offset, others, &plan, &bad)) {
        std::string text = std::string(LoadText(kTextBadPatternName)) + "\n\"" + bad + "\"";
        AppMessageBox(host->instance, host->owner, text.c_str(), LoadText(kTextError),
                      MB_OK | MB_ICONERROR);
        return true;
    }
    // The RAW and sidecar files of each photo take its new name with it; a
    // name one of them cannot take stops the whole rename before it starts.
    std::string clash;
    if (host->pair_files && !AddPairFilesToPlan(&plan, on_disk, &clash)) {
        std::string text = std::string(LoadText(kTextPairNameHeld)) + "\n\"" + clash + "\"\n\n" +
                           LoadText(kTextNothingRenamed);
        AppMessageBox(host->instance, host->owner, text.c_str(), LoadText(kTextError),
                      MB_OK | MB_ICONERROR);
        return true;
    }
    if (!ShowRenamePreview(host->instance, host->owner, plan, undated)) return true;

    // The whole plan goes to the journal before the first file moves.
    HostBatch batch;
    for (const PlanEntry& entry : plan.entries) {
        JournalRename rename = {folder + entry.old_name, folder + entry.new_name, "", {}};
        // An entry that keeps its name needs no move and is not journaled.
        if (entry.old_name == entry.new_name) continue;
        // One file that cannot be read here stops the batch while nothing has moved; the empty
        // stranded list makes ShowFailure add that nothing was renamed.
        if (!JournalStat(rename.old_path, &rename.stamp)) {
            PlanOutcome missing = {false, rename.old_path, rename.new_path, true, {}};
            ShowFailure(host, missing);
            return true;
        }
        batch.journal.renames.push_back(rename);
    }
    if (!BeginHostBatch(host, &batch)) return true;
    PlanOutcome outcome =
        CarryOutJournalRenames(&batch.journal, Win32JournalFileSystem(), &batch.writer);
    // The batch is ended and the list refreshed after a failure too, before the message appears,
    // so the user sees the names now on disk.
    EndHostBatch(host, &batch, !outcome.stranded.empty());
    RefreshFileList(host);
    if (!outcome.done) {
        ShowFailure(host, outcome);
        return true;
    }
    if (renamed)
        for (const JournalRename& rename : batch.journal.renames)
            renamed->push_back({rename.old_path, rename.new_path});
    return true;
}
