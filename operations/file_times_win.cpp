// The batch file-time operations (Win32 user interface).
#include "operations/file_times_win.h"

#include <commctrl.h>

#include <cstring>

#include "base/file_io.h"
#include "base/text_ids.h"
#include "operations/batch_loop_win.h"
#include "platform/holders_win.h"

static_assert(sizeof(CalendarTime) == sizeof(SYSTEMTIME), "the broken-down time of the platform");

namespace {

// Computes the new last-write time from the current one; false leaves the file as it is.
using NewTime = bool (*)(const FILETIME& current, FILETIME* result, const void* data);

struct TimeBatch {
    NewTime compute;
    const void* data;
    bool retry;  // Abort, Retry, Ignore on a failed write; OK only otherwise
};

void TimeStep(BatchRun* run, const char* path, int32_t, void* user) {
    auto* batch = static_cast<TimeBatch*>(user);
    std::wstring wide = Utf8ToWide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    bool read_only = attributes & FILE_ATTRIBUTE_READONLY;
    if (read_only) SetFileAttributesW(wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    // Exclusively: a file another program holds is passed over without a message.
    UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (file) {
        FILETIME current = {};
        FILETIME result = {};
        if (GetFileTime(file.Get(), nullptr, nullptr, &current) &&
            batch->compute(current, &result, batch->data)) {
            while (!SetFileTime(file.Get(), nullptr, nullptr, &result)) {
                if (!batch->retry) {
                    BatchErrorMessage(run, kTextCannotSetFileTime, path);
                    break;
                }
                if (BatchErrorPrompt(run, kTextCannotSetFileTime, path) != IDRETRY) break;
            }
        }
    }
    if (read_only) SetFileAttributesW(wide.c_str(), attributes);
}

bool LocalTime(const FILETIME&, FILETIME* result, const void* data) {
    FILETIME local;
    return SystemTimeToFileTime(static_cast<const SYSTEMTIME*>(data), &local) &&
           LocalFileTimeToFileTime(&local, result);
}

bool ShiftedTime(const FILETIME& current, FILETIME* result, const void* data) {
    SYSTEMTIME utc;
    if (!FileTimeToSystemTime(&current, &utc)) return false;
    CalendarTime time;
    std::memcpy(&time, &utc, sizeof time);
    if (!ShiftDateTime(&time, *static_cast<const TimeOffsets*>(data))) return false;
    std::memcpy(&utc, &time, sizeof utc);
    return SystemTimeToFileTime(&utc, result);
}

}  // namespace

bool SetFileTimes(const BatchHost* host, const SYSTEMTIME& local_time) {
    TimeBatch batch = {LocalTime, &local_time, false};
    return RunBatch(host, TimeStep, &batch);
}

bool RepairFileTimes(const BatchHost* host, const TimeOffsets& offsets) {
    TimeBatch batch = {ShiftedTime, &offsets, true};
    return RunBatch(host, TimeStep, &batch);
}
