// vistarium-cli datetaken and settime --from-date-taken: the date each
// photo was taken, one line per file, and the file times set from it.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "base/local_time.h"
#include "metadata/date_taken.h"
#include "tools/cli/commands.h"

int RunDateTaken(int argc, char** argv) {
    int first_file = 0;
    if (first_file < argc && std::strcmp(argv[first_file], "--") == 0) ++first_file;
    if (first_file >= argc) return 2;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // one line feed per line, as on every platform
#endif
    int status = 0;
    for (int i = first_file; i < argc; ++i) {
        DateTaken date;
        if (!ReadDateTaken(argv[i], &date)) {
            std::fprintf(stderr, "vistarium-cli: %s: cannot read the file as a JPEG image\n", argv[i]);
            status = 1;
        }
        char text[kDateTakenTextSize];
        FormatDateTaken(&date, text, sizeof text);
        std::printf("%s\t%s\n", argv[i], text);
    }
    return status;
}

namespace {

// The UTC instant of a date taken, in seconds from 1601 and milliseconds:
// the camera's own offset when it wrote one, else the local zone's offset of
// that date.
bool TakenInstant(const DateTaken& date, int64_t* seconds) {
    int64_t wall = CivilSeconds({date.year, date.month, date.day, date.hour, date.minute, date.second});
    if (date.has_offset) {
        *seconds = wall - int64_t{date.offset_minutes} * 60;
        return true;
    }
    return LocalToUtcByRule(wall, LibraryUtcToLocal, seconds);
}

bool SetWriteTime(const char* path, int64_t seconds, int millisecond) {
    // From the file-time epoch (1601) to the system clock's (1970).
    constexpr int64_t kUnixEpoch = 11644473600;
    auto since_1970 = std::chrono::seconds(seconds - kUnixEpoch) + std::chrono::milliseconds(millisecond);
    std::chrono::sys_time<std::chrono::milliseconds> when(since_1970);
    std::error_code error;
    std::filesystem::last_write_time(std::filesystem::path(reinterpret_cast<const char8_t*>(path)),
                                     std::chrono::file_clock::from_sys(when), error);
    return !error;
}

}  // namespace

int RunSetTime(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[0], "--from-date-taken") != 0) return 2;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        DateTaken date;
        if (!ReadDateTaken(argv[i], &date)) {
            std::fprintf(stderr, "vistarium-cli: %s: cannot read the file as a JPEG image\n", argv[i]);
            std::printf("%s\t-\n", argv[i]);
            status = 1;
            continue;
        }
        int64_t seconds = 0;
        int millisecond = date.millisecond > 0 ? date.millisecond : 0;
        if (date.source == NoDateTaken || !TakenInstant(date, &seconds)) {
            std::printf("%s\t-\n", argv[i]);  // no date: the file keeps its time
            continue;
        }
        if (!SetWriteTime(argv[i], seconds, millisecond)) {
            std::fprintf(stderr, "vistarium-cli: %s: cannot set the file time\n", argv[i]);
            std::printf("%s\t-\n", argv[i]);
            status = 1;
            continue;
        }
        CivilTime utc = CivilFromSeconds(seconds);
        std::printf("%s\t%04d-%02d-%02d %02d:%02d:%02d.%03dZ\n", argv[i], utc.year, utc.month, utc.day, utc.hour,
                    utc.minute, utc.second, millisecond);
    }
    return status;
}
