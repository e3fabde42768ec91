// The date a photo was taken, as the auto download needs it: the EXIF
// DateTimeOriginal, else DateTimeDigitized, else DateTime (portable engine).
#include "files/download_date.h"

#include <cstdio>

#include "jpeg/exif_parser.h"
#include "jpeg/jpeg_file.h"

namespace {

// Stops at the first non-digit, a NUL included, and writes *value only after all count characters
// have passed. "07" gives 0 * 10 + 7 = 7.
bool ReadDigits(const char* text, int count, int* value) {
    int result = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + (text[i] - '0');
    }
    *value = result;
    return true;
}

// month must be 1 to 12 because it indexes the table. February has 29 days in 2000 but 28 in 1900.
int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool ParseExifDateTime(const char* text, CalendarTime* time) {
    if (text == nullptr) return false;
    // Positions of "YYYY:MM:DD HH:MM:SS"; a separator may be any non-digit.
    for (int i = 0; i < 19; ++i)
        if (text[i] == '\0') return false;
    for (int at : {4, 7, 10, 13, 16})
        if (text[at] >= '0' && text[at] <= '9') return false;
    // Parsed into a local first, so a failure leaves *time as it was.
    CalendarTime t;
    if (!ReadDigits(text, 4, &t.year) || !ReadDigits(text + 5, 2, &t.month) ||
        !ReadDigits(text + 8, 2, &t.day) || !ReadDigits(text + 11, 2, &t.hour) ||
        !ReadDigits(text + 14, 2, &t.minute) || !ReadDigits(text + 17, 2, &t.second))
        return false;
    // The month range must be tested before DaysInMonth uses it as an index. A date of zeros fails
    // at the year; hours, minutes and seconds need no lower bound, as two digits are never
    // negative.
    if (t.year < 1601 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    *time = t;
    return true;
}

bool ReadDownloadDateTaken(const char* path, CalendarTime* taken) {
    JpegFile* file = CreateJpegFile();
    if (file == nullptr) return false;
    bool found = false;
    // Entries that are present are searched even when ReadJpegInfo returns false.
    if (ReadJpegInfo(file, path, true) || file->exif_entry_count > 0) {
        // The outer loop runs over the tags, so their order of preference decides, not the order
        // of entries in the file. An entry whose text does not parse leaves found false, and the
        // search goes on.
        for (uint16_t tag : {uint16_t{0x9003}, uint16_t{0x9004}, uint16_t{0x0132}}) {
            int index = ExifTagIndex(tag);
            for (int32_t i = 0; i < file->exif_entry_count && !found; ++i)
                if (file->exif_entries[i].tag_index == index)
                    found = ParseExifDateTime(file->exif_entries[i].text, taken);
            if (found) break;
        }
    }
    DestroyJpegFile(file);
    return found;
}

std::string FormatCalendarTime(const CalendarTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}
