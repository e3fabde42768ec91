// Reading and resetting the fields of the command pages (Win32 user interface).
#include "platform/page_fields_win.h"

#include <commctrl.h>

#include <climits>

#include "base/file_io.h"

namespace {

// Reads panel controls by identifier and turns what they show into numbers or UTF-8 text. The
// number and text readers go through WideField, which gives an empty string for a null panel or an
// absent control, so they end in 0 or empty text. Digits parses for both number readers and caps
// the value.
std::wstring WideField(HWND panel, int id) {
    HWND field = panel ? GetDlgItem(panel, id) : nullptr;
    if (!field) return L"";
    int length = GetWindowTextLengthW(field);
    // One character more than the length, for the terminator GetWindowTextW writes; the resize
    // drops it again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(field, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

uint64_t Digits(const std::wstring& text, size_t from, uint64_t limit) {
    uint64_t value = 0;
    for (size_t i = from; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - L'0');
        // Checked after each digit, so the next multiplication starts from at most limit and
        // cannot wrap 64 bits.
        if (value > limit) return limit;
    }
    return value;
}

}  // namespace

uint64_t UnsignedField(HWND panel, int id) {
    return Digits(WideField(panel, id), 0, UINT32_MAX);
}

int32_t SignedField(HWND panel, int id) {
    std::wstring text = WideField(panel, id);
    // The limit here is 2147483648, so "-2147483648" is reached exactly; negating in 64 bits keeps
    // that step from overflowing.
    if (!text.empty() && text[0] == L'-')
        return static_cast<int32_t>(
            -static_cast<int64_t>(Digits(text, 1, uint64_t{INT32_MAX} + 1)));
    return static_cast<int32_t>(Digits(text, 0, INT32_MAX));
}

std::string TextField(HWND panel, int id, int max_chars) {
    std::wstring text = WideField(panel, id);
    if (text.size() > static_cast<size_t>(max_chars)) text.resize(static_cast<size_t>(max_chars));
    return WideToUtf8(text.c_str());
}

void SetField(HWND panel, int id, const char* text) {
    if (panel) SetDlgItemTextW(panel, id, Utf8ToWide(text).c_str());
}

SYSTEMTIME PickerTime(HWND panel, int id) {
    SYSTEMTIME time = {};
    if (panel)
        SendDlgItemMessageW(panel, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    return time;
}
