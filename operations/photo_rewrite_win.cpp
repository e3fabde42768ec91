// Rewriting a photo in place through the durable replace (Win32 user interface).
#include "operations/photo_rewrite_win.h"

#include "base/texts.h"
#include "operations/jpeg_error_report_win.h"
#include "platform/message_box_win.h"

namespace {

// Null means that nobody is watching; RewritePhoto then runs the producer alone.
void (*g_observer)(const DurableReplace&) = nullptr;

// Lives on the stack of RewritePhoto, so its address must not be kept beyond that call.
struct Observed {
    JpegProducer produce;
    void* user;
    DurableReplace* replace;
};

// Stands in for the caller's producer: the observer sees the replace as it is just before the new
// content is produced, then the real producer runs with its own user pointer.
bool ObservedProduce(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    auto* observed = static_cast<Observed*>(user);
    if (g_observer) g_observer(*observed->replace);
    return observed->produce(file, source, out, observed->user);
}

}  // namespace

bool RewritePhoto(JpegFile* file, const char* path, JpegProducer produce, void* user, DurableReplace* replace) {
    Observed observed = {produce, user, replace};
    return RewriteJpegInPlace(file, path, ObservedProduce, &observed, replace);
}

// When no replace step failed, the cause is in file->error. A failed step is otherwise named by
// its own text, with the path held in replace as the caption.
void ReportRewriteFailure(HINSTANCE instance, HWND owner, const JpegFile* file, const DurableReplace& replace) {
    switch (replace.failed) {
        case ReplaceStep::None:
            ReportJpegError(instance, owner, file->error);
            return;
        case ReplaceStep::Unavailable:
            ReportJpegError(instance, owner, CannotOpenImage);
            return;
        default:
            AppMessageBox(instance, owner, LoadText(ReplaceStepTextNumber(replace.failed)), replace.path.c_str(),
                          MB_OK | MB_ICONERROR);
            return;
    }
}

void SetRewriteObserver(void (*observer)(const DurableReplace& replace)) {
    // There is one observer at a time: a later call replaces the earlier one, and null removes it.
    g_observer = observer;
}
