// The information pane: header data and EXIF entries of the selected image
// in two columns (Win32 user interface).
#include "controls/info_pane_win.h"

#include <commctrl.h>

#include "base/texts.h"
#include "controls/file_list_win.h"
#include "metadata/info_rows.h"

bool FillInfoPane(const char* path, HWND pane, bool show_image_data, bool show_metadata) {
    if (!pane) return false;
    ListView_DeleteAllItems(pane);
    if (!path || !path[0] || (!show_image_data && !show_metadata)) return true;
    ShowWindow(pane, SW_HIDE);
    std::vector<InfoRow> rows =
        BuildInfoRows(path, show_image_data, show_metadata, LanguageOffset());
    int row = 0;
    for (const InfoRow& info : rows) {
        if (!InsertRow(pane, row, info.parameter.c_str())) continue;
        SetCell(pane, row, 1, info.value.c_str());
        ++row;
    }
    ShowWindow(pane, SW_SHOW);
    return true;
}
