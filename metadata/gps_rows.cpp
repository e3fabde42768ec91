// The GPS rows of an EXIF block (portable engine). Each row may combine a
// value with its reference tag (latitude and N/S, altitude and above/below
// sea level); a value that cannot be read whole gives no row.
#include "metadata/gps_rows.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/readable_value.h"
#include "metadata/value_text.h"

namespace {

// GPS directory tags.
constexpr uint16_t kVersionId = 0x0000;
constexpr uint16_t kLatitudeRef = 0x0001;
constexpr uint16_t kLatitude = 0x0002;
constexpr uint16_t kLongitudeRef = 0x0003;
constexpr uint16_t kLongitude = 0x0004;
constexpr uint16_t kAltitudeRef = 0x0005;
constexpr uint16_t kAltitude = 0x0006;
constexpr uint16_t kTimeStamp = 0x0007;
constexpr uint16_t kSpeedRef = 0x000C;
constexpr uint16_t kSpeed = 0x000D;
constexpr uint16_t kDirectionRef = 0x0010;
constexpr uint16_t kDirection = 0x0011;
constexpr uint16_t kMapDatum = 0x0012;
constexpr uint16_t kProcessingMethod = 0x001B;
constexpr uint16_t kDateStamp = 0x001D;

// The escapes spell out UTF-8 bytes, so these marks do not depend on the character set the
// compiler assumes for the source.
constexpr const char* kDegree = "\xC2\xB0";          // U+00B0
constexpr const char* kMinuteMark = "\xE2\x80\xB2";  // U+2032 PRIME
constexpr const char* kSecondMark = "\xE2\x80\xB3";  // U+2033 DOUBLE PRIME

// One GPS entry's value: its type, count and bytes as stored.
struct GpsValue {
    uint16_t type;
    uint32_t count;
    // Points into the reader's data and is not owned; it must not outlive that data.
    const uint8_t* bytes;
    // Count times element size in bytes. ValueOf has checked that this many bytes lie inside the
    // data and that there is at least one.
    size_t size;
};

// Finds the bytes of a noted tag. entries.at gives the position of its directory entry: the tag
// number, the type at +2, the count at +4, and at +8 either the value itself or its offset. value
// is complete only when the result is true.
bool ValueOf(const ByteReader* tiff, const GpsEntries& entries, uint16_t tag, GpsValue* value) {
    if (tag >= kGpsTagLimit || !entries.seen[tag]) return false;
    uint64_t at = entries.at[tag];
    if (!Read16At(tiff, at + 2, &value->type) || !Read32At(tiff, at + 4, &value->count))
        return false;
    // Multiplied in 64 bits, because a count read from the file can be as high as 4294967295 and
    // the product would wrap in 32.
    uint64_t total = uint64_t(ExifElementSize(value->type)) * value->count;
    if (total == 0) return false;
    uint64_t offset = at + 8;
    // Up to four bytes sit in the entry itself, such as "N" and its zero. Anything longer, such as
    // three rationals of 8 bytes each, 24 in all, is stored elsewhere and the entry holds its
    // offset.
    if (total > 4) {
        uint32_t pointer = 0;
        if (!Read32At(tiff, at + 8, &pointer)) return false;
        offset = pointer;
    }
    // The offset and count come from the file, so the range is tested before a pointer is made
    // from them.
    if (!ByteRangeInside(tiff, offset, total)) return false;
    value->bytes = tiff->data + offset;
    value->size = static_cast<size_t>(total);
    return true;
}

// Element i of a RATIONAL value; false for another type, a missing element or
// a zero denominator.
bool RationalAt(const ByteReader* tiff, const GpsValue& value, uint32_t i, double* out) {
    if (value.type != ExifRational && value.type != ExifSrational) return false;
    // The numerator and denominator take four bytes each, so element 2 covers bytes 16 to 23.
    // Testing i against count first also keeps i + 1 from wrapping.
    if (i >= value.count || uint64_t(i + 1) * 8 > value.size) return false;
    uint32_t numerator = Decode32(value.bytes + 8 * i, tiff->little_endian);
    uint32_t denominator = Decode32(value.bytes + 8 * i + 4, tiff->little_endian);
    if (denominator == 0) return false;
    // The same 32 bits are read as signed for this type: 0xFFFFFFFF is -1 here and 4294967295 in a
    // RATIONAL.
    if (value.type == ExifSrational)
        *out = double(int32_t(numerator)) / double(int32_t(denominator));
    else
        *out = double(numerator) / double(denominator);
    return std::isfinite(*out);
}

// The first character of an ASCII reference value, or 0.
char ReferenceOf(const ByteReader* tiff, const GpsEntries& entries, uint16_t tag) {
    GpsValue value;
    if (!ValueOf(tiff, entries, tag, &value) || value.type != ExifAscii) return 0;
    // The first byte exists, since ValueOf refuses an empty value.
    return static_cast<char>(value.bytes[0]);
}

// An ASCII value up to its first zero byte, blanks at the end trimmed.
bool AsciiOf(const ByteReader* tiff, const GpsEntries& entries, uint16_t tag, std::string* text) {
    GpsValue value;
    if (!ValueOf(tiff, entries, tag, &value) || value.type != ExifAscii) return false;
    // The search is bounded by size, since a stored value need not contain a zero byte.
    const void* zero = std::memchr(value.bytes, 0, value.size);
    size_t length =
        zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - value.bytes) : value.size;
    text->assign(reinterpret_cast<const char*>(value.bytes), length);
    while (!text->empty() && text->back() == ' ') text->pop_back();
    // A value of blanks alone counts as missing. Without this the date row, which appends " UTC",
    // would show the zone with no date, as AppendRow drops only texts that are wholly empty.
    return !text->empty();
}

