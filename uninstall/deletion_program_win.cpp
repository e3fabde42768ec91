// Writing and starting the deletion program "_del.exe" that removes what the
// uninstaller could not remove while it ran (Win32 side of the uninstaller).
#include "uninstall/deletion_program_win.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "platform/holders_win.h"

namespace {

bool DeletionProgramPath(std::wstring* path) {
    wchar_t folder[512];
    DWORD length = GetTempPathW(512, folder);
    if (length == 0 || length > 511) return false;
    *path = folder;
    if (path->back() != L'\\') *path += L'\\';
    *path += L"_del.exe";
    return true;
}

// Writes the program's resource "DeleteExecutable" to path, replacing any
// earlier file. A file only partly written is removed again.
bool WriteDeletionProgram(const std::wstring& path) {
    HRSRC resource =
        FindResourceW(nullptr, L"DeleteExecutable", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = resource ? SizeofResource(nullptr, resource) : 0;
    if (!bytes || size == 0) return false;
    bool written = false;
    {
        UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD done = 0;
        written = WriteFile(file.Get(), bytes, size, &done, nullptr) && done == size;
    }
    if (!written) DeleteFileW(path.c_str());
    return written;
}

bool StartProgram(const std::wstring& program, const std::string& command_line) {
    std::wstring wide = Utf8ToWide(command_line.c_str());
    std::vector<wchar_t> buffer(wide.begin(), wide.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
        return false;
    // The program runs on its own: its handles are not kept.
    UniqueHandle thread(process.hThread);
    UniqueHandle child(process.hProcess);
    return true;
}

}  // namespace

bool StartDeletionProgram(DeferredPaths* deferred) {
    if (deferred->paths.empty()) return false;
    std::wstring program;
    if (!DeletionProgramPath(&program)) {
        ReleaseDeferredPaths(deferred);
        return false;
    }
    // Normally one line; a very long list is handed over in several runs.
    std::vector<std::string> lines =
        BuildDeletionCommandLines(WideToUtf8(program.c_str()), *deferred, kMaxCommandLine);
    ReleaseDeferredPaths(deferred);
    if (!WriteDeletionProgram(program)) return false;
    bool started = true;
    for (const std::string& line : lines) started = StartProgram(program, line) && started;
    return started;
}
