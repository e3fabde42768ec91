// vistarium-cli shiftdate [--apply] [+|-][D:]HH:MM:SS FILE...: each photo's
// date taken before and after the shift, path TAB old TAB new (path TAB -
// TAB the reason for a photo that cannot be shifted); with --apply the
// dates (DateTimeOriginal, DateTimeDigitized, DateTime and their XMP copies)
// are written in place through the durable rewrite.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/texts.h"
#include "metadata/date_taken_shift.h"
#include "rules/jpeg_rewrite.h"
#include "tools/cli/commands.h"

namespace {

const char* RefusalText(DateShiftRefusal refusal) {
    int number = DateShiftRefusalTextNumber(refusal);
    const char* text = number ? LoadText(number) : "";
    return text[0] ? text : "the date taken was not changed";
}

// Writes the shift into the photo at path; false with the reason on standard error.
bool ShiftInPlace(const char* path, int64_t seconds) {
    JpegFilePtr file = MakeJpegFile();
    if (!file) return false;
    DateShiftWrite write = {seconds, {}};
    DurableReplace replace;
    if (RewriteJpegInPlace(file.get(), path, ShiftDatesInto, &write, &replace)) return true;
    if (ReportReplaceStep(path, replace)) return false;
    std::fprintf(stderr, "vistarium-cli: %s: %s\n", path, RefusalText(write.plan.refusal));
    return false;
}

}  // namespace

int RunShiftDate(int argc, char** argv) {
    bool apply = false;
    int i = 0;
    if (i < argc && std::strcmp(argv[i], "--apply") == 0) {
        apply = true;
        ++i;
    }
    int64_t seconds = 0;
    if (argc - i < 2 || !ParseDateShiftOffset(argv[i], &seconds)) return 2;
    ++i;
    int status = 0;
    for (; i < argc; ++i) {
        std::vector<uint8_t> photo;
        bool opened = false;
        DateShiftPlan plan;
        if (!ReadPhotoBytes(argv[i], &photo, &opened)) {
            plan.refusal = DateShiftRefusal::NotJpeg;
        } else {
            PlanDateShift(photo.data(), photo.size(), seconds, &plan);
        }
        if (plan.refusal != DateShiftRefusal::None) {
            std::printf("%s\t-\t%s\n", argv[i], RefusalText(plan.refusal));
            status = 1;
            continue;
        }
        std::printf("%s\t%s\t%s\n", argv[i], plan.old_date.c_str(), plan.new_date.c_str());
        if (!apply || seconds == 0) continue;
        std::fflush(stdout);
        if (!ShiftInPlace(argv[i], seconds)) status = 1;
    }
    return status;
}
