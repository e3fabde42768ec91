// The histogram tool window (Win32 user interface).
#include "controls/histogram_window_win.h"

#include <cstring>
#include <string>

#include "base/file_io.h"
#include "platform/holders_win.h"

namespace {

// Shows four histograms in a popup tool window whose state lives in a record supplied by the
// caller. The window's extra bytes hold the record's address; the window procedure looks it up
// there and leaves messages to default processing while it is zero, as during creation and after
// destruction. New counts are smoothed once, when they are set, and painting then works from the
// stored graphs and maxima alone. Closing and moving go to the owner as posted WM_COMMAND
// messages, and closing merely hides the window, so it can be shown again.
const wchar_t kHistogramClass[] = L"HistogramClass";
// Indexed like graphs and maxima, so the order must match the one in which SetHistogramData lists
// its arrays; grey stands for luminance.
const COLORREF kGraphColours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                   RGB(128, 128, 128)};

HistogramWindow* HistogramOf(HWND window) {
    return reinterpret_cast<HistogramWindow*>(GetWindowLongPtrW(window, 0));
}

void OnClose(HistogramWindow* histogram) {
    histogram->visible = 0;
    ShowWindow(histogram->window, SW_HIDE);
    // Posted, not sent: the owner handles the command after this window procedure has returned.
    PostMessageW(histogram->owner, WM_COMMAND, MAKEWPARAM(histogram->command_id, kHistogramClosed),
                 0);
}

