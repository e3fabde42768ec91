// Rating the selected photos (Win32 user interface): the batch loop around
// the rating's producer, with the durable rewrite of each photo.
#include "operations/rate_photos_win.h"

#include <commctrl.h>

#include "codec/jpeg_file.h"
#include "controls/file_list_win.h"
#include "metadata/photo_rating.h"
#include "operations/batch_journal_win.h"
#include "operations/photo_rewrite_win.h"
#include "rules/batch_names.h"
#include "rules/pair_files.h"
#include "rules/rename_plan.h"

namespace {

// A rating batch, journaled whole before the first photo is rewritten.
struct RatingBatch {
    int rating;
    std::vector<RatedPhoto>* rated;
    HostBatch batch;
    std::vector<int> entry_of;  // target index -> journal entry, -1: already rated so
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

void RateStep(BatchRun* run, const char* path, int32_t index, void* user) {
    auto* batch = static_cast<RatingBatch*>(user);
    int entry = batch->entry_of[static_cast<size_t>(index)];
    if (entry < 0) return;
    int old_rating = batch->batch.journal.ratings[static_cast<size_t>(entry)].old_rating;
    JpegFilePtr file = MakeJpegFile();
    RatingWrite write = {batch->rating};
    DurableReplace replace;
    // Still the photo of the plan: one rated by another program since is left alone.
    if (!file || ReadPhotoRating(path) != old_rating ||
        !RewritePhoto(file.get(), path, RatePhotoInto, &write, &replace)) {
        NoteHostStep(&batch->batch, static_cast<size_t>(entry), false);
        int number = file ? FailureTextNumber(write, file.get(), replace) : 0;
        if (number != 0) BatchErrorMessage(run, number, path);
        return;
    }
    NoteHostStep(&batch->batch, static_cast<size_t>(entry), true);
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
    RatingBatch batch = {rating, rated, {}, {}};
    batch.batch.journal.kind = JournalKind::Ratings;
    batch.entry_of.assign(static_cast<size_t>(targets.count), -1);
    for (int32_t i = 0; i < targets.count; ++i) {
        if (!targets.paths[i]) continue;
        int old_rating = ReadPhotoRating(targets.paths[i]);
        if (old_rating == rating) continue;
        batch.entry_of[static_cast<size_t>(i)] =
            static_cast<int>(batch.batch.journal.ratings.size());
        batch.batch.journal.ratings.push_back({targets.paths[i], old_rating, rating});
    }
    if (!batch.batch.journal.ratings.empty() && BeginHostBatch(host, &batch.batch)) {
        RunBatchLoop(host, &targets, 1, RateStep, &batch);
        EndHostBatch(host, &batch.batch, false);
    }
    ReleaseTargetFiles(&targets);
    return true;
}
