// Batch rotate and mirror (Win32 user interface): the batch loop of the
// file list around TransformJpeg, each file rewritten through the durable replace.
#include "operations/batch_transform_win.h"

#include "operations/batch_loop_win.h"
#include "controls/progress_dialog_win.h"
#include "operations/photo_rewrite_win.h"
#include "codec/jpeg_transform.h"
#include "codec/jpeg_file.h"

namespace {

bool TransformInto(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    return TransformJpegInto(file, source, out, *static_cast<const TransformFlags*>(user));
}

void TransformStep(BatchRun* run, const char* path, int32_t, void* user) {
    SetProgressPosition(run->dialog, kProgressSecondBarId, 0);
    JpegFilePtr file = MakeJpegFile();
    if (!file) return;
    file->progress = TransformProgress;
    file->progress_user = run->dialog;
    DurableReplace replace;
    if (!RewritePhoto(file.get(), path, TransformInto, user, &replace)) {
        ReportRewriteFailure(run->host->instance, run->host->owner, file.get(), replace);
        if (run->host->owner) EnableWindow(run->host->owner, FALSE);
    }
}

}  // namespace

bool BatchTransform(const BatchHost* host, TransformFlags flags) {
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    RunBatchLoop(host, &targets, 2, TransformStep, &flags);
    ReleaseTargetFiles(&targets);
    return true;
}
