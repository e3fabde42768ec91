// The rename preview dialog (Win32 user interface).
#include "operations/rename_preview_win.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/texts.h"
#include "base/text_ids.h"
#include "platform/holders_win.h"
#include "platform/window_util_win.h"

namespace {

// Shows a rename plan in a modal dialog and returns whether the user accepted it.
// ShowRenamePreview starts an empty dialog and passes a Preview through its start parameter;
// PreviewProc hands that to FillPreview, which creates the controls, fills the list, and sizes the
// window to the measured texts. Preview only borrows the plan and the undated names, which outlive
// the dialog because the call returns after it closes. The dialog changes nothing in the plan.
struct Preview {
    const RenamePlan* plan;
    const std::set<std::string>* undated;
};

// Sizes in pixels at 96 DPI, the width and height being those of the client area. FillPreview
// scales them: at 144 DPI the width of 680 becomes 1020.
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
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&column));
}

// Column 0 inserts the row and the other columns set text in it, so a row's column 0 must come
// first, and rows must be added in ascending order.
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
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
}

// A clash and a missing date can both apply; the two texts are then joined by "; ". An entry with
// neither gets an empty note.
std::string NoteOf(const PlanEntry& entry, bool undated) {
    std::string note;
    if (entry.clash == PlanClash::OtherTarget) note = LoadText(kTextSameAsOtherPhoto);
    if (entry.clash == PlanClash::OtherFile) note = LoadText(kTextHeldByOtherFile);
    if (undated) note += (note.empty() ? "" : "; ") + std::string(LoadText(kTextNoDateTaken));
    return note;
}

