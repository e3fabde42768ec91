// Rewriting a photo in place through the durable replace (portable engine).
#include "rules/jpeg_rewrite.h"

#include <cstdio>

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
    return photo_length <= 0 && new_file_complete ? LeftOverAction::OfferPutBack : LeftOverAction::Remove;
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
