// The main window class and its procedure (Win32 user interface). The
// procedure routes; the handlers live with their modules.
#include "app/main_window_win.h"

#include <string>

#include "app/app_state_win.h"
#include "app/commands_win.h"
#include "controls/context_help_win.h"
#include "app/main_window_events_win.h"
#include "app/main_window_panes_win.h"
#include "app/shell_win.h"
#include "base/file_io.h"
#include "base/texts.h"

namespace {

constexpr int kMainClassText = 414;

void OnDestroy(AppState* state, HWND window) {
    if (window != state->main_window) return;
    SaveSettingsAndRelease(state);
    state->main_window = nullptr;
    PostQuitMessage(0);
}

}  // namespace

bool RegisterMainClass(AppState* state) {
    std::wstring class_name = Utf8ToWide(LoadText(kMainClassText));
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = MainWindowProc;
    window_class.hInstance = state->instance;
    window_class.hIcon = LoadIconW(state->instance, L"AppIcon");
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = state->face_brush;
    window_class.lpszClassName = class_name.c_str();
    return RegisterClassExW(&window_class) != 0;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    AppState* state = GetAppState();
    LRESULT answer = 0;
    if (HandlePaneMessage(state, window, message, wparam, lparam, &answer)) return answer;
    if (HandleCommandMessage(state, window, message, wparam, lparam, &answer)) return answer;
    switch (message) {
        case WM_DESTROY:
            OnDestroy(state, window);
            break;
        case WM_SIZE:
            LayoutMainWindow(state, window);
            break;
        default:
            break;
    }
    // The rest of the common tail (the folder tree had its part in the panes'
    // handling): the context help, the platform's default processing.
    ShowContextHelp(window, message, wparam, lparam, -1, -1, -1, -1);
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateChildControl(AppState* state, DWORD ex_style, const wchar_t* class_name,
                        const char* text, DWORD style, int x, int y, int width, int height,
                        HWND parent, int id, bool clip) {
    DWORD full_style = style | WS_CHILD | WS_VISIBLE;
    if (clip) full_style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    std::wstring wide_text = Utf8ToWide(text ? text : "");
    HWND control = CreateWindowExW(
        ex_style, class_name, wide_text.c_str(), full_style, x, y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), state->instance, nullptr);
    if (control && state->app_font)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->app_font), TRUE);
    return control;
}
