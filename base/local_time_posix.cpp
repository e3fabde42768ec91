// The C library's local calendar on POSIX systems.
#include <ctime>

#include "base/local_time.h"

bool LibraryLocalCalendar(std::time_t unix_time, std::tm* parts) {
    return localtime_r(&unix_time, parts) != nullptr;
}
