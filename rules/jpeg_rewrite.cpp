// Rewriting a photo in place through the durable replace (portable engine).
#include "rules/jpeg_rewrite.h"

#include <cstdio>
#include <vector>

#include "base/file_io.h"
#include "codec/scan_check.h"
#include "metadata/photo_transform.h"

#include "base/text_ids.h"

namespace {

// How far the marker walk of a file gets.
struct WalkReach {
    bool opened = false;
    bool walked = false;  // no damaged marker on the way
    bool scan = false;
    bool end = false;  // EOI after the scan
};

WalkReach ReachOf(const char* path) {
    WalkReach reach;
    JpegFile* file = CreateJpegFile();
    if (!file) return reach;
    if (std::FILE* stream = OpenJpeg(file, path)) {
        reach.opened = true;
        reach.walked = ReadMarkers(file, stream, nullptr, false);
        reach.scan = file->marker_pos[0xDA] > 0;
        reach.end = reach.scan && file->marker_pos[0xD9] > file->marker_pos[0xDA];
        std::fclose(stream);
    }
    DestroyJpegFile(file);
    return reach;
}

// The scan check of each JPEG image of a file: the main one, the
// thumbnail, the MPF second images.
std::vector<ScanCheck> PartChecksOf(const char* path) {
    std::vector<ScanCheck> checks;
    std::FILE* stream = OpenFileUtf8(path, "rb");
    if (stream == nullptr) return checks;
    for (const JpegPart& part : JpegPartsOf(stream))
        checks.push_back(CheckJpegScan(stream, part.offset));
    std::fclose(stream);
    return checks;
}

// Every image of the new file decodes whole, except one whose counterpart
// in the photo did not either: a rewrite may keep a damaged image as it
// was, never damage one. An image of a kind the check does not decode
// passes (the marker walk still judges the main one).
bool PartsDecodeWhole(const char* new_path, const char* path) {
    std::vector<ScanCheck> written = PartChecksOf(new_path);
    if (written.empty()) return false;
    std::vector<ScanCheck> photo;
    bool photo_read = false;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] != ScanCheck::Damaged) continue;
        if (!photo_read) {
            photo = PartChecksOf(path);
            photo_read = true;
        }
        if (i >= photo.size() || photo[i] == ScanCheck::Whole) return false;
    }
    return true;
}

}  // namespace

bool RewriteJpegInPlace(JpegFile* file, const char* path, JpegProducer produce, void* user,
                        DurableReplace* replace) {
    if (!BeginDurableReplace(replace, path)) {
        if (replace->failed == ReplaceStep::Unavailable) file->error = CannotOpenImage;
        return false;
    }
    if (!produce(file, path, &replace->writer, user)) {
        AbandonDurableReplace(replace);
        return false;
    }
    return CommitDurableReplace(replace, NewJpegReadsBack, nullptr);
}

bool NewJpegReadsBack(const char* new_path, const char* path, void*) {
    if (!PartsDecodeWhole(new_path, path)) return false;
    WalkReach written = ReachOf(new_path);
    // Through the scan to EOI is as far as any walk gets: the photo's own
    // walk is needed only when the new file's stops short.
    if (written.opened && written.walked && written.end) return true;
    WalkReach photo = ReachOf(path);
    return written.opened && written.walked >= photo.walked && written.scan >= photo.scan &&
           written.end >= photo.end;
}

bool JpegReadsToEnd(const char* path) {
    WalkReach reach = ReachOf(path);
    return reach.walked && reach.end;
}

LeftOverAction DecideLeftOver(int64_t photo_length, bool new_file_complete) {
    return photo_length <= 0 && new_file_complete ? LeftOverAction::OfferPutBack
                                                  : LeftOverAction::Remove;
}

int ReplaceStepTextNumber(ReplaceStep step) {
    switch (step) {
        case ReplaceStep::None:
            return 0;
        case ReplaceStep::Unavailable:
            return kTextCannotOpenImage;
        case ReplaceStep::Create:
        case ReplaceStep::Write:
            return kTextCannotWriteFile;
        case ReplaceStep::Verify:
            return kTextNewFileDoesNotReadBack;
        case ReplaceStep::FileState:
            return kTextCannotKeepFileState;
        case ReplaceStep::Replace:
            return kTextCannotPutNewFileInPlace;
    }
    return 0;
}
