// Program entry of vistarium (Win32 user interface).
#include <windows.h>

#include "app/app_state_win.h"
#include "app/shell_win.h"
#include "app/text_table.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    UseVistariumTexts();
    AppState* state = GetAppState();
    if (StartApplication(state, instance)) RunMessageLoop(state);
    return 0;
}
