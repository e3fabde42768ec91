// The target files of a batch and the common batch loop (Win32 user interface).
#include "operations/batch_loop_win.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "platform/message_box_win.h"
#include "rules/batch_names.h"
#include "controls/file_list_win.h"
#include "operations/left_overs_win.h"
#include "rules/undo_journal.h"

// Works in two passes over the list: the message counts size the array, then the rows are walked
// to fill it. On success the caller must hand the result to ReleaseTargetFiles.
bool CollectTargetFiles(HWND list, const char* folder, TargetFiles* targets) {
    if (!list || !targets) return false;
    int selected = static_cast<int>(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0));
    int all = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    int count = selected > 0 ? selected : all;
    if (count < 0) count = 0;
    // The extra slot keeps the request above zero bytes for an empty list, so a null result means
    // lack of memory. calloc also leaves each slot not filled later as null, which RunBatchLoop
    // does not pass to a step.
    char** paths = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof *paths));
    if (!paths) return false;
    // The filter has to match the choice of count above, or the walk would visit other rows than
    // those counted.
    UINT filter = selected > 0 ? LVNI_SELECTED : LVNI_ALL;
    int filled = 0;
    // Starting after -1 includes row 0; the test on filled keeps the walk inside the array.
    for (int item = ListView_GetNextItem(list, -1, filter); item >= 0 && filled < count;
         item = ListView_GetNextItem(list, item, filter)) {
        std::string path = JoinFolder(folder ? folder : "", CellText(list, item, 0, 254));
        char* copy = static_cast<char*>(std::malloc(path.size() + 1));
        if (copy) std::memcpy(copy, path.c_str(), path.size() + 1);
        // A failed copy still takes its slot, so the later paths keep their positions and thus
        // their indexes.
        paths[filled++] = copy;
    }
    targets->paths = paths;
    targets->count = count;
    return true;
}

// Clearing the pointer and count makes a second call harmless. The order of the paths does not
// matter, so RenumberFiles may rearrange them first.
void ReleaseTargetFiles(TargetFiles* targets) {
    if (!targets || !targets->paths) return;
    for (int32_t i = 0; i < targets->count; ++i) std::free(targets->paths[i]);
    std::free(targets->paths);
    targets->paths = nullptr;
    targets->count = 0;
}

void RunBatchLoop(const BatchHost* host, TargetFiles* targets, int bars, BatchStep step,
                  void* user) {
    // What an interrupted rewrite left in the folder is settled before the
    // batch touches any photo; the folder is noted first, so that the next
    // start looks here should this batch be interrupted.
    if (host->settings_path && host->settings_path[0] && host->folder)
        NotePlace(PlacesPathBeside(host->settings_path), host->folder);
    if (ClearLeftOvers(host->instance, host->owner, host->folder)) RefreshFileList(host);
    BatchRun run = {host, OpenProgressDialog(host->owner, bars), false, {}, 0, {}};
    for (int32_t i = 0; i < targets->count; ++i) {
        const char* path = targets->paths[i];
        SetProgressText(run.dialog, FileNameOf(path));
        SetProgressPosition(
            run.dialog, kProgressBarId,
            BatchPercent(static_cast<size_t>(i), static_cast<size_t>(targets->count)));
        if (path) step(&run, path, i, user);
        if (PumpMessages(run.dialog) || run.abort) break;
    }
    CloseProgressDialog(host->owner, run.dialog);
    ShowBatchSummary(host, run.skipped, targets->count);
}

