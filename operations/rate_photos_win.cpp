// Rating the selected photos (Win32 user interface): the batch loop around
// the rating's producer, with the durable rewrite of each photo.
#include "operations/rate_photos_win.h"

#include <commctrl.h>

#include "codec/jpeg_file.h"
#include "controls/file_list_win.h"
#include "metadata/photo_rating.h"
#include "operations/photo_rewrite_win.h"
#include "rules/batch_names.h"
#include "rules/pair_files.h"
#include "rules/rename_plan.h"

namespace {

struct RatingBatch {
    int rating;
    std::vector<RatedPhoto>* rated;
};

// The reason a photo was not rated: the refusal, the file's own error, or
// the durable replace's step.
int FailureTextNumber(const RatingWrite& write, const JpegFile* file,
                      const DurableReplace& replace) {
    if (replace.failed == ReplaceStep::Unavailable) return ErrorTextNumber(CannotOpenImage);
    if (replace.failed != ReplaceStep::None) return ReplaceStepTextNumber(replace.failed);
    int number = RatingRefusalTextNumber(write.refusal);
    return number ? number : ErrorTextNumber(file->error);
}

// A RAW pair's editor reads the rating from the sidecar beside the RAW file:
// it gets the same rating, and is made when missing.
void RateRawSidecar(BatchRun* run, const char* path, int rating) {
    std::string folder(path, static_cast<size_t>(FileNameOf(path) - path));
    std::vector<std::string> names;
    if (!ListFolderNames(folder, &names)) return;
    PhotoPairs pairs = PairsOf(FileNameOf(path), names);
    if (pairs.raw.empty()) return;
    std::string sidecar = folder + pairs.sidecar;
    RatingRefusal refusal = RatingRefusal::None;
    if (!RateSidecarFile(sidecar.c_str(), rating, &refusal)) {
        int number = RatingRefusalTextNumber(refusal);
        BatchErrorMessage(run, number ? number : ReplaceStepTextNumber(ReplaceStep::Write),
                          sidecar.c_str());
    }
}

void RateStep(BatchRun* run, const char* path, int32_t, void* user) {
    auto* batch = static_cast<RatingBatch*>(user);
    int old_rating = ReadPhotoRating(path);
    if (old_rating == batch->rating) return;
    JpegFilePtr file = MakeJpegFile();
    if (!file) return;
    RatingWrite write = {batch->rating};
    DurableReplace replace;
    if (!RewritePhoto(file.get(), path, RatePhotoInto, &write, &replace)) {
        int number = FailureTextNumber(write, file.get(), replace);
        if (number != 0) BatchErrorMessage(run, number, path);
        return;
    }
    batch->rated->push_back({path, old_rating, batch->rating});
    RefreshFileListRow(run->host->list, path);  // the new size, time and rating
    if (run->host->pair_files) RateRawSidecar(run, path, batch->rating);
}

}  // namespace

bool RateSelectedPhotos(const BatchHost* host, int rating, std::vector<RatedPhoto>* rated) {
    rated->clear();
    if (!host->list || SendMessageW(host->list, LVM_GETSELECTEDCOUNT, 0, 0) <= 0) return false;
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    RatingBatch batch = {rating, rated};
    RunBatchLoop(host, &targets, 1, RateStep, &batch);
    ReleaseTargetFiles(&targets);
    return true;
}