LRESULT CALLBACK HistogramProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HistogramWindow* histogram = HistogramOf(window);
    // Messages that arrive inside CreateWindowExW come before the address is stored, and those of
    // DestroyHistogramWindow after it is cleared.
    if (histogram == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            HistogramPaintInto(histogram, dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_CLOSE:
            OnClose(histogram);  // hidden, not destroyed
            return 0;
        // Windows sends this once, when the move loop ends, so the owner gets one command per drag
        // instead of one per step.
        case WM_EXITSIZEMOVE:
            // The owner keeps the place the user gave it.
            PostMessageW(histogram->owner, WM_COMMAND,
                         MAKEWPARAM(histogram->command_id, kHistogramMoved), 0);
            break;
        case WM_DESTROY:
            // Reached when the window goes without DestroyHistogramWindow, for instance along with
            // its owner. The null handle makes the later calls on the record skip their window
            // work.
            histogram->window = nullptr;
            SetWindowLongPtrW(window, 0, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

// The record must stay at the same address while the window exists, because the window keeps a
// pointer to it. It is returned even when the window could not be created; histogram->window is
// then null.
HistogramWindow* CreateHistogramWindow(HistogramWindow* histogram, HINSTANCE instance, HWND owner,
                                       int command_id, const char* caption) {
    *histogram = HistogramWindow{};
    histogram->owner = owner;
    histogram->command_id = command_id;
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HistogramProc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // the record's address (a 64-bit pointer needs 8 bytes)
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"AppIcon");
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The system's own brush: the class outlives any one window, so it may
    // not hold a brush that a window deletes when it goes.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kHistogramClass;
    RegisterClassW(&wc);  // fails harmlessly when the class exists
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_TOOLWINDOW |
                           WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
    RECT rect{0, 0, kHistogramClientWidth, kHistogramClientHeight};
    // Grows the client rectangle outwards by the frame, which makes left and top negative.
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // Centres the window, then shifts it by the negative frame offset. If the adjusted rectangle
    // ran from -3 to 267 on a screen 1920 wide, x would be (1920 - 270) / 2 - 3 = 822.
    int x = ((GetSystemMetrics(SM_CXSCREEN) - width) >> 1) + rect.left;
    int y = ((GetSystemMetrics(SM_CYSCREEN) - height) >> 1) + rect.top;
    std::wstring title = Utf8ToWide(caption != nullptr ? caption : "");
    // Owned by the main window, so that it always stays above it.
    histogram->window = CreateWindowExW(ex_style, kHistogramClass, title.c_str(), style, x, y,
                                        width, height, owner, nullptr, instance, nullptr);
    if (histogram->window != nullptr)
        SetWindowLongPtrW(histogram->window, 0, reinterpret_cast<LONG_PTR>(histogram));
    return histogram;
}

void DestroyHistogramWindow(HistogramWindow* histogram) {
    if (histogram->window != nullptr) {
        HWND window = histogram->window;
        // The link is cut before the window is destroyed, so the messages sent during destruction
        // no longer reach the record.
        SetWindowLongPtrW(window, 0, 0);
        histogram->window = nullptr;
        DestroyWindow(window);
    }
}

void ShowHistogramWindow(HistogramWindow* histogram, bool show) {
    // Recorded even without a window, so the flag tells what is wanted rather than what is on the
    // screen.
    histogram->visible = show ? 1 : 0;
    if (histogram->window != nullptr) ShowWindow(histogram->window, show ? SW_SHOW : SW_HIDE);
}

void SetHistogramTitle(HistogramWindow* histogram, const char* text) {
    if (histogram->window == nullptr) return;
    std::wstring title = Utf8ToWide(text != nullptr ? text : "");
    SetWindowTextW(histogram->window, title.c_str());
}

void SetHistogramDpi(HistogramWindow* histogram, int dpi) {
    if (dpi <= 0) dpi = 96;
    histogram->dpi = dpi;
    if (histogram->window == nullptr) return;
    // Scaled from the 96 DPI size and not from the present one, so repeated changes do not add up
    // rounding errors. At 144 DPI the client area is 396 x 432.
    RECT rect{0, 0, MulDiv(kHistogramClientWidth, dpi, 96),
              MulDiv(kHistogramClientHeight, dpi, 96)};
    // The styles are read back from the window so that the frame is computed for those it really
    // has.
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongW(histogram->window, GWL_STYLE)),
                       FALSE, static_cast<DWORD>(GetWindowLongW(histogram->window, GWL_EXSTYLE)));
    SetWindowPos(histogram->window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(histogram->window, nullptr, TRUE);
}

void SetHistogramData(HistogramWindow* histogram, const int32_t* red, const int32_t* green,
                      const int32_t* blue, const int32_t* luminance) {
    const int32_t* arrays[4] = {red, green, blue, luminance};
    // Every graph gets its own maximum, so a colour with low counts still uses the full height of
    // its frame.
    for (int k = 0; k < 4; ++k)
        SmoothHistogram(arrays[k], histogram->graphs[k], &histogram->maxima[k]);
    if (histogram->window != nullptr) InvalidateRect(histogram->window, nullptr, TRUE);
}

void HistogramPaintInto(const HistogramWindow* histogram, HDC dc) {
    // Laid out at 96 DPI: graphs 72 apart, each framed from (3, 3) to (261, 70)
    // with bin i a bar one pixel wide at x = i + 4, standing on row 68.
    const int dpi = histogram->dpi > 0 ? histogram->dpi : 96;
    auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    for (int k = 0; k < 4; ++k) {
        const int top = 72 * k;
        {
            // The inner block ends the selection before the pen: locals are destroyed in reverse
            // order, and a pen must not be deleted while a device context holds it.
            GdiObject<HPEN> frame(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
            SelectedObject selected(dc, frame.Get());
            // Filled with the default white brush.
            Rectangle(dc, scaled(3), scaled(top + 3), scaled(261), scaled(top + 70));
        }
        const int32_t maximum = histogram->maxima[k];
        // Before the first SetHistogramData the maxima are zero, and the empty frame is all that
        // is drawn.
        if (maximum <= 0) continue;
        GdiObject<HBRUSH> bars(CreateSolidBrush(kGraphColours[k]));
        // FillRect leaves out the bottom edge, so the last row filled at 96 DPI is top + 68.
        const int bottom = scaled(top + 69);
        for (int i = 0; i < kHistogramBins; ++i) {
            int y = HistogramBarHeight(histogram->graphs[k][i], maximum);
            // Both edges are scaled on their own, so a bar's right edge is its neighbour's left
            // edge and no gaps appear. At 144 DPI bar 0 spans 6 to 8 and bar 1 spans 8 to 9. A
            // height of 0 still leaves one row.
            RECT bar = {scaled(i + 4), scaled(top + 68 - y), scaled(i + 5), bottom};
            FillRect(dc, &bar, bars.Get());
        }
    }
}