bool ConfirmAllFiles(const BatchHost* host) {
    if (!host->confirm_all_files || !host->list) return true;
    auto selected = static_cast<int>(SendMessageW(host->list, LVM_GETSELECTEDCOUNT, 0, 0));
    auto all = static_cast<int>(SendMessageW(host->list, LVM_GETITEMCOUNT, 0, 0));
    if (selected > 0 || all <= 1) return true;
    char text[256];
    std::snprintf(text, sizeof text, LoadText(kTextApplyToAllFiles), all);
    return AppMessageBox(host->instance, host->owner, text, LoadText(kTextPrompt),
                         MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool RunBatch(const BatchHost* host, BatchStep step, void* user) {
    if (!ConfirmAllFiles(host)) return false;
    // The refresh afterwards selects the same files again, also renamed.
    FileListKeepSelection(host->list, host->folder);
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    RunBatchLoop(host, &targets, 1, step, user);
    ReleaseTargetFiles(&targets);
    RefreshFileList(host);
    return true;
}

namespace {

// A modal box may enable its owner again when it ends; the main window stays
// disabled while the batch runs.
int BatchBox(BatchRun* run, const char* text, const char* caption, UINT flags) {
    int answer = AppMessageBox(run->host->instance, run->host->owner, text, caption, flags);
    if (run->host->owner) EnableWindow(run->host->owner, FALSE);
    return answer;
}

bool Ignored(const BatchRun* run, int text_number) {
    for (int i = 0; i < run->ignored_count; ++i)
        if (run->ignored[i] == text_number) return true;
    return false;
}

void IgnoreFromNowOn(BatchRun* run, int text_number) {
    constexpr int kCapacity = static_cast<int>(sizeof run->ignored / sizeof run->ignored[0]);
    if (run->ignored_count < kCapacity && !Ignored(run, text_number))
        run->ignored[run->ignored_count++] = text_number;
}

// "Message\n\nname\nreason": the file is named in the text as well as in the caption.
std::string PromptText(int text_number, const char* path, const std::string& reason) {
    std::string text = std::string(LoadText(text_number)) + "\n\n" + FileNameOf(path);
    if (!reason.empty()) text += "\n" + reason;
    return text;
}

// What the summary says of a file: the message, and the reason after it.
std::string SkipReason(int text_number, const std::string& reason) {
    std::string text = LoadText(text_number);
    return reason.empty() ? text : text + ": " + reason;
}

}  // namespace

void BatchSkipFile(BatchRun* run, const char* path, const std::string& reason) {
    try {
        run->skipped.push_back({FileNameOf(path ? path : ""), reason});
    } catch (const std::bad_alloc&) {
        // The summary misses this file; the batch goes on.
    }
}

int BatchErrorPrompt(BatchRun* run, int text_number, const char* path, const std::string& reason) {
    int answer = IDIGNORE;
    if (!Ignored(run, text_number))
        answer = BatchBox(run, PromptText(text_number, path, reason).c_str(), path,
                          MB_ABORTRETRYIGNORE | MB_ICONERROR | kMessageBoxIgnoreAll);
    if (answer == IDRETRY) return IDRETRY;
    BatchSkipFile(run, path, SkipReason(text_number, reason));
    if (answer == IDABORT) {
        run->abort = true;
        return IDABORT;
    }
    if (answer == kIgnoreAllButton) IgnoreFromNowOn(run, text_number);
    return IDIGNORE;
}

void BatchErrorMessage(BatchRun* run, int text_number, const char* path,
                       const std::string& reason) {
    BatchSkipFile(run, path, SkipReason(text_number, reason));
    if (Ignored(run, text_number)) return;
    int answer = BatchBox(run, PromptText(text_number, path, reason).c_str(), path,
                          MB_OK | MB_ICONERROR | kMessageBoxIgnoreAll);
    if (answer == kIgnoreAllButton) IgnoreFromNowOn(run, text_number);
}

void ShowBatchSummary(const BatchHost* host, const std::vector<BatchSkip>& skipped, int32_t count) {
    if (skipped.empty()) return;
    char head[256];
    std::snprintf(head, sizeof head, LoadText(kTextLeftUndone), static_cast<int>(skipped.size()),
                  static_cast<int>(count));
    std::string text = head;
    text += "\n";
    // The list stays short enough for a box on the screen: the first 40
    // files, and "..." for the others.
    constexpr size_t kShownFiles = 40;
    for (size_t i = 0; i < skipped.size() && i < kShownFiles; ++i)
        text += "\n" + skipped[i].name + " - " + skipped[i].reason;
    if (skipped.size() > kShownFiles) text += "\n...";
    AppMessageBox(host->instance, host->owner, text.c_str(), LoadText(kTextNotDone),
                  MB_OK | MB_ICONWARNING | kMessageBoxCopyList);
}

void BatchErrorText(BatchRun* run, int text_number, const char* text, const char* path) {
    // The summary gives the message's first and last lines: the step and why.
    std::string message = text ? text : "";
    size_t first_end = message.find('\n');
    size_t last_start = message.rfind('\n');
    std::string reason = first_end == std::string::npos
                             ? message
                             : message.substr(0, first_end) + " " + message.substr(last_start + 1);
    BatchSkipFile(run, path, reason);
    if (Ignored(run, text_number)) return;
    int answer = BatchBox(run, text, path, MB_OK | MB_ICONERROR | kMessageBoxIgnoreAll);
    if (answer == kIgnoreAllButton) IgnoreFromNowOn(run, text_number);
}

// Takes finished text instead of a text number, for messages that carry paths, such as the one
// RenameStep builds for a stranded file.
void BatchMessage(BatchRun* run, const char* text, const char* caption) {
    BatchBox(run, text, caption, MB_OK | MB_ICONERROR);
}

// Passes on the host's sort column and direction so that the refilled list keeps its order.
void RefreshFileList(const BatchHost* host) {
    FillFileList(host->list, host->folder, true, host->sort_column, host->sort_descending);
}
