// The metadata batches of the window: the date-taken shift and the copies
// for sharing (Win32 user interface).
#include "operations/metadata_batches_win.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/file_io.h"
#include "base/safe_write.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/date_taken_shift.h"
#include "metadata/sharing_copy.h"
#include "operations/batch_journal_win.h"
#include "operations/photo_rewrite_win.h"
#include "platform/message_box_win.h"
#include "rules/download_names.h"

namespace {

// The preview box lists this many photos; the rest are counted.
constexpr size_t kPreviewLines = 20;

// Returns a pointer into path's own characters, so it is valid only while that string lives
// unchanged. A path without a separator is returned whole; one that ends in a separator gives an
// empty name.
const char* FileNameOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return path.c_str() + (cut == std::string::npos ? 0 : cut + 1);
}

// Fills in the first mark only, and the 2 is the mark's length, so marks must have two characters,
// as "%1" has. A text without the mark comes back unchanged.
std::string Replaced(std::string text, const char* mark, const std::string& value) {
    size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

int AskWithBox(const BatchHost* host, const std::string& text) {
    return AppMessageBox(host->instance, host->owner, text.c_str(), LoadText(kTextShiftDateTaken),
                         MB_OKCANCEL | MB_ICONQUESTION);
}

// What ShiftStep needs for each photo. The journal and entry_of are filled before the loop starts;
// shifted counts the photos really rewritten and decides the command's result.
struct ShiftRun {
    int64_t seconds;
    int shifted;
    HostBatch batch;  // the journal: the undo shifts back what is still as the batch left it
    std::vector<int> entry_of;  // target index -> journal entry, -1 for none
};

// A date as a journal entry records it.
uint64_t DateSeconds(const std::string& date) {
    // Seconds since 1970, so "1970:01:02 00:00:00" becomes 86400. An earlier date is negative and
    // wraps in the unsigned result; a cast back to int64_t restores it.
    int64_t since = 0;
    ExifDateDifference("1970:01:01 00:00:00", date, &since);
    return static_cast<uint64_t>(since);
}

void ShiftStep(BatchRun* run, const char* path, int32_t index, void* user) {
    ShiftRun* shift = static_cast<ShiftRun*>(user);
    int entry = shift->entry_of[static_cast<size_t>(index)];
    if (entry < 0) return;  // refused in the preview
    JpegFilePtr file = MakeJpegFile();
    if (!file) return;
    // ShiftDatesInto gets this as its user data; the plan is read back below for the reason of a
    // refusal.
    DateShiftWrite write = {shift->seconds, {}};
    DurableReplace replace;
    bool done = RewritePhoto(file.get(), path, ShiftDatesInto, &write, &replace);
    // Noted for success and failure alike, so that the journal knows which entries took effect.
    NoteHostStep(&shift->batch, static_cast<size_t>(entry), done);
    if (done) {
        ++shift->shifted;
        return;
    }
    int number = DateShiftRefusalTextNumber(write.plan.refusal);
    // When no step of the replace failed, the cause may be the shift's own refusal, which has a
    // text of its own. A number of 0 means there is no such text, and the general report is used.
    if (replace.failed == ReplaceStep::None && number != 0)
        BatchErrorMessage(run, number, path);
    else
        ReportRewriteFailure(run->host->instance, run->host->owner, file.get(), replace);
}

struct ShareRun {
    std::string folder;
    bool personal;
    int copied;
};

// The photo is only read: the copy is built in memory and written under the same name in the
// sharing folder. A photo that fails gets a message and is not counted.
void ShareStep(BatchRun* run, const char* path, int32_t, void* user) {
    ShareRun* share = static_cast<ShareRun*>(user);
    std::vector<uint8_t> photo, copy;
    bool opened = false;
    if (!ReadPhotoBytes(path, &photo, &opened)) {
        BatchErrorMessage(run, kTextCannotOpenImageFile, path);
        return;
    }
    if (!MakeSharingCopy(photo.data(), photo.size(), {share->personal}, &copy)) {
        BatchErrorMessage(run, kTextShareNotJpeg, path);
        return;
    }
    // FileNameOf takes a std::string, so path becomes a temporary that lives to the end of this
    // statement. Its result must not be kept in a variable here.
    std::string target = JoinFolderPath(share->folder, FileNameOf(path));
    // Keeps an existing file from being replaced. If the sharing folder is the photos' own folder,
    // each name is already taken and the originals stay as they are.
    if (GetFileAttributesW(Utf8ToWide(target.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES) {
        BatchErrorMessage(run, kTextShareNameTaken, target.c_str());
        return;
    }
    DurableReplace replace;
    if (!WriteSharingCopyFile(target.c_str(), copy, &replace)) {
        BatchErrorMessage(run, kTextCannotWriteFile, target.c_str());
        return;
    }
    ++share->copied;
}

}  // namespace

// When set, ShiftTargets calls this instead of showing the question box. It gets the preview text,
// valid only during the call, and has to return IDOK for the shift to go on.
int (*g_date_shift_answer)(const char* preview) = nullptr;

// The same rewrite as in ShiftStep, but without journal or message: the caller learns only whether
// it worked.
bool ShiftPhotoDatesDurably(const std::string& path, int64_t seconds) {
    JpegFilePtr file = MakeJpegFile();
    if (!file) return false;
    DateShiftWrite write = {seconds, {}};
    DurableReplace replace;
    return RewritePhoto(file.get(), path.c_str(), ShiftDatesInto, &write, &replace);
}

// Gives one line for each target at the target's own index, refused ones and null paths included,
// because ShiftTargets matches lines to targets by index. An old_date marks a photo that can be
// shifted; without one, new_date holds the text of the refusal.
std::vector<DateShiftPreviewLine> PreviewDateShift(const TargetFiles& targets, int64_t seconds) {
    std::vector<DateShiftPreviewLine> lines;
    for (int32_t i = 0; i < targets.count; ++i) {
        DateShiftPreviewLine line;
        line.path = targets.paths[i] ? targets.paths[i] : "";
        std::vector<uint8_t> photo;
        bool opened = false;
        DateShiftPlan plan;
        if (!ReadPhotoBytes(line.path.c_str(), &photo, &opened))
            plan.refusal = DateShiftRefusal::NotJpeg;
        else
            PlanDateShift(photo.data(), photo.size(), seconds, &plan);
        if (plan.refusal == DateShiftRefusal::None) {
            line.old_date = plan.old_date;
            line.new_date = plan.new_date;
        } else {
            line.new_date = LoadText(DateShiftRefusalTextNumber(plan.refusal));
        }
        lines.push_back(line);
    }
    return lines;
}

namespace {

// The preview, then the shift of targets; the caller releases them.
bool ShiftTargets(const BatchHost* host, TargetFiles& targets, int64_t seconds) {
    std::vector<DateShiftPreviewLine> lines = PreviewDateShift(targets, seconds);
    // The preview: old and new dates before anything is written.
    std::string text =
        Replaced(LoadText(kTextShiftPreview), "%1", DateShiftOffsetText(seconds)) + "\n\n";
    size_t shown = 0, can_shift = 0;
    for (const DateShiftPreviewLine& line : lines) {
        // Counted before the limit below, so a photo beyond the preview still counts as one that
        // can be shifted.
        can_shift += !line.old_date.empty();
        if (shown++ >= kPreviewLines) continue;
        text += std::string(FileNameOf(line.path)) + ":  " +
                (line.old_date.empty() ? line.new_date
                                       : line.old_date + "  \xE2\x86\x92  " + line.new_date) +
                "\n";
    }
    if (lines.size() > kPreviewLines)
        text += Replaced(LoadText(kTextShiftMorePhotos), "%1",
                         std::to_string(lines.size() - kPreviewLines)) +
                "\n";
    // With no photo to shift, or a shift of 0 seconds, the preview is shown for information only
    // and nothing is asked.
    bool go = can_shift > 0 && seconds != 0;
    if (go) {
        int answer =
            g_date_shift_answer ? g_date_shift_answer(text.c_str()) : AskWithBox(host, text);
        go = answer == IDOK;
    } else {
        AppMessageBox(host->instance, host->owner, text.c_str(), LoadText(kTextShiftDateTaken),
                      MB_OK | MB_ICONINFORMATION);
    }
    int shifted = 0;
    if (go) {
        ShiftRun run = {seconds, 0, {}, std::vector<int>(lines.size(), -1)};
        run.batch.journal.kind = JournalKind::DateShifts;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].old_date.empty()) continue;
            // The entry's index is taken before the push. If the second of three photos is
            // refused, entry_of becomes 0, -1, 1 and the journal has two entries.
            run.entry_of[i] = static_cast<int>(run.batch.journal.times.size());
            run.batch.journal.times.push_back({lines[i].path, DateSeconds(lines[i].old_date),
                                               DateSeconds(lines[i].new_date), false});
        }
        // The journal has to be complete by now. If the batch cannot begin, no photo has been
        // touched.
        if (!BeginHostBatch(host, &run.batch)) return false;
        RunBatchLoop(host, &targets, 1, ShiftStep, &run);
        EndHostBatch(host, &run.batch, false);
        shifted = run.shifted;
        // The Date taken column, rename by pattern and the file-time commands read the new dates.
        RefreshFileList(host);
    }
    return shifted > 0;
}

