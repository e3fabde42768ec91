// Copying and moving photos to a folder (Win32 user interface).
#include "operations/copy_photos_win.h"

#include <commctrl.h>

#include "base/checked_writer.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "operations/recycle_photos_win.h"
#include "base/safe_write.h"
#include "rules/batch_names.h"
#include "rules/download_names.h"

namespace {

// Copies photos to a folder together with their pair files, and for a move then deletes the
// sources. CopySelectedPhotos collects the list's targets and runs CopyStep for each through the
// batch loop; the step hands its one photo to CopyPhotosToFolder and appends the result to a
// shared outcome. For each photo, names are chosen for the whole group first, then every file is
// copied and verified, and only then may sources be deleted. This limit bounds the numbers tried
// for a free name.
constexpr int kMaxNumber = 9999;

// A folder of that name counts as well, so its name is never taken as free.
bool Exists(const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string BaseOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The dot stays with the extension, so BaseOf and this add up to the name: "a.b.jpg" gives "a.b"
// and ".jpg".
std::string ExtensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A file that cannot be read makes this false, so it never passes for an equal copy.
bool SameBytes(const std::string& a, const std::string& b) {
    FileDigest x, y;
    return DigestFile(a, &x) && DigestFile(b, &y) && x.size == y.size && x.hash == y.hash;
}

// The files of one photo: the photo first, then its pair files.
struct PhotoGroup {
    std::vector<std::string> sources;
    // Parallel to sources, and filled only when PlaceGroup returns true.
    std::vector<std::string> targets;
};

// Where the group goes: the first number whose names are all free in the
// folder. False when the photo is there already with the same bytes
// (number 1 only) or no number is free.
bool PlaceGroup(PhotoGroup* group, const std::string& folder, bool* same) {
    *same = false;
    std::string photo_name = FileNameOf(group->sources[0].c_str());
    for (int number = 1; number <= kMaxNumber; ++number) {
        std::string name = NumberedName(photo_name, number);
        std::vector<std::string> targets;
        bool free = true;
        for (size_t i = 0; i < group->sources.size() && free; ++i) {
            std::string own = FileNameOf(group->sources[i].c_str());
            // Pair files take the photo's numbered base and keep their own extension. If a.jpg is
            // free but its a.raw is held, the whole group moves on to number 2, so the names still
            // match.
            std::string target =
                JoinFolderPath(folder, i == 0 ? name : BaseOf(name) + ExtensionOf(own));
            if (Exists(target)) {
                // Only the photo itself, under its first name, is compared; different bytes or a
                // failed read lead to the next number. A photo copied into its own folder meets
                // itself here and is skipped.
                if (number == 1 && i == 0 && SameBytes(group->sources[0], target)) {
                    *same = true;
                    return false;
                }
                free = false;
            }
            targets.push_back(target);
        }
        if (free) {
            group->targets = targets;
            return true;
        }
    }
    return false;
}

void Report(BatchRun* run, int text, const std::string& path) {
    if (run) BatchErrorMessage(run, text, path.c_str());
}

}  // namespace

CopyOutcome CopyPhotosToFolder(BatchRun* run, const std::vector<std::string>& photos,
                               const std::string& folder, CopyMode mode, bool pair_files) {
    CopyOutcome outcome;
    RemovePartialCopies(folder);
    for (const std::string& photo : photos) {
        PhotoGroup group;
        group.sources.push_back(photo);
        if (pair_files)
            for (const std::string& pair : PairFilePathsOf(photo)) group.sources.push_back(pair);
        bool same = false;
        if (!PlaceGroup(&group, folder, &same)) {
            if (same) {
                outcome.same.push_back(photo);
            } else {
                outcome.failed.push_back(photo);
                Report(run, kTextCopyFailed, photo);
            }
            continue;
        }
        // Every file verified there, or none of them left.
        size_t copied = 0;
        for (; copied < group.sources.size(); ++copied) {
            FileDigest digest;
            if (!CopyFileVerified(group.sources[copied], group.targets[copied], false, &digest))
                break;
        }
        if (copied < group.sources.size()) {
            // With three files and the third failing, copied is 2 and targets 0 and 1 are removed.
            // PlaceGroup found these names free, so they are this group's own copies.
            for (size_t i = 0; i < copied; ++i) RemoveFileUtf8(group.targets[i].c_str());
            outcome.failed.push_back(photo);
            Report(run, kTextCopyFailed, photo);
            continue;
        }
        // Recorded before the sources are deleted: a source that cannot be removed is reported,
        // but the photo still counts as done.
        outcome.done.push_back({photo, group.targets[0]});
        if (mode != CopyMode::Move) continue;
        // The sources go only now that all of their copies read back equal.
        for (const std::string& source : group.sources)
            if (!DeleteFileW(Utf8ToWide(source.c_str()).c_str()))
                Report(run, kTextSourceNotRemoved, source);
    }
    return outcome;
}

namespace {

struct CopyRequest {
    std::string folder;
    CopyMode mode;
    // Points to the caller's outcome, which must outlive the batch loop.
    CopyOutcome* outcome;
};

void CopyStep(BatchRun* run, const char* path, int32_t, void* user) {
    auto* request = static_cast<CopyRequest*>(user);
    CopyOutcome one =
        CopyPhotosToFolder(run, {path}, request->folder, request->mode, run->host->pair_files);
    CopyOutcome& all = *request->outcome;
    all.done.insert(all.done.end(), one.done.begin(), one.done.end());
    all.same.insert(all.same.end(), one.same.begin(), one.same.end());
    all.failed.insert(all.failed.end(), one.failed.begin(), one.failed.end());
}

}  // namespace

CopyOutcome CopySelectedPhotos(const BatchHost* host, const std::string& folder, CopyMode mode) {
    CopyOutcome outcome;
    // Without a selection nothing is collected, and the caller gets an empty outcome, as when
    // collecting fails.
    if (!host->list || SendMessageW(host->list, LVM_GETSELECTEDCOUNT, 0, 0) <= 0) return outcome;
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return outcome;
    CopyRequest request = {folder, mode, &outcome};
    RunBatchLoop(host, &targets, 1, CopyStep, &request);
    ReleaseTargetFiles(&targets);
    if (mode == CopyMode::Move) RefreshFileList(host);
    return outcome;
}
