// Batch rotate and mirror (Win32 user interface): the batch loop of the
// file list around TransformJpeg, with a safety copy for every file.
#include "operations/batch_transform_win.h"

#include "operations/batch_loop_win.h"
#include "controls/progress_dialog_win.h"
#include "operations/safety_copy_win.h"
#include "codec/jpeg_transform.h"
#include "codec/jpeg_file.h"

namespace {

bool TransformRewrite(JpegFile* file, const char* source, const char* output, void* user) {
    return TransformJpeg(file, source, output, *static_cast<const TransformFlags*>(user));
}

void TransformStep(BatchRun* run, const char* path, int32_t, void* user) {
    SetProgressPosition(run->dialog, kProgressSecondBarId, 0);
    JpegFile* file = CreateJpegFile();
    if (!file) return;
    file->progress = TransformProgress;
    file->progress_user = run->dialog;
    SafetyCopy copy;
    RewriteResult result = RewriteInPlace(file, path, TransformRewrite, user, &copy);
    if (result != RewriteResult::Done) {
        ReportRewrite(run->host->instance, run->host->owner, result, file, path, copy);
        if (run->host->owner) EnableWindow(run->host->owner, FALSE);
    }
    DestroyJpegFile(file);
}

}  // namespace

bool BatchTransform(const BatchHost* host, TransformFlags flags) {
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    RunBatchLoop(host, &targets, 2, TransformStep, &flags);
    ReleaseTargetFiles(&targets);
    return true;
}