// The JPEG files of a folder, in the order the system lists them.
std::vector<std::string> FolderPhotos(const std::string& folder) {
    std::vector<std::string> paths;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(Utf8ToWide(JoinFolderPath(folder, "*").c_str()).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return paths;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        std::string name = WideToUtf8(data.cFileName);
        size_t dot = name.find_last_of('.');
        std::string extension = dot == std::string::npos ? "" : name.substr(dot);
        // Lowers ASCII letters only, so "A.JPG" is found as well; the bytes of other UTF-8
        // characters are outside the range and stay as they are.
        for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (extension == ".jpg" || extension == ".jpeg")
            paths.push_back(JoinFolderPath(folder, name));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return paths;
}

}  // namespace

bool ShiftDateTakenCommand(const BatchHost* host, int64_t seconds) {
    if (!ConfirmAllFiles(host)) return false;
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    bool shifted = ShiftTargets(host, targets, seconds);
    ReleaseTargetFiles(&targets);
    return shifted;
}

// The targets are the photos of host's folder taken with the reference's camera, whatever is
// selected in the list. This is why ConfirmAllFiles is not called here.
bool ShiftDateTakenByReference(const BatchHost* host, const std::string& reference,
                               const std::string& true_time) {
    int64_t seconds = 0;
    std::vector<std::string> same_camera;
    if (!ReferencePhotoShift(reference, true_time, FolderPhotos(host->folder), &seconds,
                             &same_camera)) {
        AppMessageBox(host->instance, host->owner, LoadText(kTextReferenceNoDate),
                      LoadText(kTextShiftDateTaken), MB_OK | MB_ICONERROR);
        return false;
    }
    // The extra element keeps the size above zero, since calloc may return null for a size of 0
    // and an empty list would then look like a failed allocation.
    TargetFiles targets = {static_cast<char**>(std::calloc(same_camera.size() + 1, sizeof(char*))),
                           0};
    if (!targets.paths) return false;
    // count grows only with a copy that was made, so a failed one drops its photo and leaves no
    // gap in the array.
    for (const std::string& path : same_camera)
        if (char* copy = DuplicateText(path.c_str())) targets.paths[targets.count++] = copy;
    bool shifted = ShiftTargets(host, targets, seconds);
    ReleaseTargetFiles(&targets);
    return shifted;
}

