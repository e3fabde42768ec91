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
        ReportRewrite(run->app->instance, run->app->main_window, result, file, path, copy);
        if (run->app->main_window) EnableWindow(run->app->main_window, FALSE);
    }
    DestroyJpegFile(file);
}

}  // namespace

bool BatchTransform(AppState* app, TransformFlags flags) {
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
