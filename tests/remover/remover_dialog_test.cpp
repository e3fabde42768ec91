// The uninstaller's dialog in-process: the template of each language, the
// logo and title font, the removal started on its own, Ok only at the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/texts.h"
#include "remover_test_util.h"
#include "support/test_paths.h"
#include "uninstall/remover_dialog_win.h"
#include "uninstall/remover_texts.h"

namespace {

constexpr DWORD kTimeoutMs = 20000;

// Written by the watcher thread and read by the test after the join. The flags start false and the
// position at -1, so a step that was never reached fails its check.
struct SeenDialog {
    std::string caption;
    std::string title;
    std::string final_status;
    bool title_font_set = false;
    bool logo_shown = false;
    int final_position = -1;
    bool still_open_after_cancel = false;
};

// Looks for a static control of bitmap type that also holds an image: the style alone would not
// show that the logo was loaded. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindLogo(HWND child, LPARAM found) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (lstrcmpiW(name, L"Static") == 0 &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP &&
        SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

// Runs the dialog on this thread while a second thread looks at it and ends it.
INT_PTR RunDialog(HFONT font, SeenDialog* seen) {
    RemoverDialog record;
    DeferredPaths deferred;
    record.instance = GetModuleHandleW(nullptr);
    record.title_font = font;
    record.deferred = &deferred;
    // ShowRemoverDialog returns only when the dialog has ended, so the looking and the pressing
    // need a thread of their own. It borrows this function's locals, which stay alive until the
    // join.
    std::thread watcher([&] {
        HWND dialog = WaitForWindow(GetCurrentProcessId(), IsRemoverDialogWindow, kTimeoutMs);
        if (!dialog) return;
        HWND ok = GetDlgItem(dialog, kOkButtonId);
        seen->caption = Narrow(WindowText(dialog));
        seen->title = Narrow(WindowText(GetDlgItem(dialog, kTitleTextId)));
        seen->title_font_set = reinterpret_cast<HFONT>(SendDlgItemMessageW(
                                   dialog, kTitleTextId, WM_GETFONT, 0, 0)) == font;
        EnumChildWindows(dialog, FindLogo, reinterpret_cast<LPARAM>(&seen->logo_shown));
        // Ok becoming enabled marks the end of the removal, so status and position are read after
        // this wait. The unsigned difference stays right when the tick count wraps.
        DWORD start = GetTickCount();
        while (!IsWindowEnabled(ok) && GetTickCount() - start < kTimeoutMs) Sleep(20);
        seen->final_status = Narrow(WindowText(GetDlgItem(dialog, kStatusTextId)));
        seen->final_position =
            static_cast<int>(SendDlgItemMessageW(dialog, kProgressBarId, PBM_GETPOS, 0, 0));
        // Both messages are sent, not posted, so the dialog has handled them before IsWindow is
        // asked.
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        seen->still_open_after_cancel = IsWindow(dialog) != FALSE;
        PressButton(dialog, kOkButtonId);
    });
    INT_PTR result = ShowRemoverDialog(&record);
    watcher.join();
    return result;
}

}  // namespace

TEST(RemoverDialogTest, TemplateOfEachLanguageRunsTheRemoval) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Needed before LoadText, which also supplies the status text expected below.
    SetTextTable(kRemoverTexts, kRemoverTextCount);
    // One font serves both dialogs and is compared by handle, so it is deleted only after the last
    // one has closed.
    HFONT font = CreateFontW(24, 0, 0, 0, FW_NORMAL, TRUE, FALSE, FALSE, EASTEUROPE_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, L"Times New Roman");
    struct Case {
        int language;
        const char* caption;
        const char* title;
    };
    const Case cases[] = {
        {kEnglish, "Removing application\"Vistarium v1.2\"", "Removing files"},
        {kSlovenian, "Odstranjevanje programa \"Vistarium v1.2\"", "Odstranjevanje datotek"},
    };
    for (const Case& c : cases) {
        std::wstring root = Wide(ScratchDir("remover-dialog"));
        WriteTextFile(root + L"\\a.txt", "x");
        // The key and the item are in upper case while the file is a.txt, so the removal has to
        // match both without regard to case.
        WriteTextFile(root + L"\\install.log", "DIR=" + Narrow(root) + "\nA.TXT\n");
        // The record passed to the dialog names no log, so install.log is found through the
        // current directory.
        ASSERT_TRUE(SetCurrentDirectoryW(root.c_str()));
        SetLanguageOffset(c.language);
        SeenDialog seen;
        EXPECT_EQ(RunDialog(font, &seen), IDOK) << c.caption;
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_TRUE(seen.title_font_set);
        EXPECT_TRUE(seen.logo_shown);
        EXPECT_EQ(seen.final_status, LoadText(kTextRemovalComplete));
        EXPECT_EQ(seen.final_position, 65535);
        EXPECT_TRUE(seen.still_open_after_cancel);
        EXPECT_FALSE(PathExists(root + L"\\a.txt"));
        EXPECT_FALSE(PathExists(root + L"\\install.log"));
    }
    // The language offset is shared by the whole process, so English is put back for the tests
    // that follow.
    SetLanguageOffset(kEnglish);
    DeleteObject(font);
}
