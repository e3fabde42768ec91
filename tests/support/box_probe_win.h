// Looks at a modal box of the test thread while it is up and then ends it by
// a click or a key, from a timer that the box's own message loop serves.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

constexpr int kPressEscape = -1;
constexpr int kPressEnter = -2;

struct BoxProbe {
    std::function<void(HWND)> inspect;  // called once with the box
    int press = IDOK;                   // a button id, kPressEscape or kPressEnter
    bool saw_box = false;
};

// Arms the probe, runs show() (which shows the box and returns when it is
// gone) and disarms it. A box still up after ten seconds is ended with 999.
void RunWithBoxProbe(BoxProbe* probe, const std::function<void()>& show);

// The window text of a window as UTF-16.
std::wstring WindowTextOf(HWND window);
// A child's rectangle in the client coordinates of parent.
RECT ChildRect(HWND parent, int id);
