// The time page's batch operations on the last-write time of the target
// files: set to a local time, or repaired by a calendar offset (Win32 user
// interface). Creation and last-access times and the attributes are kept.
#pragma once

#include <windows.h>

#include "operations/batch_loop_win.h"
#include "rules/date_shift.h"

// Every target gets local_time (converted to UTC). False when the targets
// could not be collected.
bool SetFileTimes(const BatchHost* host, const SYSTEMTIME& local_time);
// Every target gets the instant utc as it is, with the failure handling of
// SetFileTimes (the current time: a local reading of now would be ambiguous
// in the hour the clocks go back).
bool SetFileTimesToInstant(const BatchHost* host, const FILETIME& utc);
// Every target's last-write time, broken down in UTC, shifted by offsets.
bool RepairFileTimes(const BatchHost* host, const TimeOffsets& offsets);
// Every target's last-write time set to the moment its photo was taken: the
// instant itself when the photo holds its offset from UTC, else its local
// time with the offset of that date. Targets without a date keep their time.
bool SetFileTimesFromDateTaken(const BatchHost* host);
