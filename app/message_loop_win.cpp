// The message loop of vistarium: accelerators, dialog navigation, dispatch
// (Win32 user interface).
#include "app/app_state_win.h"
#include "app/culling_commands_win.h"
#include "app/shell_win.h"

int RunMessageLoop(AppState* state) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (state->accelerators && state->main_window &&
            TranslateAcceleratorW(state->main_window, state->accelerators, &message))
            continue;
        if (TranslateListKey(state, &message)) continue;
        // Enter key-downs go straight to the focused control: the file list
        // opens its file on Enter and an edit field keeps its Enter.
        bool enter = message.message == WM_KEYDOWN && message.wParam == VK_RETURN;
        if (!enter && state->main_window && IsDialogMessageW(state->main_window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
