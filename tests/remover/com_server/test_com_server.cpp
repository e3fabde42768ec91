// A stand-in COM server for the uninstaller's tests (Win32): its
// DllUnregisterServer appends its own path to the file named by the
// environment variable VISTARIUM_TEST_UNREGISTER_LOG.
#include <windows.h>

namespace {
HMODULE g_module = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
    wchar_t log_path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"VISTARIUM_TEST_UNREGISTER_LOG", log_path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return E_FAIL;
    wchar_t module_path[MAX_PATH];
    DWORD module_length = GetModuleFileNameW(g_module, module_path, MAX_PATH);
    HANDLE log = CreateFileW(log_path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return E_FAIL;
    DWORD written = 0;
    WriteFile(log, module_path, module_length * sizeof(wchar_t), &written, nullptr);
    WriteFile(log, L"\n", sizeof(wchar_t), &written, nullptr);
    CloseHandle(log);
    return S_OK;
}
