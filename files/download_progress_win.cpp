// The default progress reporting of the auto download: a modeless window with
// the name in hand, one bar and Cancel, and prompts through the program's
// message box (Win32 user interface).
#include "files/download_progress_win.h"

#include <commctrl.h>

#include <string>

#include "common/file_io.h"
#include "common/message_box_win.h"
#include "common/texts.h"
#include "common/window_util_win.h"

namespace {

const wchar_t kProgressClass[] = L"DownloadProgressWindow";
constexpr int kTextId = 100;
constexpr int kBarId = 101;

// The state pointer is null until Open stores it after creation, so the messages sent while the
// window is being created get default handling. Returning 0 for WM_CLOSE keeps DefWindowProcW from
// destroying the window while the download still uses it.
LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* progress = reinterpret_cast<DownloadProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (progress != nullptr) {
        // Cancel only raises the flag; the running download closes the window.
        if ((message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) || message == WM_CLOSE) {
            progress->cancelled = true;
            return 0;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void Open(void* user, HWND owner) {
    auto* progress = static_cast<DownloadProgressWindow*>(user);
    // The state can serve several downloads, so a cancel from an earlier one must not stop the
    // next.
    progress->cancelled = false;
    WNDCLASSW wc = {};
    // A window class is registered once per instance; a later Open finds it and skips this.
    if (!GetClassInfoW(progress->instance, kProgressClass, &wc)) {
        wc.lpfnWndProc = ProgressProc;
        wc.hInstance = progress->instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kProgressClass;
        RegisterClassW(&wc);
    }
    bool slovenian = LanguageOffset() == kSlovenian;
    std::wstring caption = slovenian ? L"Procesiram" : L"Processing";
    std::wstring cancel = slovenian ? L"&Prekli\u010Di" : L"&Cancel";
    // The layout of the batch progress dialog: 250 x 60 dialog units.
    LONG units = GetDialogBaseUnits();
    int ux = LOWORD(units), uy = HIWORD(units);
    // A dialog unit is a quarter of the base width and an eighth of the base height. With base
    // units of 8 x 16, dx(250) is 500 pixels and dy(60) is 120.
    auto dx = [ux](int v) { return MulDiv(v, ux, 4); };
    auto dy = [uy](int v) { return MulDiv(v, uy, 8); };
    RECT frame = {0, 0, dx(250), dy(60)};
    // Grows the client size by caption and borders. left and top become negative, which is why the
    // window size below is taken as differences.
    AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, FALSE, WS_EX_DLGMODALFRAME);
    progress->window = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, caption.c_str(),
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, frame.right - frame.left,
                                       frame.bottom - frame.top, owner, nullptr, progress->instance, nullptr);
    // The owner stays enabled in this case, and the null text and bar handles turn SetText and
    // SetPosition into no-ops.
    if (progress->window == nullptr) return;  // the download runs without visible progress
    // The window keeps this raw pointer, so the state must stay at its address until Close has
    // run.
    SetWindowLongPtrW(progress->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(progress));
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    progress->text = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, dx(5), dy(2),
                                     dx(240), dy(18), progress->window, reinterpret_cast<HMENU>(kTextId),
                                     progress->instance, nullptr);
    progress->bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, dx(5), dy(20), dx(240), dy(12),
                                    progress->window, reinterpret_cast<HMENU>(kBarId), progress->instance, nullptr);
    // The control id IDCANCEL makes a click arrive as the WM_COMMAND that ProgressProc looks for.
    HWND button = CreateWindowExW(0, L"BUTTON", cancel.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                  dx(97), dy(38), dx(55), dy(15), progress->window, reinterpret_cast<HMENU>(IDCANCEL),
                                  progress->instance, nullptr);
    for (HWND child : {progress->text, button}) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    CenterOnScreen(progress->window);
    ShowWindow(progress->window, SW_SHOWNORMAL);
    // Disabling the owner makes the modeless window act as a modal one. Close must follow, or the
    // owner stays locked.
    if (owner != nullptr) EnableWindow(owner, FALSE);
}

void SetText(void* user, const char* text) {
    auto* progress = static_cast<DownloadProgressWindow*>(user);
    if (progress->text != nullptr) SetWindowTextW(progress->text, Utf8ToWide(text).c_str());
}

// The bar keeps its default range of 0 to 100, so the percentage is sent unscaled.
void SetPosition(void* user, int percent) {
    auto* progress = static_cast<DownloadProgressWindow*>(user);
    if (progress->bar != nullptr) SendMessageW(progress->bar, PBM_SETPOS, percent, 0);
}

// Handles what is queued for this thread and returns without waiting. A click on Cancel takes
// effect only here, so the download has to call this regularly and stop when it returns true.
bool Pump(void* user) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<DownloadProgressWindow*>(user)->cancelled;
}

void Close(void* user, HWND owner) {
    auto* progress = static_cast<DownloadProgressWindow*>(user);
    // The owner is enabled before the window is destroyed; otherwise Windows could not activate it
    // and might bring another program's window to the front.
    if (owner != nullptr) {
        EnableWindow(owner, TRUE);
        SetFocus(owner);
    }
    if (progress->window != nullptr) DestroyWindow(progress->window);
    // The child controls died with their parent. Null handles make late SetText or SetPosition
    // calls harmless and let Open start afresh.
    progress->window = progress->text = progress->bar = nullptr;
}

// Needs only the instance from the state, so it works with or without a progress window.
int Prompt(void* user, HWND owner, const char* text, const char* caption, UINT flags) {
    return AppMessageBox(static_cast<DownloadProgressWindow*>(user)->instance, owner, text, caption, flags);
}

}  // namespace

// The returned table carries progress as the user pointer handed to the callbacks, so the caller
// must keep it alive as long as the table is used. Clearing it first gives the null handles that
// the callbacks test for.
DownloadUi DefaultDownloadUi(DownloadProgressWindow* progress, HINSTANCE instance) {
    *progress = {};
    progress->instance = instance;
    return {progress, Open, SetText, SetPosition, Pump, Close, Prompt};
}
