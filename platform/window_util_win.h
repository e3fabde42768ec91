// Small window helpers shared by vistarium and remover (Win32 user interface).
#pragma once

#include <windows.h>

// Moves a window, with repainting, so that its rectangle is centred on the
// screen: x = (screen width - window width) / 2, likewise y.
void CenterOnScreen(HWND window);
