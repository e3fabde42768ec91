// The dates of the rename pattern (portable engine).
#include "rules/pattern_dates.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "rules/undo_journal.h"
#include "metadata/exif_parser.h"
#include "codec/jpeg_file.h"

namespace {

// "YYYY:MM:DD HH:MM:SS" of the EXIF date tags.
bool ParseExifDate(const char* text, PatternDate* date) {
    int values[6];
    if (std::sscanf(text, "%4d:%2d:%2d %2d:%2d:%2d", &values[0], &values[1], &values[2], &values[3],
                    &values[4], &values[5]) != 6)
        return false;
    if (values[0] < 1 || values[1] < 1 || values[1] > 12 || values[2] < 1 || values[2] > 31 ||
        values[3] > 23 || values[4] > 59 || values[5] > 59)
        return false;
    *date = {values[0], values[1], values[2], values[3], values[4], values[5]};
    return true;
}

bool ExifDateOf(const char* path, PatternDate* date) {
    JpegFile* file = CreateJpegFile();
    if (!file) return false;
    bool found = false;
    if (ReadJpegInfo(file, path, true)) {
        for (uint16_t tag : {uint16_t{0x9003}, uint16_t{0x9004}, uint16_t{0x0132}}) {
            int index = ExifTagIndex(tag);
            for (int32_t i = 0; i < file->exif_entry_count && !found; ++i)
                if (file->exif_entries[i].tag_index == index)
                    found = ParseExifDate(file->exif_entries[i].text, date);
            if (found) break;
        }
    }
    DestroyJpegFile(file);
    return found;
}

}  // namespace

bool DateForPattern(const char* path, PatternDate* date) {
    if (ExifDateOf(path, date)) return true;
    *date = {0, 0, 0, 0, 0, 0};
    uint64_t size = 0, time = 0;
    if (!StatFile(path, &size, &time)) return false;
    std::time_t seconds = static_cast<std::time_t>(time / 10000000ull) - 11644473600ll;
    std::tm local = {};
#ifdef _WIN32
    if (localtime_s(&local, &seconds) != 0) return false;
#else
    if (!localtime_r(&seconds, &local)) return false;
#endif
    *date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
             local.tm_sec};
    return false;
}
