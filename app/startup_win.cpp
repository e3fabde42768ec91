// Start-up of vistarium: settings, language, classes, the main window and its
// panes (Win32 user interface).
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/pages_win.h"
#include "controls/data_display_win.h"
#include "app/language_win.h"
#include "app/main_window_panes_win.h"
#include "app/main_window_win.h"
#include "app/settings.h"
#include "app/settings_win.h"
#include "app/shell_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "operations/batch_journal_win.h"
#include "operations/left_overs_win.h"
#include "operations/metadata_batches_win.h"
#include "rules/window_place.h"

namespace {

constexpr WORD kLangEnglish = 9;
constexpr WORD kLangSlovenian = 36;

std::string CurrentDirectoryUtf8() {
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return "";
    std::vector<wchar_t> buffer(needed + 1);
    DWORD got = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (got == 0 || got >= buffer.size()) return "";
    return WideToUtf8(buffer.data());
}

// CreateWindow's place and size: the stored size scaled from the DPI it was
// taken at to dpi; without one, as on a first start, 80 % of the primary
// work area, centred there unless a place is stored.
void WindowRectangle(const Settings& settings, int dpi, int* x, int* y, int* width, int* height) {
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    PlaceRect first = FirstStartPlace({area.left, area.top, area.right, area.bottom});
    bool sized = settings.width.present && settings.height.present;
    if (sized) {
        *width = ScaleStoredSize(settings.width.value, settings.dpi, dpi);
        *height = ScaleStoredSize(settings.height.value, settings.dpi, dpi);
    } else {
        *width = first.right - first.left;
        *height = first.bottom - first.top;
    }
    if (settings.x.present && settings.y.present) {
        *x = settings.x.value;
        *y = settings.y.value;
    } else if (sized) {
        *x = CW_USEDEFAULT;
        *y = CW_USEDEFAULT;
    } else {
        *x = first.left;
        *y = first.top;
    }
}

// The work area of the monitor nearest to the stored window (the primary
// monitor's when no place is stored), to keep the window on it.
SettingsArea StoredWindowWorkArea(const Settings& settings) {
    HMONITOR monitor = nullptr;
    if (settings.x.present && settings.y.present) {
        // In 64 bits: a stored place and size may each be near the limit of an int.
        auto edge = [](int64_t value) {
            return static_cast<LONG>(
                std::max<int64_t>(INT32_MIN / 2, std::min<int64_t>(INT32_MAX / 2, value)));
        };
        int64_t width = settings.width.present ? std::max(settings.width.value, 1) : 1;
        int64_t height = settings.height.present ? std::max(settings.height.value, 1) : 1;
        RECT stored = {edge(settings.x.value), edge(settings.y.value),
                       edge(int64_t{settings.x.value} + width),
                       edge(int64_t{settings.y.value} + height)};
        monitor = MonitorFromRect(&stored, MONITOR_DEFAULTTONEAREST);
    } else {
        monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info = {sizeof info};
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

}  // namespace

HFONT CreateAppFont(int dpi) {
    return CreateFontW(MulDiv(14, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       EASTEUROPE_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Arial");
}

int DefaultLanguageOffset(LANGID language) {
    WORD primary = PRIMARYLANGID(language);
    if (primary == kLangSlovenian) return kSlovenian;
    if (primary == kLangEnglish) return kEnglish;
    return kEnglish;
}

bool BuildSettingsPath(HINSTANCE instance, char* out, size_t size) {
    out[0] = '\0';
    // A buffer large enough for any module path, so that the folder is never cut short.
    std::vector<wchar_t> module(32768);
    DWORD length = GetModuleFileNameW(instance, module.data(), static_cast<DWORD>(module.size()));
    if (length == 0 || length >= module.size()) return false;
    std::wstring path(module.data(), length);
    size_t slash = path.find_last_of(L"\\/");
    path.erase(slash == std::wstring::npos ? 0 : slash + 1);
    std::string utf8 = WideToUtf8(path.c_str()) + LoadText(kTextSettingsFile);
    if (utf8.size() + 1 > size) return false;
    std::memcpy(out, utf8.c_str(), utf8.size() + 1);
    return true;
}

bool StartApplication(AppState* state, HINSTANCE instance) {
    // The instance.
    state->instance = instance;

    // Common controls for the list views and the date-and-time pickers.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);

    // The data display class; without it only the quantization table window is missing.
    RegisterDataDisplayClass(instance);

    // Settings path beside the program file; the file name is looked up in English.
    SetLanguageOffset(kEnglish);
    BuildSettingsPath(instance, state->settings_path, sizeof state->settings_path);

    // 5, 6. Default language, then the settings.
    int default_language = DefaultLanguageOffset(GetUserDefaultLangID());
    std::string current_dir = CurrentDirectoryUtf8();
    SettingsRead(&state->settings, state->settings_path, default_language, current_dir.c_str());
    // A window stored off every screen or too small to use comes back usable.
    SettingsFitWindow(&state->settings, StoredWindowWorkArea(state->settings), WindowDpi(nullptr));
    ApplySettingsToState(state, state->settings);
    SetLanguageOffset(state->settings.language);

    // Face brush, accelerators, clipboard format. Failures are checked where they are used.
    state->face_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    state->accelerators = LoadAcceleratorsW(instance, L"MainAccelerators");
    state->list_accelerators = LoadAcceleratorsW(instance, L"ListAccelerators");
    state->exif_clipboard_format = RegisterClipboardFormatW(L"ExifData");
    state->clipboard_has_exif = state->exif_clipboard_format != 0 &&
                                IsClipboardFormatAvailable(state->exif_clipboard_format);

    // The main class.
    if (!RegisterMainClass(state)) {
        FatalStartupError(state, nullptr, "Error: cannot register class!");
        return false;
    }

    // The main window, placed as stored.
    int x, y, width, height;
    WindowRectangle(state->settings, WindowDpi(nullptr), &x, &y, &width, &height);
    std::wstring class_name = Utf8ToWide(LoadText(kTextMainClass));
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, class_name.c_str(), L"",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, x, y,
                                  width, height, nullptr, nullptr, instance, nullptr);
    if (!window) {
        FatalStartupError(state, nullptr, "Error: cannot create window!");
        return false;
    }
    state->main_window = window;

    // Shown in its stored state; the show command given to the process is
    // not used. Windows may replace the first ShowWindow of a process by the
    // show command of its start-up information, so the state is set twice.
    ShowWindow(window, state->settings.show_cmd);
    ShowWindow(window, state->settings.show_cmd);
    UpdateWindow(window);

    // The app font, at the main window's DPI.
    state->dpi = WindowDpi(window);
    state->app_font = CreateAppFont(state->dpi);

    // 12 to 23. The panes and controls.
    CreateMainWindowPanes(state);

    // Title and labels in the language read from the settings.
    ApplyLanguage(state, state->settings.language);

    // What an interrupted rewrite left in the current folder is settled
    // first; the file list then shows the folder.
    ClearLeftOvers(state->instance, state->main_window, state->current_folder);
    // And wherever the batches of the last run wrote, the download folder's subfolders among them.
    ClearLeftOversOfLastRun(state->instance, state->main_window, state->settings_path,
                            state->auto_download_folder);
    // A batch the program did not end is finished or undone before anything
    // else; the undo of a date-shift batch rewrites photos as the batch did.
    g_shift_photo_dates = ShiftPhotoDatesDurably;
    SettleInterruptedBatch(state->instance, state->main_window, state->settings_path);
    // Copies that earlier versions left in the temporary folder are pointed out, never touched.
    TellOfEarlierSafetyCopies(state->instance, state->main_window);
    ShowCurrentFolder(state);
    return true;
}
