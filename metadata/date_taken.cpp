// The date taken of a photo: the date tags of the EXIF block, checked field by
// field, with the fallbacks from the original to the digitized to the
// modification date (portable engine).
#include "metadata/date_taken.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "base/byte_reader.h"
#include "codec/segment_walk.h"
#include "metadata/ifd_walk.h"

namespace {

constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeUndefined = 7;
constexpr size_t kMaxSegmentBytes = 65533;

// The date tags in the order they are tried, each with its sub-second and
// offset companions.
struct DateTags {
    uint16_t date;
    uint16_t subsec;
    uint16_t offset;
    DateTakenSource source;
};

constexpr DateTags kDateTags[] = {
    {0x9003, 0x9291, 0x9011, FromDateTimeOriginal},
    {0x9004, 0x9292, 0x9012, FromDateTimeDigitized},
    {0x0132, 0x9290, 0x9010, FromDateTime},
};

// A text value found in the directories: where it starts and how many bytes
// the entry's count gives (with the value bounded by the block).
struct TextValue {
    const uint8_t* bytes;
    size_t count;
};

struct FoundTags {
    TextValue values[9];  // date, subsec, offset per row of kDateTags
};

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLength(int month, int year) {
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kLengths[month - 1];
}

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// count digits at text; false when one is not a digit.
bool Digits(const uint8_t* text, int count, int* value) {
    int result = 0;
    for (int i = 0; i < count; ++i) {
        if (!IsDigit(text[i])) return false;
        result = result * 10 + (text[i] - '0');
    }
    *value = result;
    return true;
}

// The rest of a text value may only be padding: NUL bytes or blanks.
bool OnlyPadding(const uint8_t* text, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (text[i] != 0 && text[i] != ' ') return false;
    return true;
}

// "YYYY:MM:DD HH:MM:SS" (the date may also be joined by '-' or '/', the two
// halves by 'T'). A date of zeros or blanks, or any field out of range, is no date.
bool ParseDateText(TextValue value, DateTaken* date) {
    if (!value.bytes || value.count < 19) return false;
    const uint8_t* t = value.bytes;
    auto date_separator = [](uint8_t c) { return c == ':' || c == '-' || c == '/'; };
    if (!date_separator(t[4]) || t[7] != t[4] || (t[10] != ' ' && t[10] != 'T') || t[13] != ':' ||
        t[16] != ':')
        return false;
    int year, month, day, hour, minute, second;
    if (!Digits(t, 4, &year) || !Digits(t + 5, 2, &month) || !Digits(t + 8, 2, &day) ||
        !Digits(t + 11, 2, &hour) || !Digits(t + 14, 2, &minute) || !Digits(t + 17, 2, &second))
        return false;
    if (!OnlyPadding(t + 19, value.count - 19)) return false;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > MonthLength(month, year) ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    date->year = static_cast<int16_t>(year);
    date->month = static_cast<uint8_t>(month);
    date->day = static_cast<uint8_t>(day);
    date->hour = static_cast<uint8_t>(hour);
    date->minute = static_cast<uint8_t>(minute);
    date->second = static_cast<uint8_t>(second);
    return true;
}

// Sub-seconds are the decimal digits of a fraction ("5" is half a second):
// blanks before, padding after; the first three digits give milliseconds.
int ParseSubsecText(TextValue value) {
    if (!value.bytes) return -1;
    size_t at = 0;
    while (at < value.count && value.bytes[at] == ' ') ++at;
    size_t first = at;
    int millisecond = 0;
    while (at < value.count && IsDigit(value.bytes[at])) {
        if (at - first < 3) millisecond = millisecond * 10 + (value.bytes[at] - '0');
        ++at;
    }
    size_t digits = at - first;
    if (digits == 0 || !OnlyPadding(value.bytes + at, value.count - at)) return -1;
    for (size_t i = digits; i < 3; ++i) millisecond *= 10;
    return millisecond;
}

// "+HH:MM" or "-HH:MM"; blanks or anything else is no offset.
bool ParseOffsetText(TextValue value, int16_t* minutes) {
    if (!value.bytes || value.count < 6) return false;
    const uint8_t* t = value.bytes;
    int hours, mins;
    if ((t[0] != '+' && t[0] != '-') || t[3] != ':' || !Digits(t + 1, 2, &hours) ||
        !Digits(t + 4, 2, &mins))
        return false;
    if (!OnlyPadding(t + 6, value.count - 6) || hours > 23 || mins > 59) return false;
    int total = hours * 60 + mins;
    *minutes = static_cast<int16_t>(t[0] == '-' ? -total : total);
    return true;
}

// Records the entry when its tag is one of the date tags and its value is
// text lying wholly inside the block. The first entry of a tag wins.
void NoteEntry(const ByteReader* reader, const IfdEntry& entry, FoundTags* found) {
    int slot = -1;
    for (int row = 0; row < 3; ++row) {
        if (entry.tag == kDateTags[row].date) slot = row * 3;
        if (entry.tag == kDateTags[row].subsec) slot = row * 3 + 1;
        if (entry.tag == kDateTags[row].offset) slot = row * 3 + 2;
    }
    if (slot < 0 || found->values[slot].bytes) return;
    if (entry.type != kTypeAscii && entry.type != kTypeUndefined) return;
    uint64_t value_offset = 0;
    uint64_t size = 0;
    if (!IfdValueRange(reader, entry, 1, &value_offset, &size)) return;
    found->values[slot] = {reader->data + value_offset, static_cast<size_t>(size)};
}

}  // namespace

