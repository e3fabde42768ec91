// The moment a photo was taken, read from its EXIF block (portable engine).
//
// DateTimeOriginal, else DateTimeDigitized, else DateTime of the 0th
// directory, each with its own sub-second and time-zone offset tags where the
// camera wrote them. Reading a file touches only the segments before the
// first EXIF APP1 segment and that segment itself, never the image data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Which tag the date came from.
enum DateTakenSource : uint8_t {
    NoDateTaken = 0,
    FromDateTimeOriginal = 1,
    FromDateTimeDigitized = 2,
    FromDateTime = 3,
};

// A wall-clock time as the camera wrote it, with what it knew about the zone.
struct DateTaken {
    uint8_t source;  // DateTakenSource; NoDateTaken leaves the other fields 0
    int16_t year;    // 1 to 9999
    uint8_t month;   // 1 to 12
    uint8_t day;     // 1 to the month's length
    uint8_t hour;    // 0 to 23
    uint8_t minute;
    uint8_t second;       // 0 to 59
    int16_t millisecond;  // 0 to 999, or -1 without sub-seconds
    uint8_t has_offset;
    int16_t offset_minutes;  // east of UTC, -23:59 to +23:59
};

// Room for the longest FormatDateTaken text and its terminator.
constexpr size_t kDateTakenTextSize = 32;

// Parses the bytes that follow "Exif" in an APP1 segment (two pad bytes, then
// the TIFF header and directories), as ParseExifData takes them. Sets *date
// (source NoDateTaken when no usable date is there); every read is bounded by
// the bytes given.
void ParseDateTaken(const uint8_t* block, size_t size, DateTaken* date);

// The date taken of the JPEG file open in stream, read from its start. False
// when the stream does not begin with a JPEG start marker; *date is set
// either way (no date on false).
bool ReadDateTakenStream(std::FILE* stream, DateTaken* date);

// The same for a file named by a UTF-8 path; false also when it cannot be opened.
bool ReadDateTaken(const char* path, DateTaken* date);

// "YYYY-MM-DD HH:MM:SS", then ".fff" with sub-seconds and "+HH:MM" or
// "-HH:MM" with an offset; "-" without a date. size should be at least
// kDateTakenTextSize (the text is cut to fit otherwise).
void FormatDateTaken(const DateTaken* date, char* text, size_t size);

// A number that orders dates by their wall-clock value (milliseconds; a
// missing sub-second counts as 0) and puts every file without a date after
// all dates.
int64_t DateTakenSortKey(const DateTaken* date);
