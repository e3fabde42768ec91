// The main window's title (Win32 user interface).
#include "app/window_title_win.h"

#include <windows.h>

#include <string>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"

// Leaves at once when there is no main window yet; otherwise joins the product text and any
// non-empty folder as UTF-8, widening only for the Win32 call.
void UpdateWindowTitle(AppState* app) {
    if (!app->main_window) return;
    std::string title = LoadText(kTextProductTitle);
    if (app->current_folder[0]) title = title + "  [" + app->current_folder + "]";
    SetWindowTextW(app->main_window, Utf8ToWide(title.c_str()).c_str());
}
