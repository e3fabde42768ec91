// Calendar arithmetic of the file-time repair: month lengths and the shift of
// a broken-down time by years, months, days, hours, minutes and seconds
// applied as calendar steps (portable engine).
#pragma once

#include <cstdint>

// The platform's broken-down time, field for field (SYSTEMTIME's layout).
struct CalendarTime {
    uint16_t year;
    uint16_t month;  // 1 to 12
    uint16_t day_of_week;
    uint16_t day;  // 1 to 31
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

struct TimeOffsets {
    int32_t years;
    int32_t months;
    int32_t days;
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
};

bool IsLeapYear(int64_t year);
// Length of month (1 to 12) in year; 0 for a month outside 1 to 12.
int DaysInMonth(int month, int64_t year);

// The years the platform's file times can hold.
constexpr int64_t kFirstFileTimeYear = 1601;
constexpr int64_t kLastFileTimeYear = 30827;

// Adds the offsets field by field, carries seconds into minutes, minutes into
// hours, hours into days, months into years and then days into months, with
// each month's own length. False, with *time unchanged, when the result lies
// outside the years a file time can hold (it could not be stored back into
// the 16-bit year anyway). Milliseconds and day of week are kept.
bool ShiftDateTime(CalendarTime* time, const TimeOffsets& offsets);
