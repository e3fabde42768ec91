// Local wall-clock time and UTC by the daylight-saving rule of the date
// itself, not of today (portable base).
//
// Times are whole seconds counted from 1601-01-01 00:00:00, the epoch of the
// platform's file times, on the proleptic Gregorian calendar; a count stands
// for a UTC instant or for a wall-clock reading, as each function says.
#pragma once

#include <cstdint>
#include <ctime>

struct CivilTime {
    int32_t year;
    int32_t month;  // 1 to 12
    int32_t day;    // 1 to 31
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// Seconds from the epoch of a calendar reading (fields in their ranges), and back.
int64_t CivilSeconds(const CivilTime& time);
CivilTime CivilFromSeconds(int64_t seconds);

// The zone's reading of a UTC instant; false when it cannot be given.
using UtcToLocalFunction = bool (*)(int64_t utc_seconds, int64_t* local_seconds);

// The UTC instant the zone shows as local_seconds. The offsets of the day
// before and the day after are tried: a reading the zone shows twice (the
// hour repeated when the clocks go back) gives the earlier instant; a reading
// it skips (the hour lost when the clocks go forward) gives the instant that
// lies that gap later, the reading moved forward by the gap.
bool LocalToUtcByRule(int64_t local_seconds, UtcToLocalFunction to_local, int64_t* utc_seconds);

// The process's own zone through the C library (the zone of the TZ
// variable, or the system's), for the command line.
bool LibraryUtcToLocal(int64_t utc_seconds, int64_t* local_seconds);

// The C library's local calendar fields of a time in seconds since 1970, in
// the process's own zone (local_time_posix.cpp, local_time_win.cpp).
bool LibraryLocalCalendar(std::time_t unix_time, std::tm* parts);
