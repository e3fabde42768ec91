// The rename preview dialog (Win32 user interface).
#include "operations/rename_preview_win.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/texts.h"
#include "base/text_ids.h"
#include "platform/window_util_win.h"

namespace {

struct Preview {
    const RenamePlan* plan;
    const std::set<std::string>* undated;
};

constexpr int kWidth = 680;
constexpr int kHeight = 380;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 26;

void AddColumn(HWND list, int index, int text, int width) {
    std::wstring title = Utf8ToWide(LoadText(text));
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = width;
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void SetCell(HWND list, int row, int column, const std::string& text) {
    std::wstring wide = Utf8ToWide(text.c_str());
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = wide.data();
    if (column == 0) {
        item.mask = LVIF_TEXT;
        item.iItem = row;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    } else {
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
}

std::string NoteOf(const PlanEntry& entry, bool undated) {
    std::string note;
    if (entry.clash == PlanClash::OtherTarget) note = LoadText(kTextSameAsOtherPhoto);
    if (entry.clash == PlanClash::OtherFile) note = LoadText(kTextHeldByOtherFile);
    if (undated) note += (note.empty() ? "" : "; ") + std::string(LoadText(kTextNoDateTaken));
    return note;
}

HWND Child(HWND dialog, const wchar_t* cls, const std::string& text, DWORD style, int id, int x,
           int y, int width, int height, DWORD ex_style = 0) {
    HWND child = CreateWindowExW(ex_style, cls, Utf8ToWide(text.c_str()).c_str(),
                                 WS_CHILD | WS_VISIBLE | style, x, y, width, height, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)),
                                 nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return child;
}

void FillPreview(HWND dialog, const Preview* preview) {
    SetWindowTextW(dialog, Utf8ToWide(LoadText(kTextPreviewCaption)).c_str());
    RECT client = {0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    CenterOnScreen(dialog);

    const std::vector<PlanEntry>& entries = preview->plan->entries;
    size_t clashes = 0;
    for (const PlanEntry& entry : entries) clashes += entry.clash != PlanClash::None;
    std::string summary = std::string(LoadText(kTextPhotosToRename)) + " " +
                          std::to_string(entries.size()) + "    " + LoadText(kTextClashesResolved) +
                          " " + std::to_string(clashes);
    Child(dialog, L"STATIC", summary, SS_LEFT, kPreviewSummary, kMargin, kMargin, kWidth - 2 * kMargin, 18);

    int list_top = kMargin + 22;
    int list_height = kHeight - list_top - kButtonHeight - 2 * kMargin;
    HWND list = Child(dialog, WC_LISTVIEWW, "", LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP,
                      kPreviewList, kMargin, list_top, kWidth - 2 * kMargin, list_height, WS_EX_CLIENTEDGE);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    int usable = kWidth - 2 * kMargin - GetSystemMetrics(SM_CXVSCROLL) - 4;
    AddColumn(list, 0, kTextOldName, usable * 27 / 100);
    AddColumn(list, 1, kTextNewName, usable * 31 / 100);
    AddColumn(list, 2, kTextNote, usable - usable * 27 / 100 - usable * 31 / 100);
    for (size_t i = 0; i < entries.size(); ++i) {
        int row = static_cast<int>(i);
        SetCell(list, row, 0, entries[i].old_name);
        SetCell(list, row, 1, entries[i].new_name);
        SetCell(list, row, 2, NoteOf(entries[i], preview->undated->count(entries[i].old_name) > 0));
    }

    int y = kHeight - kMargin - kButtonHeight;
    int x = kWidth - kMargin - 2 * kButtonWidth - 6;
    HWND rename = Child(dialog, L"BUTTON", LoadText(kTextRenameButton), BS_DEFPUSHBUTTON | WS_TABSTOP,
                        IDOK, x, y, kButtonWidth, kButtonHeight);
    Child(dialog, L"BUTTON", LoadText(kTextCancel), BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL,
          x + kButtonWidth + 6, y, kButtonWidth, kButtonHeight);
    SetFocus(rename);
}

INT_PTR CALLBACK PreviewProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            FillPreview(dialog, reinterpret_cast<const Preview*>(lparam));
            return FALSE;  // the focus is set
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wparam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

bool ShowRenamePreview(HINSTANCE instance, HWND owner, const RenamePlan& plan,
                       const std::set<std::string>& undated) {
    // An empty template: the controls are made when the dialog starts.
    alignas(DWORD) WORD memory[16] = {};
    auto* form = reinterpret_cast<DLGTEMPLATE*>(memory);
    form->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    form->cx = 200;
    form->cy = 100;
    Preview preview = {&plan, &undated};
    INT_PTR result = DialogBoxIndirectParamW(instance, form, owner, PreviewProc,
                                             reinterpret_cast<LPARAM>(&preview));
    return result == IDOK;
}
