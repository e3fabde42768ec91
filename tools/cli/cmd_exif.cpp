// vistarium-cli exif-save and exif-replace: the EXIF block of an image to a
// ".xif" file and back.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "base/texts.h"
#include "metadata/exif_transfer.h"
#include "tools/cli/commands.h"

namespace fs = std::filesystem;

namespace {

fs::path PathOfUtf8(const char* text) {
    return fs::path(reinterpret_cast<const char8_t*>(text));
}

std::string Utf8OfPath(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The message of the file's error code on standard error; returns the exit status 1.
int ReportFailure(const JpegFile* file) {
    int number = ErrorTextNumber(file->error);
    const char* text = number ? LoadText(number) : "";
    std::fprintf(stderr, "vistarium-cli: %s\n", text[0] ? text : "the operation failed");
    return 1;
}

// A file name in the temporary folder that no file holds yet.
fs::path FreshTempPath(const char* stem) {
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    if (error) folder = fs::current_path(error);
    for (unsigned n = 0;; ++n) {
        fs::path candidate = folder / (std::string(stem) + std::to_string(n) + ".jpg");
        if (!fs::exists(candidate, error)) return candidate;
    }
}

bool SameContent(const fs::path& a, const fs::path& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) return false;
    char x[4096];
    char y[4096];
    for (;;) {
        first.read(x, sizeof x);
        second.read(y, sizeof y);
        if (first.gcount() != second.gcount()) return false;
        if (std::memcmp(x, y, static_cast<size_t>(first.gcount())) != 0) return false;
        if (!first) return !second;
    }
}

// The file times a rewrite in place keeps: the last-write time everywhere,
// and the last-access time where the C library can set it. (Windows keeps
// the creation time of a file that is overwritten.)
struct FileTimes {
    fs::file_time_type written;
#ifndef _WIN32
    struct stat status;
#endif
};

bool ReadFileTimes(const char* path, FileTimes* times) {
    std::error_code error;
    times->written = fs::last_write_time(PathOfUtf8(path), error);
#ifndef _WIN32
    if (stat(path, &times->status) != 0) return false;
#endif
    return !error;
}

void RestoreFileTimes(const char* path, const FileTimes& times) {
#ifndef _WIN32
    const struct timespec both[2] = {times.status.st_atim, times.status.st_mtim};
    if (utimensat(AT_FDCWD, path, both, 0) == 0) return;
#endif
    std::error_code error;
    fs::last_write_time(PathOfUtf8(path), times.written, error);
}

// Rewrites image in place with the block of xif. The image is first copied
// to a safety copy, which is the replace's source; after a failure that
// touched the image the copy goes back, so the image stays as it was. The
// image's file times are kept.
int ReplaceInPlace(JpegFile* file, const char* image, const char* xif) {
    fs::path image_path = PathOfUtf8(image);
    std::error_code error;
    FileTimes times;
    if (!ReadFileTimes(image, &times)) {  // no such image
        file->error = CannotOpenImage;
        return ReportFailure(file);
    }
    fs::path safety = FreshTempPath("vistarium-exif-");
    if (!fs::copy_file(image_path, safety, fs::copy_options::overwrite_existing, error)) {
        std::fprintf(stderr, "vistarium-cli: cannot make the safety copy of %s: %s\n", image,
                     error.message().c_str());
        return 1;
    }
    fs::permissions(safety, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                    error);
    std::string safety_text = Utf8OfPath(safety);
    bool ok = ReplaceExifFromFile(file, safety_text.c_str(), image, xif);
    if (!ok && !SameContent(safety, image_path)) {
        std::error_code restore_error;
        fs::copy_file(safety, image_path, fs::copy_options::overwrite_existing, restore_error);
        if (restore_error) {
            std::fprintf(stderr, "vistarium-cli: %s could not be restored; its safety copy is %s\n",
                         image, safety_text.c_str());
            ReportFailure(file);
            return 1;
        }
    }
    RestoreFileTimes(image, times);
    fs::remove(safety, error);
    return ok ? 0 : ReportFailure(file);
}

// Writes the replaced copy of image to out through a temporary file beside
// it, so that a failure leaves an existing out as it was.
int ReplaceToOther(JpegFile* file, const char* image, const char* xif, const char* out) {
    fs::path out_path = PathOfUtf8(out);
    fs::path partial = out_path;
    partial += ".partial";
    std::string partial_text = Utf8OfPath(partial);
    std::error_code error;
    if (!ReplaceExifFromFile(file, image, partial_text.c_str(), xif)) {
        fs::remove(partial, error);
        return ReportFailure(file);
    }
    fs::rename(partial, out_path, error);
    if (error) {
        fs::remove(partial, error);
        std::fprintf(stderr, "vistarium-cli: %s: %s\n", out, error.message().c_str());
        return 1;
    }
    return 0;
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
    int status = SaveExifToFile(file, argv[0], argv[1]) ? 0 : ReportFailure(file);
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
