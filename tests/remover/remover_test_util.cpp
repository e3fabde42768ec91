// Helpers of the uninstaller's tests: files, registry keys, and finding and
// pressing the windows of a running program (Win32, under Wine).
#include "remover_test_util.h"

#include <filesystem>

#include "base/file_io.h"

namespace fs = std::filesystem;

std::wstring Wide(const std::string& utf8) {
    return Utf8ToWide(utf8.c_str());
}
std::string Narrow(const std::wstring& wide) {
    return WideToUtf8(wide.c_str());
}

// An existing file is replaced, not extended. When the file can't be opened the function returns
// silently, so a test notices only through a later check such as PathExists.
void WriteTextFile(const std::wstring& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

bool PathExists(const std::wstring& path) {
    // Holds for folders as well as files, because both have attributes.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring BuildOutput(const char* name) {
    // Wine maps drive Z: to the Unix root by default, so /build/a.exe becomes Z:\build\a.exe once
    // the slashes are turned.
    std::wstring path = Wide(std::string("Z:") + VISTARIUM_BINARY_DIR + "/" + name);
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

// A key that exists already is opened and keeps its contents.
void CreateRegistryKey(HKEY hive, const std::wstring& path, const wchar_t* value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(hive, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    if (value) {
        const wchar_t data[] = L"test";
        // The size is in bytes and includes the terminator that REG_SZ data needs: 5 characters of
        // 2 bytes make 10.
        RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data);
    }
    RegCloseKey(key);
}

bool RegistryKeyExists(HKEY hive, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool RegistryValueExists(HKEY hive, const std::wstring& path, const wchar_t* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    // With no buffers given, the query asks just whether the value exists, whatever its type or
    // size.
    bool found = RegQueryValueExW(key, value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

// A registry key with subkeys can't be removed by RegDeleteKeyW, so the function calls itself for
// the children before it deletes the key.
void DeleteRegistryTree(HKEY hive, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    wchar_t name[256];
    for (;;) {
        // The call overwrites length with the length of the name found, so it needs the full
        // buffer size again on each round.
        DWORD length = 256;
        // The index stays 0 because the recursive call removes that subkey and the next one takes
        // its place.
        if (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        DeleteRegistryTree(hive, path + L"\\" + name);
    }
    RegCloseKey(key);
    RegDeleteKeyW(hive, path.c_str());
}

bool IsMessageBoxWithButton(HWND window, int button_id) {
    return GetDlgItem(window, 80) != nullptr && GetDlgItem(window, button_id) != nullptr;
}

bool IsRemoverDialogWindow(HWND window) {
    return GetDlgItem(window, 105) != nullptr && GetDlgItem(window, 104) != nullptr;
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    // WM_GETTEXT reaches the controls of another process too.
    DWORD_PTR result = 0;
    // The timeout keeps a hung program from blocking the test for longer than two seconds. On
    // failure the zeroed buffer gives an empty string.
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, &result);
    return text;
}

void PressButton(HWND dialog, int button_id) {
    // Posted, so the call returns at once even when the handler opens another modal window that
    // the test has to deal with next.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button_id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button_id)));
}
