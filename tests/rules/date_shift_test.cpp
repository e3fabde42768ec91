// The calendar arithmetic of the file-time repair: the documented edge cases
// as one table, month lengths and the limits of a file time.
#include <gtest/gtest.h>

#include "rules/date_shift.h"

namespace {

// Checks that ShiftDateTime moves a calendar time by six signed offsets and that DaysInMonth knows
// the month lengths and the leap years. At builds the times from a zeroed CalendarTime, and Same
// compares results by date and time of day. The shift works in place, so each case copies its
// start first. The return value tells whether the shift was made; after a refusal the time must
// read as it did before.
CalendarTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    CalendarTime time = {};
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint16_t>(month);
    time.day = static_cast<uint16_t>(day);
    time.hour = static_cast<uint16_t>(hour);
    time.minute = static_cast<uint16_t>(minute);
    time.second = static_cast<uint16_t>(second);
    return time;
}

struct ShiftCase {
    const char* name;
    CalendarTime from;
    TimeOffsets offsets;
    CalendarTime to;
};

// Milliseconds and day_of_week do not count here; the steps test checks them on their own.
bool Same(const CalendarTime& a, const CalendarTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

TEST(ShiftDateTime, CalendarSteps) {
    // Years and months move first and keep the day number; days and the clock then run on from
    // there. January 31 plus one month is February 31, two days past the 29 of 2004, so March 2.
    // In the carried case November 15, 2004 plus 14 months is January 15, 2006, and 40 days back
    // from that is December 6, 2005.
    const ShiftCase cases[] = {
        {"month onto a short February",
         At(2004, 1, 31, 12),
         {0, 1, 0, 0, 0, 0},
         At(2004, 3, 2, 12)},
        {"second back into a leap day",
         At(2004, 3, 1),
         {0, 0, 0, 0, 0, -1},
         At(2004, 2, 29, 23, 59, 59)},
        {"second back in a common year",
         At(2003, 3, 1),
         {0, 0, 0, 0, 0, -1},
         At(2003, 2, 28, 23, 59, 59)},
        {"second into a new year",
         At(2003, 12, 31, 23, 59, 59),
         {0, 0, 0, 0, 0, 1},
         At(2004, 1, 1)},
        {"year back from a leap day", At(2004, 2, 29), {-1, 0, 0, 0, 0, 0}, At(2003, 3, 1)},
        {"2000 is a leap year", At(2001, 2, 29), {-1, 0, 0, 0, 0, 0}, At(2000, 2, 29)},
        {"1900 is not", At(1901, 2, 29), {-1, 0, 0, 0, 0, 0}, At(1900, 3, 1)},
        {"months carried before days", At(2004, 11, 15), {0, 14, -40, 0, 0, 0}, At(2005, 12, 6)},
        {"hours over a month end",
         At(2004, 6, 30, 23, 30),
         {0, 0, 0, 25, 0, 0},
         At(2004, 7, 2, 0, 30)},
        {"negative months across years", At(2004, 2, 10), {0, -14, 0, 0, 0, 0}, At(2002, 12, 10)},
        {"minutes back across midnight",
         At(2004, 1, 1, 0, 10),
         {0, 0, 0, 0, -20, 0},
         At(2003, 12, 31, 23, 50)},
        {"a million days forward", At(2000, 1, 1), {0, 0, 1000000, 0, 0, 0}, At(4737, 11, 28)},
        {"a million days back", At(4737, 11, 28), {0, 0, -1000000, 0, 0, 0}, At(2000, 1, 1)},
        {"nothing", At(2010, 5, 6, 7, 8, 9), {0, 0, 0, 0, 0, 0}, At(2010, 5, 6, 7, 8, 9)},
    };
    for (const ShiftCase& c : cases) {
        CalendarTime time = c.from;
        // The shift must leave both values alone: day_of_week stays 4 even when the new date falls
        // on another weekday.
        time.milliseconds = 123;
        time.day_of_week = 4;
        ASSERT_TRUE(ShiftDateTime(&time, c.offsets)) << c.name;
        EXPECT_TRUE(Same(time, c.to))
            << c.name << ": " << time.year << "-" << time.month << "-" << time.day << " "
            << time.hour << ":" << time.minute << ":" << time.second;
        EXPECT_EQ(time.milliseconds, 123) << c.name;
        EXPECT_EQ(time.day_of_week, 4) << c.name;
    }
}

TEST(ShiftDateTime, RefusesYearsAFileTimeCannotHold) {
    // From 1650 the first two rows would land in 1150 and 31650.
    const TimeOffsets offsets[] = {
        {-500, 0, 0, 0, 0, 0},               // before 1601
        {30000, 0, 0, 0, 0, 0},              // after 30827
        {0, 0, 0, 0, 0, INT32_MIN},          // 68 years back from 1650
        {INT32_MAX, INT32_MAX, 0, 0, 0, 0},  // no overflow of the fields
        {0, 0, INT32_MAX, INT32_MAX, 0, 0},
    };
    for (const TimeOffsets& offset : offsets) {
        CalendarTime time = At(1650, 6, 15, 10);
        EXPECT_FALSE(ShiftDateTime(&time, offset));
        // A refusal must not leave a half-shifted time behind.
        EXPECT_TRUE(Same(time, At(1650, 6, 15, 10)));
    }
}

TEST(DaysInMonth, TableAndLeapRule) {
    const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(DaysInMonth(month, 2003), common[month - 1]);
        EXPECT_EQ(DaysInMonth(month, 2004), month == 2 ? 29 : common[month - 1]);
    }
    // 2000 divides by 400 and is a leap year; 1900 and 2100 divide by 100 but not by 400 and are
    // not.
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    EXPECT_EQ(DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DaysInMonth(2, 2100), 28);
    // A month outside 1 to 12 has 0 days.
    EXPECT_EQ(DaysInMonth(0, 2004), 0);
    EXPECT_EQ(DaysInMonth(13, 2004), 0);
}

}  // namespace
