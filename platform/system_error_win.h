// The system's own words for an error code, for messages that say why a
// step failed (Win32 user interface).
#pragma once

#include <windows.h>

#include <string>

// The text the system gives for error (UTF-8, without its line break), in
// the user's language; "error N" when the system has none.
std::string SystemErrorText(DWORD error);
