// Test folders on the Linux side mapped to drive letters of the test's Wine
// prefix (a symbolic link in $WINEPREFIX/dosdevices), and small file helpers (Win32 tests).
#include "support/wine_drive_win.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/file_io.h"

namespace {

std::string WinePrefix() {
    wchar_t buffer[1024];
    DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", buffer, 1024);
    return length > 0 && length < 1024 ? WideToUtf8(buffer) : std::string();
}

}  // namespace

std::string UnixProcessTag() {
    // The prefix's whole path, hashed (FNV-1a): two build folders have slot
    // prefixes of the same name.
    uint32_t hash = 2166136261u;
    for (char c : WinePrefix()) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    char tag[32];
    std::snprintf(tag, sizeof tag, "%08x-%lu", hash,
                  static_cast<unsigned long>(GetCurrentProcessId()));
    return tag;
}

std::string UnixQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int RunUnixTool(const std::string& command) {
    return RunUnixShell("PATH=/usr/local/bin:/usr/bin:/bin:$PATH; " + command);
}

int RunUnixShell(const std::string& command) {
    // Wine starts a Linux executable named by its Z: path as a Linux process,
    // but its handle cannot be waited on: the shell leaves its exit code in a
    // marker file instead, which is polled for.
    static int serial = 0;
    std::string marker =
        "/tmp/vistarium-shell-" + UnixProcessTag() + "-" + std::to_string(++serial);
    std::string script =
        "(" + command + "); echo $? > " + marker + ".tmp && mv " + marker + ".tmp " + marker;
    std::wstring line = L"Z:\\bin\\sh -c \"" + Utf8ToWide(script.c_str()) + L"\"";
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // For a Linux process Wine returns no process handle and leaves the thread
    // handle unset: only real handles are closed.
    if (process.hProcess != nullptr) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    std::wstring marker_path = Utf8ToWide(WindowsPathOfUnix(marker).c_str());
    for (int waited = 0; waited < 30000; waited += 5) {
        HANDLE file = CreateFileW(marker_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char text[16] = {};
            DWORD read = 0;
            ReadFile(file, text, sizeof text - 1, &read, nullptr);
            CloseHandle(file);
            DeleteFileW(marker_path.c_str());
            return std::atoi(text);
        }
        Sleep(5);
    }
    return -1;
}

std::string MakeUnixScratch(const std::string& name) {
    std::string path = "/tmp/vistarium-" + name + "-" + UnixProcessTag();
    if (RunUnixShell("rm -rf " + UnixQuote(path) + " && mkdir -p " + UnixQuote(path)) != 0)
        return "";
    return path;
}

std::string WindowsPathOfUnix(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

bool MapWineDrive(char letter, const std::string& unix_folder) {
    std::string prefix = WinePrefix();
    if (prefix.empty()) return false;
    std::string link = prefix + "/dosdevices/" + std::string(1, letter) + ":";
    if (RunUnixShell("ln -sfn " + UnixQuote(unix_folder) + " " + UnixQuote(link)) != 0)
        return false;
    // Files are found through the link; the set of logical drives comes from the
    // object namespace, which learns of the new letter only through this.
    wchar_t device[3] = {static_cast<wchar_t>(letter - 'a' + 'A'), L':', 0};
    return DefineDosDeviceW(0, device,
                            Utf8ToWide(WindowsPathOfUnix(unix_folder).c_str()).c_str()) != 0;
}

void UnmapWineDrive(char letter) {
    std::string prefix = WinePrefix();
    wchar_t device[3] = {static_cast<wchar_t>(letter - 'a' + 'A'), L':', 0};
    DefineDosDeviceW(DDD_REMOVE_DEFINITION, device, nullptr);
    if (!prefix.empty())
        RunUnixShell("rm -f " + UnixQuote(prefix + "/dosdevices/" + std::string(1, letter) + ":"));
}

bool MakeFolder(const std::string& path) {
    std::wstring wide = Utf8ToWide(path.c_str());
    for (size_t i = 3; i <= wide.size(); ++i)
        if (i == wide.size() || wide[i] == L'\\')
            CreateDirectoryW(wide.substr(0, i).c_str(), nullptr);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeFile(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Utf8ToWide(path.c_str()).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}
