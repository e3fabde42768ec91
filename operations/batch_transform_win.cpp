// Batch rotate and mirror (Win32 user interface): the batch loop of the file
// list around the lossless transform, each file rewritten through the
// durable replace.
#include "operations/batch_transform_win.h"

#include <string>

#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/exif_orientation.h"
#include "operations/batch_loop_win.h"
#include "rules/batch_names.h"
#include "controls/progress_dialog_win.h"
#include "operations/photo_rewrite_win.h"
#include "codec/jpeg_transform.h"
#include "codec/jpeg_file.h"
#include "controls/file_list_win.h"

namespace {

// What one batch asks for: the operation, and whether it goes through the
// photo-level transform.
struct TransformRequest {
    TransformFlags flags;
    bool photo;
    PhotoTransformOptions options;
};

bool TransformInto(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    const TransformRequest* request = static_cast<const TransformRequest*>(user);
    return TransformPhotoInto(file, source, out, request->flags, request->options) !=
           PhotoResult::Failed;
}

// A file that could not be transformed, named by its path as the caption,
// with "Ignore all" for the files after it that fail the same way.
void ReportStepFailure(BatchRun* run, const JpegFile* file, const DurableReplace& replace,
                       const char* path) {
    int number = 0;
    std::string reason;  // the system's words where a call of the replace failed
    switch (replace.failed) {
        case ReplaceStep::None:
            number = ErrorTextNumber(file->error);
            break;
        case ReplaceStep::Unavailable:
            BatchErrorText(run, kTextCannotOpenForWriting,
                           CannotOpenForWritingText(replace).c_str(),
                           replace.path.empty() ? path : replace.path.c_str());
            return;
        default:
            number = ReplaceStepTextNumber(replace.failed);
            reason = SystemErrorText(static_cast<unsigned long>(replace.error));
            break;
    }
    if (number != 0)
        BatchErrorMessage(run, number, replace.path.empty() ? path : replace.path.c_str(), reason);
}

void TransformStep(BatchRun* run, const char* path, int32_t, void* user) {
    SetProgressPosition(run->dialog, kProgressSecondBarId, 0);
    const TransformRequest* request = static_cast<const TransformRequest*>(user);
    if (request->photo && request->options.upright && IsIdentity(request->flags) &&
        ReadPhotoOrientation(path) == 1) {
        // Already upright: reported as skipped, the file not touched.
        std::string text = std::string(FileNameOf(path)) + " - " + LoadText(kTextAlreadyUpright);
        SetProgressText(run->dialog, text.c_str());
        return;
    }
    JpegFilePtr file = MakeJpegFile();
    if (!file) return;
    file->progress = TransformProgress;
    file->progress_user = run->dialog;
    // This file's turn, with what it did beyond the photo.
    TransformRequest step = *request;
    PhotoTransformReport report = {};
    step.options.report = &report;
    DurableReplace replace;
    if (!RewritePhoto(file.get(), path, TransformInto, &step, &replace)) {
        ReportStepFailure(run, file.get(), replace, path);
        return;
    }
    RefreshFileListRow(run->host->list, path);  // the new size and time
    if (report.thumbnail_trimmed) {
        std::string text = std::string(FileNameOf(path)) + " - " + LoadText(kTextThumbnailTrimmed);
        SetProgressText(run->dialog, text.c_str());
    }
}

bool RunTransformBatch(const BatchHost* host, TransformRequest* request) {
    if (!ConfirmAllFiles(host)) return false;
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    RunBatchLoop(host, &targets, 2, TransformStep, request);
    ReleaseTargetFiles(&targets);
    return true;
}

}  // namespace

bool BatchTransform(const BatchHost* host, TransformFlags flags) {
    TransformRequest request = {flags, false, {false, EdgeBlocks::Keep}};
    return RunTransformBatch(host, &request);
}

bool BatchTransformPhotos(const BatchHost* host, TransformFlags flags,
                          PhotoTransformOptions options) {
    TransformRequest request = {flags, true, options};
    return RunTransformBatch(host, &request);
}
