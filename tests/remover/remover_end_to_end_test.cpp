// remover.exe end to end: a product installed by a log in a scratch folder,
// the confirmation answered by the test, then what is gone and what is kept.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "base/texts.h"
#include "remover_test_util.h"
#include "support/test_paths.h"
#include "uninstall/removal_rules.h"
#include "uninstall/remover_texts.h"

namespace {

constexpr DWORD kWindowTimeoutMs = 30000;

// A product in "<scratch>\My Tool" with the uninstaller beside its files,
// registry keys below its own vendor and class keys, and its install log.
struct FakeProduct {
    std::wstring root;     // scratch folder
    std::wstring folder;   // the product's folder (its name holds a space)
    std::wstring temp;     // the temporary folder the uninstaller is given
    std::wstring vendor;   // below HKEY_LOCAL_MACHINE
    std::wstring classes;  // below HKEY_CLASSES_ROOT
    std::wstring unregister_log;
};

FakeProduct MakeProduct(const std::string& name, bool with_log) {
    FakeProduct product;
    product.root = Wide(ScratchDir("remover-" + name));
    product.folder = product.root + L"\\My Tool";
    product.temp = product.root + L"\\temp";
    product.vendor = L"Software\\VistariumTest " + Wide(name);
    product.classes = L"VistariumTest." + Wide(name);
    product.unregister_log = product.root + L"\\unregistered.txt";
    CreateDirectoryW(product.temp.c_str(), nullptr);

    const std::wstring& f = product.folder;
    for (const wchar_t* file : {L"tool.exe", L"readme.txt", L"data\\a.dat", L"data\\b.dat",
                                L"data\\sub\\c.dat", L"keep\\listed.txt", L"keep\\user.txt"})
        WriteTextFile(f + L"\\" + file, "content");
    CreateDirectoryW((f + L"\\lib").c_str(), nullptr);
    EXPECT_TRUE(CopyFileW(BuildOutput("test_com_server.dll").c_str(),
                          (f + L"\\lib\\server.dll").c_str(), FALSE));
    EXPECT_TRUE(
        CopyFileW(BuildOutput("remover.exe").c_str(), (f + L"\\remover.exe").c_str(), FALSE));

    DeleteRegistryTree(HKEY_LOCAL_MACHINE, product.vendor);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, product.classes);
    CreateRegistryKey(HKEY_LOCAL_MACHINE, product.vendor + L"\\Product\\Settings", L"Window");
    CreateRegistryKey(HKEY_LOCAL_MACHINE, product.vendor + L"\\Product\\Settings", L"Size");
    CreateRegistryKey(HKEY_LOCAL_MACHINE, product.vendor + L"\\Shared\\Keep\\Leaf", L"Value");
    CreateRegistryKey(HKEY_LOCAL_MACHINE, product.vendor + L"\\Shared\\Other");
    CreateRegistryKey(HKEY_CLASSES_ROOT, product.classes + L"\\shell\\open\\command", L"");

    if (with_log) {
        std::string log =
            "DIR=" + Narrow(f) + "\r\n" +
            "tool.exe\r\nreadme.txt\r\nlib\\server.dll\r\ndata\\a.dat\r\ndata\\b.dat\r\n"
            "data\\sub\\c.dat\r\nkeep\\listed.txt\r\nremover.exe\r\n"
            "reg_lm=" +
            Narrow(product.vendor) +
            "\r\n"
            "Product\\Settings\\Window\r\nShared\\Keep\\Leaf\r\n"
            "REG_CR=" +
            Narrow(product.classes) +
            "\r\n"
            "shell\\open\\command\r\n";
        WriteTextFile(f + L"\\install.log", log);
    }
    return product;
}

void ForgetProduct(const FakeProduct& product) {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, product.vendor);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, product.classes);
}

// Starts the product's remover.exe from the scratch folder (not its own), with
// its own temporary folder and the COM server's record file.
PROCESS_INFORMATION StartRemover(const FakeProduct& product) {
    SetEnvironmentVariableW(L"TMP", product.temp.c_str());
    SetEnvironmentVariableW(L"TEMP", product.temp.c_str());
    SetEnvironmentVariableW(L"VISTARIUM_TEST_UNREGISTER_LOG", product.unregister_log.c_str());
    std::wstring program = product.folder + L"\\remover.exe";
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    EXPECT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               product.root.c_str(), &startup, &process));
    return process;
}

DWORD FinishProcess(PROCESS_INFORMATION process) {
    DWORD code = 12345;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, kWindowTimeoutMs), WAIT_OBJECT_0);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

HWND AnswerConfirmation(DWORD process_id, int button) {
    HWND box = WaitForWindow(
        process_id, [](HWND w) { return IsMessageBoxWithButton(w, IDYES); }, kWindowTimeoutMs);
    if (box) PressButton(box, button);
    return box;
}

bool WaitUntilGone(const std::wstring& path, DWORD timeout_ms) {
    DWORD start = GetTickCount();
    while (PathExists(path)) {
        if (GetTickCount() - start > timeout_ms) return false;
        Sleep(50);
    }
    return true;
}

// The texts the uninstaller shows, in the language it chooses here.
const char* RemoverText(int number) {
    SetTextTable(kRemoverTexts, kRemoverTextCount);
    SetLanguageOffset(RemoverLanguageOffset(PRIMARYLANGID(GetUserDefaultLangID())));
    return LoadText(number);
}

