// vistarium-cli exif-save and exif-replace: the EXIF block of an image to a
// ".xif" file and back.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/texts.h"
#include "metadata/exif_transfer.h"
#include "rules/jpeg_rewrite.h"
#include "tools/cli/commands.h"

namespace fs = std::filesystem;

namespace {

fs::path PathOfUtf8(const char* text) {
    return fs::path(reinterpret_cast<const char8_t*>(text));
}

// The message of the file's error code on standard error, naming the file
// it is about; returns the exit status 1.
int ReportFailure(const JpegFile* file, const char* path) {
    std::fprintf(stderr, "vistarium-cli: %s: %s\n", path,
                 CliErrorText(file->error, "the operation failed"));
    return 1;
}

bool ReplaceFromXifInto(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    return ReplaceExifFromFileInto(file, source, out, static_cast<const char*>(user));
}

// Rewrites image in place with the block of xif through the durable
// replace: a failure leaves the image as it was, a success keeps its name,
// file times and attributes.
int ReplaceInPlace(JpegFile* file, const char* image, const char* xif) {
    DurableReplace replace;
    if (RewriteJpegInPlace(file, image, ReplaceFromXifInto, const_cast<char*>(xif), &replace))
        return 0;
    if (!ReportReplaceStep(image, replace)) ReportFailure(file, image);
    return 1;
}

// Writes the replaced copy of image to out through a new file beside it,
// so that a failure leaves an existing out as it was.
int ReplaceToOther(JpegFile* file, const char* image, const char* xif, const char* out) {
    DurableReplace replace;
    if (WriteOutputWhole(file, image, out, ReplaceFromXifInto, const_cast<char*>(xif), &replace))
        return 0;
    if (!ReportOutputStep(out, replace)) ReportFailure(file, image);
    return 1;
}

bool SameFile(const char* a, const char* b) {
    std::error_code error;
    bool same = fs::equivalent(PathOfUtf8(a), PathOfUtf8(b), error);
    return !error && same;
}

}  // namespace

int RunExifSave(int argc, char** argv) {
    if (argc != 2) return 2;
    JpegFile* file = CreateJpegFile();
    if (!file) return 1;
    // A ".xif" that cannot be written is named, otherwise the image.
    int status = SaveExifToFile(file, argv[0], argv[1])
                     ? 0
                     : ReportFailure(file, file->error == CannotOpenExifFile ? argv[1] : argv[0]);
    DestroyJpegFile(file);
    return status;
}

int RunExifReplace(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const char* image = argv[0];
    const char* xif = argv[1];
    const char* out = argc == 3 ? argv[2] : image;
    JpegFile* file = CreateJpegFile();
    if (!file) return 1;
    int status = out == image || SameFile(image, out) ? ReplaceInPlace(file, image, xif)
                                                      : ReplaceToOther(file, image, xif, out);
    DestroyJpegFile(file);
    return status;
}
