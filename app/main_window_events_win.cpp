// What the main window's panes do on its activation, its control colours,
// the file list's selection and the histogram's data (Win32 user interface).
#include "app/main_window_events_win.h"
#include "app/control_ids.h"

#include <commctrl.h>

#include "app/app_state_win.h"
#include "app/main_window_panes_win.h"
#include "app/pages_win.h"
#include "controls/context_help_win.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "controls/histogram_window_win.h"
#include "controls/image_viewer_win.h"
#include "controls/file_list_win.h"
#include "controls/info_pane_win.h"

namespace {

void RefreshInfoPane(AppState* app) {
    FillInfoPane(app->current_file, app->info_pane, app->show_image_data, app->show_metadata,
                 app->readable_values ? ExifTexts::Readable : ExifTexts::Original,
                 &app->info_shown);
}

// The file-name part of a path: what follows its last backslash or slash.
const char* FileNamePart(const char* path) {
    const char* name = path;
    // Going by bytes works for UTF-8, whose multibyte characters contain neither separator;
    // "C:\a\b.jpg" gives "b.jpg".
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

}  // namespace

void UpdateHistogram(AppState* app) {
    int32_t bins[4][kHistogramBins] = {};
    ImageViewer* viewer = app->viewer;
    if (app->preview && viewer)
        HistogramOfViewer(viewer, bins[0], bins[1], bins[2], bins[3]);
    else
        HistogramOfFile(app->current_file, bins[0], bins[1], bins[2], bins[3]);
    HistogramWindow* histogram = app->histogram_window;
    if (!histogram) return;
    SetHistogramData(histogram, bins[0], bins[1], bins[2], bins[3]);
    std::string title = std::string(LoadText(kTextHistogramTitle)) + " [" + FileNamePart(app->current_file) + "]";
    SetHistogramTitle(histogram, title.c_str());
}

std::string FileListRowPath(const AppState* app, int row) {
    std::string path = app->current_folder;
    // A drive root such as "E:\" already ends in a backslash; "E:\Photos" gets one.
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + CellText(app->file_list, row, 0);
}

void OnFileListItemChanged(AppState* app, const NMLISTVIEW* change) {
    // A refresh selecting the same files again is not a new choice of the user.
    if (FileListIsRestoring()) return;
    int row = change->iItem;
    if (ListView_GetSelectedCount(app->file_list) != 1) row = -1;
    if (row < 0 || !(change->uNewState & LVIS_SELECTED) || (change->uOldState & LVIS_SELECTED))
        return;
    std::string path = FileListRowPath(app, row);
    if (path == app->current_file) return;
    snprintf(app->current_file, sizeof app->current_file, "%s", path.c_str());
    // Behind the full-screen viewer the panes wait until it closes.
    if (app->full_screen) return;
    ShowCurrentFileInPanes(app);
}

void ShowCurrentFileInPanes(AppState* app) {
    ImageViewer* viewer = app->viewer;
    if (viewer && app->preview) ViewerLoadFile(viewer, app->current_file);
    RefreshInfoPane(app);
    EnableImageCommands(app->page_panel, true, app->clipboard_has_exif);
    if (app->histogram) UpdateHistogram(app);
}

void OnMainWindowActivate(AppState* app, WPARAM wparam) {
    // The help popup goes with the main window's focus.
    if (LOWORD(wparam) == WA_INACTIVE) HideContextHelp(&app->context_help);
    // A format of 0 counts as no EXIF data, without asking the clipboard.
    app->clipboard_has_exif =
        app->exif_clipboard_format && IsClipboardFormatAvailable(app->exif_clipboard_format);
    if (app->page_panel)
        EnableWindow(GetDlgItem(app->page_panel, IDC_REPLACE_EXIF_FROM_CLIPBOARD),
                     app->clipboard_has_exif && app->current_file[0]);
}

LRESULT PaneControlColour(const AppState* app, WPARAM wparam) {
    // Without this, text would be drawn on its own background colour over the returned brush.
    SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(app->face_brush ? app->face_brush
                                                     : GetSysColorBrush(COLOR_BTNFACE));
}
