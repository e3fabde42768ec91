// Writing a file so that every byte is accounted for (portable engine).
//
// A full disk under Wine lets a write report success while it stored fewer
// bytes, and the C library's streams then report success too. This writer
// checks the count of every write, the flush and the close, and at the end
// the length the file really has; any failure sticks, so a caller may write
// many pieces and look only at the result of CloseCheckedWriter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/file_io.h"

enum class WriteFailure : uint8_t {
    None,
    Open,   // the file could not be created
    Write,  // a write failed or stored fewer bytes than asked
    Seek,
    Flush,  // the bytes could not be flushed to the disk
    Close,
    Length,  // the file on disk is not as long as what was written
};

struct CheckedWriter {
    int descriptor = -1;
    int64_t position = 0;  // where the next byte goes
    int64_t end = 0;       // how long the file must be
    WriteFailure failure = WriteFailure::None;
    int error = 0;  // errno of the failing call, 0 when it set none
    std::vector<uint8_t> pending;
};

// Creates the file (UTF-8 path), or empties an existing one.
bool OpenCheckedWriter(CheckedWriter* writer, const char* path);
// Takes over a descriptor opened for writing elsewhere (the durable replace
// creates its new file with the attributes it needs); the writer closes it.
void AdoptCheckedWriter(CheckedWriter* writer, int descriptor);

bool WriteChecked(CheckedWriter* writer, const void* bytes, size_t count);
bool WriteCheckedByte(CheckedWriter* writer, int value);
// The next write goes to offset (the transform overwrites header fields
// after the scan is out); the file's end stays the farthest byte written.
bool SeekChecked(CheckedWriter* writer, int64_t offset);
inline bool CheckedWriterFailed(const CheckedWriter* writer) {
    return writer->failure != WriteFailure::None;
}

// Writes out what is pending, flushes it to the disk when to_disk, closes
// the file and checks its length. True only when every step since the open
// succeeded. The writer is closed afterwards in every case.
bool CloseCheckedWriter(CheckedWriter* writer, bool to_disk);
// Closes without any check, after a failure (the caller removes the file).
void DiscardCheckedWriter(CheckedWriter* writer);

// The whole of bytes as the file's content; *failure (may be null) tells the step that failed.
bool WriteWholeFile(const char* path, const void* bytes, size_t count, bool to_disk,
                    WriteFailure* failure = nullptr);
