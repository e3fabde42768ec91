// Local wall-clock time and UTC by the rule of the date (portable base).
#include "base/local_time.h"

#include <ctime>
#include <initializer_list>

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// 1601-01-01 counted from 1970-01-01.
constexpr int64_t kEpochDays = -134774;
constexpr int64_t kDay = 86400;

}  // namespace

int64_t CivilSeconds(const CivilTime& time) {
    int64_t days = DaysFromCivil(time.year, time.month, time.day) - kEpochDays;
    return days * kDay + time.hour * 3600 + time.minute * 60 + time.second;
}

CivilTime CivilFromSeconds(int64_t seconds) {
    int64_t days = seconds / kDay;
    int64_t rest = seconds % kDay;
    if (rest < 0) {
        rest += kDay;
        --days;
    }
    // The inverse of DaysFromCivil.
    int64_t z = days + kEpochDays + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t day_of_era = z - era * 146097;
    int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t mp = (5 * day_of_year + 2) / 153;
    CivilTime time;
    time.day = static_cast<int32_t>(day_of_year - (153 * mp + 2) / 5 + 1);
    time.month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    time.year = static_cast<int32_t>(year_of_era + era * 400 + (time.month <= 2));
    time.hour = static_cast<int32_t>(rest / 3600);
    time.minute = static_cast<int32_t>(rest / 60 % 60);
    time.second = static_cast<int32_t>(rest % 60);
    return time;
}

bool LocalToUtcByRule(int64_t local_seconds, UtcToLocalFunction to_local, int64_t* utc_seconds) {
    // The offsets in force a day either side of the reading: a zone changes
    // its offset at most once within two days.
    int64_t before = 0, after = 0;
    if (!to_local(local_seconds - kDay, &before) || !to_local(local_seconds + kDay, &after))
        return false;
    int64_t offset_before = before - (local_seconds - kDay);
    int64_t offset_after = after - (local_seconds + kDay);
    bool found = false;
    for (int64_t offset : {offset_before, offset_after}) {
        int64_t candidate = local_seconds - offset;
        int64_t shown = 0;
        if (!to_local(candidate, &shown) || shown != local_seconds) continue;
        if (!found || candidate < *utc_seconds) *utc_seconds = candidate;
        found = true;
    }
    // A reading the clocks jumped over: taken with the offset before the
    // jump, it names the instant the gap's length after the jump's start.
    if (!found) *utc_seconds = local_seconds - offset_before;
    return true;
}

bool LibraryUtcToLocal(int64_t utc_seconds, int64_t* local_seconds) {
    // From the file-time epoch to the C library's (1970), and back.
    constexpr int64_t kUnixEpoch = -kEpochDays * kDay;
    std::time_t unix_time = static_cast<std::time_t>(utc_seconds - kUnixEpoch);
    std::tm parts = {};
    if (!LibraryLocalCalendar(unix_time, &parts)) return false;
    CivilTime local = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                       parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    *local_seconds = CivilSeconds(local);
    return true;
}
