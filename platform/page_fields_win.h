// Reading and resetting the number and text fields of the command pages for
// the batch commands (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The field's leading digits as an unsigned number, saturated; 0 without digits.
uint64_t UnsignedField(HWND panel, int id);
// An optional minus and digits as a signed 32-bit number, saturated; 0 otherwise.
int32_t SignedField(HWND panel, int id);
// The field's text as UTF-8, at most max_chars characters.
std::string TextField(HWND panel, int id, int max_chars);
void SetField(HWND panel, int id, const char* text);
// The time a date or time picker shows; all zero without a panel.
SYSTEMTIME PickerTime(HWND panel, int id);
