// A top-level test window that records the WM_COMMAND notifications of its
// children, and a message pump for tests that wait on timers (Win32 tests).
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

struct RecordedCommand {
    int id;
    int code;
    LPARAM lparam;
};

struct NotifyWindow {
    HWND window;
    std::vector<RecordedCommand> commands;
    // Called for every message after recording; lets a test forward it (e.g. to FolderTreeNotify).
    std::function<void(HWND, UINT, WPARAM, LPARAM)> forward;
};

// Creates the window (hidden, 400 x 300); null on failure.
NotifyWindow* CreateNotifyWindow();
void DestroyNotifyWindow(NotifyWindow* window);
// Dispatches the thread's messages for the given time.
void PumpMessagesFor(int milliseconds);
// Codes of the recorded commands, in order.
std::vector<int> RecordedCodes(const NotifyWindow* window);
