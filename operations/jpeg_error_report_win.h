// The standard report of a JpegFile's error code (Win32 user interface).
#pragma once

#include <windows.h>

// For codes 1 to 14 shows the code's message text (code + 653) with caption
// 650 "Error", the error icon and OK; other codes (the codec's, a cancel)
// show nothing.
void ReportJpegError(HINSTANCE instance, HWND owner, int code);