// Degrees, minutes and seconds (one to three rationals) as decimal degrees.
bool DegreesOf(const ByteReader* tiff, const GpsEntries& entries, uint16_t tag, double* degrees) {
    GpsValue value;
    if (!ValueOf(tiff, entries, tag, &value)) return false;
    // Parts the file leaves out stay 0, so a single rational is taken as degrees with a fraction.
    // 46, 3 and 25 give 46 + 3/60 + 25/3600 = 46.0569444.
    double parts[3] = {0, 0, 0};
    // At least 1, since ValueOf refuses a count of zero; elements after the third are ignored. One
    // unreadable element rejects the whole value rather than giving a shortened position.
    uint32_t used = value.count < 3 ? value.count : 3;
    for (uint32_t i = 0; i < used; ++i)
        if (!RationalAt(tiff, value, i, &parts[i])) return false;
    *degrees = parts[0] + parts[1] / 60 + parts[2] / 3600;
    return true;
}

// The format must take exactly one double. Text that does not fit the 64 bytes is cut by snprintf.
std::string Printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// 46.0569444 -> "46° 3′ 25.00″".
std::string DmsText(double degrees) {
    // Rounded once, before the split, so that 59.999 seconds carries into the minutes instead of
    // printing as 60.00. For 46.0569444 this gives 16580500: 46 whole degrees leave 20500, which
    // is 3 minutes of 6000 and 2500 hundredths, or 25.00 seconds.
    double hundredths = std::round(degrees * 360000.0);  // of a second of arc
    double whole = std::floor(hundredths / 360000.0);
    double rest = hundredths - whole * 360000.0;
    double minutes = std::floor(rest / 6000.0);
    double seconds = (rest - minutes * 6000.0) / 100.0;
    return Printed("%.0f", whole) + kDegree + " " + Printed("%.0f", minutes) + kMinuteMark + " " +
           Printed("%.2f", seconds) + kSecondMark;
}

// A coordinate row: "46.056946° N (46° 3′ 25.00″ N)". The reference's letter
// comes from the texts (N S E W in English); an unknown reference is shown as
// it stands and leaves the sign positive.
std::string CoordinateText(double degrees, char reference, char negative, int positive_text,
                           int negative_text, double* signed_degrees) {
    // Stays empty for a reference of 0, which ReferenceOf returns for a missing one, and for bytes
    // outside the printable range; the row then shows the degrees without a letter.
    std::string letter;
    if (reference == negative)
        letter = TableText(negative_text);
    else if (reference == static_cast<char>(negative == 'S' ? 'N' : 'E'))
        letter = TableText(positive_text);
    else if (reference >= 0x21 && reference <= 0x7E)
        letter = std::string(1, reference);
    *signed_degrees = reference == negative ? -degrees : degrees;
    // Carries its own leading blank, so that no stray blank is left when there is no letter.
    std::string suffix = letter.empty() ? "" : " " + letter;
    return Printed("%.6f", degrees) + kDegree + suffix + " (" + DmsText(degrees) + suffix + ")";
}

void AppendRow(std::vector<GpsRowText>* rows, int row, const std::string& text) {
    if (!text.empty()) rows->push_back({row, text});
}

