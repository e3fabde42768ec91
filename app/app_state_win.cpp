// The one AppState instance of vistarium (Win32 user interface).
#include "app/app_state_win.h"

namespace {
AppState g_app_state;
}

AppState* GetAppState() {
    return &g_app_state;
}
