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

// A file that could not be transformed, named by its path as the caption,
// with "Ignore all" for the files after it that fail the same way.
void ReportStepFailure(BatchRun* run, const JpegFile* file, const DurableReplace& replace,
                       const char* path) {
    int number = 0;
    switch (replace.failed) {
        case ReplaceStep::None:
            if (file->error >= 1 && file->error <= 14) number = ErrorTextNumber(file->error);
            break;
        case ReplaceStep::Unavailable:
            number = ErrorTextNumber(CannotOpenImage);
            break;
        default:
            number = ReplaceStepTextNumber(replace.failed);
            break;
    }
    if (number != 0) BatchErrorMessage(run, number, replace.path.empty() ? path : replace.path.c_str());
}

void TransformStep(BatchRun* run, const char* path, int32_t, void* user) {
    SetProgressPosition(run->dialog, kProgressSecondBarId, 0);
    JpegFile* file = CreateJpegFile();
    if (!file) return;
    file->progress = TransformProgress;
    file->progress_user = run->dialog;
    DurableReplace replace;
    if (!RewritePhoto(file, path, TransformInto, user, &replace))
        ReportStepFailure(run, file, replace, path);
    DestroyJpegFile(file);
}

}  // namespace

bool BatchTransform(const BatchHost* host, TransformFlags flags) {
    if (!ConfirmAllFiles(host)) return false;
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    RunBatchLoop(host, &targets, 2, TransformStep, &flags);
    ReleaseTargetFiles(&targets);
    return true;
}
