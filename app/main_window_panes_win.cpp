// The panes of the main window: creation, layout and release (Win32 user interface).
//
// Three splitters divide the client area: the root one (239) side by side into
// the left column (splitter 240: folder tree over image viewer) and the right
// column (splitter 241: file list over the information container). The
// container holds the information pane, the tab control and the page panel.
#include "app/main_window_panes_win.h"

#include <commctrl.h>

#include "app/app_state_win.h"
#include "app/child_control_win.h"
#include "app/pages_win.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "controls/folder_tree_win.h"
#include "controls/histogram_window_win.h"
#include "controls/image_viewer_win.h"
#include "controls/splitter_win.h"
#include "controls/file_list_win.h"

namespace {

struct PaneWindows {
    Splitter* root;
    Splitter* left;
    Splitter* right;
    FolderTree folders;
    bool has_folders;
    ImageViewer viewer_record;
    ImageViewer* viewer;  // null when it could not be made
    HistogramWindow histogram_record;
    HistogramWindow* histogram;
};
PaneWindows g_panes = {};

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

Splitter* RootSplitter() {
    return g_panes.root;
}
Splitter* LeftSplitter() {
    return g_panes.left;
}
Splitter* RightSplitter() {
    return g_panes.right;
}
FolderTree* MainFolderTree() {
    return g_panes.has_folders ? &g_panes.folders : nullptr;
}
HWND FolderTreePane() {
    return g_panes.has_folders ? FolderTreeWindow(&g_panes.folders) : nullptr;
}
ImageViewer* MainImageViewer() {
    return g_panes.viewer;
}
HistogramWindow* MainHistogramWindow() {
    return g_panes.histogram;
}
HWND ViewerPane() {
    return g_panes.viewer ? ViewerWindow(g_panes.viewer) : nullptr;
}
HWND HistogramPane() {
    return g_panes.histogram ? g_panes.histogram->window : nullptr;
}
HWND TabControl(const AppState* app) {
    return app->info_container ? GetDlgItem(app->info_container, 203) : nullptr;
}

void CreateMainWindowPanes(AppState* app) {
    HWND main = app->main_window;
    HINSTANCE instance = app->instance;
    // The splitters.
    g_panes.root = CreateSplitter(main, instance, 239, 0, 0, 1, 1, kSplitterSideBySide);
    g_panes.left = CreateSplitter(main, instance, 240, 0, 0, 1, 1, kSplitterStacked);
    g_panes.right = CreateSplitter(main, instance, 241, 0, 0, 1, 1, kSplitterStacked);
    for (Splitter* s : {g_panes.root, g_panes.left, g_panes.right})
        if (s) ShowSplitter(s, true);
    // 13 to 15. Folder tree, image viewer, histogram window.
    g_panes.folders = FolderTree{};
    g_panes.has_folders = CreateFolderTree(&g_panes.folders, instance, main, kFolderTreeControlId,
                                           nullptr, app->current_folder);
    g_panes.viewer_record = ImageViewer{};
    g_panes.viewer = CreateImageViewer(&g_panes.viewer_record, instance, main, 233,
                                       WS_EX_CLIENTEDGE, 0, 0, 0, 0);
    if (g_panes.viewer) ShowImageViewer(g_panes.viewer, app->preview);
    g_panes.histogram_record = HistogramWindow{};
    g_panes.histogram =
        CreateHistogramWindow(&g_panes.histogram_record, instance, main, 255, LoadText(496));
    if (g_panes.histogram) ShowHistogramWindow(g_panes.histogram, app->histogram);
    // The file list.
    app->file_list = CreateListView(main, instance, 201, LVS_EDITLABELS);
    SetUpFileList(app->file_list, instance, app->settings.columns);
    app->sort_descending = false;
    app->sort_column = -1;
    // The information container and its page panel.
    const std::wstring main_class = Utf8ToWide(LoadText(414));
    app->info_container = CreateChildControl(app, WS_EX_CONTROLPARENT, main_class.c_str(), "", 0, 0,
                                             0, 1, 1, main, -1, true);
    app->page_panel = CreateChildControl(app, WS_EX_CONTROLPARENT, main_class.c_str(), "", 0, 0, 0,
                                         1, 1, app->info_container, -1, true);
    // The information pane.
    app->info_pane = CreateListView(app->info_container, instance, 202, LVS_SINGLESEL);
    InsertEmptyColumn(app->info_pane, 0, 150);
    InsertEmptyColumn(app->info_pane, 1, 400);
    // The tab control with six pages.
    HWND tab = CreateChildControl(app, WS_EX_CLIENTEDGE, WC_TABCONTROLW, "", 0, 0, 0, 1, 1,
                                  app->info_container, 203, true);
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
    AddShownPane(g_panes.left, FolderTreePane(), 243,
                 StoredOr(app->settings.tree_page_height, height - 150), 0, true, true);
    AddShownPane(g_panes.left, ViewerPane(), 244, kSplitterFill, 0, true, app->preview);
    AddShownPane(g_panes.right, app->file_list, 246,
                 StoredOr(app->settings.list_page_height, height - 245), 0, true, true);
    AddShownPane(g_panes.right, app->info_container, 245, kSplitterFill, 200, false, true);
    AddShownPane(g_panes.root, SplitterWindow(g_panes.left), 242,
                 StoredOr(app->settings.tree_page_width, 200), 0, true, true);
    AddShownPane(g_panes.root, SplitterWindow(g_panes.right), 247, kSplitterFill, 0, true, true);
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
        if (g_panes.root)
            PlaceSplitter(g_panes.root, r.left, r.top, r.right - r.left, r.bottom - r.top);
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
        DestroyWindow(app->file_list);
        if (images) ImageList_Destroy(images);  // shared image lists stay with their owner
        app->file_list = nullptr;
    }
    // The pane sizes.
    if (g_panes.root) settings->tree_page_width = {true, PaneSize(g_panes.root, 242)};
    if (g_panes.left) settings->tree_page_height = {true, PaneSize(g_panes.left, 243)};
    if (g_panes.right) settings->list_page_height = {true, PaneSize(g_panes.right, 246)};
    // The other panes.
    if (app->info_pane) DestroyWindow(app->info_pane);
    app->info_pane = nullptr;
    if (g_panes.has_folders) DestroyFolderTree(&g_panes.folders);
    g_panes.has_folders = false;
    if (g_panes.viewer) DestroyImageViewer(g_panes.viewer);
    g_panes.viewer = nullptr;
    if (g_panes.histogram) DestroyHistogramWindow(g_panes.histogram);
    g_panes.histogram = nullptr;
    for (Splitter** s : {&g_panes.root, &g_panes.left, &g_panes.right}) {
        DestroySplitter(*s);
        *s = nullptr;
    }
}
