// vistarium-cli shiftdate [--apply] [+|-][D:]HH:MM:SS FILE...: each photo's
// date taken before and after the shift, path TAB old TAB new (path TAB -
// TAB the reason for a photo that cannot be shifted); with --apply the
// dates (DateTimeOriginal, DateTimeDigitized, DateTime and their XMP copies)
// are written in place through the durable rewrite, and the batch goes to
// the journal beside the program, so that "undo" shifts it back.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/texts.h"
#include "metadata/date_taken_shift.h"
#include "rules/jpeg_rewrite.h"
#include "rules/undo_journal.h"
#include "tools/cli/commands.h"

namespace {

const char* RefusalText(DateShiftRefusal refusal) {
    int number = DateShiftRefusalTextNumber(refusal);
    const char* text = number ? LoadText(number) : "";
    return text[0] ? text : "the date taken was not changed";
}

// A date as a journal entry records it.
uint64_t DateSeconds(const std::string& date) {
    int64_t since = 0;
    ExifDateDifference("1970:01:01 00:00:00", date, &since);
    return static_cast<uint64_t>(since);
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
    if (apply && RefuseWhileInterrupted()) return 1;
    UndoJournal journal;
    journal.kind = JournalKind::DateShifts;
    std::vector<int> entry_of(static_cast<size_t>(argc), -1);
    std::vector<std::string> lines(static_cast<size_t>(argc));
    int first = i;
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
            lines[static_cast<size_t>(i)] =
                std::string(argv[i]) + "\t-\t" + RefusalText(plan.refusal) + "\n";
            status = 1;
            continue;
        }
        lines[static_cast<size_t>(i)] =
            std::string(argv[i]) + "\t" + plan.old_date + "\t" + plan.new_date + "\n";
        if (!apply || seconds == 0) continue;
        entry_of[static_cast<size_t>(i)] = static_cast<int>(journal.times.size());
        journal.times.push_back(
            {AbsolutePath(argv[i]), DateSeconds(plan.old_date), DateSeconds(plan.new_date), false});
        journal.states.push_back(EntryState::Planned);
    }
    // The whole plan goes to the batch journal before the first photo changes.
    BatchJournalWriter writer;
    if (!journal.times.empty() && !BeginBatchJournal(&writer, CliBatchJournalPath(), journal)) {
        std::fprintf(stderr,
                     "vistarium-cli: the batch journal cannot be written; no date was shifted\n");
        return 1;
    }
    for (i = first; i < argc; ++i) {
        std::fputs(lines[static_cast<size_t>(i)].c_str(), stdout);
        int entry = entry_of[static_cast<size_t>(i)];
        if (entry < 0) continue;
        std::fflush(stdout);
        bool done = ShiftInPlace(argv[i], seconds);
        if (!done) status = 1;
        NoteBatchStep(&writer, &journal, static_cast<size_t>(entry),
                      done ? EntryState::Done : EntryState::Skipped);
    }
    if (!journal.times.empty() && !EndBatchJournal(&writer, &journal, CliUndoJournalPath())) {
        std::fprintf(
            stderr,
            "vistarium-cli: the dates are shifted, but the undo journal cannot be written\n");
        return 1;
    }
    return status;
}

bool CliShiftPhotoDates(const std::string& path, int64_t seconds) {
    JpegFilePtr file = MakeJpegFile();
    if (!file) return false;
    DateShiftWrite write = {seconds, {}};
    DurableReplace replace;
    return RewriteJpegInPlace(file.get(), path.c_str(), ShiftDatesInto, &write, &replace);
}
