// The panes of the main window: creation, layout and release (Win32 user interface).
//
// Three splitters divide the client area: the root one (239) side by side into
// the left column (splitter 240: folder tree over image viewer) and the right
// column (splitter 241: file list over the information container). The
// container holds the information pane, the tab control and the page panel.
#include "app/main_window_panes_win.h"
#include "app/control_ids.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "app/app_state_win.h"
#include "app/child_control_win.h"
#include "app/list_view_win.h"
#include "app/window_title_win.h"
#include "app/shell_win.h"
#include "app/pages_win.h"
#include "app/list_commands_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "controls/folder_tree_win.h"
#include "controls/histogram_window_win.h"
#include "controls/image_viewer_win.h"
#include "controls/splitter_win.h"
#include "controls/file_list_win.h"
#include "controls/info_pane_win.h"
#include "platform/holders_win.h"
#include "rules/file_list_text.h"
#include "rules/window_place.h"

namespace {

// At 96 DPI: the tab control is 16 wider than the page panel, which lies 8
// right of its left edge and 30 below its top, 35 less high; the information
// pane leaves 2 between itself and the tab control.
constexpr int kTabBesidePanel = 16;
constexpr int kPanelLeft = 8;
constexpr int kPanelTop = 30;
constexpr int kPanelShorter = 35;
constexpr int kPaneGap = 2;

int Scaled(const AppState* app, int value) {
    return MulDiv(value, app->dpi, 96);
}

// The tab control's width: the page panel's and room for all six tabs.
int TabWidth(const AppState* app) {
    int width = PagePanelWidth() + Scaled(app, kTabBesidePanel);
    HWND tab = TabControl(app);
    int count = tab ? static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
    RECT last = {};
    if (count > 0 && SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(count - 1),
                                  reinterpret_cast<LPARAM>(&last)))
        width = std::max(
            width, static_cast<int>(last.right) + 4 * GetSystemMetrics(SM_CXEDGE) + Scaled(app, 4));
    return width;
}

HMENU IdOf(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

HWND CreateListView(HWND parent, HINSTANCE instance, int id, DWORD style) {
    return CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                           style | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
                               LVS_AUTOARRANGE | WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                               WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           0, 0, 0, 0, parent, IdOf(id), instance, nullptr);
}

void InsertEmptyColumn(HWND view, int index, int width) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(L"");
    column.cx = width;
    ListView_InsertColumn(view, index, &column);
}

// A pane size as stored, scaled from the DPI it was taken at, or the fallback.
int StoredOr(const AppState* app, const OptionalInt& value, int fallback) {
    return value.present ? ScaleStoredSize(value.value, app->settings.dpi, app->dpi) : fallback;
}

void AddShownPane(Splitter* splitter, HWND window, int pane_id, int size, int minimum, bool repaint,
                  bool shown) {
    if (!splitter || !AddPane(splitter, window, pane_id, size, minimum, repaint)) return;
    ShowPane(splitter, pane_id, shown);
}

// The strip over the file list: the thumbnails button and the size box.
constexpr int kListStripHeight = 26;
constexpr int kListButtonWidth = 96;
constexpr int kListSizeBoxWidth = 90;

void LayoutListContainer(AppState* app) {
    RECT r;
    if (!app->list_container || !GetClientRect(app->list_container, &r)) return;
    int strip = Scaled(app, kListStripHeight);
    int gap = Scaled(app, 2);
    HWND button = GetDlgItem(app->list_container, IDC_LIST_VIEW_BUTTON);
    HWND sizes = GetDlgItem(app->list_container, IDC_THUMBNAIL_SIZE_LIST);
    MoveWindow(button, r.left + gap, r.top + gap, Scaled(app, kListButtonWidth), strip - 2 * gap,
               TRUE);
    MoveWindow(sizes, r.left + 2 * gap + Scaled(app, kListButtonWidth), r.top + gap,
               Scaled(app, kListSizeBoxWidth), Scaled(app, 200), TRUE);
    MoveWindow(app->file_list, r.left, r.top + strip, r.right - r.left,
               std::max(0L, r.bottom - r.top - strip), TRUE);
}

