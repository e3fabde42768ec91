// The removal steps in-process: registry pruning, empty folder trees, and the
// install log worked through with what is deferred (Win32, under Wine).
// Windows test group: steps (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "remover_test_util.h"
#include "support/test_paths.h"
#include "uninstall/empty_folder_removal_win.h"
#include "uninstall/removal_win.h"

namespace {

const std::wstring kVendor = L"Software\\VistariumTest RemovalSteps";

struct RegistryCase {
    const char* name;
    const wchar_t* item;
    std::vector<std::wstring> gone;  // keys below the base, or "key|value"
    std::vector<std::wstring> kept;
    bool result;
};

bool EntryExists(const std::wstring& base, const std::wstring& entry) {
    size_t bar = entry.find(L'|');
    if (bar == std::wstring::npos)
        return RegistryKeyExists(HKEY_LOCAL_MACHINE, base + L"\\" + entry);
    return RegistryValueExists(HKEY_LOCAL_MACHINE, base + L"\\" + entry.substr(0, bar),
                               entry.substr(bar + 1).c_str());
}

}  // namespace

TEST(RemovalSteps, RegistryEntriesArePrunedUpToTheBase) {
    const RegistryCase cases[] = {
        // A value, then every key on its path without subkeys, values and all.
        {"value",
         L"Product\\Settings\\Window",
         {L"Product\\Settings|Window", L"Product"},
         {L"Other"},
         true},
        // A leaf key with values but no subkeys goes the same way.
        {"leaf key", L"Product\\Settings", {L"Product"}, {L"Other"}, true},
        // The walk stops below a key that still has other subkeys; that last
        // step failing makes the result false.
        {"shared parent",
         L"Shared\\Keep\\Leaf",
         {L"Shared\\Keep"},
         {L"Shared\\Other", L"Shared"},
         false},
        // A key that has subkeys is not deleted, and nothing above it.
        {"key with subkeys", L"Shared", {}, {L"Shared\\Keep\\Leaf", L"Shared"}, false},
        // Without a backslash the item is a key directly below the base, never a value.
        {"no backslash", L"Top", {L"Top"}, {L"|Top"}, true},
        // A value named like a key on the path is not the item's and stays.
        {"ancestor value",
         L"Product\\Settings\\Window",
         {L"Product\\Settings"},
         {L"|Product"},
         true},
        // Names of nothing: the base key is never removed.
        {"empty", L"", {}, {}, false},
        {"backslash", L"\\", {}, {}, false},
        {"leading backslash", L"\\Top", {L"Top"}, {}, true},
        {"missing", L"Absent\\Value", {}, {L"Other"}, false},
    };
    for (const RegistryCase& c : cases) {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kVendor);
        CreateRegistryKey(HKEY_LOCAL_MACHINE, kVendor, L"Top");
        CreateRegistryKey(HKEY_LOCAL_MACHINE, kVendor, L"Product");
        CreateRegistryKey(HKEY_LOCAL_MACHINE, kVendor + L"\\Top", L"Inside");
        CreateRegistryKey(HKEY_LOCAL_MACHINE, kVendor + L"\\Product\\Settings", L"Window");
        CreateRegistryKey(HKEY_LOCAL_MACHINE, kVendor + L"\\Product\\Settings", L"Size");
        CreateRegistryKey(HKEY_LOCAL_MACHINE, kVendor + L"\\Shared\\Keep\\Leaf", L"Value");
        CreateRegistryKey(HKEY_LOCAL_MACHINE, kVendor + L"\\Shared\\Other");
        CreateRegistryKey(HKEY_LOCAL_MACHINE, kVendor + L"\\Other");

        EXPECT_EQ(DeleteRegistryEntry(HKEY_LOCAL_MACHINE, kVendor.c_str(), c.item), c.result)
            << c.name;
        EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kVendor)) << c.name;
        for (const std::wstring& entry : c.gone)
            EXPECT_FALSE(EntryExists(kVendor, entry)) << c.name << " " << Narrow(entry);
        for (const std::wstring& entry : c.kept)
            EXPECT_TRUE(EntryExists(kVendor, entry)) << c.name << " " << Narrow(entry);
    }
    // An absent base key, or none at all, removes nothing.
    EXPECT_FALSE(
        DeleteRegistryEntry(HKEY_LOCAL_MACHINE, (kVendor + L"\\Absent").c_str(), L"Other"));
    EXPECT_FALSE(DeleteRegistryEntry(HKEY_LOCAL_MACHINE, L"", L"Software"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kVendor + L"\\Other"));
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kVendor);
}

