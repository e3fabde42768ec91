// Open-with: the shell's "open" verb with the file's associated program, for
// the file list's Enter and the viewer's double click, and the refusal of an
// empty path.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "app/app_state_win.h"
#include "app/open_with_win.h"
#include "app/control_ids.h"
#include "base/file_io.h"
#include "main_window_harness.h"
#include "support/jpeg_bytes.h"
#include "support/test_paths.h"

namespace {

// Checks that files are opened by the program the shell associates with them. TestAssociation
// registers a command that copies the opened file to a marker path, WriteSmallJpeg makes the file
// to open, and WaitForFile polls for the marker, because the started program runs on its own. Two
// tests call OpenWithAssociatedProgram directly with a local AppState; the other two start the
// main window on a scratch folder, send it the key or click message, and reach its controls and
// state through g_app.
AppState& g_app = *GetAppState();

// Associates files ending in extension with a command that copies the opened
// file to marker, for the life of the record.
struct TestAssociation {
    std::wstring extension;
    // For ".vtopen" this is "VistariumTest.vtopen". The extension's key points to this type, and
    // the type's key holds the command.
    std::wstring type;
    TestAssociation(const std::wstring& ext, const std::string& marker)
        : extension(ext), type(L"VistariumTest" + ext) {
        SetValue(extension, type);
        // The shell puts the opened file's path in place of %1; the quotes keep a path with spaces
        // in one piece.
        std::wstring command = L"C:\\windows\\system32\\cmd.exe /c copy \"%1\" \"" +
                               Utf8ToWide(marker.c_str()) + L"\"";
        SetValue(type + L"\\shell\\open\\command", command);
    }
    ~TestAssociation() {
        // Deletes the subkeys as well, which the type needs because its command lies three levels
        // down.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, type.c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, extension.c_str());
    }
    static void SetValue(const std::wstring& key, const std::wstring& value) {
        HKEY handle;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        // A null name sets the key's default value. The size is in bytes and counts the closing
        // null: "VistariumTest.vtopen" has 20 characters, so 21 * 2 = 42.
        RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
};

// The default of 200 tries, 50 ms apart, waits about 10 seconds before giving up. Only the file's
// existence is checked, not that its copy is complete.
bool WaitForFile(const std::string& path, int tries_left = 200) {
    for (int tries = 0; tries < tries_left; ++tries) {
        if (GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

void WriteSmallJpeg(const std::string& path) {
    Bytes bytes = Join({Soi(), Jfif(), Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x00}), Eoi()});
    std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

}  // namespace

TEST(OpenWith, AssociatedProgramOpensTheFile) {
    std::string folder = WindowsFolder(ScratchDir("open-with"));
    std::string file = folder + "photo.vtopen";
    std::string marker = folder + "opened.txt";
    WriteSmallJpeg(file);
    TestAssociation association(L".vtopen", marker);
    AppState app;
    EXPECT_TRUE(OpenWithAssociatedProgram(&app, file.c_str()));
    // The true answer alone doesn't show that the program ran; the copied file does.
    EXPECT_TRUE(WaitForFile(marker));
}

TEST(OpenWith, EmptyPathIsRefusedNoAssociationStillAnswersTrue) {
    AppState app;
    EXPECT_FALSE(OpenWithAssociatedProgram(&app, nullptr));
    EXPECT_FALSE(OpenWithAssociatedProgram(&app, ""));
    std::string folder = WindowsFolder(ScratchDir("open-without"));
    std::string file = folder + "photo.vtnone";
    WriteSmallJpeg(file);
    // The shell knows no program for it: the open-with dialog is started instead.
    auto answer = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", Utf8ToWide(file.c_str()).c_str(), nullptr, nullptr, SW_SHOW));
    // 31 is the shell's code for no association. Without it the next call would not exercise the
    // case this test is about.
    ASSERT_EQ(answer, 31);
    EXPECT_TRUE(OpenWithAssociatedProgram(&app, file.c_str()));
}

TEST(OpenWith, EnterOnOneSelectedRowOpensItsFile) {
    std::string folder = WindowsFolder(ScratchDir("open-enter"));
    for (const char* name : {"a.jpg", "b.jpg"}) WriteSmallJpeg(folder + name);
    std::string marker = folder + "opened.bin";
    TestAssociation association(L".jpg", marker);
    ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder + "\r\n"));
    HWND list = g_app.file_list;
    // Two rows selected: Enter does nothing.
    ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    // Row 1 gets the focus, so Enter has a row to act on and only the double selection can stop
    // it.
    ListView_SetItemState(list, 1, LVIS_FOCUSED, LVIS_FOCUSED);
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    // An absence can only be shown by waiting: 30 tries make 1.5 seconds. It also proves that the
    // marker found later comes from the second Enter.
    EXPECT_FALSE(WaitForFile(marker, 30));
    // Row -1 stands for all rows: the whole selection is cleared before row 1 is selected alone.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(WaitForFile(marker));
    CloseMainWindow();
}

TEST(OpenWith, ViewerDoubleClickOpensTheCurrentFile) {
    std::string folder = WindowsFolder(ScratchDir("open-viewer"));
    WriteSmallJpeg(folder + "a.jpg");
    std::string marker = folder + "viewer.bin";
    TestAssociation association(L".jpg", marker);
    ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder + "\r\n"));
    ListView_SetItemState(g_app.file_list, 0, LVIS_SELECTED, LVIS_SELECTED);
    // Selecting the row has to make it the current file at once, as the click messages below name
    // no file.
    ASSERT_EQ(std::string(g_app.current_file), folder + "a.jpg");
    // The low word is the control's id and the high word the kind of click, 1 for single and 2 for
    // double.
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_VIEWER, 1), 0);  // a single click
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_VIEWER, 2), 0);
    EXPECT_TRUE(WaitForFile(marker));
    CloseMainWindow();
}
