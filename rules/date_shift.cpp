// Calendar arithmetic of the file-time repair (portable engine).
#include "rules/date_shift.h"

namespace {

// Days in 400 years (4800 months), whatever month they start from.
constexpr int64_t kDaysIn400Years = 146097;

// Carries value into the next larger unit so that 0 <= value < size.
void Carry(int64_t* value, int64_t* larger, int64_t size) {
    int64_t carry = *value / size;
    *value -= carry * size;
    if (*value < 0) {
        *value += size;
        --carry;
    }
    *larger += carry;
}

}  // namespace

bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int64_t year) {
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(year)) return 29;
    return kLengths[month - 1];
}

bool ShiftDateTime(CalendarTime* time, const TimeOffsets& offsets) {
    int64_t year = int64_t{time->year} + offsets.years;
    int64_t month = int64_t{time->month} + offsets.months;
    int64_t day = int64_t{time->day} + offsets.days;
    int64_t hour = int64_t{time->hour} + offsets.hours;
    int64_t minute = int64_t{time->minute} + offsets.minutes;
    int64_t second = int64_t{time->second} + offsets.seconds;

    Carry(&second, &minute, 60);
    Carry(&minute, &hour, 60);
    Carry(&hour, &day, 24);
    // Months 1..12 carried as 0..11.
    --month;
    Carry(&month, &year, 12);
    ++month;

    // Whole 400-year cycles first, so that large day offsets take no time;
    // the month-by-month steps below then give the same date as they would
    // have given without the shortcut.
    if (day > kDaysIn400Years + 31) {
        int64_t cycles = (day - 31) / kDaysIn400Years;
        day -= cycles * kDaysIn400Years;
        year += cycles * 400;
    } else if (day < -kDaysIn400Years) {
        int64_t cycles = -day / kDaysIn400Years;
        day += cycles * kDaysIn400Years;
        year -= cycles * 400;
    }
    while (day < 1) {
        if (--month < 1) {
            month = 12;
            --year;
        }
        day += DaysInMonth(static_cast<int>(month), year);
    }
    while (day > DaysInMonth(static_cast<int>(month), year)) {
        day -= DaysInMonth(static_cast<int>(month), year);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    if (year < kFirstFileTimeYear || year > kLastFileTimeYear) return false;
    time->year = static_cast<uint16_t>(year);
    time->month = static_cast<uint16_t>(month);
    time->day = static_cast<uint16_t>(day);
    time->hour = static_cast<uint16_t>(hour);
    time->minute = static_cast<uint16_t>(minute);
    time->second = static_cast<uint16_t>(second);
    return true;
}
