// Rewriting a photo so that it is never lost or cut short: the names, and
// the steps on POSIX file systems (portable engine; the Windows build has
// its own steps in platform/durable_replace_win.cpp).
#include "base/durable_replace.h"

#include <cstring>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::string NewFilePathOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return std::string(path, name) + "." + name + kNewFileSuffix;
}

bool PhotoNameOfNewFile(const char* name, std::string* photo_name) {
    size_t length = std::strlen(name);
    size_t suffix = sizeof kNewFileSuffix - 1;
    if (length < suffix + 2 || name[0] != '.') return false;
    if (std::strcmp(name + length - suffix, kNewFileSuffix) != 0) return false;
    std::string photo(name + 1, length - suffix - 1);
    if (photo.find_first_of("\\/:") != std::string::npos) return false;
    *photo_name = photo;
    return true;
}

bool ReplaceWholeFile(const char* path, const void* bytes, size_t count, DurableReplace* replace) {
    DurableReplace own;
    if (!replace) replace = &own;
    if (!BeginWholeFileReplace(replace, path)) return false;
    if (!WriteChecked(&replace->writer, bytes, count)) {
        AbandonDurableReplace(replace);
        return false;
    }
    return CommitDurableReplace(replace, nullptr, nullptr);
}

#ifndef _WIN32

namespace {

bool Fail(DurableReplace* replace, ReplaceStep step, int error) {
    if (replace->failed == ReplaceStep::None) {
        replace->failed = step;
        replace->error = error;
    }
    return false;
}

// The steps of both Begins: photo is false for a whole file that is not a photo.
bool BeginReplace(DurableReplace* replace, const char* path, bool photo) {
    replace->path = path;
    replace->new_path = NewFilePathOf(path);
    replace->failed = ReplaceStep::None;
    replace->error = 0;
    replace->keep_times = photo;
    replace->had_target = true;
    struct stat status;
    if (stat(path, &status) != 0) {
        if (photo || errno != ENOENT) return Fail(replace, ReplaceStep::Unavailable, errno);
        replace->had_target = false;
    } else {
        // The permission bits, not access(): root may write a read-only
        // file. An empty photo is no photo to rewrite (and may wait for its
        // new file to be put back).
        if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0 || (photo && status.st_size == 0))
            return Fail(replace, ReplaceStep::Unavailable, EACCES);
        replace->times[0] = 0;
        replace->times[1] = static_cast<int64_t>(status.st_atim.tv_sec) * 1000000000 + status.st_atim.tv_nsec;
        replace->times[2] = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
        replace->attributes = static_cast<uint32_t>(status.st_mode & 07777);
    }
    // A new file left by an interrupted run of the same file is stale: the
    // file is here and about to be replaced.
    unlink(replace->new_path.c_str());
    // A file created new gets the mode any new file gets (the umask's); an
    // existing file's mode is carried over at the commit.
    int descriptor = open(replace->new_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          replace->had_target ? 0600 : 0666);
    if (descriptor < 0) return Fail(replace, ReplaceStep::Create, errno);
    AdoptCheckedWriter(&replace->writer, descriptor);
    return true;
}

}  // namespace

bool BeginDurableReplace(DurableReplace* replace, const char* path) { return BeginReplace(replace, path, true); }

bool BeginWholeFileReplace(DurableReplace* replace, const char* path) { return BeginReplace(replace, path, false); }

bool CommitDurableReplace(DurableReplace* replace, VerifyNewFile verify, void* user) {
    const char* new_path = replace->new_path.c_str();
    bool ok = CloseCheckedWriter(&replace->writer, true) ||
              Fail(replace, ReplaceStep::Write, replace->writer.error);
    if (ok && verify && !verify(new_path, replace->path.c_str(), user)) ok = Fail(replace, ReplaceStep::Verify, 0);
    if (ok && replace->had_target) {
        const struct timespec times[2] = {
            {static_cast<time_t>(replace->times[1] / 1000000000), static_cast<long>(replace->times[1] % 1000000000)},
            {static_cast<time_t>(replace->times[2] / 1000000000), static_cast<long>(replace->times[2] % 1000000000)},
        };
        if (chmod(new_path, static_cast<mode_t>(replace->attributes)) != 0 ||
            (replace->keep_times && utimensat(AT_FDCWD, new_path, times, 0) != 0))
            ok = Fail(replace, ReplaceStep::FileState, errno);
    }
    if (ok && rename(new_path, replace->path.c_str()) != 0) ok = Fail(replace, ReplaceStep::Replace, errno);
    if (!ok) {
        unlink(new_path);
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    size_t slash = replace->path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : replace->path.substr(0, slash);
    int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

void AbandonDurableReplace(DurableReplace* replace) {
    if (replace->writer.descriptor >= 0) {
        if (CheckedWriterFailed(&replace->writer)) Fail(replace, ReplaceStep::Write, replace->writer.error);
        DiscardCheckedWriter(&replace->writer);
    } else if (CheckedWriterFailed(&replace->writer)) {
        Fail(replace, ReplaceStep::Write, replace->writer.error);
    }
    if (!replace->new_path.empty() && replace->failed != ReplaceStep::Unavailable) unlink(replace->new_path.c_str());
}

#endif
