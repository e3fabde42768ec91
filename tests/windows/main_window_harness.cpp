// Starts the real main window of vistarium inside the test process.
#include "main_window_harness.h"

#include <commctrl.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/app_state_win.h"
#include "app/child_control_win.h"
#include "app/language_win.h"
#include "app/main_window_events_win.h"
#include "app/panes_win.h"
#include "common/file_io.h"
#include "common/texts.h"

AppState g_app;

namespace {

LRESULT CALLBACK TestMainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (message == WM_DESTROY && window == g_app.main_window) {
        ReleaseMainWindowPanes(g_app);
        SettingsWrite(g_app.settings, g_app.settings_path);
        g_app.main_window = nullptr;
    }
    if (HandlePaneMessage(g_app, window, message, wparam, lparam, &result)) return result;
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::string SettingsPath() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::string path = WideToUtf8(exe);
    return path.substr(0, path.rfind('\\') + 1) + "vistarium.ini";
}

std::string ReadSettingsText() {
    std::ifstream in(Utf8ToWide(SettingsPath().c_str()).c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::string WindowsFolder(const std::string& dir) {
    std::string folder = dir;
    for (char& c : folder)
        if (c == '/') c = '\\';
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

bool StartMainWindow(const std::string& settings_text) {
    std::string path = SettingsPath();
    DeleteFileW(Utf8ToWide(path.c_str()).c_str());
    if (!settings_text.empty()) {
        std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
        if (!out) return false;
        std::fwrite(settings_text.data(), 1, settings_text.size(), out);
        std::fclose(out);
    }
    g_app = AppState{};
    g_app.instance = GetModuleHandleW(nullptr);
    snprintf(g_app.settings_path, sizeof g_app.settings_path, "%s", path.c_str());
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    SettingsRead(&g_app.settings, path.c_str(), kEnglish, "C:\\");
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", g_app.settings.current_dir);
    snprintf(g_app.auto_download_folder, sizeof g_app.auto_download_folder, "%s", g_app.settings.download_dir);
    snprintf(g_app.date_format, sizeof g_app.date_format, "%s", g_app.settings.date_format);
    g_app.preview = g_app.settings.preview;
    g_app.show_image_data = g_app.settings.image_data;
    g_app.show_metadata = g_app.settings.metadata;
    g_app.histogram = g_app.settings.histogram;
    g_app.auto_download = g_app.settings.auto_download;
    g_app.face_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    SetLanguageOffset(g_app.settings.language);
    std::wstring cls = Utf8ToWide(LoadText(414));
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TestMainProc;
    wc.hInstance = g_app.instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = g_app.face_brush;
    wc.lpszClassName = cls.c_str();
    RegisterClassExW(&wc);
    g_app.main_window = CreateWindowExW(WS_EX_CONTROLPARENT, cls.c_str(), L"",
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, g_app.instance,
                                        nullptr);
    if (!g_app.main_window) return false;
    ShowWindow(g_app.main_window, SW_SHOWNORMAL);
    UpdateWindow(g_app.main_window);
    g_app.app_font = CreateFontW(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, EASTEUROPE_CHARSET, OUT_TT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, L"Arial");
    SetChildControlFont(g_app.app_font);
    CreateMainWindowPanes(g_app);
    ApplyLanguage(g_app, g_app.settings.language);
    ShowCurrentFolder(g_app);
    PumpMessages();
    return true;
}

void CloseMainWindow() {
    if (g_app.main_window) DestroyWindow(g_app.main_window);
    PumpMessages();
    if (g_app.app_font) DeleteObject(g_app.app_font);
    if (g_app.face_brush) DeleteObject(g_app.face_brush);
    g_app.app_font = nullptr;
    g_app.face_brush = nullptr;
}
