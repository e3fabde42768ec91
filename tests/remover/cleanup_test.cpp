// cleanup.exe, the deletion program, run directly: "|" decoding, waiting for
// files in use, empty folders, and nothing but the paths it is given.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "remover_test_util.h"
#include "support/test_paths.h"
#include "uninstall/deferred_paths.h"
#include "uninstall/deletion_program_win.h"

namespace {

DWORD RunCleanup(const std::wstring& arguments, const std::wstring& directory, DWORD* elapsed_ms) {
    std::wstring program = BuildOutput("cleanup.exe");
    std::wstring command = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    DWORD start = GetTickCount();
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &process))
        return 12345;
    WaitForSingleObject(process.hProcess, 60000);
    *elapsed_ms = GetTickCount() - start;
    DWORD code = 12345;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

std::wstring Encoded(const std::wstring& path) {
    return Wide(EncodeDeletionArgument(Narrow(path)));
}

}  // namespace

TEST(Cleanup, DeletesGivenPathsAndTheirEmptiedFolders) {
    std::wstring root = Wide(ScratchDir("cleanup"));
    std::wstring spaced = root + L"\\Program Files\\My Tool";
    WriteTextFile(spaced + L"\\remover.exe", "x");
    WriteTextFile(spaced + L"\\sub\\gone.txt", "x");
    WriteTextFile(root + L"\\kept\\listed.txt", "x");
    WriteTextFile(root + L"\\kept\\other.txt", "x");
    WriteTextFile(root + L"\\bystander.txt", "x");
    // A relative path would mean a file at the root of the drive: ignored.
    WriteTextFile(root + L"\\relative.txt", "x");
    SetCurrentDirectoryW(root.c_str());

    std::wstring arguments =
        Encoded(spaced + L"\\remover.exe") + L" " + Encoded(spaced + L"\\sub\\gone.txt") + L" " +
        Encoded(spaced + L"\\remover.exe") /* twice: the second finds nothing */ + L" " +
        Encoded(root + L"\\kept\\listed.txt") + L" relative.txt " +
        Encoded(root + L"\\absent folder\\absent.txt");
    // The start and end of the program alone, the shorter of two runs: a busy
    // machine can hold one start back for a while.
    DWORD baseline = 0;
    DWORD again = 0;
    EXPECT_EQ(RunCleanup(L"", root, &baseline), 0u);
    EXPECT_EQ(RunCleanup(L"", root, &again), 0u);
    baseline = std::min(baseline, again);
    DWORD elapsed = 0;
    EXPECT_EQ(RunCleanup(arguments, root, &elapsed), 0u);
    EXPECT_FALSE(PathExists(spaced + L"\\remover.exe"));
    EXPECT_FALSE(PathExists(spaced));  // emptied: removed with its empty subfolder
    EXPECT_TRUE(PathExists(root + L"\\Program Files"));  // only the file's own folder is tried
    EXPECT_FALSE(PathExists(root + L"\\kept\\listed.txt"));
    EXPECT_TRUE(PathExists(root + L"\\kept\\other.txt"));
    EXPECT_TRUE(PathExists(root + L"\\bystander.txt"));
    EXPECT_TRUE(PathExists(root + L"\\relative.txt"));
    // Nothing in use, so no waiting: a file in use costs ten attempts 100 ms
    // apart, 900 ms more.
    EXPECT_LT(elapsed, baseline + 850u);
}

TEST(Cleanup, WaitsForAFileInUseAndGivesUpAfterTenAttempts) {
    std::wstring root = Wide(ScratchDir("cleanup-busy"));
    std::wstring busy = root + L"\\in use\\busy.txt";
    WriteTextFile(busy, "x");
    HANDLE held = CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DWORD elapsed = 0;
    EXPECT_EQ(RunCleanup(Encoded(busy), root, &elapsed), 0u);
    EXPECT_TRUE(PathExists(busy));
    EXPECT_GE(elapsed, 850u);  // ten attempts, 100 ms apart
    CloseHandle(held);
}

TEST(DeletionProgram, WrittenToTheTemporaryFolderOnlyWhenNeeded) {
    std::wstring root = Wide(ScratchDir("deletion-program"));
    std::wstring temp = root + L"\\temp folder";
    CreateDirectoryW(temp.c_str(), nullptr);
    SetEnvironmentVariableW(L"TMP", temp.c_str());
    SetEnvironmentVariableW(L"TEMP", temp.c_str());

    DeferredPaths none;
    EXPECT_FALSE(StartDeletionProgram(&none));
    EXPECT_FALSE(PathExists(temp + L"\\_del.exe"));

    std::wstring target = root + L"\\a folder\\a file.txt";
    WriteTextFile(target, "x");
    DeferredPaths deferred;
    DeferPath(&deferred, Narrow(target));
    EXPECT_TRUE(StartDeletionProgram(&deferred));
    EXPECT_TRUE(deferred.paths.empty());
    EXPECT_TRUE(PathExists(temp + L"\\_del.exe"));
    DWORD start = GetTickCount();
    while (PathExists(root + L"\\a folder") && GetTickCount() - start < 10000) Sleep(50);
    EXPECT_FALSE(PathExists(target));
    EXPECT_FALSE(PathExists(root + L"\\a folder"));
}
