// The commands on the information pane's rows (Win32 user interface).
#include "app/info_pane_commands_win.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <string>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "controls/data_display_win.h"
#include "metadata/gps_rows.h"
#include "metadata/readable_value.h"
#include "base/file_io.h"

namespace {

// The data display holds a grid of edit cells and does not scroll: the
// first 20 rows of 16 bytes fit a screen at any DPI the program supports.
constexpr int kBytesPerRow = 16;
// Together with kBytesPerRow this caps the display at 320 bytes; ShowInfoRowBytes cuts longer
// values there.
constexpr int kShownRows = 20;
constexpr int kByteCellWidth = 30;

// ShellExecuteW returns a number dressed as a handle: above 32 means the open was started, 32 or
// less is an error code.
bool OpenUrlWithShell(const char* url) {
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", Utf8ToWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

// Only the first occurrence is replaced, and exactly two characters are taken out, so mark must be
// two characters long, such as "%1". A text without the mark comes back unchanged.
std::string Replaced(std::string text, const char* mark, const std::string& value) {
    size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

bool (*g_open_url)(const char* url) = OpenUrlWithShell;

bool ShowInfoRowBytes(AppState* app, int index) {
    // The negative test comes first, since the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= app->info_shown.rows.size()) return false;
    const InfoRow& info = app->info_shown.rows[static_cast<size_t>(index)];
    if (info.data.empty()) return false;
    size_t shown = std::min(info.data.size(), size_t{kBytesPerRow} * kShownRows);
    // Rounds up to whole rows: 35 bytes give (35 + 15) / 16 = 3 rows, so 48 cells of which the
    // last 13 stay zero.
    int rows = static_cast<int>((shown + kBytesPerRow - 1) / kBytesPerRow);
    // A last row shorter than the others is filled with zero bytes.
    std::vector<uint8_t> cells(static_cast<size_t>(rows) * kBytesPerRow, 0);
    std::copy(info.data.begin(), info.data.begin() + static_cast<std::ptrdiff_t>(shown),
              cells.begin());
    std::string title = Replaced(LoadText(kTextValueBytesTitle), "%1", info.parameter);
    // "%2" gets the number of bytes displayed and "%3" the full size; the two differ once a value
    // is longer than 320 bytes.
    title = Replaced(title, "%2", GroupedNumber(shown));
    title = Replaced(title, "%3", GroupedNumber(info.data.size()));
    DataDisplayDesc desc = {kDataDisplayMatrix, kElementUint8, cells.data(),
                            kBytesPerRow,       rows,          kByteCellWidth};
    return ShowDataDisplay(app->instance, app->main_window, title.c_str(), &desc, app->dpi);
}

void ShowInfoPaneMenu(AppState* app) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    UINT flags = MF_STRING | (app->info_shown.gps.has_position ? MF_ENABLED : MF_GRAYED);
    AppendMenuW(menu, flags, IDC_SHOW_ON_MAP, Utf8ToWide(LoadText(kTextShowOnMap)).c_str());
    POINT point = {};
    GetCursorPos(&point);
    // Without TPM_RETURNCMD the choice reaches the main window as a message, so nothing is read
    // from the result here.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, app->main_window, nullptr);
    DestroyMenu(menu);
}

std::string ShownPhotoMapUrl(const AppState* app) {
    const GpsFix& gps = app->info_shown.gps;
    // The flag decides, not the coordinates, because latitude 0 and longitude 0 are a valid
    // position.
    return gps.has_position ? OpenStreetMapUrl(gps.latitude, gps.longitude) : std::string();
}

bool ShowShownPhotoOnMap(AppState* app) {
    std::string url = ShownPhotoMapUrl(app);
    return !url.empty() && g_open_url(url.c_str());
}

void SetReadableValues(AppState* app, bool on) {
    app->readable_values = on;
    // The rows hold finished texts, so a new choice means filling the pane again; info_shown is
    // passed along to be refreshed with it.
    FillInfoPane(app->current_file, app->info_pane, app->show_image_data, app->show_metadata,
                 app->readable_values ? ExifTexts::Readable : ExifTexts::Original,
                 &app->info_shown);
}
