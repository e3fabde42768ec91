// vistarium-cli transform OP IN OUT: lossless rotation or mirroring of a
// baseline JPEG file. When OUT is IN the work goes through the durable
// replace, so that a failure leaves IN as it was; another OUT is removed on
// failure.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/texts.h"
#include "codec/jpeg_transform.h"
#include "rules/jpeg_rewrite.h"
#include "tools/cli/commands.h"

namespace fs = std::filesystem;

namespace {

struct Operation {
    const char* name;
    TransformFlags flags;
};

const Operation kOperations[] = {
    {"mirror-x", kMirrorX},   {"mirror-y", kMirrorY},     {"rotate-right", kRotateRight},
    {"rotate-180", kRotateHalf}, {"rotate-left", kRotateLeft},
};

bool SameFile(const char* a, const char* b) {
    std::error_code ec;
    if (fs::equivalent(fs::u8path(a), fs::u8path(b), ec)) return true;
    return std::strcmp(a, b) == 0;
}

const char* const kErrorNames[] = {
    "NoError (a Huffman table of the scan is missing)", "OutOfMemory", "BadFileHeader", "BadMarkerStart",
    "NoJfifIdentifier", "BadJpegVersion", "NotEightBit", "BadExifMarker", "BadExifHeader", "BadExifVersion",
    "NoExifBlock", "FileReadError", "CannotOpenImage", "CannotOpenExifFile", "InvalidValue",
    "UnsupportedComponentCount", "ScanFrameMismatch", "ScanComponentNotInFrame", "UnexpectedEnd", "Cancelled",
};

// The code's message text when it has one, else its name.
int Fail(const char* path, int code) {
    int text = ErrorTextNumber(code);
    const char* message = text ? LoadText(text) : nullptr;
    if (message == nullptr || *message == 0) message = code >= 0 && code <= Cancelled ? kErrorNames[code] : "unknown error";
    std::fprintf(stderr, "vistarium-cli: %s: %s (code %d)\n", path, message, code);
    return 1;
}

bool TransformInto(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    return TransformJpegInto(file, source, out, *static_cast<const TransformFlags*>(user));
}

}  // namespace

int RunTransform(int argc, char** argv) {
    if (argc != 3) return 2;
    const Operation* operation = nullptr;
    for (const Operation& candidate : kOperations) {
        if (std::strcmp(argv[0], candidate.name) == 0) operation = &candidate;
    }
    if (operation == nullptr) return 2;
    const char* in = argv[1];
    const char* out = argv[2];

    JpegFile* file = CreateJpegFile();
    if (file == nullptr) return Fail(in, OutOfMemory);
    int status = 0;
    if (!SameFile(in, out)) {
        if (!TransformJpeg(file, in, out, operation->flags)) {
            status = Fail(in, file->error);
            // The output holds an incomplete file: do not leave it behind.
            std::error_code ec;
            fs::remove(fs::u8path(out), ec);
        }
    } else {
        // The durable replace: a new file beside IN takes its place only
        // when complete, so a failure leaves IN as it was.
        TransformFlags flags = operation->flags;
        DurableReplace replace;
        if (!RewriteJpegInPlace(file, in, TransformInto, &flags, &replace)) {
            status = 1;
            if (!ReportReplaceStep(in, replace)) Fail(in, file->error);
        }
    }
    DestroyJpegFile(file);
    return status;
}
