// The information pane: header data and EXIF entries of the selected image
// in two columns (Win32 user interface).
#include "controls/info_pane_win.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "base/texts.h"
#include "controls/file_list_win.h"
#include "metadata/info_rows.h"

// Fills a two-column list with the rows built for one image and then widens the value column to
// suit. The result in shown is emptied first, so it matches the pane on the early returns for an
// empty path too. The pane is hidden while rows go in, which avoids a repaint per row.
bool FillInfoPane(const char* path, HWND pane, bool show_image_data, bool show_metadata,
                  ExifTexts texts, InfoPaneContent* shown) {
    if (shown) *shown = InfoPaneContent{};
    if (!pane) return false;
    ListView_DeleteAllItems(pane);
    if (!path || !path[0] || (!show_image_data && !show_metadata)) return true;
    ShowWindow(pane, SW_HIDE);
    GpsFix gps = {};
    std::vector<InfoRow> rows =
        BuildInfoRows(path, show_image_data, show_metadata, LanguageOffset(), nullptr, texts, &gps);
    int row = 0;
    std::vector<InfoRow> inserted;
    for (InfoRow& info : rows) {
        // A row that cannot be inserted is left out of both the pane and shown, so index i means
        // the same row in each.
        if (!InsertRow(pane, row, info.parameter.c_str())) continue;
        SetCell(pane, row, 1, info.value.c_str());
        ++row;
        if (shown) inserted.push_back(std::move(info));
    }
    if (shown) {
        shown->rows = std::move(inserted);
        shown->gps = gps;
    }
    ShowWindow(pane, SW_SHOW);
    FitInfoPaneColumns(pane);
    return true;
}

void FitInfoPaneColumns(HWND pane) {
    if (!pane) return;
    RECT client;
    GetClientRect(pane, &client);
    int rest = client.right - ListView_GetColumnWidth(pane, 0);
    int content = 0;
    if (ListView_GetItemCount(pane) > 0) {
        ListView_SetColumnWidth(pane, 1, LVSCW_AUTOSIZE);
        content = ListView_GetColumnWidth(pane, 1);
    }
    // With a client width of 300 and a first column of 120, the rest is 180: a text 150 wide gets
    // 180, one 240 wide gets 240.
    ListView_SetColumnWidth(pane, 1, std::max(content, rest));
}
