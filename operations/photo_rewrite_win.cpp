// Rewriting a photo in place through the durable replace (Win32 user interface).
#include "operations/photo_rewrite_win.h"

#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "platform/system_error_win.h"
#include "operations/jpeg_error_report_win.h"
#include "platform/message_box_win.h"

namespace {

// Rewrites a photo through RewriteJpegInPlace and turns a failed rewrite into a message.
// RewritePhoto hands over ObservedProduce in place of the caller's producer, so that g_observer,
// when set, runs just before the content is produced. The caller keeps the DurableReplace, from
// which ReportRewriteFailure later picks the text.
void (*g_observer)(const DurableReplace&) = nullptr;

// Carries the caller's producer and its own user pointer through the single void* of the callback.
// It lives on RewritePhoto's stack, so it must not be used once that returns.
struct Observed {
    JpegProducer produce;
    void* user;
    DurableReplace* replace;
};

bool ObservedProduce(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    auto* observed = static_cast<Observed*>(user);
    if (g_observer) g_observer(*observed->replace);
    return observed->produce(file, source, out, observed->user);
}

}  // namespace

bool RewritePhoto(JpegFile* file, const char* path, JpegProducer produce, void* user,
                  DurableReplace* replace) {
    Observed observed = {produce, user, replace};
    return RewriteJpegInPlace(file, path, ObservedProduce, &observed, replace);
}

std::string CannotOpenForWritingText(const DurableReplace& replace) {
    std::string text =
        std::string(LoadText(kTextCannotOpenForWriting)) + "\n" + replace.path + "\n";
    DWORD attributes = GetFileAttributesW(Utf8ToWide(replace.path.c_str()).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a file that cannot be
    // queried would be reported as read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        text += LoadText(kTextPhotoReadOnly);
    else
        text += SystemErrorText(static_cast<DWORD>(replace.error));
    return text;
}

void ReportRewriteFailure(HINSTANCE instance, HWND owner, const JpegFile* file,
                          const DurableReplace& replace) {
    switch (replace.failed) {
        // No replace step failed, so the reason lies in the file's own error. This is the only
        // case that reads file.
        case ReplaceStep::None:
            ReportJpegError(instance, owner, file->error);
            return;
        case ReplaceStep::Unavailable:
            AppMessageBox(instance, owner, CannotOpenForWritingText(replace).c_str(),
                          replace.path.c_str(), MB_OK | MB_ICONERROR);
            return;
        default:
            AppMessageBox(instance, owner, LoadText(ReplaceStepTextNumber(replace.failed)),
                          replace.path.c_str(), MB_OK | MB_ICONERROR);
            return;
    }
}

void SetRewriteObserver(void (*observer)(const DurableReplace& replace)) {
    g_observer = observer;
}