void ExpectProductUntouched(const FakeProduct& product, bool with_log) {
    for (const wchar_t* file : {L"tool.exe", L"readme.txt", L"lib\\server.dll", L"data\\a.dat",
                                L"data\\sub\\c.dat", L"keep\\listed.txt", L"remover.exe"})
        EXPECT_TRUE(PathExists(product.folder + L"\\" + file)) << Narrow(file);
    EXPECT_EQ(PathExists(product.folder + L"\\install.log"), with_log);
    EXPECT_TRUE(RegistryValueExists(HKEY_LOCAL_MACHINE, product.vendor + L"\\Product\\Settings",
                                    L"Window"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, product.vendor + L"\\Shared\\Keep\\Leaf"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, product.classes + L"\\shell\\open\\command"));
    EXPECT_FALSE(PathExists(product.unregister_log));
    EXPECT_FALSE(PathExists(product.temp + L"\\_del.exe"));
}

}  // namespace

TEST(RemoverEndToEnd, RemovesWhatTheLogListsAndThenItself) {
    FakeProduct product = MakeProduct("full", true);
    PROCESS_INFORMATION process = StartRemover(product);
    ASSERT_NE(AnswerConfirmation(process.dwProcessId, IDYES), nullptr);

    HWND dialog = WaitForWindow(process.dwProcessId, IsRemoverDialogWindow, kWindowTimeoutMs);
    ASSERT_NE(dialog, nullptr);
    // Ok is enabled only when the removal has finished.
    DWORD start = GetTickCount();
    while (!IsWindowEnabled(GetDlgItem(dialog, 105)) && GetTickCount() - start < kWindowTimeoutMs)
        Sleep(20);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 105)));
    EXPECT_EQ(Narrow(WindowText(GetDlgItem(dialog, 102))), RemoverText(kTextRemovalComplete));
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 104), PBM_GETPOS, 0, 0), 65535);
    // Escape and the close box do not end the dialog; Ok does.
    PressButton(dialog, IDCANCEL);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    Sleep(200);
    EXPECT_TRUE(IsWindow(dialog));
    PressButton(dialog, 105);
    EXPECT_EQ(FinishProcess(process), 0u);

    // The uninstaller itself goes once it has ended, through the deletion program.
    EXPECT_TRUE(PathExists(product.temp + L"\\_del.exe"));
    EXPECT_TRUE(WaitUntilGone(product.folder + L"\\remover.exe", 10000));
    EXPECT_TRUE(
        WaitUntilGone(product.folder + L"\\data", 10000));  // emptied, removed by the second pass

    const std::wstring& f = product.folder;
    for (const wchar_t* gone :
         {L"tool.exe", L"readme.txt", L"lib", L"data", L"keep\\listed.txt", L"install.log"})
        EXPECT_FALSE(PathExists(f + L"\\" + gone)) << Narrow(gone);
    // A folder that holds a file the log does not list stays, with the file.
    EXPECT_TRUE(PathExists(f + L"\\keep\\user.txt"));

    // The COM server was unregistered before it was deleted.
    HANDLE record = CreateFileW(product.unregister_log.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(record, INVALID_HANDLE_VALUE);
    wchar_t text[512] = {};
    DWORD read = 0;
    ReadFile(record, text, sizeof text - sizeof(wchar_t), &read, nullptr);
    CloseHandle(record);
    std::wstring calls(text);
    EXPECT_NE(calls.find(L"server.dll"), std::wstring::npos);
    EXPECT_EQ(calls.find(L"server.dll"), calls.rfind(L"server.dll"));  // called once

    // Registry: the items and their emptied parents go, the base keys stay.
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, product.vendor));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, product.vendor + L"\\Product"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, product.vendor + L"\\Shared\\Keep"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, product.vendor + L"\\Shared\\Other"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, product.classes));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, product.classes + L"\\shell"));
    ForgetProduct(product);
}

TEST(RemoverEndToEnd, NoAtTheConfirmationChangesNothing) {
    FakeProduct product = MakeProduct("no", true);
    PROCESS_INFORMATION process = StartRemover(product);
    ASSERT_NE(AnswerConfirmation(process.dwProcessId, IDNO), nullptr);
    // No further window while the program ends.
    bool dialog_shown = false;
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT && !dialog_shown)
        dialog_shown = WaitForWindow(process.dwProcessId, IsRemoverDialogWindow, 0) != nullptr;
    EXPECT_FALSE(dialog_shown);
    EXPECT_EQ(FinishProcess(process), 0u);
    ExpectProductUntouched(product, true);
    ForgetProduct(product);
}

TEST(RemoverEndToEnd, MissingLogShowsItsMessageAndRemovesNothing) {
    FakeProduct product = MakeProduct("nolog", false);
    PROCESS_INFORMATION process = StartRemover(product);
    ASSERT_NE(AnswerConfirmation(process.dwProcessId, IDYES), nullptr);
    HWND error = WaitForWindow(
        process.dwProcessId,
        [](HWND w) { return IsMessageBoxWithButton(w, IDOK) && !GetDlgItem(w, IDYES); },
        kWindowTimeoutMs);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Narrow(WindowText(error)), RemoverText(kTextErrorCaption));
    EXPECT_EQ(Narrow(WindowText(GetDlgItem(error, 80))), RemoverText(kTextLogNotFound));
    PressButton(error, IDOK);
    EXPECT_EQ(FinishProcess(process), 0u);
    ExpectProductUntouched(product, false);
    ForgetProduct(product);
}