bool ReferencePhotoShift(const std::string& reference, const std::string& true_time,
                         const std::vector<std::string>& folder_paths, int64_t* seconds,
                         std::vector<std::string>* same_camera) {
    std::vector<uint8_t> photo;
    bool opened = false;
    if (!ReadPhotoBytes(reference.c_str(), &photo, &opened)) return false;
    DateShiftPlan plan;
    std::string camera = PhotoCameraOfBytes(photo.data(), photo.size());
    // The plan for a shift of 0 seconds serves only to read the photo's present date. An empty
    // camera is refused because it would match every photo that names none.
    if (camera.empty() || !PlanDateShift(photo.data(), photo.size(), 0, &plan)) return false;
    // The shift leads from the photo's date to the true time: 10:00:00 in the photo and 11:30:00
    // in truth on the same day give 5400.
    if (!ExifDateDifference(plan.old_date, true_time, seconds)) return false;
    same_camera->clear();
    for (const std::string& path : folder_paths) {
        std::vector<uint8_t> other;
        if (ReadPhotoBytes(path.c_str(), &other, &opened) &&
            PhotoCameraOfBytes(other.data(), other.size()) == camera)
            same_camera->push_back(path);
    }
    return true;
}

// Returns 0 as well when the user declines or the targets cannot be collected. There is no journal
// because the photos themselves are not changed.
int CopyForSharing(const BatchHost* host, const std::string& folder, bool personal) {
    if (!ConfirmAllFiles(host)) return 0;
    ShareRun run = {folder, personal, 0};
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return 0;
    RunBatchLoop(host, &targets, 1, ShareStep, &run);
    ReleaseTargetFiles(&targets);
    return run.copied;
}
