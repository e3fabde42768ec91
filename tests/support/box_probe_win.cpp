// Looks at a modal box of the test thread while it is up and then ends it.
#include "support/box_probe_win.h"

#include <gtest/gtest.h>

namespace {

// A timer callback gets no pointer of the caller's, so the probe is passed through this global. It
// holds one probe at a time, so runs can't be nested.
BoxProbe* g_probe = nullptr;

BOOL CALLBACK FindBoxWindow(HWND window, LPARAM result) {
    wchar_t name[32];
    // #32770 is the window class of system dialogs, message boxes included.
    if (GetClassNameW(window, name, 32) && std::wstring(name) == L"#32770" &&
        IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindBox() {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBoxWindow, reinterpret_cast<LPARAM>(&box));
    return box;
}

void CALLBACK ProbeTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindBox();
    // No visible box yet: the timer keeps running and looks again in 50 ms.
    if (!box || !g_probe) return;
    // Stopped before inspect and the click, which may pump messages and would let another tick
    // probe the same box.
    KillTimer(nullptr, timer);
    g_probe->saw_box = true;
    if (g_probe->inspect) g_probe->inspect(box);
    if (g_probe->press == kPressEscape || g_probe->press == kPressEnter) {
        WPARAM key = g_probe->press == kPressEscape ? VK_ESCAPE : VK_RETURN;
        // Posted rather than sent, because the box's message loop turns Escape and Enter into
        // button presses as it takes them from the queue.
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0);
        return;
    }
    HWND button = GetDlgItem(box, g_probe->press);
    EXPECT_NE(button, nullptr) << "no button " << g_probe->press;
    // Without the button the box stays up until the watchdog ends it.
    if (button) SendMessageW(button, BM_CLICK, 0, 0);
}

void CALLBACK WatchdogTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (HWND box = FindBox()) EndDialog(box, 999);
}

}  // namespace

void RunWithBoxProbe(BoxProbe* probe, const std::function<void()>& show) {
    g_probe = probe;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, ProbeTimer);
    UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, WatchdogTimer);
    show();
    KillTimer(nullptr, timer);
    KillTimer(nullptr, watchdog);
    g_probe = nullptr;
}

std::wstring WindowTextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

RECT ChildRect(HWND parent, int id) {
    RECT rect = {};
    HWND child = GetDlgItem(parent, id);
    if (!child) return rect;
    GetWindowRect(child, &rect);
    // The rectangle is converted as two points, its corners; the null source window stands for
    // screen coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}
