// Local time and UTC by the rule of the date: the calendar count, and the
// conversion across both daylight-saving changes of zones north and south
// of the equator and on 29 February, through the C library's zone rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/local_time.h"

namespace {

// Sets the process's zone for one test and puts the old one back.
struct ZoneScope {
    // Value of TZ before the test. It is a copy because setenv may overwrite or move the text that
    // getenv points to.
    std::string old;
    // Tells an unset TZ from one set to an empty text, so that the destructor removes the variable
    // instead of leaving it empty.
    bool had;
    explicit ZoneScope(const char* zone) {
        const char* current = std::getenv("TZ");
        had = current != nullptr;
        if (had) old = current;
        setenv("TZ", zone, 1);
        // The C library keeps the zone rules it has loaded; tzset makes it read TZ again, as
        // localtime_r need not do so itself.
        tzset();
    }
    ~ZoneScope() {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

// Seconds since 1 January 1601, the zero that the first check below pins down.
int64_t At(int year, int month, int day, int hour, int minute, int second = 0) {
    return CivilSeconds({year, month, day, hour, minute, second});
}

// One conversion: local goes in, utc is the expected result, and what names the case when it
// fails.
struct RuleCase {
    const char* zone;
    CivilTime local;
    CivilTime utc;
    const char* what;
};

}  // namespace

TEST(LocalTime, CivilSecondsRoundTrip) {
    EXPECT_EQ(At(1601, 1, 1, 0, 0), 0);
    EXPECT_EQ(At(1970, 1, 1, 0, 0), 11644473600);  // the file-time count of the Unix epoch / 10^7
    EXPECT_EQ(At(2024, 3, 1, 0, 0) - At(2024, 2, 28, 0, 0), 2 * 86400);
    EXPECT_EQ(At(2023, 3, 1, 0, 0) - At(2023, 2, 28, 0, 0), 86400);
    // The century rule: 2000 divides by 400 and has a 29 February, while 1900 divides by 100 only
    // and has none.
    EXPECT_EQ(At(2000, 3, 1, 0, 0) - At(2000, 2, 28, 0, 0), 2 * 86400);
    EXPECT_EQ(At(1900, 3, 1, 0, 0) - At(1900, 2, 28, 0, 0), 86400);
    for (int64_t seconds : {int64_t{0}, At(2024, 2, 29, 23, 59, 59), At(1999, 12, 31, 0, 0),
                            At(30827, 12, 31, 23, 59, 59)}) {
        CivilTime back = CivilFromSeconds(seconds);
        EXPECT_EQ(CivilSeconds(back), seconds);
    }
    // The fields are checked one by one because the round trip above would also pass if both
    // functions shared the same mistake.
    CivilTime leap = CivilFromSeconds(At(2024, 2, 29, 13, 14, 15));
    EXPECT_EQ(leap.year, 2024);
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.day, 29);
    EXPECT_EQ(leap.hour, 13);
    EXPECT_EQ(leap.minute, 14);
    EXPECT_EQ(leap.second, 15);
}

TEST(LocalTime, RuleOfTheDateAcrossBothChanges) {
    // A lost hour is expected to use the offset from before the change: Berlin 02:30 less one hour
    // is 01:30 UTC, which reads back as 03:30. A repeated hour uses the earlier of its two
    // instants: Berlin 02:30 is both 00:30 and 01:30 UTC, and 00:30 is wanted.
    const std::vector<RuleCase> cases = {
        {"Europe/Berlin",
         {2021, 7, 1, 12, 0, 0},
         {2021, 7, 1, 10, 0, 0},
         "summer, whatever today is"},
        {"Europe/Berlin", {2021, 12, 1, 12, 0, 0}, {2021, 12, 1, 11, 0, 0}, "winter"},
        {"Europe/Berlin",
         {2021, 3, 28, 1, 59, 59},
         {2021, 3, 28, 0, 59, 59},
         "just before the spring change"},
        {"Europe/Berlin",
         {2021, 3, 28, 2, 30, 0},
         {2021, 3, 28, 1, 30, 0},
         "the lost hour moves forward (03:30)"},
        {"Europe/Berlin",
         {2021, 3, 28, 3, 0, 0},
         {2021, 3, 28, 1, 0, 0},
         "just after the spring change"},
        {"Europe/Berlin",
         {2021, 10, 31, 2, 30, 0},
         {2021, 10, 31, 0, 30, 0},
         "the repeated hour takes the first"},
        {"Europe/Berlin",
         {2021, 10, 31, 3, 0, 0},
         {2021, 10, 31, 2, 0, 0},
         "after the autumn change"},
        {"Europe/Berlin", {2024, 2, 29, 23, 30, 0}, {2024, 2, 29, 22, 30, 0}, "29 February"},
        {"Europe/Berlin",
         {2024, 3, 1, 0, 30, 0},
         {2024, 2, 29, 23, 30, 0},
         "back into 29 February"},
        {"America/New_York",
         {2021, 3, 14, 2, 30, 0},
         {2021, 3, 14, 7, 30, 0},
         "west: the lost hour"},
        {"America/New_York",
         {2021, 11, 7, 1, 30, 0},
         {2021, 11, 7, 5, 30, 0},
         "west: the repeated hour"},
        {"Australia/Sydney",
         {2021, 10, 3, 2, 30, 0},
         {2021, 10, 2, 16, 30, 0},
         "south: the lost hour in October"},
        {"Australia/Sydney",
         {2021, 4, 4, 2, 30, 0},
         {2021, 4, 3, 15, 30, 0},
         "south: the repeated hour in April"},
        {"Australia/Sydney",
         {2021, 7, 1, 12, 0, 0},
         {2021, 7, 1, 2, 0, 0},
         "south: winter in July"},
        {"UTC", {2021, 7, 1, 12, 0, 0}, {2021, 7, 1, 12, 0, 0}, "no offset"},
    };
    for (const RuleCase& c : cases) {
        // Must stand before the conversion, which reads the process's zone. Its destructor
        // restores TZ after each case, also when the ASSERT below leaves the test early.
        ZoneScope zone(c.zone);
        int64_t utc = 0;
        // The function passed in converts from UTC to local, so the result has to be found by
        // inverting it.
        ASSERT_TRUE(LocalToUtcByRule(CivilSeconds(c.local), LibraryUtcToLocal, &utc)) << c.what;
        EXPECT_EQ(utc, CivilSeconds(c.utc)) << c.zone << ": " << c.what;
    }
}

TEST(LocalTime, ZoneFailureIsReported) {
    // Takes the place of LibraryUtcToLocal and fails for every instant; the failure has to come
    // through as false.
    auto failing = [](int64_t, int64_t*) { return false; };
    int64_t utc = 0;
    EXPECT_FALSE(LocalToUtcByRule(At(2021, 7, 1, 12, 0), failing, &utc));
}