void LayoutInfoContainer(AppState* app) {
    RECT r;
    if (!app->info_container || !GetClientRect(app->info_container, &r)) return;
    if (r.left >= r.right || r.top >= r.bottom) return;
    int height = r.bottom - r.top;
    int tab_width = TabWidth(app);
    int tab_left = r.right - tab_width;
    MoveWindow(app->info_pane, r.left, r.top, tab_left - Scaled(app, kPaneGap) - r.left, height,
               FALSE);
    FitInfoPaneColumns(app->info_pane);
    MoveWindow(TabControl(app), tab_left, r.top, tab_width, height, FALSE);
    MoveWindow(app->page_panel, tab_left + Scaled(app, kPanelLeft), r.top + Scaled(app, kPanelTop),
               tab_width - Scaled(app, kTabBesidePanel), height - Scaled(app, kPanelShorter),
               FALSE);
    RedrawWindow(app->info_container, nullptr, nullptr,
                 RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace

HWND FolderTreePane(const AppState* app) {
    return app->folder_tree ? FolderTreeWindow(app->folder_tree) : nullptr;
}
HWND ViewerPane(const AppState* app) {
    return app->viewer ? ViewerWindow(app->viewer) : nullptr;
}
HWND HistogramPane(const AppState* app) {
    return app->histogram_window ? app->histogram_window->window : nullptr;
}

void CreateMainWindowPanes(AppState* app) {
    HWND main = app->main_window;
    HINSTANCE instance = app->instance;
    // The splitters.
    app->root_splitter =
        CreateSplitter(main, instance, IDC_ROOT_SPLITTER, 0, 0, 1, 1, kSplitterSideBySide);
    app->left_splitter =
        CreateSplitter(main, instance, IDC_LEFT_SPLITTER, 0, 0, 1, 1, kSplitterStacked);
    app->right_splitter =
        CreateSplitter(main, instance, IDC_RIGHT_SPLITTER, 0, 0, 1, 1, kSplitterStacked);
    for (Splitter* s : {app->root_splitter, app->left_splitter, app->right_splitter})
        if (s) {
            SetSplitterBar(s, Scaled(app, kSplitterBar));
            ShowSplitter(s, true);
        }
    // Folder tree, image viewer, histogram window.
    app->folder_tree_record = FolderTree{};
    if (CreateFolderTree(&app->folder_tree_record, instance, main, kFolderTreeControlId, nullptr,
                         app->current_folder))
        app->folder_tree = &app->folder_tree_record;
    if (app->folder_tree) TreeSetDpi(app->folder_tree->tree, app->dpi);
    app->viewer_record = ImageViewer{};
    app->viewer = CreateImageViewer(&app->viewer_record, instance, main, IDC_VIEWER,
                                    WS_EX_CLIENTEDGE, 0, 0, 0, 0);
    if (app->viewer) {
        app->viewer->upright = app->upright;
        ShowImageViewer(app->viewer, app->preview);
    }
    app->histogram_record = HistogramWindow{};
    app->histogram_window =
        CreateHistogramWindow(&app->histogram_record, instance, main, IDC_HISTOGRAM_WINDOW,
                              LoadText(kTextHistogramTitle));
    if (app->histogram_window) SetHistogramDpi(app->histogram_window, app->dpi);
    // The file list in its pane, under the strip with the thumbnails button
    // and the size box.
    const std::wstring list_class = Utf8ToWide(LoadText(kTextMainClass));
    app->list_container = CreateChildControl(app, WS_EX_CONTROLPARENT, list_class.c_str(), "", 0, 0,
                                             0, 1, 1, main, -1, true);
    CreateChildControl(app, 0, L"BUTTON", LoadText(kTextThumbnailsButton),
                       BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 0, 0, 1, 1, app->list_container,
                       IDC_LIST_VIEW_BUTTON, false);
    HWND sizes =
        CreateChildControl(app, 0, WC_COMBOBOXW, "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 0,
                           0, 1, 1, app->list_container, IDC_THUMBNAIL_SIZE_LIST, false);
    for (int i = 0; i < 3; ++i) {
        std::wstring text = Utf8ToWide(LoadText(kTextThumbnailSmall + i));
        SendMessageW(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(sizes, CB_SETCURSEL, static_cast<WPARAM>(app->thumbnail_size), 0);
    app->file_list = CreateListView(app->list_container, instance, IDC_FILE_LIST, LVS_EDITLABELS);
    SetUpFileList(app->file_list, instance, app->settings.columns);
    SetFileListFilter(app->file_list, app->list_filter);
    // Stored widths are at the DPI they were taken at, the defaults at 96.
    int columns_dpi = app->settings.columns[0] ? app->settings.dpi : 96;
    if (columns_dpi != app->dpi)
        for (int column = 0; column < kFileListColumns; ++column)
            ListView_SetColumnWidth(app->file_list, column,
                                    ScaleStoredSize(ListView_GetColumnWidth(app->file_list, column),
                                                    columns_dpi, app->dpi));
    app->sort_descending = false;
    app->sort_column = -1;
    ApplyListView(app);
    // The information container and its page panel.
    const std::wstring main_class = Utf8ToWide(LoadText(kTextMainClass));
    app->info_container = CreateChildControl(app, WS_EX_CONTROLPARENT, main_class.c_str(), "", 0, 0,
                                             0, 1, 1, main, -1, true);
    app->page_panel = CreateChildControl(app, WS_EX_CONTROLPARENT, main_class.c_str(), "", 0, 0, 0,
                                         1, 1, app->info_container, -1, true);
    // The information pane.
    app->info_pane = CreateListView(app->info_container, instance, IDC_INFO_PANE, LVS_SINGLESEL);
    InsertEmptyColumn(app->info_pane, 0, Scaled(app, 150));
    InsertEmptyColumn(app->info_pane, 1, Scaled(app, 400));
    // The tab control with six pages.
    HWND tab = CreateChildControl(app, WS_EX_CLIENTEDGE, WC_TABCONTROLW, "", 0, 0, 0, 1, 1,
                                  app->info_container, IDC_PAGE_TABS, true);
    for (int i = 0; i < kPageCount; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(L"");
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // The page controls, the icon buttons' tooltips, the status bar.
    CreatePageControls(app);
    if (app->dpi != 96) ScaleBitmapButtons(app);
    SetUpButtonTips(app);
    CreateStatusBar(app);
    // The panes given to the splitters.
    RECT client = {};
    GetClientRect(main, &client);
    int height = client.bottom - client.top - StatusBarHeight(app);
    PaneDefaults defaults = DefaultPaneSizes(app, client.right - client.left, height);
    AddShownPane(app->left_splitter, FolderTreePane(app), IDC_FOLDER_TREE_PANE,
                 StoredOr(app, app->settings.tree_page_height, defaults.tree_height), 0, true,
                 true);
    AddShownPane(app->left_splitter, ViewerPane(app), IDC_VIEWER_PANE, kSplitterFill, 0, true,
                 app->preview);
    // A stored list height leaves the information container room for its
    // pages (taken at another DPI or before the status bar, it may not).
    int list_height = StoredOr(app, app->settings.list_page_height, defaults.list_height);
    if (list_height > defaults.list_height && defaults.list_height > 0)
        list_height = defaults.list_height;
    AddShownPane(app->right_splitter, app->list_container, IDC_FILE_LIST_PANE, list_height, 0, true,
                 true);
    AddShownPane(app->right_splitter, app->info_container, IDC_INFO_CONTAINER_PANE, kSplitterFill,
                 Scaled(app, 200), false, true);
    AddShownPane(app->root_splitter, SplitterWindow(app->left_splitter), IDC_LEFT_COLUMN_PANE,
                 StoredOr(app, app->settings.tree_page_width, defaults.column_width), 0, true,
                 true);
    AddShownPane(app->root_splitter, SplitterWindow(app->right_splitter), IDC_RIGHT_COLUMN_PANE,
                 kSplitterFill, 0, true, true);
    // Tab control at the bottom, page 0 shown.
    SetWindowPos(tab, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    ShowPageControls(tab, app->page_panel);
    // First layout; the histogram window is placed once the panes it must
    // leave free have their places.
    LayoutMainWindow(app, main);
    LayoutMainWindow(app, app->page_panel);
    if (app->histogram_window) {
        PlaceHistogramWindow(app);
        ShowHistogramWindow(app->histogram_window, app->histogram);
    }
    SetFocus(main);
}

PaneDefaults DefaultPaneSizes(const AppState* app, int width, int height) {
    PaneDefaults sizes;
    // The left column a quarter of the window, at least 200 at 96 DPI; the
    // preview under the tree as high as a landscape photo of the column's
    // width needs, at most half the column; the information container as
    // high as its pages need, the splitter bar above it included.
    sizes.column_width = std::max(Scaled(app, 200), width / 4);
    int viewer = std::max(Scaled(app, 150), std::min(height / 2, sizes.column_width * 3 / 4));
    sizes.tree_height = height - viewer;
    sizes.list_height = height - InfoContainerDefaultHeight(app) - Scaled(app, kSplitterBar);
    return sizes;
}

int InfoContainerDefaultHeight(const AppState* app) {
    // 245 at 96 DPI, or more where the pages need it: the panel lies 30 below
    // the container's top and 5 above its bottom.
    return Scaled(app, std::max(245, PagesHeight() + kPanelShorter + 2));
}

void PlaceHistogramWindow(AppState* app) {
    HWND window = HistogramPane(app);
    if (!window || !app->main_window) return;
    RECT main, own;
    GetWindowRect(app->main_window, &main);
    GetWindowRect(window, &own);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(app->main_window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& w = monitor.rcWork;
    int x = 0, y = 0;
    int width = own.right - own.left;
    bool stored = app->settings.histogram_x.present && app->settings.histogram_y.present;
    int stored_x = app->settings.histogram_x.value, stored_y = app->settings.histogram_y.value;
    // Without a place of its own yet, where there is no room beside the main
    // window: over the right end of the file list below its column titles,
    // which the columns seldom reach, rather than over the preview and the
    // information pane. Not kept, so that it follows the list.
    RECT list;
    bool over_list = !stored && app->file_list && GetWindowRect(app->file_list, &list) &&
                     list.right - list.left > 0;
    if (over_list) {
        RECT titles;
        HWND header = ListView_GetHeader(app->file_list);
        int top = header && GetWindowRect(header, &titles) ? titles.bottom : list.top;
        stored_x =
            list.right - GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXEDGE) - width;
        stored_y = top;
    }
    PlaceBesideMain({main.left, main.top, main.right, main.bottom},
                    {w.left, w.top, w.right, w.bottom}, width, own.bottom - own.top,
                    stored || over_list, stored_x, stored_y, &x, &y);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    bool beside = x >= main.right || x + width <= main.left;
    if (!over_list || beside) KeepHistogramPlace(app);
}

void KeepHistogramPlace(AppState* app) {
    HWND window = HistogramPane(app);
    RECT own;
    if (!window || !GetWindowRect(window, &own)) return;
    // Written with the settings at the end: the place for a start where
    // there is no room beside the main window.
    app->settings.histogram_x = {true, static_cast<int>(own.left)};
    app->settings.histogram_y = {true, static_cast<int>(own.top)};
}

namespace {

bool Overlaps(HWND a, HWND b) {
    RECT ra, rb, both;
    if (!a || !b || !IsWindowVisible(b)) return false;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return IntersectRect(&both, &ra, &rb) != 0;
}

}  // namespace

void KeepHistogramInView(AppState* app) {
    HWND window = HistogramPane(app);
    if (!window || !IsWindowVisible(window)) return;
    RECT own;
    GetWindowRect(window, &own);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT inside;
    bool on_screen = IntersectRect(&inside, &own, &monitor.rcWork) && EqualRect(&inside, &own);
    if (!on_screen || Overlaps(window, app->file_list) || Overlaps(window, app->info_pane))
        PlaceHistogramWindow(app);
}

void FitFileListColumns(AppState* app) {
    HWND list = app->file_list;
    if (!list) return;
    // The Time and Date taken columns are never narrower than their texts
    // (a Date taken column narrowed to nothing stays hidden).
    SIZE time = {};
    {
        WindowDc dc(list);
        SelectedObject font(dc.Get(),
                            reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
        GetTextExtentPoint32W(dc.Get(), L"2026-12-28   22:58:58", 21, &time);
    }
    int time_width = time.cx + Scaled(app, 14);
    if (ListView_GetColumnWidth(list, 2) < time_width) ListView_SetColumnWidth(list, 2, time_width);
    // Every other column shown is at least as wide as its header's text, so
    // that a stored width of nothing cannot hide the names.
    if (HWND header = ListView_GetHeader(list)) {
        WindowDc dc(header);
        SelectedObject font(dc.Get(),
                            reinterpret_cast<HGDIOBJ>(SendMessageW(header, WM_GETFONT, 0, 0)));
        for (int column = 0; column < Header_GetItemCount(header); ++column) {
            if (column == 2 || column == kDateTakenColumn) continue;
            wchar_t text[128] = {};
            HDITEMW item = {};
            item.mask = HDI_TEXT;
            item.pszText = text;
            item.cchTextMax = 127;
            SIZE extent = {};
            if (!Header_GetItem(header, column, &item) ||
                !GetTextExtentPoint32W(dc.Get(), text, static_cast<int>(wcslen(text)), &extent))
                continue;
            int header_width = extent.cx + Scaled(app, 14);
            if (ListView_GetColumnWidth(list, column) < header_width)
                ListView_SetColumnWidth(list, column, header_width);
        }
    }
    int date_width = ListView_GetColumnWidth(list, kDateTakenColumn);
    if (date_width > 0 && date_width < time_width)
        ListView_SetColumnWidth(list, kDateTakenColumn, time_width);
    // In a maximised window the last column shown fills the rest of the list.
    if (!app->main_window || !IsZoomed(app->main_window)) return;
    HWND header = ListView_GetHeader(list);
    int count = header ? Header_GetItemCount(header) : 0;
    if (count <= 0) return;
    std::vector<int> order(static_cast<size_t>(count));
    ListView_GetColumnOrderArray(list, count, order.data());
    RECT client;
    GetClientRect(list, &client);
    int others = 0;
    for (int i = 0; i + 1 < count; ++i) others += ListView_GetColumnWidth(list, order[i]);
    int last = order[static_cast<size_t>(count - 1)];
    if (client.right - others > ListView_GetColumnWidth(list, last))
        ListView_SetColumnWidth(list, last, client.right - others);
}

void RelayOutForTexts(AppState* app) {
    LayOutPageControls(app);
    FitFileListColumns(app);
    LayoutListContainer(app);
    if (app->thumbnails) ApplyListView(app);
    LayoutMainWindow(app, app->info_container);
}

void OnDpiChanged(AppState* app, int dpi, const RECT* suggested) {
    if (dpi <= 0 || dpi == app->dpi) return;
    int old_dpi = app->dpi;
    app->dpi = dpi;
    HFONT old_font = app->app_font;
    app->app_font = CreateAppFont(dpi);
    auto set_font = [](HWND control, LPARAM font) -> BOOL {
        SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
        return TRUE;
    };
    if (app->page_panel)
        EnumChildWindows(app->page_panel, set_font, reinterpret_cast<LPARAM>(app->app_font));
    if (HWND tab = TabControl(app))
        SendMessageW(tab, WM_SETFONT, reinterpret_cast<WPARAM>(app->app_font), TRUE);
    if (app->status_bar)
        SendMessageW(app->status_bar, WM_SETFONT, reinterpret_cast<WPARAM>(app->app_font), TRUE);
    if (old_font) DeleteObject(old_font);
    ScaleBitmapButtons(app);
    for (Splitter* s : {app->root_splitter, app->left_splitter, app->right_splitter})
        SetSplitterBar(s, Scaled(app, kSplitterBar));
    if (app->histogram_window) SetHistogramDpi(app->histogram_window, dpi);
    if (app->folder_tree) TreeSetDpi(app->folder_tree->tree, dpi);
    for (int column = 0; column < kFileListColumns && app->file_list; ++column)
        ListView_SetColumnWidth(
            app->file_list, column,
            MulDiv(ListView_GetColumnWidth(app->file_list, column), dpi, old_dpi));
    LayOutPageControls(app);
    FitFileListColumns(app);
    if (suggested)
        SetWindowPos(app->main_window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    LayoutMainWindow(app, app->main_window);
}

void ShowCurrentFolder(AppState* app) {
    // The title names the folder the list shows, wherever it was changed.
    if (app->main_window) UpdateWindowTitle(app);
    FillFileList(app->file_list, app->current_folder, false, app->sort_column,
                 app->sort_descending);
}

void LayoutMainWindow(AppState* app, HWND window) {
    RECT r;
    if (!window || !GetClientRect(window, &r)) return;
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (window == app->main_window) {
        // The status bar along the bottom, the panes above it.
        if (app->status_bar) {
            SendMessageW(app->status_bar, WM_SIZE, 0, 0);
            r.bottom -= StatusBarHeight(app);
            UpdateStatusBarSoon(app);
        }
        app->layout_in_progress = true;
        if (app->root_splitter)
            PlaceSplitter(app->root_splitter, r.left, r.top, r.right - r.left, r.bottom - r.top);
        app->layout_in_progress = false;
        FitFileListColumns(app);
        KeepHistogramInView(app);
        LayoutInfoContainer(app);
    } else if (window == app->info_container && !app->layout_in_progress) {
        LayoutInfoContainer(app);
    } else if (window == app->list_container) {
        LayoutListContainer(app);
    }
}

void ReleaseMainWindowPanes(AppState* app, Settings* settings) {
    // The column layout, then the list.
    if (app->file_list) {
        std::string layout = FileListColumnLayout(app->file_list);
        snprintf(settings->columns, sizeof settings->columns, "%s", layout.c_str());
        settings->has_columns = true;
        HIMAGELIST images = ListView_GetImageList(app->file_list, LVSIL_SMALL);
        ReleaseFileList(app->file_list);
        DestroyWindow(app->file_list);
        if (images) ImageList_Destroy(images);  // shared image lists stay with their owner
        app->file_list = nullptr;
    }
    // The pane sizes.
    if (app->root_splitter)
        settings->tree_page_width = {true, PaneSize(app->root_splitter, IDC_LEFT_COLUMN_PANE)};
    if (app->left_splitter)
        settings->tree_page_height = {true, PaneSize(app->left_splitter, IDC_FOLDER_TREE_PANE)};
    if (app->right_splitter)
        settings->list_page_height = {true, PaneSize(app->right_splitter, IDC_FILE_LIST_PANE)};
    // The other panes.
    if (app->info_pane) DestroyWindow(app->info_pane);
    app->info_pane = nullptr;
    if (app->folder_tree) DestroyFolderTree(app->folder_tree);
    app->folder_tree = nullptr;
    if (app->viewer) DestroyImageViewer(app->viewer);
    app->viewer = nullptr;
    if (app->histogram_window) DestroyHistogramWindow(app->histogram_window);
    app->histogram_window = nullptr;
    for (Splitter** s : {&app->root_splitter, &app->left_splitter, &app->right_splitter}) {
        DestroySplitter(*s);
        *s = nullptr;
    }
}
