// The target files of a batch and the common batch loop (Win32 user interface).
#include "operations/batch_loop_win.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_io.h"
#include "platform/message_box_win.h"
#include "base/texts.h"
#include "rules/batch_names.h"
#include "controls/file_list_win.h"
#include "operations/left_overs_win.h"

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

void RunBatchLoop(const BatchHost* host, TargetFiles* targets, int bars, BatchStep step, void* user) {
    // What an interrupted rewrite left in the folder is settled before the
    // batch touches any photo.
    if (ClearLeftOvers(host->instance, host->owner, host->folder)) RefreshFileList(host);
    BatchRun run = {host, OpenProgressDialog(host->owner, bars), false};
    for (int32_t i = 0; i < targets->count; ++i) {
        const char* path = targets->paths[i];
        SetProgressText(run.dialog, FileNameOf(path));
        // i is the number of files already dealt with, so the bar stands for finished work: for
        // the third of four files it is computed from 2 of 4.
        SetProgressPosition(
            run.dialog, kProgressBarId,
            BatchPercent(static_cast<size_t>(i), static_cast<size_t>(targets->count)));
        // The index is the slot number and counts null slots too. RenumberFiles builds its numbers
        // from it, so a skipped slot leaves a gap.
        if (path) step(&run, path, i, user);
        // Cancel and Abort take effect here, after the step has returned; the remaining files are
        // not started. The pump comes first so that waiting messages are dispatched even after an
        // Abort.
        if (PumpMessages(run.dialog) || run.abort) break;
    }
    CloseProgressDialog(host->owner, run.dialog);
}

// Cancel and Abort still give true, which lets RunRename keep a journal of the files renamed up to
// then.
bool RunBatch(const BatchHost* host, BatchStep step, void* user) {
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

}  // namespace

int BatchErrorPrompt(BatchRun* run, int text_number, const char* path) {
    int answer = BatchBox(run, LoadText(text_number), path, MB_ABORTRETRYIGNORE | MB_ICONERROR);
    if (answer == IDABORT) {
        // The flag alone stops nothing at once: the step must return before RunBatchLoop sees it.
        // Retry is likewise left to the step, as in the loop of RenameStep.
        run->abort = true;
        return IDABORT;
    }
    return answer == IDRETRY ? IDRETRY : IDIGNORE;
}

// Offers no choice and leaves run->abort alone, so the batch goes on with the next file.
void BatchErrorMessage(BatchRun* run, int text_number, const char* path) {
    BatchBox(run, LoadText(text_number), path, MB_OK | MB_ICONERROR);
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
