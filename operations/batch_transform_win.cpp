// Batch rotate and mirror (Win32 user interface): the batch loop of the
// file list around the lossless transform, with a safety copy for every file.
#include "operations/batch_transform_win.h"

#include <string>

#include "app/app_state_win.h"
#include "app/main_window_panes_win.h"
#include "operations/batch_loop_win.h"
#include "controls/progress_dialog_win.h"
#include "operations/safety_copy_win.h"
#include "controls/image_viewer_win.h"
#include "base/texts.h"
#include "codec/jpeg_transform.h"
#include "controls/info_pane_win.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_orientation.h"
#include "metadata/photo_transform.h"
#include "rules/batch_names.h"

namespace {

constexpr int kAlreadyUprightText = 793;

// What one batch asks for: the operation, and whether it goes through the
// photo-level transform (upright or an edge choice other than keep).
struct TransformRequest {
    TransformFlags flags;
    bool photo;
    PhotoTransformOptions options;
};

bool TransformRewrite(JpegFile* file, const char* source, const char* output, void* user) {
    const TransformRequest* request = static_cast<const TransformRequest*>(user);
    if (!request->photo) return TransformJpeg(file, source, output, request->flags);
    return TransformPhoto(file, source, output, request->flags, request->options) != PhotoResult::Failed;
}

void TransformStep(BatchRun* run, const char* path, int32_t, void* user) {
    SetProgressPosition(run->dialog, kProgressSecondBarId, 0);
    const TransformRequest* request = static_cast<const TransformRequest*>(user);
    if (request->photo && request->options.upright && IsIdentity(request->flags) &&
        ReadPhotoOrientation(path) == 1) {
        // Already upright: reported as skipped, the file not touched.
        std::string text = std::string(FileNameOf(path)) + " - " + LoadText(kAlreadyUprightText);
        SetProgressText(run->dialog, text.c_str());
        return;
    }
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

bool RunTransformBatch(AppState* app, TransformRequest* request) {
    TargetFiles targets = {};
    if (!CollectTargetFiles(app->file_list, app->current_folder, &targets)) return false;
    RunBatchLoop(app, &targets, 2, TransformStep, request);
    ReleaseTargetFiles(&targets);
    // The list keeps its old sizes until the next fill; the panes show the
    // current file as it is now.
    ImageViewer* viewer = MainImageViewer();
    if (viewer && app->preview) ViewerLoadFile(viewer, app->current_file);
    if (app->info_pane)
        FillInfoPane(app->current_file, app->info_pane, app->show_image_data, app->show_metadata);
    return true;
}

}  // namespace

bool BatchTransform(AppState* app, TransformFlags flags) {
    EdgeBlocks edges = static_cast<EdgeBlocks>(app->edge_blocks);
    TransformRequest request = {flags, app->upright || edges != EdgeBlocks::Keep, {app->upright, edges}};
    return RunTransformBatch(app, &request);
}

bool RotateImagesUpright(AppState* app) {
    TransformRequest request = {kUprightOnly, true, {true, static_cast<EdgeBlocks>(app->edge_blocks)}};
    return RunTransformBatch(app, &request);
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
