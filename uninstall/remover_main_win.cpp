// Program entry of remover, the uninstaller (Win32 user interface).
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
