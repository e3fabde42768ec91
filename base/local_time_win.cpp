// The C library's local calendar on Windows.
#include <ctime>

#include "base/local_time.h"

bool LibraryLocalCalendar(std::time_t unix_time, std::tm* parts) {
    return localtime_s(parts, &unix_time) == 0;
}
