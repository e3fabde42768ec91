// The main window's handling of drawing, page switching, the file
// list's selection and sorting, and the Settings page's options (Win32 user
// interface).
#include "app/main_window_events_win.h"

#include <commctrl.h>

#include "app/app_state_win.h"
#include "app/language_win.h"
#include "app/pages_win.h"
#include "app/main_window_panes_win.h"
#include "base/texts.h"
#include "controls/folder_tree_win.h"
#include "controls/histogram_window_win.h"
#include "controls/image_viewer_win.h"
#include "controls/splitter_win.h"
#include "controls/file_list_win.h"
#include "controls/info_pane_win.h"

namespace {

bool Checked(HWND panel, int id) {
    return IsDlgButtonChecked(panel, id) == BST_CHECKED;
}

void RefreshInfoPane(AppState* app) {
    FillInfoPane(app->current_file, app->info_pane, app->show_image_data, app->show_metadata);
}

void OnActivate(AppState* app) {
    app->clipboard_has_exif =
        app->exif_clipboard_format && IsClipboardFormatAvailable(app->exif_clipboard_format);
    if (app->page_panel)
        EnableWindow(GetDlgItem(app->page_panel, 232),
                     app->clipboard_has_exif && app->current_file[0]);
}

// Notifications of the tab control and the file list. True when the answer
// is *result; the ones handled here all go on to the common tail.
bool OnNotify(AppState* app, const NMHDR* header, [[maybe_unused]] LRESULT* result) {
    if (header->idFrom == 203 && header->code == TCN_SELCHANGE) {
        ShowPageControls(header->hwndFrom, app->page_panel);
    } else if (header->idFrom == 201 && header->code == LVN_COLUMNCLICK) {
        auto* click = reinterpret_cast<const NMLISTVIEW*>(header);
        ClickFileListColumn(app->file_list, click->iSubItem, &app->sort_column,
                            &app->sort_descending);
    } else if (header->idFrom == 201 && header->code == LVN_ITEMCHANGED) {
        OnFileListItemChanged(app, reinterpret_cast<const NMLISTVIEW*>(header));
    }
    return false;
}

void OnLanguageBox(AppState* app, HWND panel) {
    HWND box = GetDlgItem(panel, 227);
    LRESULT selected = SendMessageW(box, CB_GETCURSEL, 0, 0);
    if (selected < 0) return;
    ApplyLanguage(
        app, static_cast<int>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0)));
    RefreshInfoPane(app);
}

// The file-name part of a path: what follows its last backslash or slash.
const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

void OnPreviewBox(AppState* app, HWND panel) {
    app->preview = Checked(panel, 234);
    if (ImageViewer* viewer = MainImageViewer()) {
        ShowImageViewer(viewer, app->preview);
        if (app->preview) ViewerLoadFile(viewer, app->current_file);
    }
    if (LeftSplitter()) ShowPane(LeftSplitter(), 244, app->preview);
}

void OnHistogramBox(AppState* app, HWND panel) {
    app->histogram = Checked(panel, 237);
    if (HistogramWindow* histogram = MainHistogramWindow())
        ShowHistogramWindow(histogram, app->histogram);
    if (app->histogram) UpdateHistogram(app);
}

// The histogram window reports its closing by the user with command 255.
void OnHistogramClosed(AppState* app, LPARAM shown) {
    app->histogram = shown != 0;
    CheckDlgButton(app->page_panel, 237, app->histogram ? BST_CHECKED : BST_UNCHECKED);
}

void OnCommand(AppState* app, HWND window, int id, int code, LPARAM lparam) {
    if (code == EN_CHANGE) FilterNumericField(window, id, &app->filter_guard);
    switch (id) {
        case 227:
            if (code == CBN_SELCHANGE) OnLanguageBox(app, window);
            break;
        case 234:
            OnPreviewBox(app, window);
            break;
        case 235:
            app->show_image_data = Checked(window, 235);
            RefreshInfoPane(app);
            break;
        case 236:
            app->show_metadata = Checked(window, 236);
            RefreshInfoPane(app);
            break;
        case 237:
            OnHistogramBox(app, window);
            break;
        case 255:
            if (code == kHistogramClosed) OnHistogramClosed(app, lparam);
            break;
        default:
            break;
    }
}

}  // namespace

void UpdateHistogram(AppState* app) {
    static int32_t bins[4][kHistogramBins];
    ImageViewer* viewer = MainImageViewer();
    if (app->preview && viewer)
        HistogramOfViewer(viewer, bins[0], bins[1], bins[2], bins[3]);
    else
        HistogramOfFile(app->current_file, bins[0], bins[1], bins[2], bins[3]);
    HistogramWindow* histogram = MainHistogramWindow();
    if (!histogram) return;
    SetHistogramData(histogram, bins[0], bins[1], bins[2], bins[3]);
    std::string title = std::string(LoadText(496)) + " [" + FileNamePart(app->current_file) + "]";
    SetHistogramTitle(histogram, title.c_str());
}

std::string FileListRowPath(const AppState* app, int row) {
    std::string path = app->current_folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + CellText(app->file_list, row, 0);
}

void OnFileListItemChanged(AppState* app, const NMLISTVIEW* change) {
    int row = change->iItem;
    if (ListView_GetSelectedCount(app->file_list) != 1) row = -1;
    if (row < 0 || !(change->uNewState & LVIS_SELECTED) || (change->uOldState & LVIS_SELECTED))
        return;
    std::string path = FileListRowPath(app, row);
    if (path == app->current_file) return;
    snprintf(app->current_file, sizeof app->current_file, "%s", path.c_str());
    ImageViewer* viewer = MainImageViewer();
    if (viewer && app->preview) ViewerLoadFile(viewer, app->current_file);
    RefreshInfoPane(app);
    EnableImageCommands(app->page_panel, true, app->clipboard_has_exif);
    if (app->histogram) UpdateHistogram(app);
}

namespace {

bool Route(AppState* app, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
           LRESULT* result) {
    switch (message) {
        case WM_ACTIVATE:
            if (window == app->main_window) OnActivate(app);
            return false;
        case WM_DRAWITEM:
            if (window == app->page_panel)
                DrawPageItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), app->face_brush);
            return false;
        case WM_NOTIFY:
            return OnNotify(app, reinterpret_cast<const NMHDR*>(lparam), result);
        case WM_COMMAND:
            OnCommand(app, window, LOWORD(wparam), HIWORD(wparam), lparam);
            return false;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
            *result = reinterpret_cast<LRESULT>(app->face_brush ? app->face_brush
                                                                : GetSysColorBrush(COLOR_BTNFACE));
            return true;
        default:
            return false;
    }
}

}  // namespace

bool HandlePaneMessage(AppState* app, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                       LRESULT* result) {
    if (Route(app, window, message, wparam, lparam, result)) return true;
    // The folder tree's part of the common tail: it loads an opened entry's
    // folders and keeps the path of a selected one.
    if (FolderTree* folders = MainFolderTree())
        FolderTreeNotify(folders, window, message, wparam, lparam);
    return false;
}
