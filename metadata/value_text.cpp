// Value texts: EXIF values with units and enumerations, integers and file sizes (portable engine).
#include "metadata/value_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct EnumText {
    int32_t value;
    const char* text;
};

// Ties a catalogue index to its table of names. The count travels along because the pointer no
// longer knows the length of the array.
struct TagEnum {
    int tag_index;
    const EnumText* texts;
    size_t count;
};

// Expands to two initializers, pointer and count, so it belongs inside the braces of a TagEnum.
// The name must be an array in scope; with a pointer sizeof would give a wrong count.
#define ENUM_TABLE(name) name, sizeof name / sizeof name[0]

const EnumText kResolutionUnit[] = {{2, "inches"}, {3, "cm"}};
const EnumText kYCbCrPositioning[] = {{1, "centered"}, {2, "co-sitted"}};
const EnumText kExposureProgram[] = {
    {1, "Manual"},           {2, "Normal program"},   {3, "Aperture priority"},
    {4, "Shutter priority"}, {5, "Creative program"}, {6, "Action program"},
    {7, "Portrait mode"},    {8, "Landscape mode"}};
const EnumText kMeteringMode[] = {{1, "Average"}, {2, "CenterWeightedAverage"},
                                  {3, "Spot"},    {4, "MultiSpot"},
                                  {5, "Pattern"}, {6, "Partial"}};
