// vistarium-cli datetaken and settime --from-date-taken: the date each
// photo was taken, one line per file, and the file times set from it through
// the batch journal, so that the undo restores them.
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
#include "rules/undo_journal.h"
#include <string>
#include <vector>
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
            std::fprintf(stderr, "vistarium-cli: %s: cannot read the file as a JPEG image\n",
                         argv[i]);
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
    int64_t wall =
        CivilSeconds({date.year, date.month, date.day, date.hour, date.minute, date.second});
    if (date.has_offset) {
        *seconds = wall - int64_t{date.offset_minutes} * 60;
        return true;
    }
    return LocalToUtcByRule(wall, LibraryUtcToLocal, seconds);
}

}  // namespace

int RunSetTime(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[0], "--from-date-taken") != 0) return 2;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (RefuseWhileInterrupted()) return 1;
    // The file-time epoch (1601) in seconds before the system clock's (1970).
    constexpr int64_t kUnixEpoch = 11644473600;
    int status = 0;
    std::vector<std::string> lines(static_cast<size_t>(argc));
    UndoJournal journal;
    journal.kind = JournalKind::Times;
    std::vector<int> entry_of(static_cast<size_t>(argc), -1);
    for (int i = 1; i < argc; ++i) {
        std::string& line = lines[static_cast<size_t>(i)];
        line = std::string(argv[i]) + "\t-\n";
        DateTaken date;
        if (!ReadDateTaken(argv[i], &date)) {
            std::fprintf(stderr, "vistarium-cli: %s: cannot read the file as a JPEG image\n",
                         argv[i]);
            status = 1;
            continue;
        }
        int64_t seconds = 0;
        int millisecond = date.millisecond > 0 ? date.millisecond : 0;
        FileStamp stamp;
        // No date: the file keeps its time.
        if (date.source == NoDateTaken || !TakenInstant(date, &seconds) || seconds < kUnixEpoch ||
            !StatFileStamp(AbsolutePath(argv[i]), &stamp))
            continue;
#ifdef _WIN32
        millisecond = 0;  // the C library sets whole seconds
#endif
        uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000u +
                         static_cast<uint64_t>(millisecond) * 10000u;
        journal.times.push_back({AbsolutePath(argv[i]), stamp.write_time, ticks, stamp.read_only});
        journal.states.push_back(EntryState::Planned);
        entry_of[static_cast<size_t>(i)] = static_cast<int>(journal.times.size() - 1);
        CivilTime utc = CivilFromSeconds(seconds);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03dZ", utc.year, utc.month,
                      utc.day, utc.hour, utc.minute, utc.second, millisecond);
        line = std::string(argv[i]) + "\t" + text + "\n";
    }
    // The whole plan goes to the batch journal before the first file's time changes.
    BatchJournalWriter writer;
    if (!journal.times.empty() && !BeginBatchJournal(&writer, CliBatchJournalPath(), journal)) {
        std::fprintf(stderr,
                     "vistarium-cli: the batch journal cannot be written; no file time was set\n");
        return 1;
    }
    JournalFileSystem fs = DiskJournalFileSystem();
    for (int i = 1; i < argc; ++i) {
        int entry = entry_of[static_cast<size_t>(i)];
        if (entry >= 0) {
            const JournalTime& time = journal.times[static_cast<size_t>(entry)];
            FileStamp now;
            bool set = fs.stat(time.path, &now, fs.user) && now.write_time == time.old_time &&
                       fs.set_write_time(time.path, time.new_time, fs.user);
            NoteBatchStep(&writer, &journal, static_cast<size_t>(entry),
                          set ? EntryState::Done : EntryState::Skipped);
            if (!set) {
                std::fprintf(stderr, "vistarium-cli: %s: cannot set the file time\n", argv[i]);
                lines[static_cast<size_t>(i)] = std::string(argv[i]) + "\t-\n";
                status = 1;
            }
        }
        std::fputs(lines[static_cast<size_t>(i)].c_str(), stdout);
    }
    if (!journal.times.empty() && !EndBatchJournal(&writer, &journal, CliUndoJournalPath())) {
        std::fprintf(
            stderr,
            "vistarium-cli: the file times are set, but the undo journal cannot be written\n");
        return 1;
    }
    return status;
}
