// Writing files so that nothing is lost or cut short: the steps on POSIX
// file systems (the interface is base/safe_write.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "base/file_io.h"
#include "base/safe_write.h"
#include "base/sha256.h"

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
        if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0 ||
            (photo && status.st_size == 0))
            return Fail(replace, ReplaceStep::Unavailable, EACCES);
        replace->times[0] = 0;
        replace->times[1] =
            static_cast<int64_t>(status.st_atim.tv_sec) * 1000000000 + status.st_atim.tv_nsec;
        replace->times[2] =
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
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

bool BeginDurableReplace(DurableReplace* replace, const char* path) {
    return BeginReplace(replace, path, true);
}

bool BeginWholeFileReplace(DurableReplace* replace, const char* path) {
    return BeginReplace(replace, path, false);
}

bool CommitDurableReplace(DurableReplace* replace, VerifyNewFile verify, void* user) {
    const char* new_path = replace->new_path.c_str();
    bool ok = CloseCheckedWriter(&replace->writer, true) ||
              Fail(replace, ReplaceStep::Write, replace->writer.error);
    if (ok && verify && !verify(new_path, replace->path.c_str(), user))
        ok = Fail(replace, ReplaceStep::Verify, 0);
    if (ok && replace->had_target) {
        const struct timespec times[2] = {
            {static_cast<time_t>(replace->times[1] / 1000000000),
             static_cast<long>(replace->times[1] % 1000000000)},
            {static_cast<time_t>(replace->times[2] / 1000000000),
             static_cast<long>(replace->times[2] % 1000000000)},
        };
        if (chmod(new_path, static_cast<mode_t>(replace->attributes)) != 0 ||
            (replace->keep_times && utimensat(AT_FDCWD, new_path, times, 0) != 0))
            ok = Fail(replace, ReplaceStep::FileState, errno);
    }
    if (ok && rename(new_path, replace->path.c_str()) != 0)
        ok = Fail(replace, ReplaceStep::Replace, errno);
    if (!ok) {
        unlink(new_path);
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    size_t slash = replace->path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : replace->path.substr(0, slash);
    int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

void AbandonDurableReplace(DurableReplace* replace) {
    if (replace->writer.descriptor >= 0) {
        if (CheckedWriterFailed(&replace->writer))
            Fail(replace, ReplaceStep::Write, replace->writer.error);
        DiscardCheckedWriter(&replace->writer);
    } else if (CheckedWriterFailed(&replace->writer)) {
        Fail(replace, ReplaceStep::Write, replace->writer.error);
    }
    if (!replace->new_path.empty() && replace->failed != ReplaceStep::Unavailable)
        unlink(replace->new_path.c_str());
}

// --- The verified copy -------------------------------------------------------

namespace {

constexpr size_t kChunk = size_t{1} << 20;

// Reads an open file to its end into the digest, handing each piece to
// piece. False on a read error or when piece refuses.
template <typename Piece>
bool DigestDescriptor(int descriptor, std::vector<char>* buffer, FileDigest* digest, Piece piece) {
    Sha256 hash;
    Sha256Begin(&hash);
    uint64_t size = 0;
    for (;;) {
        ssize_t got = read(descriptor, buffer->data(), buffer->size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        Sha256Update(&hash, buffer->data(), static_cast<size_t>(got));
        size += static_cast<uint64_t>(got);
        if (!piece(buffer->data(), static_cast<size_t>(got))) return false;
    }
    digest->size = size;
    digest->hash = Sha256FinishHex(&hash);
    return true;
}

bool AllocateChunk(std::vector<char>* buffer) {
    try {
        buffer->resize(kChunk);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The copy under the temporary name: written through the checked writer
// (every count, the flush to the disk and the length checked), the source's
// times set on it, then read back.
bool WriteAndCheck(const std::string& source, const std::string& partial, bool known,
                   FileDigest* expected) {
    std::vector<char> buffer;
    if (!AllocateChunk(&buffer)) return false;
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat status;
    if (fstat(in, &status) != 0) {
        close(in);
        return false;
    }
    CheckedWriter out;
    if (!OpenCheckedWriter(&out, partial.c_str())) {
        close(in);
        return false;
    }
    FileDigest copied;
    bool got = DigestDescriptor(in, &buffer, &copied, [&](const char* data, size_t size) {
        return WriteChecked(&out, data, size);
    });
    close(in);
    // The source read now must still be the photo that was looked up.
    bool same = got && (!known || (copied.size == expected->size && copied.hash == expected->hash));
    if (!same) {
        DiscardCheckedWriter(&out);
        return false;
    }
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (!CloseCheckedWriter(&out, true) || utimensat(AT_FDCWD, partial.c_str(), times, 0) != 0)
        return false;
    int back = open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    if (back < 0) return false;
    FileDigest read_back;
    bool reread =
        DigestDescriptor(back, &buffer, &read_back, [](const char*, size_t) { return true; });
    close(back);
    if (!reread || read_back.size != copied.size || read_back.hash != copied.hash) return false;
    *expected = copied;
    return true;
}

}  // namespace

bool DigestFile(const std::string& path, FileDigest* digest) {
    std::vector<char> buffer;
    if (!AllocateChunk(&buffer)) return false;
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    bool ok = DigestDescriptor(file, &buffer, digest, [](const char*, size_t) { return true; });
    close(file);
    return ok;
}

bool CopyFileVerified(const std::string& source, const std::string& target, bool known,
                      FileDigest* digest) {
    struct stat status;
    if (stat(source.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::string partial = PartialCopyPath(target);
    // A left-over of an earlier run under this name is only ever a copy in progress.
    unlink(partial.c_str());
    // The final name is taken only when nothing stands there.
    bool ok = WriteAndCheck(source, partial, known, digest) &&
              RenameNoReplace(partial.c_str(), target.c_str());
    if (!ok) {
        unlink(partial.c_str());
        return false;
    }
    // The copy carries the source's permissions, not those of a new file.
    chmod(target.c_str(), status.st_mode & 07777);
    return true;
}

// --- The checked append ------------------------------------------------------

bool AppendLineChecked(const std::string& path, const std::string& line) {
    int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) return false;
    off_t size = lseek(file, 0, SEEK_END);
    std::string text = line;
    char last = 0;
    if (size > 0 && pread(file, &last, 1, size - 1) == 1 && last != '\n') text = "\r\n" + text;
    bool ok = size >= 0;
    const char* bytes = text.data();
    size_t left = text.size();
    while (ok && left > 0) {
        ssize_t done = write(file, bytes, left);
        if (done < 0 && errno == EINTR) continue;
        ok = done > 0 && static_cast<size_t>(done) <= left;
        if (ok) {
            bytes += done;
            left -= static_cast<size_t>(done);
        }
    }
    ok = ok && fsync(file) == 0;
    // A line cut short is taken back: the record ends as it was.
    if (!ok && size >= 0 && ftruncate(file, size) == 0) fsync(file);
    return close(file) == 0 && ok;
}

// --- The left-over search ----------------------------------------------------

std::string PathInFolder(const char* folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

namespace {

// The names of folder's entries that pass keep, sorted.
template <typename Keep>
std::vector<std::string> NamesIn(const char* folder, Keep keep) {
    std::vector<std::string> names;
    DIR* directory = opendir(folder);
    if (!directory) return names;
    while (const dirent* entry = readdir(directory))
        if (keep(entry->d_name)) names.push_back(entry->d_name);
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsRegularFile(const std::string& path, int64_t* length) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (length) *length = static_cast<int64_t>(status.st_size);
    return true;
}

}  // namespace

std::vector<LeftOverFile> FindLeftOvers(const char* folder) {
    std::vector<LeftOverFile> found;
    if (!folder || !*folder) return found;
    std::string photo_name;
    // Every name: a short temporary name is matched to its photo among them.
    std::vector<std::string> names = NamesIn(folder, [](const char*) { return true; });
    size_t suffix = std::strlen(kNewFileSuffix);
    for (const std::string& name : names) {
        if (name.size() <= suffix ||
            name.compare(name.size() - suffix, suffix, kNewFileSuffix) != 0 ||
            !PhotoNameOfNewFileIn(name.c_str(), names, &photo_name))
            continue;
        LeftOverFile left_over;
        left_over.new_path = PathInFolder(folder, name);
        if (!IsRegularFile(left_over.new_path, nullptr)) continue;
        left_over.photo_path = PathInFolder(folder, photo_name);
        left_over.photo_length = -1;
        IsRegularFile(left_over.photo_path, &left_over.photo_length);
        found.push_back(left_over);
    }
    return found;
}

bool RemoveLeftOver(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool PutBackLeftOver(const LeftOverFile& left_over) {
    return rename(left_over.new_path.c_str(), left_over.photo_path.c_str()) == 0;
}

void RemovePartialCopies(const std::string& folder) {
    size_t suffix = std::strlen(kPartialCopySuffix);
    for (const std::string& name : NamesIn(folder.c_str(), [&](const char* name) {
             size_t length = std::strlen(name);
             return length > suffix + 1 && name[0] == '.' &&
                    std::strcmp(name + length - suffix, kPartialCopySuffix) == 0;
         })) {
        std::string path = PathInFolder(folder.c_str(), name);
        if (IsRegularFile(path, nullptr)) RemoveLeftOver(path);
    }
}