// The fluorescent texts hold an en dash (U+2013).
const EnumText kLightSource[] = {
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten (incandescent light)"},
    {4, "Flash"},
    {9, "Fine weather"},
    {10, "Cloudy weather"},
    {11, "Shade"},
    {12, "Daylight fluorescent (D 5700 \xE2\x80\x93 7100K)"},
    {13, "Day white fluorescent (N 4600 \xE2\x80\x93 5400K)"},
    {14, "Cool white fluorescent (W 3900 \xE2\x80\x93 4500K)"},
    {15, "White fluorescent (WW 3200 \xE2\x80\x93 3700K)"},
    {17, "Standard light A"},
    {18, "Standard light B"},
    {19, "Standard light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {23, "D50"},
    {24, "ISO studio tungsten"},
    {255, "other light source"},
};
// Values are matched whole, not bit by bit, so a combination that is not listed, such as 8, shows
// its number alone.
const EnumText kFlash[] = {
    {0, "Flash did not fire"},
    {1, "Flash fired"},
    {5, "Strobe return light not detected"},
    {7, "Strobe return light detected"},
    {9, "Flash fired, compulsory flash mode"},
    {13, "Flash fired, compulsory flash mode, return light not detected"},
    {15, "Flash fired, compulsory flash mode, return light detected"},
    {16, "Flash did not fire, compulsory flash mode"},
    {24, "Flash did not fire, auto mode"},
    {25, "Flash fired, auto mode"},
    {29, "Flash fired, auto mode, return light not detected"},
    {31, "Flash fired, auto mode, return light detected"},
    {32, "No flash function"},
    {65, "Flash fired, red-eye reduction mode"},
    {69, "Flash fired, red-eye reduction mode, return light not detected"},
    {71, "Flash fired, red-eye reduction mode, return light detected"},
    {73, "Flash fired, compulsory flash mode, red-eye reduction mode"},
    {77, "Flash fired, compulsory flash mode, red-eye reduction mode, return light not detected"},
    {79, "Flash fired, compulsory flash mode, red-eye reduction mode, return light detected"},
    {89, "Flash fired, auto mode, red-eye reduction mode"},
    {93, "Flash fired, auto mode, return light not detected, red-eye reduction mode"},
    {95, "Flash fired, auto mode, return light detected, red-eye reduction mode"},
};
// The -1 stands for a stored 65535: FormatElement reads a Short as signed, so 0xFFFF arrives here
// as -1.
const EnumText kColorSpace[] = {{1, "sRGB"}, {-1, "Uncalibrated"}};
const EnumText kSensingMethod[] = {{2, "One-chip color area sensor"},
                                   {3, "Two-chip color area sensor"},
                                   {4, "Three-chip color area sensor"},
                                   {5, "Color sequential area sensor"},
                                   {7, "Trilinear sensor"},
                                   {8, "Color sequential linear sensor"}};
const EnumText kSceneType[] = {{1, "A directly photographed image"}};
const EnumText kExposureMode[] = {
    {0, "Auto exposure"}, {1, "Manual exposure"}, {2, "Auto bracket"}};
const EnumText kWhiteBalance[] = {{0, "Auto white balance"}, {1, "Manual white balance"}};
const EnumText kSceneCaptureType[] = {
    {0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"}};
const EnumText kGainControl[] = {{0, "None"},
                                 {1, "Low gain up"},
                                 {2, "High gain up"},
                                 {3, "Low gain down"},
                                 {4, "High gain down"}};
const EnumText kNormalSoftHard[] = {{0, "Normal"}, {1, "Soft"}, {2, "Hard"}};
const EnumText kSaturation[] = {{0, "Normal"}, {1, "Low saturation"}, {2, "High saturation"}};
const EnumText kSubjectDistanceRange[] = {
    {0, "Unknown"}, {1, "Macro"}, {2, "Close view"}, {3, "Distant view"}};

// The first member is the index in the tag catalogue, not the EXIF tag number. A change in the
// catalogue's numbering must be followed here, in TagUnit and in kCopyrightIndex. The order of the
// rows does not matter, since no index occurs twice.
const TagEnum kEnumerations[] = {
    {15, ENUM_TABLE(kResolutionUnit)},
    {22, ENUM_TABLE(kYCbCrPositioning)},
    {26, ENUM_TABLE(kExposureProgram)},
    {41, ENUM_TABLE(kMeteringMode)},
    {42, ENUM_TABLE(kLightSource)},
    {43, ENUM_TABLE(kFlash)},
    {49, ENUM_TABLE(kColorSpace)},
    {60, ENUM_TABLE(kSensingMethod)},
    {62, ENUM_TABLE(kSceneType)},
    {65, ENUM_TABLE(kExposureMode)},
    {66, ENUM_TABLE(kWhiteBalance)},
    {68, ENUM_TABLE(kSceneCaptureType)},
    {69, ENUM_TABLE(kGainControl)},
    {70, ENUM_TABLE(kNormalSoftHard)},
    {71, ENUM_TABLE(kSaturation)},
    {72, ENUM_TABLE(kNormalSoftHard)},
    {74, ENUM_TABLE(kSubjectDistanceRange)},
};

// Also keyed by catalogue index. nullptr means no unit, which is one of the conditions for the
// fast path of undefined bytes.
const char* TagUnit(int tag_index) {
    switch (tag_index) {
        case 24:
        case 35:
            return "s";
        case 40:
            return "m";
        case 44:
            return "mm";
        default:
            return nullptr;
    }
}

// The pointer leads into the static table, so nobody frees it; nullptr when the tag's values have
// no names.
const TagEnum* TagEnumeration(int tag_index) {
    for (const TagEnum& entry : kEnumerations)
        if (entry.tag_index == tag_index) return &entry;
    return nullptr;
}

// nullptr for a value without a name; the caller then leaves the bare number standing.
const char* EnumerationText(const TagEnum* enumeration, int32_t value) {
    for (size_t i = 0; i < enumeration->count; ++i)
        if (enumeration->texts[i].value == value) return enumeration->texts[i].text;
    return nullptr;
}

// A quotient truncated toward zero, held inside the 32-bit range.
int32_t TruncatedQuotient(double quotient) {
    // Converting a double outside the range of int32_t is undefined behaviour, so both ends are
    // clamped before the cast. The negated comparison is what catches NaN, for which every
    // ordering comparison is false.
    if (!(quotient > -2147483648.0)) return INT32_MIN;  // also NaN
    if (quotient >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(quotient);
}

// Decimal digits of an unsigned number ("%u"); returns the length.
size_t UnsignedText(uint32_t value, char* text) {
    // Ten digits hold the largest value, 4294967295. The caller's text needs eleven bytes with the
    // closing zero.
    char digits[10];
    size_t count = 0;
    // Runs at least once, so that 0 gives "0" and not an empty text.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    // The digits were found lowest first: 405 was collected as 5, 0, 4 and is turned round here.
    for (size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = 0;
    return count;
}

// "%d" of a signed number.
size_t SignedText(int32_t value, char* text) {
    if (value >= 0) return UnsignedText(static_cast<uint32_t>(value), text);
    text[0] = '-';
    // The negation is done unsigned because -INT32_MIN does not fit an int32_t; 0u - 0x80000000
    // gives 2147483648, the right digits.
    return 1 + UnsignedText(0u - static_cast<uint32_t>(value), text + 1);
}

// One element's text and numeric value; returns the text's length. Integers
// and bytes are converted here (maker notes hold thousands of elements);
// only the quotients go through snprintf.
size_t FormatElement(int type, const uint8_t* p, char* text, size_t text_size, int32_t* numeric) {
    static const char kHex[] = "0123456789abcdef";
    switch (type) {
        case ExifByte:
            *numeric = *p;
            return UnsignedText(*p, text);
        case ExifUndefined:
            *numeric = *p;
            text[0] = kHex[*p >> 4];
            text[1] = kHex[*p & 15];
            text[2] = 0;
            return 2;
        case ExifShort: {
            int16_t value;
            // memcpy because p need not be aligned. The bytes are taken in the machine's own
            // order, so they must already be in it.
            std::memcpy(&value, p, 2);
            *numeric = value;
            return SignedText(value, text);
        }
        case ExifLong: {
            uint32_t value;
            std::memcpy(&value, p, 4);
            *numeric = static_cast<int32_t>(value);
            // The text is unsigned while the numeric value wraps: 4294967295 prints in full but is
            // looked up as -1.
            return UnsignedText(value, text);
        }
        case ExifSlong: {
            int32_t value;
            std::memcpy(&value, p, 4);
            *numeric = value;
            return SignedText(value, text);
        }
        case ExifRational:
        case ExifSrational: {
            double quotient = 0;
            if (type == ExifRational) {
                uint32_t parts[2];
                std::memcpy(parts, p, 8);
                // A zero denominator leaves the quotient at 0, so the element reads "0" instead of
                // infinity or NaN.
                if (parts[1] != 0)
                    quotient = static_cast<double>(parts[0]) / static_cast<double>(parts[1]);
            } else {
                int32_t parts[2];
                std::memcpy(parts, p, 8);
                if (parts[1] != 0)
                    quotient = static_cast<double>(parts[0]) / static_cast<double>(parts[1]);
            }
            // Eight significant digits without trailing zeros: 1/200 gives "0.005", 1/3 gives
            // "0.33333333". The numeric value is the truncated quotient, so 28/10 shows "2.8" but
            // counts as 2.
            int length = std::snprintf(text, text_size, "%.8g", quotient);
            *numeric = TruncatedQuotient(quotient);
            return length > 0 ? static_cast<size_t>(length) : 0;
        }
        default:
            text[0] = 0;
            return 0;
    }
}

// AppendText with the piece's length known.
size_t AppendPiece(TextBuffer* buffer, const char* piece, size_t piece_length,
                   bool with_separator) {
    // An empty piece adds nothing, not even a separator.
    if (piece_length == 0) return 0;
    // The separator goes between pieces, so the first one in an empty buffer gets none.
    size_t separator = with_separator && buffer->length > 0 ? 2 : 0;
    // The length leaves out the closing zero, hence the 1. With 60 characters held, a separator
    // and a piece of 5, 68 bytes are needed and a capacity of 64 doubles to 128.
    size_t needed = buffer->length + separator + piece_length + 1;
    if (needed > buffer->capacity) {
        size_t capacity = buffer->capacity < 64 ? 64 : buffer->capacity;
        while (capacity < needed) capacity *= 2;
        // Kept in its own variable: when realloc fails the old block is still valid and still
        // owned by the buffer, which stays unchanged.
        char* grown = static_cast<char*>(std::realloc(buffer->text, capacity));
        if (!grown) return 0;
        buffer->text = grown;
        buffer->capacity = capacity;
    }
    // Worked out after the growth, since realloc may have moved the block.
    char* end = buffer->text + buffer->length;
    if (separator) {
        end[0] = ',';
        end[1] = ' ';
    }
    std::memcpy(end + separator, piece, piece_length);
    end[separator + piece_length] = 0;
    buffer->length += separator + piece_length;
    return separator + piece_length;
}

}  // namespace

// 0 marks a type without a known element size; FormatExifValue then formats no element and returns
// nullptr.
int ExifElementSize(int type) {
    switch (type) {
        case ExifByte:
        case ExifAscii:
        case ExifUndefined:
            return 1;
        case ExifShort:
            return 2;
        case ExifLong:
        case ExifSlong:
            return 4;
        case ExifRational:
        case ExifSrational:
            return 8;
        default:
            return 0;
    }
}

// The piece must end in a zero byte and must not lie inside the buffer's own text, which growing
// may move.
size_t AppendText(TextBuffer* buffer, const char* piece, bool with_separator) {
    if (!piece) return 0;
    return AppendPiece(buffer, piece, std::strlen(piece), with_separator);
}

namespace {

// Bytes of type Undefined without unit or names, the maker notes' tens of
// thousands of elements: "hh, hh, ..." written straight into a text of the
// exact length, as the element loop would.
char* UndefinedBytesText(const uint8_t* bytes, size_t elements) {
    static const char kHex[] = "0123456789abcdef";
    // Without this check 4 * 0 - 1 would wrap to the largest size_t.
    if (elements == 0) return nullptr;
    // Two digits for each element, two characters between neighbours and the closing zero: 2n +
    // 2(n - 1) + 1 = 4n - 1. Three elements, "01, 02, 03", take 11 bytes.
    char* text = static_cast<char*>(std::malloc(4 * elements - 1));
    if (!text) return nullptr;
    char* end = text;
    for (size_t i = 0; i < elements; ++i) {
        if (i > 0) {
            end[0] = ',';
            end[1] = ' ';
            end += 2;
        }
        end[0] = kHex[bytes[i] >> 4];
        end[1] = kHex[bytes[i] & 15];
        end += 2;
    }
    *end = 0;
    return text;
}

}  // namespace

namespace {

// The catalogue index of Copyright (0x8298).
constexpr int kCopyrightIndex = 23;

// A Copyright of two holders, "photographer\0editor" (the EXIF convention),
// as exiftool gives it: the first zero byte, with the blanks before it, a
// line break; the text ends at a second zero byte, without the blanks
// before it, and a line break left last goes.
char* CopyrightText(const uint8_t* bytes, size_t size) {
    const char* chars = reinterpret_cast<const char*>(bytes);
    size_t first = 0;
    while (first < size && chars[first] != 0) ++first;
    std::string text;
    // Without a zero byte the whole range is one holder, and blanks at its end stay.
    if (first == size) {
        text.assign(chars, size);
    } else {
        // For "Ann \0Bob \0" first is 4 and kept 3, second is 9 and end 8, which gives "Ann", a
        // line break and "Bob".
        size_t kept = first;
        while (kept > 0 && chars[kept - 1] == ' ') --kept;
        size_t second = first + 1;
        while (second < size && chars[second] != 0) ++second;
        size_t end = second;
        while (end > first + 1 && chars[end - 1] == ' ') --end;
        text.assign(chars, kept);
        // An empty or blank second part adds no line break, so "Ann\0" stays "Ann".
        if (end > first + 1) {
            text += '\n';
            text.append(chars + first + 1, end - first - 1);
        }
    }
    if (text.empty()) return nullptr;
    // Copied into a malloc block so that the caller can free it like the results of the other
    // paths.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

// The bytes must be in the machine's order. A count that claims more than size holds is cut to
// what is there, on each of the paths.
char* FormatExifValue(int tag_index, int type, uint32_t count, const uint8_t* bytes, size_t size) {
    if (type == ExifAscii && tag_index == kCopyrightIndex)
        return CopyrightText(bytes, count < size ? count : size);
    TextBuffer buffer = {nullptr, 0, 0};
    const char* unit = TagUnit(tag_index);
    const TagEnum* enumeration = TagEnumeration(tag_index);
    if (type == ExifUndefined && !unit && !enumeration)
        return UndefinedBytesText(bytes, count < size ? count : size);
    size_t element_size = static_cast<size_t>(ExifElementSize(type));
    // An ASCII entry counts its characters, yet it is appended whole, so it makes one pass;
    // otherwise the text would repeat for each character.
    uint64_t elements = type == ExifAscii ? 1 : count;
    char text[64];
    // Elements that do not lie wholly inside size are left out: three Shorts in 5 bytes give two.
    // The 64-bit index keeps the product from overflowing for the largest count.
    for (uint64_t i = 0; element_size > 0 && i < elements && (i + 1) * element_size <= size; ++i) {
        int32_t numeric = 0;
        if (type == ExifAscii) {
            // The whole text up to its first zero byte, once for the entry
            // (the bytes are followed by a zero byte).
            AppendText(&buffer, reinterpret_cast<const char*>(bytes), true);
        } else {
            size_t length =
                FormatElement(type, bytes + i * element_size, text, sizeof text, &numeric);
            AppendPiece(&buffer, text, length, true);
        }
        // The unit follows each element directly, as in "0.005s".
        if (unit) AppendText(&buffer, unit, false);
        // The name comes after the number, so a Flash value of 25 reads "25 - Flash fired, auto
        // mode".
        if (enumeration) {
            const char* name = EnumerationText(enumeration, numeric);
            if (name) {
                AppendText(&buffer, " - ", false);
                AppendText(&buffer, name, false);
            }
        }
    }
    if (buffer.length == 0) {
        std::free(buffer.text);
        return nullptr;
    }
    return buffer.text;
}

std::string IntToText(int32_t value) {
    return std::to_string(value);
}

// Divides by 1024 up to the fitting unit and shows about three digits, cut and not rounded: 1536
// bytes give "1.5 KB" and 1048575 give "1023 KB".
void FormatFileSize(uint64_t bytes, char* out, size_t out_size) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    uint64_t value = bytes;
    uint64_t remainder = 0;
    int unit = 0;
    // Stops at TB, the last unit, so larger sizes just get a larger number.
    while (value >= 1024 && unit < 4) {
        // Each pass replaces the remainder; what is left belongs to the last division and alone
        // makes the fraction.
        remainder = value % 1024;
        value /= 1024;
        unit += 1;
    }
    char fraction[4] = "";
    if (unit > 0) {
        // The remainder is at most 1023, so this is at most 99 and fits two digits.
        unsigned hundredths = static_cast<unsigned>(remainder * 100 / 1024);
        // Two decimals below 10, one below 100, none from there on.
        int digits = value < 10 ? 2 : value < 100 ? 1 : 0;
        // The padding keeps small fractions in place: 1075 bytes leave remainder 51, 4 hundredths,
        // and read "1.04 KB", not "1.4 KB".
        if (digits == 2) std::snprintf(fraction, sizeof fraction, "%02u", hundredths);
        if (digits == 1) std::snprintf(fraction, sizeof fraction, "%u", hundredths / 10);
        // Cuts zeros from the end: "50" becomes "5", and "00" becomes empty, so that 1024 bytes
        // read "1 KB" without a point.
        for (int i = digits - 1; i >= 0 && fraction[i] == '0'; --i) fraction[i] = 0;
    }
    if (fraction[0])
        std::snprintf(out, out_size, "%llu.%s %s", static_cast<unsigned long long>(value), fraction,
                      kUnits[unit]);
    else
        std::snprintf(out, out_size, "%llu %s", static_cast<unsigned long long>(value),
                      kUnits[unit]);
}