// "14:03:25" or "14:03:25.5" of three rationals. Some writers give the
// minutes (or hours) with a fraction and the seconds as 0: the time is
// taken as a whole, to the nanosecond as exiftool does, and split again.
bool TimeText(const ByteReader* tiff, const GpsEntries& entries, std::string* text) {
    GpsValue value;
    double parts[3];
    if (!ValueOf(tiff, entries, kTimeStamp, &value) || value.count < 3) return false;
    // One missing, unreadable or negative part rejects the time as a whole.
    for (uint32_t i = 0; i < 3; ++i)
        if (!RationalAt(tiff, value, i, &parts[i]) || parts[i] < 0) return false;
    // Whole seconds, then the fraction to the nanosecond (a carry moves up).
    double total = (parts[0] * 60 + parts[1]) * 60 + parts[2];
    if (!std::isfinite(total)) return false;
    // With 14, 3.5 and 0 the total is 50610 seconds: 14 hours take 50400, 3 minutes take 180, and
    // 30 seconds remain, giving "14:03:30".
    double whole = std::floor(total);
    double nanoseconds = std::round((total - whole) * 1e9);
    // A fraction such as 0.9999999996 rounds up to a full second. It is moved into whole before
    // the split, so 59 seconds with that fraction becomes the next minute and not a count of 60.
    if (nanoseconds >= 1e9) {
        whole += 1;
        nanoseconds = 0;
    }
    double hours = std::floor(whole / 3600);
    double minutes = std::floor((whole - hours * 3600) / 60);
    double seconds = whole - hours * 3600 - minutes * 60 + nanoseconds / 1e9;
    char clock[64];
    std::snprintf(clock, sizeof clock, "%02.0f:%02.0f:", hours, minutes);
    std::string second_text = DecimalText(seconds, 9);
    // DecimalText does not pad, so 5.5 seconds needs the zero in front to read "05.5".
    if (seconds < 10) second_text = "0" + second_text;
    *text = std::string(clock) + second_text + " UTC";
    return true;
}

}  // namespace

// Must run before the first NoteGpsEntry, which relies on the seen flags being false.
void ClearGpsEntries(GpsEntries* entries) {
    std::memset(entries, 0, sizeof *entries);
}

// The first entry of a repeated tag wins. The limit guards the seen and at arrays, and tags beyond
// it are dropped without notice. at is the position of the directory entry, not of its value.
void NoteGpsEntry(GpsEntries* entries, uint16_t tag, uint64_t at) {
    if (tag >= kGpsTagLimit || entries->seen[tag]) return;
    entries->seen[tag] = true;
    entries->at[tag] = at;
}

// Prints with a fixed number of decimals, then drops the zeros that say nothing: 46.5 with 8
// decimals gives "46.5" and 12 with 3 gives "12".
std::string DecimalText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    // Zeros are removed only behind a decimal point; with 0 decimals, 100 must not shrink to "1".
    if (result.find('.') != std::string::npos) {
        while (result.back() == '0') result.pop_back();
        if (result.back() == '.') result.pop_back();
    }
    // A small negative value can round to nothing: -0.001 with 2 decimals prints as "-0.00" and is
    // trimmed to "-0".
    if (result == "-0") result = "0";
    return result;
}

