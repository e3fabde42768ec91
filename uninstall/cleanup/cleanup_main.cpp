// cleanup: deletes what remover could not delete while it ran (Win32, no window).
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
