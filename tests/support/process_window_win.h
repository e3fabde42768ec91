// Finding the windows of a running program (Win32 tests, under Wine).
#pragma once

#include <windows.h>

#include <functional>

// Waits until a visible top-level window of the process (0: any process)
// satisfies the predicate; null after timeout_ms.
HWND WaitForWindow(DWORD process_id, const std::function<bool(HWND)>& wanted, DWORD timeout_ms);
// Whether the window is of the named window class.
bool HasWindowClass(HWND window, const wchar_t* class_name);
