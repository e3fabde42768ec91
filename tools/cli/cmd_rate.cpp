// vistarium-cli rate [--apply] 0-5|reject|none FILE...: each photo's rating
// before and after, path TAB old TAB new; with --apply the rating is written
// into the photo's XMP packet (and its Windows rating tags) through the
// durable rewrite, and into the XMP sidecar of a RAW pair beside it; the
// batch is journaled first and "undo" gives the photos their old ratings.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/texts.h"
#include "metadata/photo_rating.h"
#include "rules/batch_names.h"
#include "rules/jpeg_rewrite.h"
#include "rules/pair_files.h"
#include "rules/rename_plan.h"
#include "rules/undo_journal.h"
#include "tools/cli/commands.h"

namespace {

// Writes the rating into the photo at path; false with the reason on standard error.
bool RateInPlace(const char* path, int rating) {
    JpegFilePtr file = MakeJpegFile();
    if (!file) return false;
    RatingWrite write = {rating};
    DurableReplace replace;
    if (RewriteJpegInPlace(file.get(), path, RatePhotoInto, &write, &replace)) return true;
    if (ReportReplaceStep(path, replace)) return false;
    int number = RatingRefusalTextNumber(write.refusal);
    const char* text = number ? LoadText(number) : "";
    std::fprintf(stderr, "vistarium-cli: %s: %s\n", path,
                 text[0] ? text : CliErrorText(file->error, "the rating was not written"));
    return false;
}

}  // namespace

int RunRate(int argc, char** argv) {
    bool apply = false;
    int i = 0;
    if (i < argc && std::strcmp(argv[i], "--apply") == 0) {
        apply = true;
        ++i;
    }
    int rating = kNoRating;
    if (argc - i < 2 || !ParseRatingName(argv[i], &rating)) return 2;
    ++i;
    // The plan: every photo's rating before and after.
    UndoJournal journal;
    journal.kind = JournalKind::Ratings;
    for (; i < argc; ++i) {
        int old_rating = ReadPhotoRating(argv[i]);
        std::printf("%s\t%s\t%s\n", argv[i], RatingName(old_rating), RatingName(rating));
        if (old_rating != rating)
            journal.ratings.push_back({AbsolutePath(argv[i]), old_rating, rating});
    }
    if (!apply || journal.ratings.empty()) return 0;
    std::fflush(stdout);
    if (RefuseWhileInterrupted()) return 1;
    // The whole batch goes to the journal before the first photo is rewritten.
    journal.states.assign(journal.ratings.size(), EntryState::Planned);
    BatchJournalWriter writer;
    if (!BeginBatchJournal(&writer, CliBatchJournalPath(), journal)) {
        std::fprintf(stderr,
                     "vistarium-cli: the batch journal cannot be written; no photo was rated\n");
        return 1;
    }
    int status = 0;
    for (size_t k = 0; k < journal.ratings.size(); ++k) {
        const char* path = journal.ratings[k].path.c_str();
        bool rated = RateInPlace(path, rating);
        NoteBatchStep(&writer, &journal, k, rated ? EntryState::Done : EntryState::Skipped);
        if (!rated) {
            status = 1;
            continue;
        }
        // A RAW pair's editor reads the rating from the sidecar beside it.
        std::string folder(path, static_cast<size_t>(FileNameOf(path) - path));
        std::vector<std::string> names;
        PhotoPairs pairs;
        if (ListFolderNames(folder.empty() ? "." : folder, &names))
            pairs = PairsOf(FileNameOf(path), names);
        RatingRefusal refusal = RatingRefusal::None;
        if (!pairs.raw.empty() &&
            !RateSidecarFile((folder + pairs.sidecar).c_str(), rating, &refusal)) {
            int number = RatingRefusalTextNumber(refusal);
            std::fprintf(stderr, "vistarium-cli: %s%s: %s\n", folder.c_str(), pairs.sidecar.c_str(),
                         number ? LoadText(number) : "the sidecar cannot be written");
            status = 1;
        }
    }
    if (!EndBatchJournal(&writer, &journal, CliUndoJournalPath())) {
        std::fprintf(
            stderr,
            "vistarium-cli: the photos are rated, but the undo journal cannot be written\n");
        return 1;
    }
    return status;
}
