// The interface language of the main window: relabelling and the title (Win32 user interface).
#include "app/language_win.h"

#include <cstdio>

#include "app/app_state_win.h"
#include "common/file_io.h"
#include "common/texts.h"

void UpdateWindowTitle(AppState* state) {
    if (!state->main_window) return;
    if (state->current_folder[0])
        std::snprintf(state->scratch, sizeof state->scratch, "%s  [%s]", LoadText(413),
                      state->current_folder);
    else
        std::snprintf(state->scratch, sizeof state->scratch, "%s", LoadText(413));
    SetWindowTextW(state->main_window, Utf8ToWide(state->scratch).c_str());
}

void ApplyLanguage(AppState* state, int offset) {
    SetLanguageOffset(offset);
    UpdateWindowTitle(state);
    // The column titles, tab names and page labels follow here once the panes exist.
}
