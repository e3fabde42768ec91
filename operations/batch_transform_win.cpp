// Batch rotate and mirror (Win32 user interface): the batch loop of the
// file list around TransformJpeg, with a safety copy for every file.
#include "operations/batch_transform_win.h"

#include "app/app_state_win.h"
#include "app/main_window_panes_win.h"
#include "operations/batch_loop_win.h"
#include "controls/progress_dialog_win.h"
#include "operations/safety_copy_win.h"
#include "controls/image_viewer_win.h"
#include "codec/jpeg_transform.h"
#include "controls/info_pane_win.h"
#include "codec/jpeg_file.h"

namespace {

constexpr int kCannotWriteFileText = 653;

bool TransformRewrite(JpegFile* file, const char* source, const char* output, void* user) {
    return TransformJpeg(file, source, output, *static_cast<const TransformFlags*>(user));
}

// A file that could not be transformed, named by its path as the caption.
// Its error and the missing safety copy offer "Ignore all"; a file that
// could not be put back is always reported, with where its copy is.
void ReportStepFailure(BatchRun* run, RewriteResult result, const JpegFile* file,
                       const char* path, const SafetyCopy& copy) {
    switch (result) {
        case RewriteResult::Done:
            return;
        case RewriteResult::Refused:
        case RewriteResult::Failed: {
            int number = ErrorTextNumber(file->error);
            if (file->error >= 1 && file->error <= 14 && number != 0)
                BatchErrorMessage(run, number, path);
            return;
        }
        case RewriteResult::NoSafetyCopy:
            BatchErrorMessage(run, kCannotWriteFileText, path);
            return;
        case RewriteResult::NotPutBack:
            ReportRewrite(run->app->instance, run->app->main_window, result, file, path, copy);
            if (run->app->main_window) EnableWindow(run->app->main_window, FALSE);
            return;
    }
}

void TransformStep(BatchRun* run, const char* path, int32_t, void* user) {
    SetProgressPosition(run->dialog, kProgressSecondBarId, 0);
    JpegFile* file = CreateJpegFile();
    if (!file) return;
    file->progress = TransformProgress;
    file->progress_user = run->dialog;
    SafetyCopy copy;
    RewriteResult result = RewriteInPlace(file, path, TransformRewrite, user, &copy);
    ReportStepFailure(run, result, file, path, copy);
    DestroyJpegFile(file);
}

}  // namespace

bool BatchTransform(AppState* app, TransformFlags flags) {
    if (!ConfirmAllFiles(app)) return false;
    TargetFiles targets = {};
    if (!CollectTargetFiles(app->file_list, app->current_folder, &targets)) return false;
    RunBatchLoop(app, &targets, 2, TransformStep, &flags);
    ReleaseTargetFiles(&targets);
    // The list keeps its old sizes until the next fill; the panes show the
    // current file as it is now.
    ImageViewer* viewer = MainImageViewer();
    if (viewer && app->preview) ViewerLoadFile(viewer, app->current_file);
    if (app->info_pane)
        FillInfoPane(app->current_file, app->info_pane, app->show_image_data, app->show_metadata);
    return true;
}

void MirrorImageX(AppState* app) {
    BatchTransform(app, kMirrorX);
}

void MirrorImageY(AppState* app) {
    BatchTransform(app, kMirrorY);
}

void RotateImageRight(AppState* app) {
    BatchTransform(app, kRotateRight);
}

void RotateImageHalf(AppState* app) {
    BatchTransform(app, kRotateHalf);
}

void RotateImageLeft(AppState* app) {
    BatchTransform(app, kRotateLeft);
}
