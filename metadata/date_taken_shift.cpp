// Shifting the date taken of a photo in place (portable engine).
#include "metadata/date_taken_shift.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/byte_reader.h"
#include "base/checked_writer.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "metadata/ifd_walk.h"
#include "metadata/photo_head.h"

namespace {

// Moves the dates in a JPEG's EXIF and XMP data by a number of seconds, overwriting each date text
// with one of the same length so that no other byte of the photo moves. A date goes from text to
// CivilTime to a count of seconds and back to text with the separators it had. PlanDateShift only
// reads the photo and gathers patches (offset and new text); ApplyDateShift then writes them into
// the bytes that were planned. A refusal empties the patches, so a photo gets all planned changes
// or none. ShiftDatesInto runs the whole sequence for one file held in memory.
constexpr uint16_t kDateTimeTag = 0x0132;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kDateTimeDigitizedTag = 0x9004;
constexpr uint16_t kMakeTag = 0x010F;
constexpr uint16_t kModelTag = 0x0110;
constexpr uint16_t kBodySerialTag = 0xA431;
constexpr size_t kDateLength = 19;  // "YYYY:MM:DD HH:MM:SS"

// The XMP properties that copy the three dates.
// "xap:" is the prefix older writers bind to the same namespace as "xmp:".
const char* const kXmpDateNames[] = {
    "xmp:CreateDate",        "xmp:ModifyDate",         "xap:CreateDate",        "xap:ModifyDate",
    "exif:DateTimeOriginal", "exif:DateTimeDigitized", "photoshop:DateCreated", "tiff:DateTime"};

// A wall-clock time without a zone. After a shift the year may lie outside 1 to 9999; FormatDate
// tests it before narrowing it to int.
struct CivilTime {
    int64_t year;
    int month, day, hour, minute, second;
};

bool IsLeap(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthDays(int month, int64_t year) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day is the last day of its year.
    year -= month <= 2;
    // An era is 400 years or 146097 days, after which the calendar repeats. Division truncates
    // toward zero, so 399 is taken off negative years to round down: year -1 gives -400 / 400 =
    // -1.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April
    // (m = 1), 61 for May (m = 2).
    int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01: era 4 gives 584388 and the
    // day within the era is 135080.
    return era * 146097 + day_of_era - 719468;
}

// The inverse of DaysFromCivil. Sets year, month and day only; the time of day is left as it was.
void CivilFromDays(int64_t days, CivilTime* time) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t day_of_era = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on an era's final
    // day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Undoes the month formula of DaysFromCivil: day 31 of the March-based year gives mp = 1, so
    // April, and day 31 - 31 + 1 = 1.
    int64_t mp = (5 * day_of_year + 2) / 153;
    time->day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
    time->month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get the year back here.
    time->year = year_of_era + era * 400 + (time->month <= 2);
}

