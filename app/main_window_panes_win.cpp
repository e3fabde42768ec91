// The panes of the main window: creation, layout and release (Win32 user interface).
//
// Three splitters divide the client area: the root one (239) side by side into
// the left column (splitter 240: folder tree over image viewer) and the right
// column (splitter 241: file list over the information container). The
// container holds the information pane, the tab control and the page panel.
#include "app/main_window_panes_win.h"
#include "app/control_ids.h"

#include <commctrl.h>

#include "app/app_state_win.h"
#include "app/child_control_win.h"
#include "app/pages_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "controls/folder_tree_win.h"
#include "controls/histogram_window_win.h"
#include "controls/image_viewer_win.h"
#include "controls/splitter_win.h"
#include "controls/file_list_win.h"

namespace {

constexpr int kInfoPaneMargin = 348;  // the information pane leaves this much to the tab control
constexpr int kTabWidth = 346;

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

int StoredOr(const OptionalInt& value, int fallback) {
    return value.present ? value.value : fallback;
}

void AddShownPane(Splitter* splitter, HWND window, int pane_id, int size, int minimum, bool repaint,
                  bool shown) {
    if (!splitter || !AddPane(splitter, window, pane_id, size, minimum, repaint)) return;
    ShowPane(splitter, pane_id, shown);
}

void LayoutInfoContainer(AppState* app) {
    RECT r;
    if (!app->info_container || !GetClientRect(app->info_container, &r)) return;
    if (r.left >= r.right || r.top >= r.bottom) return;
    int height = r.bottom - r.top;
    MoveWindow(app->info_pane, r.left, r.top, r.right - r.left - kInfoPaneMargin, height, FALSE);
    MoveWindow(TabControl(app), r.right - kTabWidth, r.top, kTabWidth, height, FALSE);
    MoveWindow(app->page_panel, r.right - (kPagePanelWidth + 8), r.top + 30, kPagePanelWidth,
               height - 35, FALSE);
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
HWND TabControl(const AppState* app) {
    return app->info_container ? GetDlgItem(app->info_container, IDC_PAGE_TABS) : nullptr;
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
        if (s) ShowSplitter(s, true);
    // Folder tree, image viewer, histogram window.
    app->folder_tree_record = FolderTree{};
    if (CreateFolderTree(&app->folder_tree_record, instance, main, kFolderTreeControlId, nullptr,
                         app->current_folder))
        app->folder_tree = &app->folder_tree_record;
    app->viewer_record = ImageViewer{};
    app->viewer = CreateImageViewer(&app->viewer_record, instance, main, IDC_VIEWER,
                                       WS_EX_CLIENTEDGE, 0, 0, 0, 0);
    if (app->viewer) {
        app->viewer->upright = app->upright;
        ShowImageViewer(app->viewer, app->preview);
    }
    app->histogram_record = HistogramWindow{};
    app->histogram_window =
        CreateHistogramWindow(&app->histogram_record, instance, main, IDC_HISTOGRAM_WINDOW, LoadText(kTextHistogramTitle));
    if (app->histogram_window) ShowHistogramWindow(app->histogram_window, app->histogram);
    // The file list.
    app->file_list = CreateListView(main, instance, IDC_FILE_LIST, LVS_EDITLABELS);
    SetUpFileList(app->file_list, instance, app->settings.columns);
    app->sort_descending = false;
    app->sort_column = -1;
    // The information container and its page panel.
    const std::wstring main_class = Utf8ToWide(LoadText(kTextMainClass));
    app->info_container = CreateChildControl(app, WS_EX_CONTROLPARENT, main_class.c_str(), "", 0, 0,
                                             0, 1, 1, main, -1, true);
    app->page_panel = CreateChildControl(app, WS_EX_CONTROLPARENT, main_class.c_str(), "", 0, 0, 0,
                                         1, 1, app->info_container, -1, true);
    // The information pane.
    app->info_pane = CreateListView(app->info_container, instance, IDC_INFO_PANE, LVS_SINGLESEL);
    InsertEmptyColumn(app->info_pane, 0, 150);
    InsertEmptyColumn(app->info_pane, 1, 400);
    // The tab control with six pages.
    HWND tab = CreateChildControl(app, WS_EX_CLIENTEDGE, WC_TABCONTROLW, "", 0, 0, 0, 1, 1,
                                  app->info_container, IDC_PAGE_TABS, true);
    for (int i = 0; i < kPageCount; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(L"");
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // The page controls.
    CreatePageControls(app);
    // The panes given to the splitters.
    RECT client = {};
    GetClientRect(main, &client);
    int height = client.bottom - client.top;
    AddShownPane(app->left_splitter, FolderTreePane(app), IDC_FOLDER_TREE_PANE,
                 StoredOr(app->settings.tree_page_height, height - 150), 0, true, true);
    AddShownPane(app->left_splitter, ViewerPane(app), IDC_VIEWER_PANE, kSplitterFill, 0, true,
                 app->preview);
    AddShownPane(app->right_splitter, app->file_list, IDC_FILE_LIST_PANE,
                 StoredOr(app->settings.list_page_height, height - 245), 0, true, true);
    AddShownPane(app->right_splitter, app->info_container, IDC_INFO_CONTAINER_PANE, kSplitterFill,
                 200, false, true);
    AddShownPane(app->root_splitter, SplitterWindow(app->left_splitter), IDC_LEFT_COLUMN_PANE,
                 StoredOr(app->settings.tree_page_width, 200), 0, true, true);
    AddShownPane(app->root_splitter, SplitterWindow(app->right_splitter), IDC_RIGHT_COLUMN_PANE,
                 kSplitterFill, 0, true, true);
    // Tab control at the bottom, page 0 shown.
    SetWindowPos(tab, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    ShowPageControls(tab, app->page_panel);
    // First layout.
    LayoutMainWindow(app, main);
    LayoutMainWindow(app, app->page_panel);
    SetFocus(main);
}

void ShowCurrentFolder(AppState* app) {
    FillFileList(app->file_list, app->current_folder, false, app->sort_column,
                 app->sort_descending);
}

void LayoutMainWindow(AppState* app, HWND window) {
    RECT r;
    if (!window || !GetClientRect(window, &r)) return;
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (window == app->main_window) {
        app->layout_in_progress = true;
        if (app->root_splitter)
            PlaceSplitter(app->root_splitter, r.left, r.top, r.right - r.left, r.bottom - r.top);
        app->layout_in_progress = false;
        LayoutInfoContainer(app);
    } else if (window == app->info_container && !app->layout_in_progress) {
        LayoutInfoContainer(app);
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
