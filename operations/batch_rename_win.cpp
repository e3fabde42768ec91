// The batch renames and the rename by label edit (Win32 user interface).
#include "operations/batch_rename_win.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "platform/message_box_win.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "operations/batch_loop_win.h"
#include "rules/batch_names.h"
#include "controls/file_list_win.h"
#include "operations/batch_journal_win.h"
#include "rules/pair_files.h"
#include "rules/rename_plan.h"

namespace {

// A case-only rename as a plan of one file: through a temporary name (Wine
// reports success for a case-only move but keeps the old name), refused
// before anything moves when another file holds the name in the other case
// (a case-sensitive folder), and moved back when the last step fails.
bool RenameCaseOnly(const char* old_path, const char* new_path, std::string* stranded,
                    const char* temporary) {
    size_t folder_length = static_cast<size_t>(FileNameOf(old_path) - old_path);
    RenamePlan plan;
    plan.folder.assign(old_path, folder_length);
    plan.entries.push_back({old_path + folder_length, new_path + folder_length,
                            new_path + folder_length, PlanClash::None});
    if (temporary) plan.entries.back().temporary = FileNameOf(temporary);
    PlanOutcome outcome = CarryOutPlan(plan, DiskPlanFileSystem());
    if (stranded && !outcome.stranded.empty()) *stranded = outcome.stranded.front().now;
    return outcome.done;
}

// The full message of a file the rename could not put back: both paths.
std::string StrandedMessage(const char* old_path, const std::string& now) {
    return std::string(LoadText(kTextCannotRenameFile)) + "\n\n" + LoadText(kTextStrandedNow) +
           "\n" + now + "\n" + LoadText(kTextStrandedOld) + "\n" + old_path;
}

// The new full path of a target, empty when it cannot be made.
using NameRule = std::string (*)(const char* path, int32_t index, const void* rule);

// A batch of renames, planned whole before the first file moves.
struct RenameBatch {
    HostBatch batch;
    std::vector<int> entry_of;                  // target index -> journal entry, -1 for none
    std::vector<std::vector<size_t>> pairs_of;  // journal entry -> its pair files' entries
    bool stranded = false;                      // a file was left under a temporary name
    std::string clash;  // a pair file's new name held by another file: nothing starts
};

// The renames of the pair files (RAW, sidecar) of the photos the journal
// renames, added to it: each takes its photo's new base name. False, with
// clash set and nothing added, when a pair file's new name is held by a file
// that stays or that another file of the batch takes.
bool PlanPairRenames(UndoJournal* journal, std::vector<std::vector<size_t>>* pairs_of,
                     std::string* clash) {
    pairs_of->assign(journal->renames.size(), {});
    if (journal->renames.empty()) return true;
    std::string folder = journal->renames[0].old_path.substr(
        0, static_cast<size_t>(FileNameOf(journal->renames[0].old_path.c_str()) -
                               journal->renames[0].old_path.c_str()));
    std::vector<std::string> names;
    if (!ListFolderNames(folder, &names)) return true;
    RenamePlan plan;
    plan.folder = folder;
    for (const JournalRename& rename : journal->renames)
        plan.entries.push_back({FileNameOf(rename.old_path.c_str()),
                                FileNameOf(rename.new_path.c_str()),
                                FileNameOf(rename.new_path.c_str()), PlanClash::None});
    size_t photos = plan.entries.size();
    if (!AddPairFilesToPlan(&plan, names, clash)) return false;
    for (size_t k = photos; k < plan.entries.size(); ++k) {
        const PlanEntry& pair = plan.entries[k];
        JournalRename rename = {folder + pair.old_name, folder + pair.new_name, "", {}};
        if (!JournalStat(rename.old_path, &rename.stamp)) continue;
        // Its photo: the one whose old base name it has.
        for (size_t p = 0; p < photos; ++p)
            if (!PairFilesOf(plan.entries[p].old_name, {pair.old_name}).empty()) {
                (*pairs_of)[p].push_back(journal->renames.size());
                journal->renames.push_back(rename);
                break;
            }
    }
    pairs_of->resize(journal->renames.size());
    return true;
}

// Renames the pair files of entry after their photo; on a failure every one
// of them and the photo go back. False then.
bool RenamePairsOf(HostBatch* batch, const std::vector<size_t>& pairs, size_t entry) {
    size_t done = 0;
    for (; done < pairs.size(); ++done) {
        const JournalRename& pair = batch->journal.renames[pairs[done]];
        if (!RenameFileInFolder(pair.old_path.c_str(), pair.new_path.c_str(), nullptr,
                                pair.temp_path.c_str()))
            break;
    }
    if (done == pairs.size()) {
        for (size_t index : pairs) NoteHostStep(batch, index, true);
        return true;
    }
    while (done-- > 0) {
        const JournalRename& pair = batch->journal.renames[pairs[done]];
        RenameFileInFolder(pair.new_path.c_str(), pair.old_path.c_str(), nullptr,
                           pair.temp_path.c_str());
    }
    const JournalRename& photo = batch->journal.renames[entry];
    RenameFileInFolder(photo.new_path.c_str(), photo.old_path.c_str(), nullptr,
                       photo.temp_path.c_str());
    for (size_t index : pairs) NoteHostStep(batch, index, false);
    return false;
}

// Plans the rename of every target (rule gives the new path of each) into
// the batch's journal: old and new path and the file's stamp.
void PlanRenames(const TargetFiles& targets, NameRule rule, const void* data, bool pair_files,
                 RenameBatch* batch) {
    batch->batch.journal.kind = JournalKind::Renames;
    batch->entry_of.assign(static_cast<size_t>(targets.count), -1);
    for (int32_t i = 0; i < targets.count; ++i) {
        const char* path = targets.paths[i];
        if (!path) continue;
        std::string new_path = rule(path, i, data);
        JournalRename rename = {path, new_path, "", {}};
        if (new_path.empty() || new_path == path || !JournalStat(path, &rename.stamp)) continue;
        batch->entry_of[static_cast<size_t>(i)] =
            static_cast<int>(batch->batch.journal.renames.size());
        batch->batch.journal.renames.push_back(rename);
    }
    if (pair_files && !PlanPairRenames(&batch->batch.journal, &batch->pairs_of, &batch->clash))
        batch->batch.journal.renames.clear();
    batch->pairs_of.resize(batch->batch.journal.renames.size());
}

void RenameStep(BatchRun* run, const char* path, int32_t index, void* user) {
    auto* batch = static_cast<RenameBatch*>(user);
    int entry = batch->entry_of[static_cast<size_t>(index)];
    if (entry < 0) {
        // Not planned: a name that stays, or a file gone since it was listed.
        if (GetFileAttributesW(Utf8ToWide(path).c_str()) == INVALID_FILE_ATTRIBUTES)
            BatchSkipFile(run, path,
                          std::string(LoadText(kTextCannotRenameFile)) + ": " +
                              SystemErrorText(GetLastError()));
        return;
    }
    const JournalRename& rename = batch->batch.journal.renames[static_cast<size_t>(entry)];
    JournalFileSystem fs = Win32JournalFileSystem();
    for (;;) {
        std::string stranded;
        // Still the file of the plan: a folder or another file put in its place is not renamed.
        if (IsSameFile(fs, rename.old_path, rename.stamp) &&
            RenameFileInFolder(path, rename.new_path.c_str(), &stranded,
                               rename.temp_path.c_str())) {
            // The pair files follow, or the photo goes back with them.
            bool paired = RenamePairsOf(&batch->batch, batch->pairs_of[static_cast<size_t>(entry)],
                                        static_cast<size_t>(entry));
            NoteHostStep(&batch->batch, static_cast<size_t>(entry), paired);
            if (paired || BatchErrorPrompt(run, 651, path) != IDRETRY) return;
            continue;
        }
        if (!stranded.empty()) {
            // No retry: the file is no longer under the name the step knows.
            batch->stranded = true;
            BatchMessage(run, StrandedMessage(path, stranded).c_str(), path);
            return;
        }
        // Why, in the system's words: a name another file holds, a file gone, ...
        std::string reason = SystemErrorText(GetLastError());
        if (BatchErrorPrompt(run, kTextCannotRenameFile, path, reason) != IDRETRY) {
            NoteHostStep(&batch->batch, static_cast<size_t>(entry), false);
            return;
        }
    }
}

// The whole batch over targets (in their order): plan, journal, loop, list refreshed.
void RunRenameBatch(const BatchHost* host, TargetFiles* targets, NameRule rule, const void* data) {
    RenameBatch batch;
    PlanRenames(*targets, rule, data, host->pair_files, &batch);
    if (!batch.clash.empty()) {
        std::string text = std::string(LoadText(kTextPairNameHeld)) + "\n\"" + batch.clash +
                           "\"\n\n" + LoadText(kTextNothingRenamed);
        AppMessageBox(host->instance, host->owner, text.c_str(), LoadText(kTextError),
                      MB_OK | MB_ICONERROR);
    } else if (BeginHostBatch(host, &batch.batch)) {
        RunBatchLoop(host, targets, 1, RenameStep, &batch);
        EndHostBatch(host, &batch.batch, batch.stranded);
    }
    ReleaseTargetFiles(targets);
    RefreshFileList(host);
}

std::string LowerExtension(const char* path, int32_t, const void*) {
    return ExtensionCaseName(path, false);
}

std::string UpperExtension(const char* path, int32_t, const void*) {
    return ExtensionCaseName(path, true);
}

struct Affix {
    const char* prefix;
    const char* suffix;
};

std::string WithAffix(const char* path, int32_t, const void* data) {
    auto* affix = static_cast<const Affix*>(data);
    return PrefixSuffixName(path, affix->prefix, affix->suffix);
}

struct Strip {
    uint64_t first;
    uint64_t last;
};

std::string Stripped(const char* path, int32_t, const void* data) {
    auto* strip = static_cast<const Strip*>(data);
    return StripName(path, strip->first, strip->last);
}

struct Numbering {
    std::string folder;
    uint64_t offset;
    int width;
};

std::string Numbered(const char* path, int32_t index, const void* data) {
    auto* numbering = static_cast<const Numbering*>(data);
    return RenumberedName(numbering->folder, numbering->offset + static_cast<uint64_t>(index),
                          numbering->width, path);
}

bool RunRename(const BatchHost* host, NameRule rule, const void* data) {
    if (!ConfirmAllFiles(host)) return false;
    // The refresh afterwards selects the same files again, also renamed.
    FileListKeepSelection(host->list, host->folder);
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    RunRenameBatch(host, &targets, rule, data);
    return true;
}

}  // namespace