TEST(RemovalSteps, OnlyTreesOfEmptyPlainFoldersAreRemoved) {
    std::wstring root = Wide(ScratchDir("folder-tree"));
    struct Case {
        const char* name;
        std::vector<const wchar_t*> folders;
        std::vector<const wchar_t*> files;
        const wchar_t* hidden_folder;
        bool removed;
    };
    const Case cases[] = {
        {"empty", {}, {}, nullptr, true},
        {"nested empty", {L"a\\b\\c", L"d"}, {}, nullptr, true},
        // A file anywhere keeps the whole tree, its empty folders included.
        {"file deep down", {L"a\\b", L"a\\e"}, {L"a\\z\\file.txt"}, nullptr, false},
        {"file on top", {L"a"}, {L"z.txt"}, nullptr, false},
        // A folder that is more than a plain folder is not empty.
        {"hidden folder", {L"a"}, {}, L"a\\h", false},
    };
    for (const Case& c : cases) {
        std::wstring folder = root + L"\\" + Wide(c.name);
        CreateDirectoryW(folder.c_str(), nullptr);
        for (const wchar_t* sub : c.folders) {
            std::wstring path = folder;
            std::wstring rest = sub;
            for (size_t at = 0; at != std::wstring::npos;) {
                size_t next = rest.find(L'\\', at);
                CreateDirectoryW((folder + L"\\" + rest.substr(0, next)).c_str(), nullptr);
                at = next == std::wstring::npos ? next : next + 1;
            }
        }
        for (const wchar_t* file : c.files) WriteTextFile(folder + L"\\" + file, "x");
        if (c.hidden_folder) {
            std::wstring hidden = folder + L"\\" + c.hidden_folder;
            CreateDirectoryW(hidden.c_str(), nullptr);
            SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
        }
        EXPECT_EQ(RemoveEmptyFolderTree(folder.c_str()), c.removed) << c.name;
        EXPECT_EQ(PathExists(folder), !c.removed) << c.name;
        if (!c.removed) {
            for (const wchar_t* sub : c.folders)
                EXPECT_TRUE(PathExists(folder + L"\\" + sub)) << c.name;
            for (const wchar_t* file : c.files)
                EXPECT_TRUE(PathExists(folder + L"\\" + file)) << c.name;
        }
    }
    EXPECT_FALSE(RemoveEmptyFolderTree((root + L"\\absent").c_str()));
    EXPECT_FALSE(RemoveEmptyFolderTree(L""));
}

TEST(RemovalSteps, LogIsWorkedThroughWithDeferrals) {
    std::wstring root = Wide(ScratchDir("run-removal"));
    std::wstring tool = root + L"\\Apps\\Tool";
    std::wstring unregister_log = root + L"\\unregistered.txt";
    SetEnvironmentVariableW(L"VISTARIUM_TEST_UNREGISTER_LOG", unregister_log.c_str());
    WriteTextFile(tool + L"\\tool.exe", "x");
    WriteTextFile(tool + L"\\other.txt", "x");
    CreateDirectoryW((tool + L"\\lib").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(BuildOutput("test_com_server.dll").c_str(),
                          (tool + L"\\lib\\x.dll").c_str(), FALSE));
    WriteTextFile(tool + L"\\pair\\first.txt", "x");
    WriteTextFile(tool + L"\\pair\\second.txt", "x");
    WriteTextFile(root + L"\\loose.txt", "x");
    WriteTextFile(tool + L"\\caf\u00E9.txt", "x");
    // Held open without delete sharing: it cannot be deleted now.
    WriteTextFile(tool + L"\\busy.txt", "x");
    HANDLE busy = CreateFileW((tool + L"\\busy.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);

    // Before the first key line the base is empty: items are relative to the
    // current directory, the uninstaller's folder.
    std::string log =
        "loose.txt\n"
        "dir=" +
        Narrow(tool) +
        "\n"
        "tool.exe\nlib\\x.dll\npair\\first.txt\npair\\second.txt\nbusy.txt\n"
        "caf\xE9.txt\n"  // the log is in the system's code page (1252 here)
        "\n";
    WriteTextFile(root + L"\\install.log", log);
    // Held open too: the log cannot be deleted at the end and is deferred by
    // its full path, as the deletion program works from the drive's root.
    HANDLE log_held = CreateFileW((root + L"\\install.log").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(log_held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetCurrentDirectoryW(root.c_str()));

    DeferredPaths deferred;
    RemoverDialog record;
    record.instance = GetModuleHandleW(nullptr);
    record.deferred = &deferred;
    EXPECT_TRUE(RunRemoval(&record, nullptr, 104, 102));
    CloseHandle(busy);
    CloseHandle(log_held);

    EXPECT_FALSE(PathExists(root + L"\\loose.txt"));
    EXPECT_FALSE(PathExists(tool + L"\\tool.exe"));
    EXPECT_FALSE(PathExists(tool + L"\\lib"));   // emptied, removed
    EXPECT_FALSE(PathExists(tool + L"\\pair"));  // removed with its last file
    EXPECT_TRUE(PathExists(tool + L"\\other.txt"));
    EXPECT_FALSE(PathExists(tool + L"\\caf\u00E9.txt"));
    EXPECT_TRUE(PathExists(unregister_log));

    std::string t = Narrow(tool);
    std::vector<std::string> expected = {
        // Made a full path, so that it means the same file from anywhere; its
        // folder, the uninstaller's own, still holds files.
        Narrow(root) + "\\loose.txt",
        t + "\\tool.exe",         // deleted, but its folder still holds files
        t + "\\pair\\first.txt",  // deleted before its folder was empty
        t + "\\busy.txt",
        t + "\\busy.txt",         // for the file and for its folder
        t + "\\caf\xC3\xA9.txt",  // deleted, its folder still holds files
        t + "\\",
        t + "\\",  // the empty item: the base folder itself
        Narrow(root) + "\\install.log",
    };
    EXPECT_EQ(deferred.paths, expected);
}
