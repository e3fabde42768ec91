// Writing a file so that every byte is accounted for (portable engine).
#include "base/checked_writer.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/file_io.h"

namespace {

// Bytes gathered before one write; a transform writes in small pieces.
constexpr size_t kPendingLimit = 64 * 1024;

#ifdef _WIN32
int OpenForWriting(const char* path) {
    // Binary mode matters here: text mode would turn each "\n" into two bytes, and the file's
    // length would no longer equal the count the writer keeps.
    return _wopen(Utf8ToWide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}
// The CRT's count is an int: pieces stay well below it.
long WriteSome(int descriptor, const uint8_t* bytes, size_t count) {
    // A request of 3 GiB goes out as 1 GiB; WritePending sees the smaller count and loops for the
    // rest.
    unsigned piece = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
    return _write(descriptor, bytes, piece);
}
// Succeeds only when the system reports exactly the requested offset.
bool SeekTo(int descriptor, int64_t offset) { return _lseeki64(descriptor, offset, SEEK_SET) == offset; }
bool FlushToDisk(int descriptor) { return _commit(descriptor) == 0; }
int64_t LengthOf(int descriptor) {
    struct _stati64 status;
    // The -1 of a failed query can never equal a writer's end, which is not negative, so
    // CloseCheckedWriter treats it as a wrong length.
    return _fstati64(descriptor, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}
int CloseDescriptor(int descriptor) { return _close(descriptor); }
#else
int OpenForWriting(const char* path) {
    // The umask still narrows 0666, and O_CLOEXEC keeps the descriptor from programs started
    // through exec.
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
long WriteSome(int descriptor, const uint8_t* bytes, size_t count) {
    ssize_t done;
    do {
        // A signal that arrives before any byte is stored gives EINTR, which is no disk failure,
        // so the same write is repeated.
        done = write(descriptor, bytes, count);
    } while (done < 0 && errno == EINTR);
    return static_cast<long>(done);
}
bool SeekTo(int descriptor, int64_t offset) {
    return lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}
bool FlushToDisk(int descriptor) { return fsync(descriptor) == 0; }
int64_t LengthOf(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}
int CloseDescriptor(int descriptor) { return close(descriptor); }
#endif

// Keeps only the first failure, because later ones are often just its consequences. Returns false
// so that a caller can record and return in one statement.
bool Fail(CheckedWriter* writer, WriteFailure failure, int error) {
    if (writer->failure == WriteFailure::None) {
        writer->failure = failure;
        writer->error = error;
    }
    return false;
}

// Writes the pending bytes at the descriptor's position. A short count is
// followed by a write of the rest, which on a full disk fails or stores
// nothing: either way the writer fails.
bool WritePending(CheckedWriter* writer) {
    const uint8_t* bytes = writer->pending.data();
    size_t left = writer->pending.size();
    writer->pending.clear();
    while (left > 0) {
        // Cleared first because a write that stores nothing need not set errno; the recorded error
        // is then 0 instead of a leftover code.
        errno = 0;
        long done = WriteSome(writer->descriptor, bytes, left);
        if (done <= 0 || static_cast<size_t>(done) > left) return Fail(writer, WriteFailure::Write, errno);
        bytes += done;
        left -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

bool OpenCheckedWriter(CheckedWriter* writer, const char* path) {
    errno = 0;
    AdoptCheckedWriter(writer, OpenForWriting(path));
    if (writer->descriptor < 0) return Fail(writer, WriteFailure::Open, errno);
    return true;
}

// Resets all the state, so a used writer can be taken again once it is closed. The descriptor must
// stand at the start of an empty file: position and end begin at 0, and the final length check
// relies on that.
void AdoptCheckedWriter(CheckedWriter* writer, int descriptor) {
    writer->descriptor = descriptor;
    writer->position = 0;
    writer->end = 0;
    writer->failure = descriptor < 0 ? WriteFailure::Open : WriteFailure::None;
    writer->error = 0;
    writer->pending.clear();
    writer->pending.reserve(kPendingLimit);
}

bool WriteChecked(CheckedWriter* writer, const void* bytes, size_t count) {
    if (CheckedWriterFailed(writer)) return false;
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    // Pending bytes go out before the limit would be passed: with 65000 pending, a piece of 1000
    // would make 66000, over 65536, so the 65000 are written and the 1000 wait.
    if (writer->pending.size() + count > kPendingLimit && !WritePending(writer)) return false;
    // Nothing is pending at this point, since a piece this large either forced the write above or
    // found the buffer empty. Order in the file is therefore kept.
    if (count >= kPendingLimit) {
        writer->pending.assign(from, from + count);
        if (!WritePending(writer)) return false;
    } else {
        writer->pending.insert(writer->pending.end(), from, from + count);
    }
    writer->position += static_cast<int64_t>(count);
    // The end only grows. After 5000 bytes, a seek to 100 and a write of 4 leave position 104 and
    // end 5000.
    if (writer->position > writer->end) writer->end = writer->position;
    return true;
}

bool WriteCheckedByte(CheckedWriter* writer, int value) {
    uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    return WriteChecked(writer, &byte, 1);
}

bool SeekChecked(CheckedWriter* writer, int64_t offset) {
    // Pending bytes belong at the old position, so they must be written before the descriptor
    // moves.
    if (CheckedWriterFailed(writer) || !WritePending(writer)) return false;
    // Never past the end: a hole would be bytes nobody wrote.
    if (offset < 0 || offset > writer->end) return Fail(writer, WriteFailure::Seek, EINVAL);
    errno = 0;
    if (!SeekTo(writer->descriptor, offset)) return Fail(writer, WriteFailure::Seek, errno);
    writer->position = offset;
    return true;
}

bool CloseCheckedWriter(CheckedWriter* writer, bool to_disk) {
    if (writer->descriptor < 0) return Fail(writer, WriteFailure::Open, 0);
    // After an earlier failure the remaining bytes, the flush and the length check are skipped,
    // but the descriptor is still closed below.
    if (!CheckedWriterFailed(writer) && WritePending(writer)) {
        errno = 0;
        if (to_disk && !FlushToDisk(writer->descriptor)) Fail(writer, WriteFailure::Flush, errno);
        // The length the file system holds, not the count the writes claimed.
        if (!CheckedWriterFailed(writer) && LengthOf(writer->descriptor) != writer->end)
            Fail(writer, WriteFailure::Length, 0);
    }
    errno = 0;
    // A close can report a delayed write error, so it counts too; Fail leaves an earlier failure
    // in place.
    if (CloseDescriptor(writer->descriptor) != 0) Fail(writer, WriteFailure::Close, errno);
    writer->descriptor = -1;
    writer->pending.clear();
    return !CheckedWriterFailed(writer);
}

void DiscardCheckedWriter(CheckedWriter* writer) {
    if (writer->descriptor >= 0) CloseDescriptor(writer->descriptor);
    writer->descriptor = -1;
    writer->pending.clear();
    // Marks a writer without a failure as failed, so later writes and seeks on it are refused.
    if (writer->failure == WriteFailure::None) writer->failure = WriteFailure::Close;
}

bool WriteWholeFile(const char* path, const void* bytes, size_t count, bool to_disk, WriteFailure* failure) {
    CheckedWriter writer;
    bool ok = OpenCheckedWriter(&writer, path) && WriteChecked(&writer, bytes, count);
    // The close stands before "&& ok" so that it runs even when the write failed and the
    // descriptor is released. A failure can leave a partial file at path; removing it is the
    // caller's task.
    ok = (writer.descriptor >= 0 && CloseCheckedWriter(&writer, to_disk)) && ok;
    if (failure) *failure = writer.failure;
    return ok;
}

bool RemoveFileUtf8(const char* path) {
#ifdef _WIN32
    return _wunlink(Utf8ToWide(path).c_str()) == 0;
#else
    return unlink(path) == 0;
#endif
}

int64_t FileLengthUtf8(const char* path) {
#ifdef _WIN32
    // The 64-bit variant reports lengths beyond 2 GiB.
    struct _stati64 status;
    return _wstati64(Utf8ToWide(path).c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
#else
    struct stat status;
    return stat(path, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
#endif
}