bool RenameFileInFolder(const char* old_path, const char* new_path, std::string* stranded,
                        const char* temporary) {
    if (std::strcmp(old_path, new_path) == 0) {
        return GetFileAttributesW(Utf8ToWide(old_path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Typed or made names never leave the folder or carry refused characters.
    size_t folder_length = static_cast<size_t>(FileNameOf(old_path) - old_path);
    if (static_cast<size_t>(FileNameOf(new_path) - new_path) != folder_length ||
        std::strncmp(old_path, new_path, folder_length) != 0 ||
        !IsPlainFileName(FileNameOf(new_path))) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (SameNameIgnoringCase(old_path, new_path))
        return RenameCaseOnly(old_path, new_path, stranded,
                              temporary && *temporary ? temporary : nullptr);
    return MoveFileW(Utf8ToWide(old_path).c_str(), Utf8ToWide(new_path).c_str()) != FALSE;
}

bool ChangeExtensionCase(const BatchHost* host, bool upper) {
    return RunRename(host, upper ? UpperExtension : LowerExtension, nullptr);
}

bool AddPrefixSuffix(const BatchHost* host, const char* prefix, const char* suffix) {
    if (!HasNameAffix(prefix, suffix)) return false;
    Affix affix = {prefix, suffix};
    return RunRename(host, WithAffix, &affix);
}

bool StripCharacters(const BatchHost* host, uint64_t first, uint64_t last) {
    Strip strip = {first, last};
    return RunRename(host, Stripped, &strip);
}

bool RenumberFiles(const BatchHost* host, uint64_t offset) {
    if (!ConfirmAllFiles(host)) return false;
    FileListKeepSelection(host->list, host->folder);
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    // Numbers follow the names, not the display order.
    std::vector<const char*> order(targets.paths, targets.paths + targets.count);
    SortPathsForRenumber(&order);
    for (int32_t i = 0; i < targets.count; ++i) targets.paths[i] = const_cast<char*>(order[i]);
    Numbering numbering = {host->folder, offset, NumberWidth(static_cast<size_t>(targets.count))};
    RunRenameBatch(host, &targets, Numbered, &numbering);
    return true;
}

bool RenameByLabelEdit(const BatchHost* host, const char* text, int row, std::string* new_path) {
    new_path->clear();
    if (!text || row < 0) return false;
    // The row's own file: after a Ctrl-click current_file can be another row's.
    std::string old_path = JoinFolder(host->folder, CellText(host->list, row, 0));
    LabelEditTarget target = LabelEditTargetOf(host->folder, text);
    if (target.confirm_extension &&
        AppMessageBox(host->instance, host->owner, LoadText(kTextConfirmExtensionChange),
                      LoadText(kTextWarning), MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    // A batch of one, journaled as every rename is.
    HostBatch batch;
    JournalRename rename = {old_path, target.path, "", {}};
    bool planned = old_path != target.path && JournalStat(old_path, &rename.stamp);
    std::vector<std::vector<size_t>> pairs_of;
    if (planned) {
        batch.journal.renames.push_back(rename);
        // Its RAW and sidecar files take the new name too, or nothing moves.
        std::string clash;
        if (host->pair_files && !PlanPairRenames(&batch.journal, &pairs_of, &clash)) {
            std::string text = std::string(LoadText(kTextPairNameHeld)) + "\n\"" + clash + "\"";
            AppMessageBox(host->instance, host->owner, text.c_str(), old_path.c_str(),
                          MB_OK | MB_ICONERROR);
            return false;
        }
        pairs_of.resize(batch.journal.renames.size());
        if (!BeginHostBatch(host, &batch)) return false;
    }
    std::string stranded;
    bool renamed =
        (!planned || IsSameFile(Win32JournalFileSystem(), old_path, rename.stamp)) &&
        RenameFileInFolder(old_path.c_str(), target.path.c_str(), &stranded,
                           planned ? batch.journal.renames[0].temp_path.c_str() : nullptr);
    if (renamed && planned && !RenamePairsOf(&batch, pairs_of[0], 0)) renamed = false;
    if (planned) {
        NoteHostStep(&batch, 0, renamed);
        EndHostBatch(host, &batch, !stranded.empty());
    }
    if (!renamed) {
        std::string message = stranded.empty() ? LoadText(kTextCannotRenameFile)
                                               : StrandedMessage(old_path.c_str(), stranded);
        AppMessageBox(host->instance, host->owner, message.c_str(), old_path.c_str(),
                      MB_OK | MB_ICONERROR);
        // The row stands for the file where it is now, never for a name that is gone.
        if (!stranded.empty()) {
            SetLabelAfterEdit(host->list, row, FileNameOf(stranded.c_str()));
            *new_path = stranded;
        }
        return false;
    }
    *new_path = target.path;
    if (target.completed) SetLabelAfterEdit(host->list, row, target.label);
    return true;
}
