// Runs tests of the running test program again in a new process that Wine
// starts at another DPI (Win32 test support).
#pragma once

#include <windows.h>

// Runs the test program with --gtest_filter=filter in a new process whose
// system DPI is dpi (LogPixels of the test prefix, put back afterwards), with
// VISTARIUM_EXPECT_DPI set to dpi. The child's exit code; 98 when it did not
// end within two minutes, 99 when it could not start.
DWORD RunAtDpi(DWORD dpi, const wchar_t* filter);
// True in the child process RunAtDpi started.
bool IsDpiChild();
// The DPI the child was started at, or 0 in a process RunAtDpi did not start.
int ExpectedDpi();
