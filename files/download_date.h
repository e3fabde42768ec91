// The date a photo was taken, as the auto download needs it: the EXIF
// DateTimeOriginal, else DateTimeDigitized, else DateTime (portable engine).
#pragma once

#include <string>

struct CalendarTime {
    int year, month, day, hour, minute, second;
};

// Reads the photo's EXIF block. False when the file has none of the three
// dates or a date is not a real calendar time.
bool ReadDownloadDateTaken(const char* path, CalendarTime* taken);

// "YYYY:MM:DD HH:MM:SS" (any single separators) to its fields; false for
// anything else, the all-zero date that cameras write for "unknown" among them.
bool ParseExifDateTime(const char* text, CalendarTime* time);

// "YYYY-MM-DD HH:MM:SS".
std::string FormatCalendarTime(const CalendarTime& time);
