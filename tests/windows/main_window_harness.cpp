// Starts the real main window of vistarium inside the test process.
#include "main_window_harness.h"

#include <commctrl.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/shell_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"

// Runs the program's real main window inside the test process, with its settings in a file beside
// the test executable. StartMainWindow replaces that file, resets the one shared application
// record and starts the program on it; the other helpers feed messages to that window. Only one
// window can be up at a time, and ReadSettingsText shows what the program saved once
// CloseMainWindow has run.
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

// Stops as soon as the queue is empty; it does not wait for work that posts its message later.
void PumpPostedMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void ClickColumn(int column) {
    AppState* app = GetAppState();
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = app->file_list;
    click.hdr.idFrom = IDC_FILE_LIST;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = column;
    SendMessageW(app->main_window, WM_NOTIFY, IDC_FILE_LIST, reinterpret_cast<LPARAM>(&click));
}

std::string WindowsFolder(const std::string& dir) {
    std::string folder = dir;
    for (char& c : folder)
        if (c == '/') c = '\\';
    // "C:/tmp" becomes "C:\tmp\", and an empty dir becomes a single backslash.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

bool StartMainWindow(const std::string& settings_text) {
    std::string path = SettingsPath();
    // Done even for an empty settings_text, so that nothing saved by an earlier test is read.
    DeleteFileW(Utf8ToWide(path.c_str()).c_str());
    if (!settings_text.empty()) {
        std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
        if (!out) return false;
        std::fwrite(settings_text.data(), 1, settings_text.size(), out);
        std::fclose(out);
    }
    // Every start is a fresh process as far as the program can tell: a new
    // record, and the main class registered again.
    *GetAppState() = AppState{};
    UnregisterClassW(Utf8ToWide(LoadText(kTextMainClass)).c_str(), GetModuleHandleW(nullptr));
    if (!StartApplication(GetAppState(), GetModuleHandleW(nullptr))) return false;
    PumpPostedMessages();
    return true;
}

void CloseMainWindow() {
    // A test that never got a window may still call this.
    if (GetAppState()->main_window) DestroyWindow(GetAppState()->main_window);
    PumpPostedMessages();
}