bool Digits(const char* text, int count, int* value) {
    *value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY:MM:DD HH:MM:SS" with the given separators.
bool ParseDate(const std::string& text, char date_mark, char between, CivilTime* time) {
    // A longer text is accepted and whatever follows the 19th character is ignored; the callers
    // rely on this or cut the text themselves.
    if (text.size() < kDateLength) return false;
    const char* t = text.c_str();
    int year = 0;
    // The fields are filled while the text is checked, so on false *time may be partly set. A
    // second attempt with other separators starts over from the first digit.
    if (!Digits(t, 4, &year) || t[4] != date_mark || !Digits(t + 5, 2, &time->month) ||
        t[7] != date_mark || !Digits(t + 8, 2, &time->day) || t[10] != between ||
        !Digits(t + 11, 2, &time->hour) || t[13] != ':' || !Digits(t + 14, 2, &time->minute) ||
        t[16] != ':' || !Digits(t + 17, 2, &time->second))
        return false;
    time->year = year;
    // The month must be tested before MonthDays, which uses it as a table index. A leap second
    // (60) is refused.
    return year >= 1 && time->month >= 1 && time->month <= 12 && time->day >= 1 &&
           time->day <= MonthDays(time->month, year) && time->hour < 24 && time->minute < 60 &&
           time->second < 60;
}

int64_t SecondsOf(const CivilTime& time) {
    return DaysFromCivil(time.year, time.month, time.day) * 86400 + time.hour * 3600 +
           time.minute * 60 + time.second;
}

bool FormatDate(int64_t seconds, char date_mark, char between, std::string* text) {
    // Rounds down for times before 1970 so that the rest stays within 0 to 86399: -1 second gives
    // day -1 and rest 86399, which is 23:59:59.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - days * 86400;
    CivilTime time = {};
    CivilFromDays(days, &time);
    // Four year digits keep the text at 19 characters, the length it overwrites. On false *text is
    // unchanged.
    if (time.year < 1 || time.year > 9999) return false;
    char out[32];
    std::snprintf(out, sizeof out, "%04d%c%02d%c%02d%c%02d:%02d:%02d", static_cast<int>(time.year),
                  date_mark, time.month, date_mark, time.day, between,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    *text = out;
    return true;
}

// A date field that states no date: blank, or zeros (the EXIF form of "unknown").
bool IsUnknownDate(const std::string& text) {
    for (char c : text)
        if (c != ' ' && c != ':' && c != '0' && c != '\0') return false;
    return true;
}

// The ASCII value of a directory entry as text (its bytes as stored).
bool AsciiValue(const ByteReader* reader, const IfdEntry& entry, uint64_t* offset,
                std::string* text) {
    // *offset counts from the start of the reader's data, not of the photo; the text keeps any NUL
    // bytes the value holds.
    uint64_t size = 0;
    if (entry.type != 2 || !IfdValueRange(reader, entry, 1, offset, &size)) return false;
    text->assign(reinterpret_cast<const char*>(reader->data + *offset), static_cast<size_t>(size));
    return true;
}

// Each occurrence of the XMP property name with a value: where the value
// starts in the packet.
std::vector<size_t> XmpValueStarts(const std::string& packet, const std::string& name) {
    std::vector<size_t> starts;
    for (size_t at = packet.find(name); at != std::string::npos; at = packet.find(name, at + 1)) {
        // A match at the very start has no character before it to tell what it is.
        if (at == 0) continue;
        char before = packet[at - 1];
        size_t after = at + name.size();
        // The neighbouring characters separate a property from a longer name that contains it, and
        // from a closing tag, where '/' stands before the name.
        if (before == '<' && after < packet.size() && packet[after] == '>') {
            starts.push_back(after + 1);  // <name>value</name>
        } else if ((before == ' ' || before == '\t' || before == '\n' || before == '\r') &&
                   (packet.compare(after, 2, "=\"") == 0 || packet.compare(after, 2, "='") == 0)) {
            starts.push_back(after + 2);  // name="value" or name='value'
        }
    }
    return starts;
}

// Emptying the patches matters because some may already have been gathered when a later date is
// refused.
void SetRefusal(DateShiftPlan* plan, DateShiftRefusal refusal) {
    plan->refusal = refusal;
    plan->patches.clear();
}

}  // namespace

// Reads an optional sign, then H:MM:SS or D:HH:MM:SS. *seconds is set only on success.
bool ParseDateShiftOffset(const char* text, int64_t* seconds) {
    if (!text) return false;
    int sign = 1;
    if (*text == '+' || *text == '-') sign = *text++ == '-' ? -1 : 1;
    // Up to four numbers separated by ':'; the last three are HH:MM:SS.
    int64_t parts[4];
    int count = 0;
    while (count < 4) {
        if (*text < '0' || *text > '9') return false;
        int64_t value = 0;
        int digits = 0;
        while (*text >= '0' && *text <= '9') {
            value = value * 10 + (*text++ - '0');
            // At most seven digits per number, which keeps the sum far inside 64 bits.
            if (++digits > 7) return false;
        }
        parts[count++] = value;
        if (*text == 0) break;
        if (*text++ != ':') return false;
    }
    // Fewer than three numbers are refused, so "2:30" is not guessed to be hours or minutes.
    if (*text != 0 || count < 3) return false;
    int64_t days = count == 4 ? parts[0] : 0;
    int64_t hours = parts[count - 3], minutes = parts[count - 2], secs = parts[count - 1];
    // Hours have no such limit: "36:00:00" is 129600 seconds. "-1:02:00:00" gives -(26 * 3600) =
    // -93600.
    if (minutes > 59 || secs > 59) return false;
    *seconds = sign * (((days * 24 + hours) * 60 + minutes) * 60 + secs);
    return true;
}

// Writes the days even when they are 0, in a form ParseDateShiftOffset reads back: -93600 gives
// "-1:02:00:00" and 0 gives "+0:00:00:00".
std::string DateShiftOffsetText(int64_t seconds) {
    uint64_t magnitude = seconds < 0 ? uint64_t(-seconds) : uint64_t(seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%c%llu:%02u:%02u:%02u", seconds < 0 ? '-' : '+',
                  static_cast<unsigned long long>(magnitude / 86400),
                  static_cast<unsigned>(magnitude / 3600 % 24),
                  static_cast<unsigned>(magnitude / 60 % 60),
                  static_cast<unsigned>(magnitude % 60));
    return text;
}

// Carries over days, months and years: "2024:02:28 23:30:00" plus 3600 becomes "2024:02:29
// 00:30:00".
bool ShiftExifDate(const std::string& date, int64_t seconds, std::string* shifted) {
    CivilTime time = {};
    if (!ParseDate(date, ':', ' ', &time)) return false;
    return FormatDate(SecondsOf(time) + seconds, ':', ' ', shifted);
}

// Negative when later is in fact the earlier date. The result, given to ShiftExifDate with date,
// leads to later.
bool ExifDateDifference(const std::string& date, const std::string& later, int64_t* seconds) {
    CivilTime from = {}, to = {};
    if (!ParseDate(date, ':', ' ', &from) || !ParseDate(later, ':', ' ', &to)) return false;
    *seconds = SecondsOf(to) - SecondsOf(from);
    return true;
}

bool PlanDateShift(const uint8_t* photo, size_t size, int64_t seconds, DateShiftPlan* plan) {
    *plan = DateShiftPlan{};
    PhotoHead head;
    if (!FindPhotoHead(photo, size, &head)) {
        SetRefusal(plan, DateShiftRefusal::NotJpeg);
        return false;
    }
    if (head.tiff != 0) {
        ByteReader reader = {};
        uint32_t first = 0;
        if (ReadTiffHeader(photo + head.tiff, head.tiff_size, &reader, &first) ==
            TiffHeader::Valid) {
            // A return inside the callback ends only that entry's visit, so failures are noted
            // here and judged after the walk.
            bool damaged = false, out_of_range = false;
            // The date taken is the date reader's: DateTimeOriginal, else
            // DateTimeDigitized, else DateTime (metadata/date_taken.h).
            int taken_rank = 3;
            WalkIfds(&reader, first, kIfdMain, [&](const IfdEntry& entry) {
                // Each tag counts only in its own directory; the same tag found elsewhere is left
                // alone.
                bool date = (entry.ifd == Ifd::Zeroth && entry.tag == kDateTimeTag) ||
                            (entry.ifd == Ifd::Exif && (entry.tag == kDateTimeOriginalTag ||
                                                        entry.tag == kDateTimeDigitizedTag));
                if (!date) return;
                uint64_t offset = 0;
                std::string text;
                if (!AsciiValue(&reader, entry, &offset, &text) || text.size() < kDateLength) {
                    damaged = true;
                    return;
                }
                // Cuts off the terminator and anything after it, so the patch leaves those bytes
                // in place.
                text.resize(kDateLength);
                // An unknown date stays as it is and does not refuse the photo; the other dates
                // may still be shifted.
                if (IsUnknownDate(text)) return;
                std::string shifted;
                CivilTime time = {};
                if (!ParseDate(text, ':', ' ', &time)) {
                    damaged = true;
                    return;
                }
                if (!FormatDate(SecondsOf(time) + seconds, ':', ' ', &shifted)) {
                    out_of_range = true;
                    return;
                }
                // Turns the offset within the TIFF data into one within the whole photo.
                plan->patches.push_back({head.tiff + static_cast<size_t>(offset), shifted});
                int rank = entry.tag == kDateTimeOriginalTag    ? 0
                           : entry.tag == kDateTimeDigitizedTag ? 1
                                                                : 2;
                // The strict comparison keeps the first entry when a tag occurs twice, whatever
                // order the directories list the tags in.
                if (rank < taken_rank) {
                    taken_rank = rank;
                    plan->old_date = text;
                    plan->new_date = shifted;
                }
            });
            if (damaged || out_of_range) {
                SetRefusal(plan,
                           damaged ? DateShiftRefusal::DamagedDate : DateShiftRefusal::OutOfRange);
                return false;
            }
        }
    }
    // An EXIF date is required: a photo whose only dates are in XMP is refused here, before the
    // packet is looked at.
    if (plan->patches.empty()) {
        SetRefusal(plan, DateShiftRefusal::NoDate);
        return false;
    }
    // The XMP copies with a time to the second; a copy in another form (a
    // date alone, minutes without seconds) is left as it is.
    if (head.xmp != 0) {
        std::string packet(reinterpret_cast<const char*>(photo + head.xmp), head.xmp_size);
        for (const char* name : kXmpDateNames) {
            for (size_t start : XmpValueStarts(packet, name)) {
                // ISO 8601 as the standard has it, or the EXIF form some writers put there.
                CivilTime time = {};
                // Near the end of the packet substr gives fewer than 19 characters, which
                // ParseDate refuses. A zone suffix lies beyond the 19 characters and is kept:
                // "2024-05-01T10:00:00+02:00" keeps its "+02:00".
                std::string shifted, value = packet.substr(start, kDateLength);
                bool iso = ParseDate(value, '-', 'T', &time);
                if (!iso && !ParseDate(value, ':', ' ', &time)) continue;
                if (!FormatDate(SecondsOf(time) + seconds, iso ? '-' : ':', iso ? 'T' : ' ',
                                &shifted)) {
                    // One XMP copy that leaves the year range also drops the EXIF patches, so the
                    // copies cannot drift apart.
                    SetRefusal(plan, DateShiftRefusal::OutOfRange);
                    return false;
                }
                plan->patches.push_back({head.xmp + start, shifted});
            }
        }
    }
    return true;
}

// The plan must come from these same bytes, since its offsets are absolute. A patch reaching past
// the end is skipped.
void ApplyDateShift(std::vector<uint8_t>* photo, const DateShiftPlan& plan) {
    for (const DatePatch& patch : plan.patches)
        if (patch.offset + patch.text.size() <= photo->size())
            std::memcpy(photo->data() + patch.offset, patch.text.data(), patch.text.size());
}

// Builds a text of make, model and serial number for telling cameras apart. A serial number alone
// is not enough and gives an empty text.
std::string PhotoCameraOfBytes(const uint8_t* photo, size_t size) {
    PhotoHead head;
    if (!FindPhotoHead(photo, size, &head) || head.tiff == 0) return "";
    ByteReader reader = {};
    uint32_t first = 0;
    if (ReadTiffHeader(photo + head.tiff, head.tiff_size, &reader, &first) != TiffHeader::Valid)
        return "";
    std::string make, model, serial;
    WalkIfds(&reader, first, kIfdMain, [&](const IfdEntry& entry) {
        std::string* text = entry.ifd == Ifd::Zeroth && entry.tag == kMakeTag       ? &make
                            : entry.ifd == Ifd::Zeroth && entry.tag == kModelTag    ? &model
                            : entry.ifd == Ifd::Exif && entry.tag == kBodySerialTag ? &serial
                                                                                    : nullptr;
        uint64_t offset = 0;
        if (!text || !AsciiValue(&reader, entry, &offset, text)) return;
        // Cuts at the first NUL, then drops trailing blanks, so differently padded values compare
        // equal.
        text->resize(std::strlen(text->c_str()));
        while (!text->empty() && text->back() == ' ') text->pop_back();
    });
    if (make.empty() && model.empty()) return "";
    // Both line breaks are present even when a part is empty, so the parts keep their places.
    return make + "\n" + model + "\n" + serial;
}

// *opened lets the caller tell a file that cannot be opened from one that fails while being read.
// In the latter case *bytes holds what was read so far.
bool ReadPhotoBytes(const char* path, std::vector<uint8_t>* bytes, bool* opened) {
    bytes->clear();
    *opened = false;
    std::FILE* stream = OpenFileUtf8(path, "rb");
    if (!stream) return false;
    *opened = true;
    uint8_t block[1 << 16];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stream)) > 0)
        bytes->insert(bytes->end(), block, block + got);
    // fread gives 0 both at the end and on an error; only ferror tells them apart.
    bool ok = !std::ferror(stream);
    std::fclose(stream);
    return ok;
}