// Creates a control in the dialog's font. Callers pass a 1 by 1 size and move it once the texts
// are measured. The order of creation is also the tab order: list, rename, cancel.
HWND Child(HWND dialog, const wchar_t* cls, const std::string& text, DWORD style, int id, int x,
           int y, int width, int height, DWORD ex_style = 0) {
    HWND child = CreateWindowExW(
        ex_style, cls, Utf8ToWide(text.c_str()).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width,
        height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    return child;
}

// Measures in the list's own font and adds no padding, so callers add their own.
int StringWidth(HWND list, const std::string& text) {
    std::wstring wide = Utf8ToWide(text.c_str());
    return static_cast<int>(
        SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

// The dialog is laid out for 96 DPI and scaled by the DPI its font grows
// with; it widens, up to the work area, until every name and note shows whole.
void FillPreview(HWND dialog, const Preview* preview) {
    SetWindowTextW(dialog, Utf8ToWide(LoadText(kTextPreviewCaption)).c_str());
    int dpi = 96;
    {
        WindowDc dc(dialog);
        if (dc.Get()) dpi = GetDeviceCaps(dc.Get(), LOGPIXELSY);
        if (dpi <= 0) dpi = 96;
    }
    auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    int margin = scaled(kMargin);

    const std::vector<PlanEntry>& entries = preview->plan->entries;
    size_t clashes = 0;
    for (const PlanEntry& entry : entries) clashes += entry.clash != PlanClash::None;
    std::string summary = std::string(LoadText(kTextPhotosToRename)) + " " +
                          std::to_string(entries.size()) + "    " + LoadText(kTextClashesResolved) +
                          " " + std::to_string(clashes);
    HWND summary_label = Child(dialog, L"STATIC", summary, SS_LEFT, kPreviewSummary, 0, 0, 1, 1);
    HWND list = Child(dialog, WC_LISTVIEWW, "",
                      LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP, kPreviewList,
                      0, 0, 1, 1, WS_EX_CLIENTEDGE);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const int kTitles[3] = {kTextOldName, kTextNewName, kTextNote};
    for (int column = 0; column < 3; ++column) AddColumn(list, column, kTitles[column], 0);
    // Each column as wide as its widest text, with the list view's padding.
    int needed[3] = {};
    for (int column = 0; column < 3; ++column)
        needed[column] = StringWidth(list, LoadText(kTitles[column])) + scaled(14);
    for (size_t i = 0; i < entries.size(); ++i) {
        int row = static_cast<int>(i);
        std::string texts[3] = {
            entries[i].old_name, entries[i].new_name,
            NoteOf(entries[i], preview->undated->count(entries[i].old_name) > 0)};
        for (int column = 0; column < 3; ++column) {
            SetCell(list, row, column, texts[column]);
            needed[column] =
                std::max(needed[column], StringWidth(list, texts[column]) + scaled(14));
        }
    }

    // Width the columns cannot use: a vertical scroll bar and the list's edges. Without it a long
    // list would need a horizontal scroll bar as well.
    int chrome = GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE);
    int width = std::max(scaled(kWidth), needed[0] + needed[1] + needed[2] + chrome + 2 * margin);
    // The full screen stands in if the work area cannot be read.
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT frame = {0, 0, 0, 0};
    // Starting from an empty rectangle, the result is just the borders and caption: left and top
    // come out negative, so the differences give their total thickness.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
    int frame_width = frame.right - frame.left, frame_height = frame.bottom - frame.top;
    // The frame is taken off the limit so that the whole window fits the work area. Names too long
    // for that keep their column width and the list scrolls sideways.
    width = std::min(width, static_cast<int>(area.right - area.left) - frame_width);
    int height = scaled(kHeight);
    SetWindowPos(dialog, nullptr, 0, 0, width + frame_width, height + frame_height,
                 SWP_NOMOVE | SWP_NOZORDER);
    CenterOnScreen(dialog);

    int line = scaled(18);
    MoveWindow(summary_label, margin, margin, width - 2 * margin, line, FALSE);
    int list_top = margin + scaled(22);
    int button_height = scaled(kButtonHeight);
    int list_width = width - 2 * margin;
    MoveWindow(list, margin, list_top, list_width, height - list_top - button_height - 2 * margin,
               FALSE);
    // The room left over goes to the columns in proportion to their texts.
    int usable = list_width - chrome;
    int total = needed[0] + needed[1] + needed[2];
    int given = 0;
    for (int column = 0; column < 3; ++column) {
        // With needed widths of 100, 200 and 100 and 800 usable, the columns get 200, 400 and the
        // remaining 200; the last takes the remainder so that rounding loses no pixels. No column
        // goes below its needed width. The padding in each needed width keeps total above zero.
        int share = column < 2 ? std::max(needed[column], usable * needed[column] / total)
                               : std::max(needed[column], usable - given);
        ListView_SetColumnWidth(list, column, share);
        given += share;
    }

    // The buttons as wide as their captions need, at least 96.
    HWND rename = Child(dialog, L"BUTTON", LoadText(kTextRenameButton),
                        BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 0, 0, 1, 1);
    HWND cancel = Child(dialog, L"BUTTON", LoadText(kTextCancel), BS_PUSHBUTTON | WS_TABSTOP,
                        IDCANCEL, 0, 0, 1, 1);
    int button_width = scaled(kButtonWidth);
    // Both buttons share the width of the wider caption. The font must be selected first, as a
    // fresh device context measures in another one. At 96 DPI a caption of 70 pixels stays at 96,
    // and one of 100 gives 116.
    for (int text : {kTextRenameButton, kTextCancel}) {
        WindowDc dc(rename);
        SelectedObject font(dc.Get(), GetStockObject(DEFAULT_GUI_FONT));
        std::wstring caption = Utf8ToWide(LoadText(text));
        SIZE extent = {};
        GetTextExtentPoint32W(dc.Get(), caption.c_str(), static_cast<int>(caption.size()), &extent);
        button_width = std::max(button_width, static_cast<int>(extent.cx) + scaled(16));
    }
    int gap = scaled(6);
    int y = height - margin - button_height;
    // Laid out from the right edge: margin, cancel, gap, rename.
    int x = width - margin - 2 * button_width - gap;
    MoveWindow(rename, x, y, button_width, button_height, FALSE);
    MoveWindow(cancel, x + button_width + gap, y, button_width, button_height, FALSE);
    SetFocus(rename);
}

INT_PTR CALLBACK PreviewProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            FillPreview(dialog, reinterpret_cast<const Preview*>(lparam));
            return FALSE;  // the focus is set
        case WM_COMMAND:
            // Escape and the close box also arrive as IDCANCEL, so they end the dialog as a
            // refusal.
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
    // The template must be DWORD-aligned. The zeroed words behind the structure are read as no
    // menu, the default class and an empty title, and its zero item count means no controls.
    auto* form = reinterpret_cast<DLGTEMPLATE*>(memory);
    form->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    form->cx = 200;
    form->cy = 100;
    Preview preview = {&plan, &undated};
    INT_PTR result = DialogBoxIndirectParamW(instance, form, owner, PreviewProc,
                                             reinterpret_cast<LPARAM>(&preview));
    // A dialog that could not be created returns a value other than IDOK, so it counts as declined
    // and nothing is renamed.
    return result == IDOK;
}
