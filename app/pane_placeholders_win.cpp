// Stand-ins for the folder tree, the image viewer and the histogram window
// (Win32 user interface). A class that another module registered is used as
// it is; otherwise a plain class is registered under its name.
#include "app/pane_placeholders_win.h"

#include "common/file_io.h"

namespace {

void EnsureClass(HINSTANCE instance, const wchar_t* name) {
    WNDCLASSEXW existing = {sizeof existing};
    if (GetClassInfoExW(instance, name, &existing)) return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

HMENU IdOf(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

}  // namespace

HWND CreateFolderTreeStandIn(HWND main_window, HINSTANCE instance) {
    EnsureClass(instance, L"TreeViewer");
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"TreeViewer", L"",
                           WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, main_window,
                           IdOf(200), instance, nullptr);
}

HWND CreateViewerStandIn(HWND main_window, HINSTANCE instance) {
    EnsureClass(instance, L"ImageViewerClass");
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"ImageViewerClass", L"",
                           WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, main_window,
                           IdOf(233), instance, nullptr);
}

HWND CreateHistogramStandIn(HWND main_window, HINSTANCE instance, const char* title) {
    EnsureClass(instance, L"HistogramClass");
    // A top-level window cannot carry a control id; the id travels as its user data.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"HistogramClass", Utf8ToWide(title).c_str(),
                                  WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 300, 200, main_window, nullptr, instance, nullptr);
    if (window) SetWindowLongPtrW(window, GWLP_USERDATA, 255);
    return window;
}
