// Program entry of remover, the uninstaller: confirmation, the dialog with the
// removal inside it, then the deletion program (Win32 user interface).
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "platform/holders_win.h"
#include "platform/message_box_win.h"
#include "base/texts.h"
#include "uninstall/deletion_program_win.h"
#include "uninstall/remover_dialog_win.h"
#include "uninstall/removal_rules.h"
#include "uninstall/remover_texts.h"

namespace {

// The install log is read from the folder of the uninstaller's own file.
void MoveToProgramFolder() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return;
    std::wstring folder(path, length);
    size_t cut = folder.rfind(L'\\');
    if (cut == std::wstring::npos) return;
    folder.resize(cut == 2 ? 3 : cut);  // "C:\" keeps its backslash
    SetCurrentDirectoryW(folder.c_str());
}

HFONT CreateTitleFont() {
    return CreateFontW(24, 0, 0, 0, FW_NORMAL, TRUE, FALSE, FALSE, EASTEUROPE_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_ROMAN, L"Times New Roman");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    MoveToProgramFolder();
    SetTextTable(kRemoverTexts, kRemoverTextCount);
    DeferredPaths deferred;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    SetLanguageOffset(RemoverLanguageOffset(PRIMARYLANGID(GetUserDefaultLangID())));

    if (AppMessageBox(instance, nullptr, LoadText(kTextConfirmRemoval),
                      LoadText(kTextPromptCaption), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;

    RemoverDialog record;
    record.instance = instance;
    GdiObject<HFONT> title_font(CreateTitleFont());
    record.title_font = title_font.Get();
    record.deferred = &deferred;
    ShowRemoverDialog(&record);
    title_font.Reset();
    StartDeletionProgram(&deferred);
    return 0;
}
