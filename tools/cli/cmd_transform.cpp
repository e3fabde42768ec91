// vistarium-cli transform [--upright] [--edges keep|trim|refuse] OP IN OUT:
// lossless rotation or mirroring of a baseline JPEG file, with --upright of
// the photo as it is shown (its EXIF Orientation composed in and reset), and
// "upright" to turn it by its own Orientation. When OUT is IN the work goes
// through the durable replace, so that a failure leaves IN as it was;
// another OUT is replaced whole, so that a failure leaves it as it was.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/text_ids.h"
#include "base/texts.h"
#include "codec/jpeg_transform.h"
#include "metadata/photo_transform.h"
#include "rules/jpeg_rewrite.h"
#include "tools/cli/commands.h"

namespace fs = std::filesystem;

namespace {

struct Operation {
    const char* name;
    TransformFlags flags;
};

const Operation kOperations[] = {
    {"mirror-x", kMirrorX},      {"mirror-y", kMirrorY},       {"rotate-right", kRotateRight},
    {"rotate-180", kRotateHalf}, {"rotate-left", kRotateLeft}, {"upright", kUprightOnly},
};

// How the transform is asked for: the plain one (the metadata left as it is,
// an MPF index and its second images kept true) or, with --upright or
// "upright", the photo as it is shown.
struct Request {
    TransformFlags flags;
    PhotoTransformOptions options;
    bool upright_done;  // set when the photo was already upright
};

void Note(Request* request, PhotoResult result) {
    if (result == PhotoResult::Upright) request->upright_done = true;
}

bool SameFile(const char* a, const char* b) {
    std::error_code ec;
    if (fs::equivalent(fs::u8path(a), fs::u8path(b), ec)) return true;
    return std::strcmp(a, b) == 0;
}

// The code's message text when it has one, else its name.
int Fail(const char* path, int code) {
    std::fprintf(
        stderr, "vistarium-cli: %s: %s (code %d)\n", path,
        CliErrorText(code, code == NoError ? JpegErrorInfoOf(NoError)->cli_name : "unknown error"),
        code);
    return 1;
}

bool TransformInto(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    Request* request = static_cast<Request*>(user);
    PhotoResult result = TransformPhotoInto(file, source, out, request->flags, request->options);
    Note(request, result);
    return result != PhotoResult::Failed;
}

}  // namespace

int RunTransform(int argc, char** argv) {
    Request request = {};
    request.options.edges = EdgeBlocks::Keep;
    PhotoTransformReport report = {};
    request.options.report = &report;
    while (argc > 0 && std::strncmp(argv[0], "--", 2) == 0) {
        if (std::strcmp(argv[0], "--upright") == 0) {
            request.options.upright = true;
            argc -= 1;
            argv += 1;
        } else if (std::strcmp(argv[0], "--edges") == 0 && argc > 1) {
            const char* const names[] = {"keep", "trim", "refuse"};
            int choice = -1;
            for (int i = 0; i < 3; ++i) {
                if (std::strcmp(argv[1], names[i]) == 0) choice = i;
            }
            if (choice < 0) return 2;
            request.options.edges = static_cast<EdgeBlocks>(choice);
            argc -= 2;
            argv += 2;
        } else {
            return 2;
        }
    }
    if (argc != 3) return 2;
    const Operation* operation = nullptr;
    for (const Operation& candidate : kOperations) {
        if (std::strcmp(argv[0], candidate.name) == 0) operation = &candidate;
    }
    if (operation == nullptr) return 2;
    if (std::strcmp(operation->name, "upright") == 0) {
        request.options.upright = true;
    }
    request.flags = operation->flags;
    const char* in = argv[1];
    const char* out = argv[2];

    JpegFile* file = CreateJpegFile();
    if (file == nullptr) return Fail(in, OutOfMemory);
    int status = 0;
    if (!SameFile(in, out)) {
        // A new file beside OUT takes its place only when complete.
        DurableReplace replace;
        if (!WriteOutputWhole(file, in, out, TransformInto, &request, &replace)) {
            status = 1;
            if (!ReportOutputStep(out, replace)) Fail(in, file->error);
        }
    } else {
        // The durable replace: a new file beside IN takes its place only
        // when complete, so a failure leaves IN as it was.
        DurableReplace replace;
        if (!RewriteJpegInPlace(file, in, TransformInto, &request, &replace)) {
            status = 1;
            if (!ReportReplaceStep(in, replace)) Fail(in, file->error);
        }
    }
    DestroyJpegFile(file);
    if (status == 0 && request.upright_done)
        std::fprintf(stderr, "vistarium-cli: %s: already upright, copied unchanged\n", in);
    if (status == 0 && report.thumbnail_trimmed) {
        const char* text = LoadText(kTextThumbnailTrimmed);
        std::fprintf(stderr, "vistarium-cli: %s: %s\n", in,
                     text && *text ? text : "thumbnail trimmed");
    }
    return status;
}
