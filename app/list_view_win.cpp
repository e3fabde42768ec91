// The file list's details and thumbnail views (Win32 user interface).
#include "app/list_view_win.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "controls/thumbnail_view_win.h"

// Switches the file list between details and thumbnails and keeps the strip above it in step. The
// setters store the choice in the shared state, then ApplyListView pushes that state to the list,
// the button and the size box. LabelListStrip only renews texts, so a language change leaves the
// view as it is.
int ThumbnailCell(const AppState* app) {
    // A size outside 0 to 2 falls back to 1, so the table is never read out of bounds.
    int size = app->thumbnail_size >= 0 && app->thumbnail_size <= 2 ? app->thumbnail_size : 1;
    // Table cells are for 96 DPI; at 144 DPI they grow by half.
    return MulDiv(kThumbnailCells[size], app->dpi, 96);
}

namespace {

// The damaged placeholder's tooltips in the language shown.
void SetErrorTexts(AppState* app) {
    // Index 0 is taken here, so the four loaded texts land at 1 to 4.
    std::vector<std::string> errors = {""};
    for (int i = 0; i < 4; ++i) errors.push_back(LoadText(kTextThumbnailCannotOpen + i));
    SetThumbnailErrorTexts(app->file_list, errors);
}

}  // namespace

void ApplyListView(AppState* app) {
    if (!app->file_list) return;
    SetErrorTexts(app);
    ShowFileListThumbnails(app->file_list, app->thumbnails, ThumbnailCell(app), app->upright);
    if (app->list_container) {
        CheckDlgButton(app->list_container, IDC_LIST_VIEW_BUTTON,
                       app->thumbnails ? BST_CHECKED : BST_UNCHECKED);
        // CB_SETCURSEL sends no CBN_SELCHANGE, so this cannot loop back as a user's choice.
        SendDlgItemMessageW(app->list_container, IDC_THUMBNAIL_SIZE_LIST, CB_SETCURSEL,
                            static_cast<WPARAM>(app->thumbnail_size), 0);
    }
    // The current photo stays in view.
    int focused = ListView_GetNextItem(app->file_list, -1, LVNI_FOCUSED);
    if (focused >= 0) ListView_EnsureVisible(app->file_list, focused, FALSE);
}

void LabelListStrip(AppState* app) {
    if (!app->list_container) return;
    SetDlgItemTextW(app->list_container, IDC_LIST_VIEW_BUTTON,
                    Utf8ToWide(LoadText(kTextThumbnailsButton)).c_str());
    HWND sizes = GetDlgItem(app->list_container, IDC_THUMBNAIL_SIZE_LIST);
    SendMessageW(sizes, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 3; ++i) {
        std::wstring text = Utf8ToWide(LoadText(kTextThumbnailSmall + i));
        SendMessageW(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // CB_RESETCONTENT also dropped the selection, so it is set again from the state.
    SendMessageW(sizes, CB_SETCURSEL, static_cast<WPARAM>(app->thumbnail_size), 0);
    if (app->file_list) SetErrorTexts(app);
}

void SetListView(AppState* app, bool thumbnails) {
    app->thumbnails = thumbnails;
    ApplyListView(app);
    if (app->file_list) SetFocus(app->file_list);
}

void SetThumbnailSize(AppState* app, int size) {
    // An unchanged size returns early, sparing the list a needless rebuild.
    if (size < 0 || size > 2 || size == app->thumbnail_size) return;
    app->thumbnail_size = size;
    ApplyListView(app);
}
