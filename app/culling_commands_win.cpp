// The commands of going through a folder (Win32 user interface).
#include "app/culling_commands_win.h"

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/main_window_panes_win.h"
#include "metadata/photo_rating.h"
#include "operations/rate_photos_win.h"

bool TranslateListKey(AppState* app, MSG* message) {
    if (!app->list_accelerators || !app->main_window || !app->file_list) return false;
    if (message->hwnd != app->file_list) return false;
    return TranslateAcceleratorW(app->main_window, app->list_accelerators, message) != 0;
}

bool OnRateCommand(AppState* app, const ControlEvent& event, LRESULT*) {
    int rating = event.id == IDC_REJECT ? kRatingRejected : event.id - IDC_RATE_0;
    BatchHost host = HostOf(app);
    std::vector<RatedPhoto> rated;
    RateSelectedPhotos(&host, rating, &rated);
    return false;
}
