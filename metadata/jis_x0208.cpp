// Decoding JIS X 0208 text (portable engine).
#include "metadata/jis_x0208.h"

namespace {

// Three bytes are enough because the table's codes are 16-bit. For 0x3042 the last branch gives E3
// 81 82.
void AppendUtf8(std::string* text, uint32_t code) {
    if (code < 0x80) {
        *text += static_cast<char>(code);
    } else if (code < 0x800) {
        *text += static_cast<char>(0xC0 | (code >> 6));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *text += static_cast<char>(0xE0 | (code >> 12));
        *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

// When the result is false, *text keeps the characters decoded before the fault, so callers must
// go by the result.
bool DecodeJisX0208(const uint8_t* bytes, size_t size, std::string* text) {
    constexpr uint8_t kEscape = 0x1B;
    text->clear();
    bool pairs = true;  // the set's own two-byte characters until an escape says otherwise
    for (size_t i = 0; i < size;) {
        if (bytes[i] == kEscape) {
            // An escape takes three bytes; one cut off by the end of the data is refused.
            if (i + 2 >= size) return false;
            if (bytes[i + 1] == '$' && (bytes[i + 2] == 'B' || bytes[i + 2] == '@'))
                pairs = true;
            else if (bytes[i + 1] == '(' && (bytes[i + 2] == 'B' || bytes[i + 2] == 'J'))
                pairs = false;
            else
                return false;
            i += 3;
            continue;
        }
        if (!pairs) {
            // In ASCII mode control characters, line breaks included, and 0x7F are refused.
            if (bytes[i] < 0x20 || bytes[i] >= 0x7F) return false;
            *text += static_cast<char>(bytes[i++]);
            continue;
        }
        if (i + 1 >= size) return false;
        // The bytes 0x24 0x22 give row 3, cell 1 and so index 3 * 94 + 1 = 283. Bytes below 0x21
        // turn negative here and fail the range check.
        int row = bytes[i] - 0x21, cell = bytes[i + 1] - 0x21;
        if (row < 0 || row >= kJisX0208Rows || cell < 0 || cell >= kJisX0208Rows) return false;
        uint16_t code = kJisX0208Characters[row * kJisX0208Rows + cell];
        // A zero in the table marks a cell without a character.
        if (code == 0) return false;
        AppendUtf8(text, code);
        i += 2;
    }
    return true;
}
