// File times and local time by the rule of each date (Win32 platform helper).
//
// SystemTimeToTzSpecificLocalTime applies the zone's rule for the year of
// the time it converts
// (https://learn.microsoft.com/windows/win32/api/timezoneapi/nf-timezoneapi-systemtimetotzspecificlocaltime);
// the way back goes through the portable rule, which settles the skipped and
// the repeated hour the same way on every system.
#include "platform/local_time_win.h"

#include "base/local_time.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;

FILETIME FromTicks(uint64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

CivilTime CivilOf(const SYSTEMTIME& time) {
    return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

bool SystemUtcToLocal(int64_t utc_seconds, int64_t* local_seconds) {
    if (utc_seconds < 0) return false;
    FILETIME file_time = FromTicks(static_cast<uint64_t>(utc_seconds) * kTicksPerSecond);
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&file_time, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return false;
    *local_seconds = CivilSeconds(CivilOf(local));
    return true;
}

}  // namespace

bool LocalTimeToFileTime(const SYSTEMTIME& local, FILETIME* utc) {
    FILETIME check;
    if (!SystemTimeToFileTime(&local, &check)) return false;  // no valid date
    int64_t seconds = 0;
    if (!LocalToUtcByRule(CivilSeconds(CivilOf(local)), SystemUtcToLocal, &seconds) || seconds < 0)
        return false;
    *utc = FromTicks(static_cast<uint64_t>(seconds) * kTicksPerSecond +
                     uint64_t{local.wMilliseconds} * 10000);
    return true;
}

bool FileTimeToLocalTime(const FILETIME& utc, SYSTEMTIME* local) {
    SYSTEMTIME broken;
    if (!FileTimeToSystemTime(&utc, &broken) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &broken, local))
        return false;
    return true;
}
