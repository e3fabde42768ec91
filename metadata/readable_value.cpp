// Readable value texts of the EXIF catalogue (portable engine). The forms
// follow what photographers read elsewhere: exiftool's print conversions for
// exposure time, F number and focal length, signed EV for the exposure bias.
#include "metadata/readable_value.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/jis_x0208.h"
#include "metadata/value_text.h"

namespace {

// Catalogue indices of the tags with a readable form.
constexpr int kExposureTime = 24;
constexpr int kFNumber = 25;
constexpr int kExifVersion = 30;
constexpr int kComponentsConfiguration = 33;
constexpr int kExposureBias = 38;
constexpr int kFocalLength = 44;
constexpr int kUserComment = 47;
constexpr int kFlashpixVersion = 48;

char* OwnedCopy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The quotient of the first element of a RATIONAL or SRATIONAL value; false
// for a zero denominator or another type.
bool FirstQuotient(int type, const uint8_t* bytes, size_t size, double* quotient) {
    if (size < 8) return false;
    if (type == ExifRational) {
        uint32_t parts[2];
        std::memcpy(parts, bytes, 8);
        if (parts[1] == 0) return false;
        *quotient = static_cast<double>(parts[0]) / static_cast<double>(parts[1]);
        return true;
    }
    if (type == ExifSrational) {
        int32_t parts[2];
        std::memcpy(parts, bytes, 8);
        if (parts[1] == 0) return false;
        *quotient = static_cast<double>(parts[0]) / static_cast<double>(parts[1]);
        return true;
    }
    return false;
}

std::string Printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "%.1f" without a trailing ".0".
std::string OneDecimal(double value) {
    std::string text = Printed("%.1f", value);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

std::string ExposureTimeText(double seconds) {
    if (seconds < 0.25001)
        return "1/" + std::to_string(static_cast<long long>(0.5 + 1 / seconds)) + " s";
    return OneDecimal(seconds) + " s";
}

std::string ExposureBiasText(double ev) {
    std::string magnitude = Printed("%.1f", ev < 0 ? -ev : ev);
    if (magnitude == "0.0") return "0 EV";
    return (ev < 0 ? "\xE2\x88\x92" : "+") + magnitude + " EV";  // U+2212 MINUS SIGN
}

// "0221" -> "2.21", "0100" -> "1.0" (four digits, Undefined as the
// standard has it or ASCII as some writers store them).
bool VersionText(const uint8_t* bytes, size_t size, uint32_t count, std::string* text) {
    if (count < 4 || count > 5 || size < 4) return false;
    for (int i = 0; i < 4; ++i)
        if (bytes[i] < '0' || bytes[i] > '9') return false;
    int major = (bytes[0] - '0') * 10 + (bytes[1] - '0');
    *text = std::to_string(major) + "." + static_cast<char>(bytes[2]);
    if (bytes[3] != '0') *text += static_cast<char>(bytes[3]);
    return true;
}

bool ComponentsText(const uint8_t* bytes, size_t size, uint32_t count, std::string* text) {
    static const char* const kNames[] = {nullptr, "Y", "Cb", "Cr", "R", "G", "B"};
    size_t elements = count < size ? count : size;
    text->clear();
    for (size_t i = 0; i < elements; ++i) {
        if (bytes[i] > 6) return false;
        if (bytes[i] == 0) continue;
        if (!text->empty()) *text += ' ';
        *text += kNames[bytes[i]];
    }
    return !text->empty();
}

void AppendUtf8(std::string* text, uint32_t code) {
    if (code < 0x80) {
        *text += static_cast<char>(code);
    } else if (code < 0x800) {
        *text += static_cast<char>(0xC0 | (code >> 6));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *text += static_cast<char>(0xE0 | (code >> 12));
        *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *text += static_cast<char>(0xF0 | (code >> 18));
        *text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UCS-2 / UTF-16 characters to UTF-8, up to the first zero character. Some
// cameras write a Unicode comment in the other byte order than their block:
// the order in which more characters fall below U+0100 (Latin text) is taken.
std::string Utf16Text(const uint8_t* bytes, size_t size, bool little_endian) {
    size_t units = size / 2;
    auto unit_at = [&](size_t i, bool little) -> uint32_t {
        return little ? uint32_t(bytes[2 * i]) | uint32_t(bytes[2 * i + 1]) << 8
                      : uint32_t(bytes[2 * i]) << 8 | uint32_t(bytes[2 * i + 1]);
    };
    size_t latin = 0, latin_swapped = 0;
    for (size_t i = 0; i < units; ++i) {
        uint32_t unit = unit_at(i, little_endian);
        if (unit == 0) break;
        latin += unit < 0x100;
        latin_swapped += (unit & 0xFF) == 0;
    }
    bool little = latin_swapped > latin ? !little_endian : little_endian;
    std::string text;
    for (size_t i = 0; i < units; ++i) {
        uint32_t unit = unit_at(i, little);
        if (unit == 0) break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            uint32_t low = unit_at(i + 1, little);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(&text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(&text, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return text;
}

// Well-formed UTF-8 (the 7-bit characters included).
bool IsUtf8(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size;) {
        uint8_t lead = bytes[i];
        size_t length = lead < 0x80         ? 1
                        : (lead >> 5) == 6  ? 2
                        : (lead >> 4) == 14 ? 3
                        : (lead >> 3) == 30 ? 4
                                            : 0;
        if (length == 0 || i + length > size || (length == 2 && lead < 0xC2)) return false;
        for (size_t k = 1; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The bytes up to the first zero byte.
size_t UpToZero(const uint8_t* bytes, size_t size) {
    const void* zero = std::memchr(bytes, 0, size);
    return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : size;
}

void TrimBlanks(std::string* text) {
    while (!text->empty() && (text->back() == ' ' || text->back() == '\0')) text->pop_back();
}

}  // namespace

bool DecodeCharacterCode(const uint8_t* bytes, size_t size, bool little_endian, std::string* text) {
    if (size < 8) return false;
    const uint8_t* characters = bytes + 8;
    size_t length = size - 8;
    if (std::memcmp(bytes, "ASCII\0\0\0", 8) == 0) {
        text->assign(reinterpret_cast<const char*>(characters), UpToZero(characters, length));
    } else if (std::memcmp(bytes, "UNICODE\0", 8) == 0) {
        *text = Utf16Text(characters, length, little_endian);
    } else if (std::memcmp(bytes, "JIS\0\0\0\0\0", 8) == 0) {
        // JIS X 0208 characters, two bytes each, as exiftool reads them (some
        // writers add the escapes of ISO-2022-JP); spaces and zero bytes at
        // the end are padding, never part of a character. Text that is no
        // such run of characters is shown when it is plain 7-bit text, as
        // some cameras write it, and otherwise as its bytes.
        size_t used = UpToZero(characters, length);
        while (used > 0 && characters[used - 1] == ' ') --used;
        if (!DecodeJisX0208(characters, used, text)) {
            for (size_t i = 0; i < used; ++i)
                if (characters[i] < 0x20 || characters[i] >= 0x7F) return false;
            text->assign(reinterpret_cast<const char*>(characters), used);
        }
    } else if (std::memcmp(bytes, "\0\0\0\0\0\0\0\0", 8) == 0) {
        // An undefined code: shown when it is UTF-8 (7-bit text included)
        // without escapes, and otherwise as its bytes.
        size_t used = UpToZero(characters, length);
        for (size_t i = 0; i < used; ++i)
            if (characters[i] == 0x1B) return false;
        if (!IsUtf8(characters, used)) return false;
        text->assign(reinterpret_cast<const char*>(characters), used);
    } else {
        return false;
    }
    TrimBlanks(text);
    return true;
}

std::string GroupedNumber(uint64_t value) {
    std::string digits = std::to_string(value);
    char separator = LanguageOffset() == kSlovenian ? '.' : ',';
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

char* AppendFocalLength35(const char* focal_text, uint32_t millimetres) {
    std::string equivalent = TableText(kTextFocalLength35);
    size_t at = equivalent.find("%1");
    if (at != std::string::npos) equivalent.replace(at, 2, std::to_string(millimetres) + " mm");
    return OwnedCopy(std::string(focal_text) + " (" + equivalent + ")");
}

char* FormatReadableExifValue(int tag_index, int type, uint32_t count, const uint8_t* bytes,
                              size_t size, bool little_endian, bool* as_size, bool* empty) {
    *as_size = false;
    *empty = false;
    double quotient = 0;
    std::string text;
    switch (tag_index) {
        case kExposureTime:
            if (!FirstQuotient(type, bytes, size, &quotient) || !(quotient > 0)) return nullptr;
            return OwnedCopy(ExposureTimeText(quotient));
        case kFNumber:
            if (!FirstQuotient(type, bytes, size, &quotient) || !(quotient > 0)) return nullptr;
            return OwnedCopy("f/" + Printed(quotient < 1 ? "%.2f" : "%.1f", quotient));
        case kFocalLength:
            if (!FirstQuotient(type, bytes, size, &quotient)) return nullptr;
            return OwnedCopy(Printed("%.1f", quotient) + " mm");
        case kExposureBias:
            if (!FirstQuotient(type, bytes, size, &quotient)) return nullptr;
            return OwnedCopy(ExposureBiasText(quotient));
        case kExifVersion:
        case kFlashpixVersion:
            if ((type != ExifUndefined && type != ExifAscii) ||
                !VersionText(bytes, size, count, &text))
                break;
            return OwnedCopy(text);
        case kComponentsConfiguration:
            if (type != ExifUndefined || !ComponentsText(bytes, size, count, &text)) break;
            return OwnedCopy(text);
        case kUserComment:
            if (type != ExifUndefined ||
                !DecodeCharacterCode(bytes, count < size ? count : size, little_endian, &text))
                break;
            if (text.empty()) {
                *empty = true;
                return nullptr;
            }
            return OwnedCopy(text);
        default:
            break;
    }
    size_t stored = count < size ? count : size;
    if (type == ExifUndefined && stored > kReadableMaxUndefinedBytes) {
        std::string size_text = TableText(kTextValueBytes);
        size_t at = size_text.find("%1");
        if (at != std::string::npos) size_text.replace(at, 2, GroupedNumber(stored));
        *as_size = true;
        return OwnedCopy(size_text);
    }
    return nullptr;
}
