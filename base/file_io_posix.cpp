// Files by UTF-8 path on POSIX file systems, where a path is its bytes.
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_io.h"

// Carries out the file operations with direct POSIX calls, handing over path bytes unchanged and
// reducing each result to a bool, a length or a descriptor. No state is kept between calls, so the
// caller owns each stream and descriptor it gets and has to close it.
std::FILE* OpenFileUtf8(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

bool SeekFile(std::FILE* stream, int64_t offset) {
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t TellFile(std::FILE* stream) {
    return static_cast<int64_t>(ftello(stream));
}

std::FILE* OpenScratchFile() {
    return std::tmpfile();
}

int DuplicateDescriptor(std::FILE* stream) {
    // The duplicate shares the stream's file offset but not its buffer, so bytes still buffered in
    // the stream are not yet in the file.
    return dup(fileno(stream));
}

int OpenDescriptorForWriting(const char* path) {
    // O_TRUNC empties an existing file at the open itself, before the first write.
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int OpenDescriptorForAppending(const char* path) {
    // Without O_CREAT a missing file gives -1.
    return open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
}

long WriteDescriptor(int descriptor, const uint8_t* bytes, size_t count) {
    ssize_t done;
    do {
        // Only an interrupted call is repeated. A short count is returned as it is, and the caller
        // has to write the rest.
        done = write(descriptor, bytes, count);
    } while (done < 0 && errno == EINTR);
    return static_cast<long>(done);
}

bool SeekDescriptor(int descriptor, int64_t offset) {
    return lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool FlushDescriptorToDisk(int descriptor) {
    return fsync(descriptor) == 0;
}

int64_t DescriptorLength(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

int CloseDescriptor(int descriptor) {
    return close(descriptor);
}

bool RemoveFileUtf8(const char* path) {
    return unlink(path) == 0;
}

int64_t FileLengthUtf8(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

bool RenameNoReplace(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // These two errors mean that the flag is not supported; another one, such as EEXIST, is the
    // final answer.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name.
    if (link(from, to) != 0) return false;
    return unlink(from) == 0;
}

bool RegularFileState(const char* path, RegularFile* file) {
    struct stat info;
    // stat follows symbolic links, so a link to a regular file passes.
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    file->size = static_cast<uint64_t>(info.st_size);
    file->write_seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    file->write_nanoseconds = static_cast<int32_t>(info.st_mtim.tv_nsec);
    file->id = static_cast<uint64_t>(info.st_ino);
    // Only the owner's write bit counts, whoever runs the process.
    file->read_only = !(info.st_mode & S_IWUSR);
    return true;
}

bool SetFileWriteTimeUtf8(const char* path, int64_t seconds, int32_t nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the last-access time alone, and tv_sec beside it is ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = nanoseconds;
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

bool MakeFileReadOnly(const char* path) {
    struct stat info;
    // Clears the write bit of owner, group and others: 0644 becomes 0444.
    return ::stat(path, &info) == 0 && chmod(path, info.st_mode & ~0222u) == 0;
}