void ParseDateTaken(const uint8_t* block, size_t size, DateTaken* date) {
    std::memset(date, 0, sizeof *date);
    date->millisecond = -1;
    if (size < 10) return;
    const uint8_t* tiff = block + 2;
    ByteReader reader = {};
    uint32_t first_directory = 0;
    if (ReadTiffHeader(tiff, size - 2, &reader, &first_directory) != TiffHeader::Valid) return;

    // The 0th directory, then the Exif sub-directory it points to.
    FoundTags found = {};
    WalkIfds(&reader, first_directory, kIfdMain,
             [&](const IfdEntry& entry) { NoteEntry(&reader, entry, &found); });

    for (int row = 0; row < 3; ++row) {
        DateTaken candidate = *date;
        if (!ParseDateText(found.values[row * 3], &candidate)) continue;
        candidate.source = kDateTags[row].source;
        candidate.millisecond = static_cast<int16_t>(ParseSubsecText(found.values[row * 3 + 1]));
        candidate.has_offset =
            ParseOffsetText(found.values[row * 3 + 2], &candidate.offset_minutes) ? 1 : 0;
        *date = candidate;
        return;
    }
}

bool ReadDateTakenStream(std::FILE* stream, DateTaken* date) {
    ParseDateTaken(nullptr, 0, date);
    uint8_t head[2];
    if (std::fread(head, 1, 2, stream) != 2 || head[0] != 0xFF || head[1] != kMarkerSoi)
        return false;
    JpegStream* in = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
    if (!in) return true;
    JpegStreamBegin(in, stream);
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in, JpegStreamTell(in));
    JpegSegment segment;
    // The EXIF block stands before the image data: the first EXIF segment
    // decides, and a scan or the end ends the search.
    while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
        if (segment.code == kMarkerSos || segment.code == kMarkerEoi || segment.length < 2) break;
        if (segment.code != kMarkerApp1) continue;
        uint8_t* payload = static_cast<uint8_t*>(std::malloc(kMaxSegmentBytes));
        if (!payload) break;
        size_t got = ReadSegmentPayload(&walk, segment, payload, kMaxSegmentBytes);
        bool is_exif = IsExifPayload(payload, got);
        if (is_exif) ParseDateTaken(payload + 4, got - 4, date);
        std::free(payload);
        if (is_exif) break;
    }
    JpegStreamEnd(in);
    std::free(in);
    return true;
}

bool ReadDateTaken(const char* path, DateTaken* date) {
    std::FILE* stream = OpenFileUtf8(path, "rb");
    if (!stream) {
        ParseDateTaken(nullptr, 0, date);
        return false;
    }
    bool ok = ReadDateTakenStream(stream, date);
    std::fclose(stream);
    return ok;
}

void FormatDateTaken(const DateTaken* date, char* text, size_t size) {
    if (size == 0) return;
    if (date->source == NoDateTaken) {
        std::snprintf(text, size, "-");
        return;
    }
    int used = std::snprintf(text, size, "%04d-%02d-%02d %02d:%02d:%02d", date->year, date->month,
                             date->day, date->hour, date->minute, date->second);
    if (used < 0 || static_cast<size_t>(used) >= size) return;
    if (date->millisecond >= 0) {
        int more = std::snprintf(text + used, size - used, ".%03d", date->millisecond);
        if (more < 0 || static_cast<size_t>(used + more) >= size) return;
        used += more;
    }
    if (date->has_offset) {
        int minutes = date->offset_minutes < 0 ? -date->offset_minutes : date->offset_minutes;
        std::snprintf(text + used, size - used, "%c%02d:%02d", date->offset_minutes < 0 ? '-' : '+',
                      minutes / 60, minutes % 60);
    }
}

int64_t DateTakenSortKey(const DateTaken* date) {
    if (date->source == NoDateTaken) return INT64_MAX;
    // Days from 0001-01-01 by the proleptic Gregorian calendar.
    int64_t y = date->year;
    int64_t days = (y - 1) * 365 + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400;
    for (int m = 1; m < date->month; ++m) days += MonthLength(m, date->year);
    days += date->day - 1;
    int64_t seconds = days * 86400 + date->hour * 3600 + date->minute * 60 + date->second;
    return seconds * 1000 + (date->millisecond > 0 ? date->millisecond : 0);
}
