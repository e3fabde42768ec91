// Writing a file so that every byte is accounted for (portable engine).
#include "base/checked_writer.h"

#include <cerrno>
#include <cstring>

#include "base/file_io.h"

namespace {

// Bytes gathered before one write; a transform writes in small pieces.
constexpr size_t kPendingLimit = 64 * 1024;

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
        errno = 0;
        long done = WriteDescriptor(writer->descriptor, bytes, left);
        if (done <= 0 || static_cast<size_t>(done) > left)
            return Fail(writer, WriteFailure::Write, errno);
        bytes += done;
        left -= static_cast<size_t>(done);
    }
    return true;
}

}  // namespace

bool OpenCheckedWriter(CheckedWriter* writer, const char* path) {
    errno = 0;
    AdoptCheckedWriter(writer, OpenDescriptorForWriting(path));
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
    if (CheckedWriterFailed(writer) || !WritePending(writer)) return false;
    // Never past the end: a hole would be bytes nobody wrote.
    if (offset < 0 || offset > writer->end) return Fail(writer, WriteFailure::Seek, EINVAL);
    errno = 0;
    if (!SeekDescriptor(writer->descriptor, offset)) return Fail(writer, WriteFailure::Seek, errno);
    writer->position = offset;
    return true;
}

bool CloseCheckedWriter(CheckedWriter* writer, bool to_disk) {
    if (writer->descriptor < 0) return Fail(writer, WriteFailure::Open, 0);
    if (!CheckedWriterFailed(writer) && WritePending(writer)) {
        errno = 0;
        if (to_disk && !FlushDescriptorToDisk(writer->descriptor))
            Fail(writer, WriteFailure::Flush, errno);
        // The length the file system holds, not the count the writes claimed.
        if (!CheckedWriterFailed(writer) && DescriptorLength(writer->descriptor) != writer->end)
            Fail(writer, WriteFailure::Length, 0);
    }
    errno = 0;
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

bool WriteWholeFile(const char* path, const void* bytes, size_t count, bool to_disk,
                    WriteFailure* failure) {
    CheckedWriter writer;
    bool ok = OpenCheckedWriter(&writer, path) && WriteChecked(&writer, bytes, count);
    ok = (writer.descriptor >= 0 && CloseCheckedWriter(&writer, to_disk)) && ok;
    if (failure) *failure = writer.failure;
    return ok;
}
