// The target files of a batch (the selected rows of the file list, or all of
// them) and the common loop every batch operation runs: progress dialog,
// one step per file, the error prompt, Cancel and Abort (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/progress_dialog_win.h"
#include "platform/system_error_win.h"  // the reasons the steps give

// What a batch operation is given by the window that starts it.
struct BatchHost {
    HINSTANCE instance;
    HWND owner;          // owns the progress dialog and the prompts; kept disabled meanwhile
    HWND list;           // the file list: the targets, refreshed in place afterwards
    const char* folder;  // the listed folder (UTF-8)
    int sort_column;
    bool sort_descending;
    const char*
        settings_path;  // the settings file; the undo journal lies beside it ("": none kept)
    bool confirm_all_files = false;  // ask before a batch works on every listed file
    bool pair_files = true;          // RAW and sidecar files beside a photo go with it
};

// Full UTF-8 paths in list order; a slot may be null (its copy could not be made).
struct TargetFiles {
    char** paths;
    int32_t count;
};

// The selected rows of list, or every row when none is selected, each joined
// to folder. False, with nothing allocated, without an output or memory.
bool CollectTargetFiles(HWND list, const char* folder, TargetFiles* targets);
// Frees every path and the array; a null array is ignored.
void ReleaseTargetFiles(TargetFiles* targets);

// A file a batch left as it was, and why (UTF-8).
struct BatchSkip {
    std::string name;  // the file's name, without its folder
    std::string reason;
};

// The state of one running batch, handed to each step.
struct BatchRun {
    const BatchHost* host;
    ProgressDialog dialog;
    bool abort;  // set by a step when the user chose Abort
    // Message texts the user chose "Ignore all" for: later files meeting the
    // same error go on without a box.
    int ignored[16];
    int ignored_count;
    // The files left as they were, listed in one summary after the loop.
    std::vector<BatchSkip> skipped;
};

// Records that the batch left path as it was, for reason; the loop's summary lists it.
void BatchSkipFile(BatchRun* run, const char* path, const std::string& reason);

// One file's work.
using BatchStep = void (*)(BatchRun* run, const char* path, int32_t index, void* user);

// The loop over targets: progress text and bar before each file, the step
// for each non-null path, the pump and its Cancel, Abort from a step. The
// dialog has bars (1 or 2) and the host's owner; it is closed before
// the return. The caller still owns the targets.
void RunBatchLoop(const BatchHost* host, TargetFiles* targets, int bars, BatchStep step,
                  void* user);

// With nothing selected and more than one file listed, asks once whether the
// command is to work on all of them (when the host asks for the question).
// True to go on.
bool ConfirmAllFiles(const BatchHost* host);

// The whole batch for the common case: collect from the file list, run the
// loop, release the targets and refresh the list in place. False when the
// user declined to work on all files or the targets could not be collected.
bool RunBatch(const BatchHost* host, BatchStep step, void* user);

// The error prompt of a step: text number as message, then the file's name
// and the reason (the system's error text or the JPEG error; may be empty),
// the path as caption, Abort, Retry, Ignore and "Ignore all" with the error
// icon. Returns IDRETRY, IDIGNORE or IDABORT; Abort also sets run->abort.
// Anything but Retry and Abort counts as Ignore. After "Ignore all" the same
// text is not shown again in this run: it counts as Ignore at once. A file
// not retried is listed in the summary.
int BatchErrorPrompt(BatchRun* run, int text_number, const char* path,
                     const std::string& reason = "");
// The same message with OK and "Ignore all".
void BatchErrorMessage(BatchRun* run, int text_number, const char* path,
                       const std::string& reason = "");
// After the loop: one box listing every skipped file with its reason, with
// a button that copies the list; nothing when none was skipped.
void ShowBatchSummary(const BatchHost* host, const std::vector<BatchSkip>& skipped, int32_t count);

// The same with a text of its own (UTF-8); "Ignore all" goes by text_number.
void BatchErrorText(BatchRun* run, int text_number, const char* text, const char* path);

// A message of its own (UTF-8) with an OK button, the owner kept disabled.
void BatchMessage(BatchRun* run, const char* text, const char* caption);

// Refreshes the host's file list of its folder in place.
void RefreshFileList(const BatchHost* host);
