// Runs tests of the test program in a new process at another DPI.
#include "support/dpi_run_win.h"

#include <cstdlib>
#include <string>

namespace {

// LogPixels of the test prefix, where Wine reads the system DPI for each
// process it starts.
constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";

bool ReadLogPixels(DWORD* value) {
    DWORD size = sizeof *value;
    return RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr,
                        value, &size) == ERROR_SUCCESS;
}

void WriteLogPixels(const DWORD* value) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    if (value)
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value),
                       sizeof *value);
    else
        RegDeleteValueW(key, L"LogPixels");
    RegCloseKey(key);
}

}  // namespace

DWORD RunAtDpi(DWORD dpi, const wchar_t* filter) {
    DWORD old = 0;
    bool had = ReadLogPixels(&old);
    WriteLogPixels(&dpi);
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring command = std::wstring(L"\"") + program + L"\" --gtest_filter=" + filter;
    std::wstring expected = std::to_wstring(dpi);
    SetEnvironmentVariableW(L"VISTARIUM_EXPECT_DPI", expected.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    DWORD code = 99;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &code);
        else
            TerminateProcess(process.hProcess, 98);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    SetEnvironmentVariableW(L"VISTARIUM_EXPECT_DPI", nullptr);
    WriteLogPixels(had ? &old : nullptr);
    return code;
}

bool IsDpiChild() {
    return std::getenv("VISTARIUM_EXPECT_DPI") != nullptr;
}

int ExpectedDpi() {
    const char* expected = std::getenv("VISTARIUM_EXPECT_DPI");
    return expected ? std::atoi(expected) : 0;
}
