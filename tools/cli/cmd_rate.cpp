// vistarium-cli rate [--apply] 0-5|reject|none FILE...: each photo's rating
// before and after, path TAB old TAB new; with --apply the rating is written
// into the photo's XMP packet (and its Windows rating tags) through the
// durable rewrite.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/texts.h"
#include "metadata/photo_rating.h"
#include "rules/jpeg_rewrite.h"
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
    if (number == 0) number = ErrorTextNumber(file->error);
    const char* text = number ? LoadText(number) : "";
    std::fprintf(stderr, "vistarium-cli: %s: %s\n", path,
                 text[0] ? text : "the rating was not written");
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
    int status = 0;
    for (; i < argc; ++i) {
        int old_rating = ReadPhotoRating(argv[i]);
        std::printf("%s\t%s\t%s\n", argv[i], RatingName(old_rating), RatingName(rating));
        if (!apply || old_rating == rating) continue;
        std::fflush(stdout);
        if (!RateInPlace(argv[i], rating)) status = 1;
    }
    return status;
}
