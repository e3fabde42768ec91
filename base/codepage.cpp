// UTF-8 to windows-1250, windows-1252 or well-formed UTF-8 for the export
// files (portable engine).
#include "base/codepage.h"

#include <cstdint>

namespace {

// clang-format off
// Unicode code point of each byte 0x80-0xFF. The bytes a code page leaves
// undefined map to the C1 control of the same value, as Windows maps them.
const uint16_t kWindows1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// From 0xA0 on each byte equals its code point; only the first 32 entries hold differing values.
// The table also serves UTF-8 output, to interpret bytes that are not UTF-8.
const uint16_t kWindows1252High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// clang-format on

// Length of the well-formed UTF-8 sequence at text (1 to 4) and its code
// point, or 0 when the bytes there are not one.
int DecodeUtf8(const unsigned char* text, uint32_t* code_point) {
    unsigned char lead = text[0];
    int length;
    uint32_t value;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values past
    // U+10FFFF, so both are refused along with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;  // also stops at the terminator
        // Each continuation byte adds six bits: for C4 8D the lead leaves 4, and 4 shifted by six
        // plus 0x0D gives U+010D.
        value = (value << 6) | (text[i] & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are not well formed.
    if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000)) return 0;
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    *code_point = value;
    return length;
}

// The lead byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string* out, uint32_t code_point) {
    if (code_point < 0x80) {
        out->push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        // Every code point a windows-1252 byte stands for lies below U+10000.
        out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// Finds the byte by searching the upper half of the code page. U+010D stands at index 0x68 of the
// windows-1250 table and gives 0xE8; windows-1252 lacks it and gives "?". ASCII never gets here,
// because AppendInCodePage copies it directly.
char ByteForCodePoint(uint32_t code_point, const uint16_t* high) {
    for (int i = 0; i < 128; ++i) {
        if (high[i] == code_point) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

// Never returns kUtf8, so a caller that wants a UTF-8 export must choose it itself.
CodePage CodePageOfLanguage(int language_offset) {
    return language_offset == 4096 ? kWindows1250 : kWindows1252;
}

const char* CodePageCharsetName(CodePage code_page) {
    if (code_page == kUtf8) return "utf-8";
    return code_page == kWindows1250 ? "windows-1250" : "windows-1252";
}

const char* CodePageSqlName(CodePage code_page) {
    // The server's older "utf8" holds at most three bytes a character; utf8mb4 also takes the
    // four-byte sequences that AppendInCodePage passes through.
    if (code_page == kUtf8) return "utf8mb4";
    return code_page == kWindows1250 ? "cp1250" : "latin1";
}

// The limit counts characters taken from text, not bytes added. In a single-byte code page the two
// agree, but in UTF-8 a character can add up to four bytes, so out may grow by more than
// max_bytes. A null text adds nothing, and what out already holds stays.
void AppendInCodePage(std::string* out, const char* text, CodePage code_page, size_t max_bytes) {
    if (!text) return;
    // UTF-8 output also gets the windows-1252 table here but does not consult this pointer.
    const uint16_t* high = code_page == kWindows1250 ? kWindows1250High : kWindows1252High;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    size_t left = max_bytes;
    while (*at && left > 0) {
        if (*at < 0x80) {
            // A run of ASCII goes over in one piece.
            size_t run = 1;
            while (at[run] && at[run] < 0x80 && run < left) ++run;
            out->append(reinterpret_cast<const char*>(at), run);
            at += run;
            // A run costs one unit per byte, and it stops at the limit: with a limit of 3, "ab"
            // followed by U+010D uses 2, and the last unit goes to the multi-byte character.
            left -= run;
            continue;
        }
        uint32_t code_point = 0;
        int length = DecodeUtf8(at, &code_point);
        if (length == 0 && code_page == kUtf8) {
            // The byte is at least 0x80 here, so the index stays within 0 to 127. A lone E8
            // becomes U+00E8, written as C3 A8.
            AppendUtf8(out, kWindows1252High[*at - 0x80]);  // not UTF-8: a windows-1252 byte
            at += 1;
        } else if (length == 0) {
            out->push_back(static_cast<char>(*at));  // not UTF-8: the file's own byte
            // Only one byte is passed over, even when the lead promised more, so the following
            // bytes are examined afresh: in E8 61 the 61 is still copied as ASCII.
            at += 1;
        } else if (code_page == kUtf8) {
            // Already well formed, so the sequence is copied whole and never cut in the middle by
            // the limit.
            out->append(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
            at += length;
        } else {
            out->push_back(ByteForCodePoint(code_point, high));
            at += length;
        }
        // One unit for each pass that was not an ASCII run, however many bytes it read or wrote.
        --left;
    }
}

// A null text gives an empty string.
std::string TextInCodePage(const char* text, CodePage code_page, size_t max_bytes) {
    std::string out;
    AppendInCodePage(&out, text, code_page, max_bytes);
    return out;
}
