// The system's text of an error code (Win32 user interface).
#include "platform/system_error_win.h"

#include "base/file_io.h"

std::string SystemErrorText(DWORD error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (length && text) {
        result = WideToUtf8(text);
        while (!result.empty() &&
               (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
            result.pop_back();
    }
    if (text) LocalFree(text);
    return result.empty() ? "error " + std::to_string(error) : result;
}