// user must point to a DateShiftWrite: its seconds are the input, and its plan is filled for the
// caller, including the reason for a refusal. Nothing goes to out unless the plan succeeds.
bool ShiftDatesInto(JpegFile* file, const char* source_path, CheckedWriter* out, void* user) {
    DateShiftWrite* write = static_cast<DateShiftWrite*>(user);
    std::vector<uint8_t> photo;
    bool opened = false;
    if (!ReadPhotoBytes(source_path, &photo, &opened)) {
        file->error = opened ? FileReadError : CannotOpenImage;
        write->plan.refusal = DateShiftRefusal::NotJpeg;
        return false;
    }
    if (!PlanDateShift(photo.data(), photo.size(), write->seconds, &write->plan)) {
        file->error = InvalidValue;
        return false;
    }
    ApplyDateShift(&photo, write->plan);
    return WriteChecked(out, photo.data(), photo.size());
}

// 0 means there is no text to show.
int DateShiftRefusalTextNumber(DateShiftRefusal refusal) {
    switch (refusal) {
        case DateShiftRefusal::None:
            return 0;
        case DateShiftRefusal::NotJpeg:
            return kTextDateShiftNotJpeg;
        case DateShiftRefusal::NoDate:
            return kTextDateShiftNoDate;
        case DateShiftRefusal::DamagedDate:
            return kTextDateShiftDamaged;
        case DateShiftRefusal::OutOfRange:
            return kTextDateShiftOutOfRange;
    }
    return 0;
}