// Builds the rows in a fixed order, whatever the order of the entries in the file. Each value is
// read on its own, so one that fails leaves out its row without stopping the others. fix is reset
// first and keeps its zeros for whatever the file does not state.
std::vector<GpsRowText> GpsRows(const ByteReader* tiff, const GpsEntries& entries, GpsFix* fix) {
    std::vector<GpsRowText> rows;
    *fix = GpsFix{};
    GpsValue value;
    if (ValueOf(tiff, entries, kVersionId, &value) && value.type == ExifByte && value.count == 4)
        AppendRow(&rows, kGpsVersionRow,
                  std::to_string(value.bytes[0]) + "." + std::to_string(value.bytes[1]) + "." +
                      std::to_string(value.bytes[2]) + "." + std::to_string(value.bytes[3]));

    double latitude = 0, longitude = 0, signed_latitude = 0, signed_longitude = 0;
    bool has_latitude = DegreesOf(tiff, entries, kLatitude, &latitude);
    bool has_longitude = DegreesOf(tiff, entries, kLongitude, &longitude);
    if (has_latitude)
        AppendRow(&rows, kGpsLatitudeRow,
                  CoordinateText(latitude, ReferenceOf(tiff, entries, kLatitudeRef), 'S',
                                 kTextNorth, kTextNorth + 1, &signed_latitude));
    // The letters are four neighbouring texts from kTextNorth on, in the order north, south, east,
    // west; these offsets depend on that order.
    if (has_longitude)
        AppendRow(&rows, kGpsLongitudeRow,
                  CoordinateText(longitude, ReferenceOf(tiff, entries, kLongitudeRef), 'W',
                                 kTextNorth + 2, kTextNorth + 3, &signed_longitude));
    // The position needs both coordinates, within these limits. The rows above do not: a lone
    // latitude, or one of 95 degrees, is still shown but leaves has_position at 0.
    if (has_latitude && has_longitude && latitude <= 90 && longitude <= 180) {
        fix->has_position = 1;
        fix->latitude = signed_latitude;
        fix->longitude = signed_longitude;
    }

    double altitude = 0;
    if (ValueOf(tiff, entries, kAltitude, &value) && RationalAt(tiff, value, 0, &altitude)) {
        GpsValue reference;
        // A missing reference, another type or any value but 1 counts as above sea level. The row
        // shows the number as read and puts the side in words, while fix carries it in the sign:
        // 12.5 below sea level is stored as -12.5.
        bool below = ValueOf(tiff, entries, kAltitudeRef, &reference) &&
                     reference.type == ExifByte && reference.bytes[0] == 1;
        AppendRow(&rows, kGpsAltitudeRow,
                  DecimalText(altitude, 2) + " m " +
                      TableText(below ? kTextBelowSeaLevel : kTextAboveSeaLevel));
        fix->has_altitude = 1;
        fix->altitude = below ? -altitude : altitude;
    }

    std::string text;
    if (TimeText(tiff, entries, &text)) AppendRow(&rows, kGpsTimeRow, text);
    if (AsciiOf(tiff, entries, kDateStamp, &text)) AppendRow(&rows, kGpsDateRow, text + " UTC");

    double speed = 0;
    if (ValueOf(tiff, entries, kSpeed, &value) && RationalAt(tiff, value, 0, &speed)) {
        char reference = ReferenceOf(tiff, entries, kSpeedRef);
        // An offset from kTextKilometresPerHour, so the three unit texts must keep neighbouring
        // numbers. A missing or unknown reference falls back to kilometres per hour.
        int unit = reference == 'M' ? 1 : reference == 'N' ? 2 : 0;
        AppendRow(&rows, kGpsSpeedRow,
                  DecimalText(speed, 2) + " " + TableText(kTextKilometresPerHour + unit));
    }

    double direction = 0;
    if (ValueOf(tiff, entries, kDirection, &value) && RationalAt(tiff, value, 0, &direction)) {
        char reference = ReferenceOf(tiff, entries, kDirectionRef);
        text = DecimalText(direction, 2) + kDegree;
        // With any other reference the direction stands alone, without a claim about which north
        // it is measured from.
        if (reference == 'T' || reference == 'M')
            text += std::string(" (") +
                    TableText(reference == 'T' ? kTextTrueNorth : kTextMagneticNorth) + ")";
        AppendRow(&rows, kGpsDirectionRow, text);
    }

    if (AsciiOf(tiff, entries, kMapDatum, &text)) AppendRow(&rows, kGpsDatumRow, text);

    if (ValueOf(tiff, entries, kProcessingMethod, &value) && value.type == ExifUndefined) {
        // Most writers give the character-code header; some the bare name.
        if (!DecodeCharacterCode(value.bytes, value.size, tiff->little_endian, &text)) {
            const void* zero = std::memchr(value.bytes, 0, value.size);
            size_t length =
                zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - value.bytes)
                     : value.size;
            text.clear();
            // A single byte outside printable ASCII sets length to 0, which ends the loop and
            // leaves text empty, so AppendRow adds nothing. "GPS" followed by a zero byte passes
            // as "GPS".
            for (size_t i = 0; i < length; ++i)
                if (value.bytes[i] < 0x20 || value.bytes[i] >= 0x7F) length = 0;
            text.assign(reinterpret_cast<const char*>(value.bytes), length);
        }
        AppendRow(&rows, kGpsMethodRow, text);
    }
    return rows;
}

// The coordinates appear twice: mlat and mlon place the marker, and the part after "#map=" centres
// the map on it at zoom 16. Both are signed decimal degrees, south and west negative, in plain
// notation without an exponent.
std::string OpenStreetMapUrl(double latitude, double longitude) {
    std::string lat = DecimalText(latitude, 6), lon = DecimalText(longitude, 6);
    return "https://www.openstreetmap.org/?mlat=" + lat + "&mlon=" + lon + "#map=16/" + lat + "/" +
           lon;
}
