// The batch file-time operations (Win32 user interface).
#include "operations/file_times_win.h"

#include <commctrl.h>

#include <cstring>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "operations/batch_journal_win.h"
#include "operations/batch_loop_win.h"
#include "platform/page_fields_win.h"

static_assert(sizeof(CalendarTime) == sizeof(SYSTEMTIME), "the broken-down time of the platform");

namespace {

// Computes the new last-write time from the current one; false leaves the file as it is.
using NewTime = bool (*)(const FILETIME& current, FILETIME* result, const void* data);

struct TimeBatch {
    NewTime compute;
    const void* data;
    bool retry;  // Abort, Retry, Ignore on a failed write; OK only otherwise
    UndoJournal journal;
};

uint64_t FileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void TimeStep(BatchRun* run, const char* path, int32_t, void* user) {
    auto* batch = static_cast<TimeBatch*>(user);
    std::wstring wide = Utf8ToWide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    bool read_only = attributes & FILE_ATTRIBUTE_READONLY;
    if (read_only) SetFileAttributesW(wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    // Exclusively: a file another program holds is passed over without a message.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FILETIME current = {};
        FILETIME result = {};
        if (GetFileTime(file, nullptr, nullptr, &current) &&
            batch->compute(current, &result, batch->data)) {
            for (;;) {
                if (SetFileTime(file, nullptr, nullptr, &result)) {
                    batch->journal.times.push_back({path, FileTimeValue(current), FileTimeValue(result)});
                    break;
                }
                if (!batch->retry) {
                    BatchErrorMessage(run, 652, path);
                    break;
                }
                if (BatchErrorPrompt(run, 652, path) != IDRETRY) break;
            }
        }
        CloseHandle(file);
    }
    if (read_only) SetFileAttributesW(wide.c_str(), attributes);
}

// The batch, and its journal kept for the undo.
bool RunTimeBatch(AppState* app, TimeBatch* batch) {
    if (!RunBatch(app, TimeStep, batch)) return false;
    KeepBatchJournal(app, batch->journal);
    return true;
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

SYSTEMTIME PickerTime(HWND panel, int id) {
    SYSTEMTIME time = {};
    if (panel)
        SendDlgItemMessageW(panel, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    return time;
}

}  // namespace

bool SetFileTimes(AppState* app, const SYSTEMTIME& local_time) {
    TimeBatch batch = {LocalTime, &local_time, false, {JournalKind::Times, {}, {}}};
    return RunTimeBatch(app, &batch);
}

bool RepairFileTimes(AppState* app, const TimeOffsets& offsets) {
    TimeBatch batch = {ShiftedTime, &offsets, true, {JournalKind::Times, {}, {}}};
    return RunTimeBatch(app, &batch);
}

void SetCurrentTimeCommand(AppState* app) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    SetFileTimes(app, now);
}

void SetChosenTimeCommand(AppState* app) {
    SYSTEMTIME time = PickerTime(app->page_panel, 223);
    SYSTEMTIME clock = PickerTime(app->page_panel, 224);
    time.wHour = clock.wHour;
    time.wMinute = clock.wMinute;
    time.wSecond = clock.wSecond;
    SetFileTimes(app, time);
}

void RepairTimeCommand(AppState* app) {
    static const int kFields[6] = {271, 273, 275, 277, 279, 281};
    int32_t values[6];
    for (int i = 0; i < 6; ++i) values[i] = SignedField(app->page_panel, kFields[i]);
    TimeOffsets offsets = {values[0], values[1], values[2], values[3], values[4], values[5]};
    RepairFileTimes(app, offsets);
    for (int field : kFields) SetField(app->page_panel, field, "0");
}
