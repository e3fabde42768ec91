// A top-level test window that records the WM_COMMAND notifications of its
// children, and a message pump for tests that wait on timers (Win32 tests).
#include "support/notify_window_win.h"

namespace {

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent while CreateWindowExW runs arrive before the pointer is stored, and get
    // default handling only.
    if (self != nullptr) {
        if (message == WM_COMMAND)
            self->commands.push_back({LOWORD(wparam), HIWORD(wparam), lparam});
        // The callback's work adds to the default handling and cannot replace its result.
        if (self->forward) self->forward(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

NotifyWindow* CreateNotifyWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    // A window class can be registered only once per process, so later windows reuse the first
    // registration.
    if (!GetClassInfoW(instance, L"VistariumTestNotify", &wc)) {
        wc.lpfnWndProc = NotifyWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = L"VistariumTestNotify";
        RegisterClassW(&wc);
    }
    HWND window = CreateWindowExW(0, L"VistariumTestNotify", L"test", WS_OVERLAPPEDWINDOW, 0, 0,
                                  400, 300, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return nullptr;
    auto* self = new NotifyWindow{window, {}, {}};
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return self;
}

void DestroyNotifyWindow(NotifyWindow* window) {
    if (window == nullptr) return;
    // Detaches the record first, so the messages DestroyWindow sends no longer reach the callback
    // or the list.
    SetWindowLongPtrW(window->window, GWLP_USERDATA, 0);
    DestroyWindow(window->window);
    delete window;
}

void PumpMessagesFor(int milliseconds) {
    // The unsigned difference from this start stays right when the tick count wraps to zero. The
    // loop body runs at least once, so even 0 milliseconds dispatches what is already queued.
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Yields between rounds, so waiting for timers does not keep a processor busy.
        Sleep(5);
    } while (GetTickCount() - start < static_cast<DWORD>(milliseconds));
}

std::vector<int> RecordedCodes(const NotifyWindow* window) {
    std::vector<int> codes;
    for (const RecordedCommand& command : window->commands) codes.push_back(command.code);
    return codes;
}
