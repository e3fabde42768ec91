// The main window class and its procedure (Win32 user interface). The
// procedure routes: the uses of controls to the command table, the rest to
// the handlers of their modules.
#include "app/main_window_win.h"

#include <string>

#include "app/app_state_win.h"
#include "app/commands_win.h"
#include "controls/context_help_win.h"
#include "app/main_window_events_win.h"
#include "app/main_window_panes_win.h"
#include "app/download_command_win.h"
#include "app/list_commands_win.h"
#include "app/pages_win.h"
#include "controls/folder_tree_win.h"
#include "app/shell_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"

namespace {

// Serves the main window, the information container and the page panel with one procedure, so
// handlers that concern just one of them compare the window first. A control colour request is
// answered at once; other messages pass the folder tree and then the switch. A case that returns
// has settled its message, while one that breaks goes on to the context help and the default
// processing. Destroying the main window saves the settings and ends the message loop.
void OnDestroy(AppState* state, HWND window) {
    // The container and the panel share this procedure and get a WM_DESTROY of their own, which
    // must neither save nor quit. The main window's arrives first, while its child windows still
    // exist.
    if (window != state->main_window) return;
    SaveSettingsAndRelease(state);
    // RunMessageLoop tests this pointer, so from here on it tries neither accelerators nor dialog
    // navigation.
    state->main_window = nullptr;
    PostQuitMessage(0);
}

}  // namespace

// The class keeps the face brush for erasing backgrounds, so the brush has to exist before this
// call.
bool RegisterMainClass(AppState* state) {
    std::wstring class_name = Utf8ToWide(LoadText(kTextMainClass));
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
    // The answer to these messages is the brush the system paints the control's background with,
    // so they must not reach the common tail, whose result would replace it.
    switch (message) {
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            return PaneControlColour(state, wparam);
        default:
            break;
    }
    // The folder tree's part of the common tail comes first: it loads an
    // opened entry's folders and keeps the path of a selected one.
    if (FolderTree* folders = state->folder_tree)
        FolderTreeNotify(folders, window, message, wparam, lparam);
    switch (message) {
        case WM_COMMAND: {
            // Any use of a control ends the help popup shown for it.
            HideContextHelp(&state->context_help);
            int id = LOWORD(wparam);
            int code = HIWORD(wparam);
            // Runs before the dispatch, so that a handler of the change reads the field after the
            // stray characters are gone.
            if (code == EN_CHANGE) FilterNumericField(window, id, &state->filter_guard);
            if (DispatchControlEvent(state, {ControlMessage::Command, id, code, window, lparam},
                                     &answer))
                return answer;
            break;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lparam);
            ControlEvent event = {ControlMessage::Notify, static_cast<int>(header->idFrom),
                                  static_cast<int>(header->code), window, lparam};
            if (DispatchControlEvent(state, event, &answer)) return answer;
            break;
        }
        case WM_ACTIVATE:
            if (window == state->main_window) OnMainWindowActivate(state, wparam);
            break;
        case WM_DRAWITEM:
            if (window == state->page_panel)
                DrawPageItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), state->face_brush);
            break;
        case WM_DEVICECHANGE:
            if (AutoDownloadOnDeviceChange(state, state->folder_tree, wparam, lparam, &answer))
                return answer;
            break;
        case WM_DESTROY:
            OnDestroy(state, window);
            break;
        case WM_SIZE:
            LayoutMainWindow(state, window);
            break;
        case WM_MOVE:
            if (window == state->main_window) KeepHistogramInView(state);
            break;
        case WM_CONTEXTMENU:
            if (OnListContextMenu(state, window, wparam, lparam)) return 0;
            break;
        case WM_DROPFILES:
            if (window == state->main_window) {
                OnFilesDropped(state, reinterpret_cast<HDROP>(wparam));
                return 0;
            }
            break;
        case WM_DPICHANGED:
            // The high word of wparam is the new DPI, and lparam points to the rectangle the
            // system suggests for it.
            if (window == state->main_window)
                OnDpiChanged(state, HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
            break;
        default:
            if (OnStatusBarMessage(state, message)) return 0;
            break;
    }
    // The rest of the common tail: the context help, the platform's default processing.
    ShowContextHelp(&state->context_help, window, message, wparam, lparam, -1, -1, -1, -1);
    return DefWindowProcW(window, message, wparam, lparam);
}
