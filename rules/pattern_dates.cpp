// The dates of the rename pattern (portable engine).
#include "rules/pattern_dates.h"

#include <ctime>

#include "base/local_time.h"
#include "metadata/date_taken.h"
#include "rules/undo_journal.h"

// The return value tells where the date came from, not whether there is one: the fallback path
// returns false even with *date filled.
bool DateForPattern(const char* path, PatternDate* date) {
    DateTaken taken = {};
    if (ReadDateTaken(path, &taken) && taken.source != NoDateTaken) {
        // The wall-clock time the camera wrote, whatever its offset.
        *date = {taken.year, taken.month, taken.day, taken.hour, taken.minute, taken.second};
        return true;
    }
    *date = {0, 0, 0, 0, 0, 0};
    uint64_t size = 0, time = 0;
    if (!StatFile(path, &size, &time)) return false;
    // Turns the count into whole seconds and shifts its start: 116444736000000000 becomes 0. The
    // cast comes before the subtraction, so earlier times turn negative instead of wrapping.
    std::time_t seconds = static_cast<std::time_t>(time / 10000000ull) - 11644473600ll;
    std::tm local = {};
    if (!LibraryLocalCalendar(seconds, &local)) return false;
    *date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
             local.tm_hour,        local.tm_min,     local.tm_sec};
    return false;
}
