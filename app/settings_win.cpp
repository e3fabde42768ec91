// Between the settings record and the running program (Win32 user interface).
#include "app/settings_win.h"

#include <cstring>

#include "app/app_state_win.h"
#include "app/settings.h"
#include "base/texts.h"

namespace {

// Copies at most size - 2 characters and then terminates, so a 512-byte folder field holds up to
// 510 characters with the terminator at index 510. size is the whole buffer and must be at least
// 2, because size - 2 is unsigned and would wrap.
void CopyText(char* out, size_t size, const char* text) {
    size_t length = std::strlen(text);
    if (length > size - 2)
        length = size - 2;  // the fields keep one character less than their buffer
    std::memcpy(out, text, length);
    out[length] = '\0';
}

}  // namespace

// Language, placement, columns and pane sizes are not passed on here; StartApplication takes the
// language and the window's place from the settings record itself.
void ApplySettingsToState(AppState* state, const Settings& settings) {
    state->preview = settings.preview;
    state->show_image_data = settings.image_data;
    state->show_metadata = settings.metadata;
    state->histogram = settings.histogram;
    state->upright = settings.upright;
    state->edge_blocks = settings.edge_blocks;
    state->auto_download = settings.auto_download;
    state->confirm_all_files = settings.confirm_all_files;
    state->confirm_delete = settings.confirm_delete;
    state->pair_files = settings.pair_files;
    state->list_filter = settings.list_filter;
    // sizeof gives the buffer size only while the AppState fields are arrays; for a pointer it
    // would give the pointer's size.
    for (int k = 0; k < kCopyTargets; ++k)
        CopyText(state->copy_targets[k], sizeof state->copy_targets[k], settings.targets[k]);
    state->readable_values = settings.readable_values;
    // Any stored value other than 1 shows details, and the next save writes it back as 0.
    state->thumbnails = settings.list_view == 1;
    state->thumbnail_size = settings.thumbnail_size;
    state->download_name_from_date_taken = settings.download_name_from_date_taken;
    CopyText(state->current_folder, sizeof state->current_folder, settings.current_dir);
    CopyText(state->auto_download_folder, sizeof state->auto_download_folder,
             settings.download_dir);
    CopyText(state->date_format, sizeof state->date_format, settings.date_format);
}

// Overwrites only what AppState holds. SaveSettingsAndRelease passes a copy of the settings read
// at start-up, so fields not set here, such as the histogram window's place, keep their earlier
// values.
void CollectSettingsFromState(const AppState* state, Settings* settings) {
    settings->preview = state->preview;
    settings->image_data = state->show_image_data;
    settings->metadata = state->show_metadata;
    settings->histogram = state->histogram;
    settings->upright = state->upright;
    settings->edge_blocks = state->edge_blocks;
    settings->auto_download = state->auto_download;
    settings->confirm_all_files = state->confirm_all_files;
    settings->confirm_delete = state->confirm_delete;
    settings->pair_files = state->pair_files;
    settings->list_filter = state->list_filter;
    for (int k = 0; k < kCopyTargets; ++k)
        CopyText(settings->targets[k], kSettingsDirSize + 1, state->copy_targets[k]);
    settings->readable_values = state->readable_values;
    settings->list_view = state->thumbnails ? 1 : 0;
    settings->thumbnail_size = state->thumbnail_size;
    settings->download_name_from_date_taken = state->download_name_from_date_taken;
    CopyText(settings->current_dir, kSettingsDirSize + 1, state->current_folder);
    CopyText(settings->download_dir, kSettingsDirSize + 1, state->auto_download_folder);
    CopyText(settings->date_format, kSettingsDateFormatSize + 1, state->date_format);
    settings->language = LanguageOffset();
    // The record may still say true from an earlier save, so it is cleared before the window is
    // tested.
    settings->has_placement = false;
    if (state->main_window && IsWindow(state->main_window)) {
        ReadWindowPlacement(state->main_window, settings);
        // Changed only together with the sizes; without a window the old sizes keep the DPI they
        // were taken at.
        settings->dpi = state->dpi;  // the sizes are the window's, at its DPI
    }
}

void ReadWindowPlacement(HWND window, Settings* settings) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    // Windows parks a minimised window far off the screen, so the whole primary screen stands in,
    // should GetWindowPlacement fail below.
    if (IsIconic(window)) {
        rect.left = 0;
        rect.top = 0;
        rect.right = GetSystemMetrics(SM_CXSCREEN);
        rect.bottom = GetSystemMetrics(SM_CYSCREEN);
    }
    int show = SW_SHOWNORMAL;
    WINDOWPLACEMENT placement = {};
    // GetWindowPlacement needs the length set beforehand.
    placement.length = sizeof placement;
    if (GetWindowPlacement(window, &placement)) {
        rect = placement.rcNormalPosition;
        show = static_cast<int>(placement.showCmd);
        // Maximised (3) is kept, while minimised (2) becomes normal (1), so the next start does
        // not open minimised.
        if (show == SW_SHOWMINIMIZED) show = SW_SHOWNORMAL;
    }
    settings->x = {true, static_cast<int>(rect.left)};
    settings->y = {true, static_cast<int>(rect.top)};
    // Edges become a size: left 100 and right 1300 give 1200.
    settings->width = {true, static_cast<int>(rect.right - rect.left)};
    settings->height = {true, static_cast<int>(rect.bottom - rect.top)};
    settings->show_cmd = show;
    settings->has_placement = true;
}
