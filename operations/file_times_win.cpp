// The batch file-time operations (Win32 user interface).
#include "operations/file_times_win.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "controls/file_list_win.h"
#include "metadata/date_taken.h"
#include "operations/batch_journal_win.h"
#include "operations/batch_loop_win.h"
#include "platform/holders_win.h"
#include "platform/local_time_win.h"

static_assert(sizeof(CalendarTime) == sizeof(SYSTEMTIME), "the broken-down time of the platform");

namespace {

// Computes the new last-write time from the current one (and the photo's
// date taken, when the batch reads it); false leaves the file as it is.
using NewTime = bool (*)(const FILETIME& current, const DateTaken& taken, FILETIME* result,
                         const void* data);

struct TimeBatch {
    NewTime compute;
    const void* data;
    bool retry;             // Abort, Retry, Ignore on a failed write; OK only otherwise
    bool reads_date_taken;  // read before the file is opened exclusively
    HostBatch batch;
    std::vector<int> entry_of;  // target index -> journal entry, -1 for none
    std::vector<bool> undated;  // target index -> a photo without a date taken, left as it is
};

FILETIME FileTimeOf(uint64_t value) {
    return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

uint64_t FileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Every target's old and new time, and whether it is read-only, before the
// first file is touched.
void PlanTimes(const TargetFiles& targets, TimeBatch* batch) {
    batch->batch.journal.kind = JournalKind::Times;
    batch->entry_of.assign(static_cast<size_t>(targets.count), -1);
    batch->undated.assign(static_cast<size_t>(targets.count), false);
    for (int32_t i = 0; i < targets.count; ++i) {
        const char* path = targets.paths[i];
        FileStamp stamp;
        if (!path || !JournalStat(path, &stamp)) continue;
        DateTaken taken = {};
        if (batch->reads_date_taken) {
            ReadDateTaken(path, &taken);
            batch->undated[static_cast<size_t>(i)] = taken.source == NoDateTaken;
        }
        FILETIME result = {};
        if (!batch->compute(FileTimeOf(stamp.write_time), taken, &result, batch->data)) continue;
        batch->entry_of[static_cast<size_t>(i)] =
            static_cast<int>(batch->batch.journal.times.size());
        batch->batch.journal.times.push_back(
            {path, stamp.write_time, FileTimeValue(result), stamp.read_only});
    }
}

void TimeStep(BatchRun* run, const char* path, int32_t index, void* user) {
    auto* batch = static_cast<TimeBatch*>(user);
    int entry = batch->entry_of[static_cast<size_t>(index)];
    if (entry < 0) {
        if (batch->undated[static_cast<size_t>(index)])
            BatchSkipFile(run, path, LoadText(kTextNoDateToUse));
        return;
    }
    const JournalTime& planned = batch->batch.journal.times[static_cast<size_t>(entry)];
    bool done = false;
    std::wstring wide = Utf8ToWide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        NoteHostStep(&batch->batch, static_cast<size_t>(entry), false);
        return;
    }
    // Cleared for the write and set again after it; the journal knows, should the program end in
    // between.
    bool read_only = attributes & FILE_ATTRIBUTE_READONLY;
    if (read_only) SetFileAttributesW(wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    {
        // Exclusively: a file another program holds is passed over without a
        // message, and listed in the summary.
        UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        if (!file)
            BatchSkipFile(run, path,
                          std::string(LoadText(kTextCannotSetFileTime)) + ": " +
                              SystemErrorText(GetLastError()));
        FILETIME current = {};
        // Only while the file still has the time the plan read.
        if (file && GetFileTime(file.Get(), nullptr, nullptr, &current) &&
            FileTimeValue(current) == planned.old_time) {
            FILETIME result = FileTimeOf(planned.new_time);
            for (;;) {
                if (SetFileTime(file.Get(), nullptr, nullptr, &result)) {
                    done = true;
                    break;
                }
                std::string reason = SystemErrorText(GetLastError());
                if (!batch->retry) {
                    BatchErrorMessage(run, kTextCannotSetFileTime, path, reason);
                    break;
                }
                if (BatchErrorPrompt(run, kTextCannotSetFileTime, path, reason) != IDRETRY) break;
            }
        }
    }
    if (read_only) SetFileAttributesW(wide.c_str(), attributes);
    NoteHostStep(&batch->batch, static_cast<size_t>(entry), done);
}

// The batch, planned whole and journaled for the recovery and the undo.
bool RunTimeBatch(const BatchHost* host, TimeBatch* batch) {
    if (!ConfirmAllFiles(host)) return false;
    FileListKeepSelection(host->list, host->folder);
    TargetFiles targets = {};
    if (!CollectTargetFiles(host->list, host->folder, &targets)) return false;
    PlanTimes(targets, batch);
    if (BeginHostBatch(host, &batch->batch)) {
        RunBatchLoop(host, &targets, 1, TimeStep, batch);
        EndHostBatch(host, &batch->batch, false);
    }
    ReleaseTargetFiles(&targets);
    RefreshFileList(host);
    return true;
}

// The local time with the offset of its own date, not today's.
bool LocalTime(const FILETIME&, const DateTaken&, FILETIME* result, const void* data) {
    return LocalTimeToFileTime(*static_cast<const SYSTEMTIME*>(data), result);
}

bool GivenInstant(const FILETIME&, const DateTaken&, FILETIME* result, const void* data) {
    *result = *static_cast<const FILETIME*>(data);
    return true;
}

bool ShiftedTime(const FILETIME& current, const DateTaken&, FILETIME* result, const void* data) {
    SYSTEMTIME utc;
    if (!FileTimeToSystemTime(&current, &utc)) return false;
    CalendarTime time;
    std::memcpy(&time, &utc, sizeof time);
    if (!ShiftDateTime(&time, *static_cast<const TimeOffsets*>(data))) return false;
    std::memcpy(&utc, &time, sizeof utc);
    return SystemTimeToFileTime(&utc, result);
}

// The moment the photo was taken: exactly the instant when the camera wrote
// its offset from UTC, otherwise the local time with the offset of that
// date. A photo without a date keeps its time.
bool TakenTime(const FILETIME&, const DateTaken& taken, FILETIME* result, const void*) {
    if (taken.source == NoDateTaken) return false;
    SYSTEMTIME wall = {};
    wall.wYear = static_cast<WORD>(taken.year);
    wall.wMonth = taken.month;
    wall.wDay = taken.day;
    wall.wHour = taken.hour;
    wall.wMinute = taken.minute;
    wall.wSecond = taken.second;
    wall.wMilliseconds = static_cast<WORD>(taken.millisecond > 0 ? taken.millisecond : 0);
    if (!taken.has_offset) return LocalTimeToFileTime(wall, result);
    FILETIME as_utc;
    if (!SystemTimeToFileTime(&wall, &as_utc)) return false;
    int64_t ticks =
        static_cast<int64_t>((uint64_t{as_utc.dwHighDateTime} << 32) | as_utc.dwLowDateTime);
    ticks -= int64_t{taken.offset_minutes} * 60 * 10000000;
    if (ticks < 0) return false;
    result->dwLowDateTime = static_cast<DWORD>(ticks);
    result->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return true;
}

}  // namespace

bool SetFileTimes(const BatchHost* host, const SYSTEMTIME& local_time) {
    TimeBatch batch = {LocalTime, &local_time, false, false, {}, {}};
    return RunTimeBatch(host, &batch);
}

bool RepairFileTimes(const BatchHost* host, const TimeOffsets& offsets) {
    TimeBatch batch = {ShiftedTime, &offsets, true, false, {}, {}};
    return RunTimeBatch(host, &batch);
}

bool SetFileTimesToInstant(const BatchHost* host, const FILETIME& utc) {
    TimeBatch batch = {GivenInstant, &utc, false, false, {}, {}};
    return RunTimeBatch(host, &batch);
}

bool SetFileTimesFromDateTaken(const BatchHost* host) {
    TimeBatch batch = {TakenTime, nullptr, true, true, {}, {}};
    return RunTimeBatch(host, &batch);
}
