// Shutdown of vistarium: the settings written, panes and resources released
// (Win32 user interface).
#include "app/app_state_win.h"
#include "app/main_window_panes_win.h"
#include "app/settings.h"
#include "app/settings_win.h"
#include "app/shell_win.h"
#include "platform/message_box_win.h"
#include "base/text_ids.h"
#include "base/texts.h"

void SaveSettingsAndRelease(AppState* state) {
    // Placement and options, on top of the values read at start-up.
    Settings settings = state->settings;
    CollectSettingsFromState(state, &settings);
    // 2 to 4. List columns and pane sizes, then the panes go.
    ReleaseMainWindowPanes(state, &settings);
    if (state->settings_path[0])
        SettingsWrite(settings, state->settings_path);  // a failed write is not reported
    state->settings = settings;
    // Font and brush.
    if (state->app_font) DeleteObject(state->app_font);
    state->app_font = nullptr;
    if (state->face_brush) DeleteObject(state->face_brush);
    state->face_brush = nullptr;
}

void FatalStartupError(AppState* state, HWND window, const char* message) {
    SaveSettingsAndRelease(state);
    AppMessageBox(state->instance, window, message, LoadText(kTextProductTitle),
                  MB_OK | MB_ICONERROR);
    if (window) DestroyWindow(window);
}
