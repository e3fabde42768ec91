// Finding the windows of a running program (Win32 tests, under Wine).
#include "support/process_window_win.h"

#include <cwchar>

namespace {

// Polls the top-level windows until one fits. WaitForWindow passes a WindowSearch through
// EnumWindows to VisitWindow, which keeps the first visible match and returns FALSE to end the
// enumeration. The predicate is held by pointer, which suffices because the search lives within
// one pass of the loop.
struct WindowSearch {
    DWORD process_id;
    const std::function<bool(HWND)>* wanted;
    HWND found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM lparam) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(lparam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if ((search->process_id == 0 || owner == search->process_id) && IsWindowVisible(window) &&
        (*search->wanted)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND WaitForWindow(DWORD process_id, const std::function<bool(HWND)>& wanted, DWORD timeout_ms) {
    DWORD start = GetTickCount();
    for (;;) {
        WindowSearch search = {process_id, &wanted, nullptr};
        EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        // Checked after a search, so a timeout of 0 still looks once.
        if (GetTickCount() - start > timeout_ms) return nullptr;
        Sleep(20);
    }
}

bool HasWindowClass(HWND window, const wchar_t* class_name) {
    wchar_t name[64];
    return GetClassNameW(window, name, 64) != 0 && std::wcscmp(name, class_name) == 0;
}
