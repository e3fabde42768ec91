// File times and local time by the daylight-saving rule of each date, through
// the system's zone (Win32 platform helper).
//
// FileTimeToLocalFileTime and LocalFileTimeToFileTime apply today's offset to
// every date; these apply the offset that was in force on the date itself.
#pragma once

#include <windows.h>

// The UTC file time of a local reading; a reading the clocks skipped moves
// forward by the gap, one they showed twice gives the earlier instant.
// Milliseconds are kept. False for a reading that is no valid date.
bool LocalTimeToFileTime(const SYSTEMTIME& local, FILETIME* utc);

// The local reading of a UTC file time.
bool FileTimeToLocalTime(const FILETIME& utc, SYSTEMTIME* local);
