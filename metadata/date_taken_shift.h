// Shifting the date taken of a photo: DateTimeOriginal, DateTimeDigitized
// and DateTime of its EXIF block, and the XMP packet's copies of them, moved
// by one offset and written in place. The dates are fixed-length text, so
// only their digits change and every other byte of the photo stays as it is
// (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/jpeg_file.h"

struct CheckedWriter;

// "[+|-][D:]HH:MM:SS" (days, hours, minutes, seconds; hours may exceed 23)
// as signed seconds. False for any other text.
bool ParseDateShiftOffset(const char* text, int64_t* seconds);
// The offset as that text: "+0:01:00:00", "-0:00:00:05".
std::string DateShiftOffsetText(int64_t seconds);

// "YYYY:MM:DD HH:MM:SS" moved by seconds across days, months, leap days and
// years; false when the text is no valid date or the result leaves the
// years 0001 to 9999.
bool ShiftExifDate(const std::string& date, int64_t seconds, std::string* shifted);
// The seconds from date to later (both "YYYY:MM:DD HH:MM:SS"); false when
// either is no valid date.
bool ExifDateDifference(const std::string& date, const std::string& later, int64_t* seconds);

enum class DateShiftRefusal : uint8_t {
    None,
    NotJpeg,      // the file cannot be read as a JPEG up to its scan
    NoDate,       // no date field to shift
    DamagedDate,  // a date field is not a date: nothing of the photo is changed
    OutOfRange,   // the shifted date would leave the years 0001 to 9999
};

// One run of date text to rewrite, at offset in the photo's bytes.
struct DatePatch {
    size_t offset;
    std::string text;  // the new digits, as long as the old ones
};

struct DateShiftPlan {
    DateShiftRefusal refusal = DateShiftRefusal::None;
    std::string
        old_date;  // the date taken: DateTimeOriginal, else DateTimeDigitized, else DateTime
    std::string new_date;
    std::vector<DatePatch> patches;  // EXIF dates and XMP copies
};

// Plans the shift of the photo in memory. False, with plan->refusal set,
// when it cannot be shifted; then nothing is to be written.
bool PlanDateShift(const uint8_t* photo, size_t size, int64_t seconds, DateShiftPlan* plan);

// The whole photo with the plan's patches applied.
void ApplyDateShift(std::vector<uint8_t>* photo, const DateShiftPlan& plan);

// The photo's camera as the reference-photo shift compares it: Make, Model
// and the body serial number (0xA431) where the block states them, joined;
// "" when the photo states no Make and no Model.
std::string PhotoCameraOfBytes(const uint8_t* photo, size_t size);

// The photo's bytes; false when it cannot be read (opened says whether it opened).
bool ReadPhotoBytes(const char* path, std::vector<uint8_t>* bytes, bool* opened);

// What ShiftDatesInto writes and, after it, what it planned or why it refused.
struct DateShiftWrite {
    int64_t seconds;
    DateShiftPlan plan;
};
// A JpegProducer (rules/jpeg_rewrite.h) for the durable rewrite: user is a
// DateShiftWrite. A refusal sets file->error (InvalidValue, or
// CannotOpenImage / FileReadError when the photo cannot be read).
bool ShiftDatesInto(JpegFile* file, const char* source_path, CheckedWriter* out, void* user);

// The number of the message for a refusal; 0 for None.
int DateShiftRefusalTextNumber(DateShiftRefusal refusal);
