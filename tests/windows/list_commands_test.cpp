// What a user reaches for around the file list: Ctrl+A, the context menus
// and their commands, the turn keys and the icon buttons' tooltips, the
// status bar's counts, a folder dropped on the window and the data a drag
// out of the list gives the shell.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/language_win.h"
#include "app/list_commands_win.h"
#include "base/file_io.h"
#include "controls/file_list_win.h"
#include "metadata/value_text.h"
#include "platform/file_drag_win.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/dpi_run_win.h"
#include "support/test_paths.h"

namespace {

AppState& g_app = *GetAppState();

std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int row = ListView_GetNextItem(g_app.file_list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(g_app.file_list, row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = WideToUtf8(static_cast<const wchar_t*>(GlobalLock(data)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// The entries of a menu: its texts ("-" for a separator) and whether each is enabled.
struct MenuItem {
    int id;
    std::string text;
    bool enabled;
};
std::vector<MenuItem> ItemsOf(HMENU menu) {
    std::vector<MenuItem> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = L"";
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 128;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        bool separator = info.fType & MFT_SEPARATOR;
        items.push_back({static_cast<int>(info.wID), separator ? "-" : WideToUtf8(text),
                         !(info.fState & MFS_DISABLED)});
    }
    return items;
}

std::string StatusText(int part) {
    wchar_t text[256] = L"";
    SendMessageW(g_app.status_bar, SB_GETTEXTW, static_cast<WPARAM>(part),
                 reinterpret_cast<LPARAM>(text));
    return WideToUtf8(text);
}

// The menu TrackPopupMenu shows, seen from a timer of its own loop, then closed.
std::vector<MenuItem> g_shown_menu;
void CALLBACK CloseShownMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup) return;
    KillTimer(nullptr, timer);
    auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    if (menu) g_shown_menu = ItemsOf(menu);
    EndMenu();
}

class ListCommandsTest : public ::testing::Test {
   protected:
    void SetUp() override {
        photo_ = FixturePhoto();
        folder_ = StartOnFolder("list-commands", {"a.jpg", "b.jpg", "c.jpg"}, photo_);
        WaitForFileListDates(g_app.file_list);
        if (ExpectedDpi() != 0) {
            ASSERT_EQ(g_app.dpi, ExpectedDpi());
        }
    }
    void TearDown() override {
        DisarmPrompts();
        CloseMainWindow();
    }
    FileBytes photo_;
    std::string folder_;
};

// Ctrl+A as the keyboard gives it selects every row; in a text field it
// selects the field's text instead.
TEST_F(ListCommandsTest, CtrlASelectsEveryRow) {
    SelectNames({"b.jpg"});
    SetFocus(g_app.file_list);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    BYTE saved = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    MSG key = {g_app.file_list, WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_TRUE(TranslateAcceleratorW(g_app.main_window, g_app.accelerators, &key));
    PumpPostedMessages();
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
    HWND field = GetDlgItem(g_app.page_panel, IDC_PREFIX_FIELD);
    SetWindowTextW(field, L"x_y");
    SetFocus(field);
    key.hwnd = field;
    EXPECT_TRUE(TranslateAcceleratorW(g_app.main_window, g_app.accelerators, &key));
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    DWORD start = 1, end = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
}

// The file list's menu from a right click: its entries in both languages,
// the turns and the commands for one photo enabled by the selection; the
// information pane's menu copies a row or all of them.
TEST_F(ListCommandsTest, ContextMenusOfTheListAndTheInformationPane) {
    SelectNames({"a.jpg", "c.jpg"});
    g_shown_menu.clear();
    SetTimer(nullptr, 0, 20, CloseShownMenu);
    RECT row;
    ListView_GetItemRect(g_app.file_list, 0, &row, LVIR_LABEL);
    POINT at = {row.left + 5, row.top + 3};
    ClientToScreen(g_app.file_list, &at);
    SendMessageW(g_app.main_window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(g_app.file_list),
                 MAKELPARAM(at.x, at.y));
    ASSERT_EQ(g_shown_menu.size(), 18u);
    std::vector<std::string> texts;
    for (const MenuItem& item : g_shown_menu) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "&Open", "Open &with...", "-", "Rotate &left\tCtrl+L",
                         "Rotate &right\tCtrl+R", "Rotate by &180\xC2\xB0", "Mirror by &X",
                         "Mirror by &Y", "Rotate &upright\tCtrl+U", "-", "Re&name\tF2", "-",
                         "Delete", "Copy to\xE2\x80\xA6", "Move to\xE2\x80\xA6", "-", "&Copy path",
                         "Show in &Explorer"}));
    // Two photos: open and rename wait for one, the rest is there.
    EXPECT_FALSE(g_shown_menu[0].enabled);
    EXPECT_FALSE(g_shown_menu[10].enabled);
    EXPECT_TRUE(g_shown_menu[4].enabled);
    EXPECT_TRUE(g_shown_menu[12].enabled);
    EXPECT_TRUE(g_shown_menu[16].enabled);
    // Nothing selected: no turn would act on the whole folder from here.
    SelectNames({});
    HMENU menu = BuildContextMenu(&g_app, ContextMenuKind::FileList);
    for (const MenuItem& item : ItemsOf(menu)) {
        if (item.text != "-") {
            EXPECT_FALSE(item.enabled) << item.text;
        }
    }
    DestroyMenu(menu);
    ApplyLanguage(&g_app, 4096);
    menu = BuildContextMenu(&g_app, ContextMenuKind::FileList);
    EXPECT_EQ(ItemsOf(menu)[3].text, "Zasukaj &levo\tCtrl+L");
    DestroyMenu(menu);
    ApplyLanguage(&g_app, 0);

    // The entries' commands: the path of each selected photo, a turn.
    SelectNames({"a.jpg", "c.jpg"});
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_MENU_COPY_PATH, 0), 0);
    EXPECT_EQ(ClipboardText(), folder_ + "a.jpg\r\n" + folder_ + "c.jpg");
    SelectNames({"b.jpg"});
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_ROTATE_RIGHT, 0), 0);
    EXPECT_NE(ReadAll(folder_ + "b.jpg"), photo_);
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), photo_);

    // The information pane: one row, all rows.
    ASSERT_GT(ListView_GetItemCount(g_app.info_pane), 2);
    menu = BuildContextMenu(&g_app, ContextMenuKind::InfoPane);
    std::vector<MenuItem> info = ItemsOf(menu);
    DestroyMenu(menu);
    ASSERT_EQ(info.size(), 4u);
    EXPECT_FALSE(info[0].enabled);  // no row chosen yet
    EXPECT_TRUE(info[1].enabled);
    EXPECT_EQ(info[2].text, "-");
    EXPECT_EQ(info[3].id, IDC_SHOW_ON_MAP);
    EXPECT_FALSE(info[3].enabled);  // the photo states no position
    ListView_SetItemState(g_app.info_pane, 1, LVIS_SELECTED, LVIS_SELECTED);
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_MENU_COPY_ROW, 0), 0);
    EXPECT_EQ(ClipboardText(),
              CellText(g_app.info_pane, 1, 0) + "\t" + CellText(g_app.info_pane, 1, 1) + "\r\n");
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_MENU_COPY_ALL_ROWS, 0), 0);
    std::string all;
    for (int r = 0; r < ListView_GetItemCount(g_app.info_pane); ++r)
        all += CellText(g_app.info_pane, r, 0) + "\t" + CellText(g_app.info_pane, r, 1) + "\r\n";
    EXPECT_EQ(ClipboardText(), all);
}

// Every icon button of the Image page has a tooltip naming its command and
// its key, in the language shown.
TEST_F(ListCommandsTest, IconButtonsHaveTooltips) {
    ASSERT_NE(g_app.button_tips, nullptr);
    EXPECT_EQ(SendMessageW(g_app.button_tips, TTM_GETTOOLCOUNT, 0, 0), 6);
    auto tip = [](int id) {
        wchar_t text[128] = L"";
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.hwnd = g_app.page_panel;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(g_app.page_panel, id));
        tool.lpszText = text;
        SendMessageW(g_app.button_tips, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
        return WideToUtf8(text);
    };
    EXPECT_EQ(tip(IDC_ROTATE_RIGHT), "Rotate right (Ctrl+R)");
    EXPECT_EQ(tip(IDC_ROTATE_LEFT), "Rotate left (Ctrl+L)");
    EXPECT_EQ(tip(IDC_ROTATE_UPRIGHT), "Rotate upright (Ctrl+U)");
    EXPECT_EQ(tip(IDC_MIRROR_X), "Mirror by X");
    ApplyLanguage(&g_app, 4096);
    EXPECT_EQ(tip(IDC_ROTATE_RIGHT), "Zasukaj desno (Ctrl+R)");
    ApplyLanguage(&g_app, 0);
}

// The status bar counts the photos and the selected ones with their size,
// and gives the current photo's pixels and date taken.
TEST_F(ListCommandsTest, StatusBarCountsAndTheCurrentPhoto) {
    ASSERT_NE(g_app.status_bar, nullptr);
    PumpPostedMessages();
    EXPECT_EQ(StatusText(0), "Photos: 3");
    SelectNames({"a.jpg", "b.jpg"});
    PumpPostedMessages();
    char size[32];
    FormatFileSize(2 * photo_.size(), size, sizeof size);
    EXPECT_EQ(StatusText(1), std::string("Selected: 2 (") + size + ")");
    SelectNames({"c.jpg"});
    PumpPostedMessages();
    EXPECT_EQ(StatusText(2).rfind("96 \xC3\x97 64", 0), 0u) << StatusText(2);
    // The panes end above the bar.
    RECT bar, list;
    GetWindowRect(g_app.status_bar, &bar);
    GetWindowRect(g_app.info_container, &list);
    EXPECT_LE(list.bottom, bar.top);
}

// A folder dropped on the window opens in the list; a dropped photo opens its folder.
TEST_F(ListCommandsTest, ADroppedFolderOpens) {
    std::string other = folder_ + "dropped\\";
    CreateDirectoryW(Utf8ToWide(other.c_str()).c_str(), nullptr);
    WriteAll(other + "z.jpg", photo_);
    for (const std::string& dropped : {other.substr(0, other.size() - 1), other + "z.jpg"}) {
        SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_REFRESH, 0), 0);
        std::wstring wide = Utf8ToWide(dropped.c_str());
        HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                   sizeof(DROPFILES) + (wide.size() + 2) * sizeof(wchar_t));
        auto* block = static_cast<unsigned char*>(GlobalLock(drop));
        reinterpret_cast<DROPFILES*>(block)->pFiles = sizeof(DROPFILES);
        reinterpret_cast<DROPFILES*>(block)->fWide = TRUE;
        memcpy(block + sizeof(DROPFILES), wide.c_str(), wide.size() * sizeof(wchar_t));
        GlobalUnlock(drop);
        SendMessageW(g_app.main_window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        EXPECT_EQ(std::string(g_app.current_folder), other) << dropped;
        EXPECT_EQ(ListNames(), (std::vector<std::string>{"z.jpg"})) << dropped;
        snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder_.c_str());
        ShowCurrentFolder();
    }
}

// Photos dragged out give the shell their paths as files.
TEST_F(ListCommandsTest, ADragOutCarriesThePathsAsFiles) {
    std::vector<std::wstring> paths = {Utf8ToWide((folder_ + "a.jpg").c_str()),
                                       Utf8ToWide((folder_ + "c.jpg").c_str())};
    IDataObject* data = CreateFileDropData(paths);
    ASSERT_NE(data, nullptr);
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&format), S_OK);
    FORMATETC text = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_NE(data->QueryGetData(&text), S_OK);
    STGMEDIUM medium = {};
    ASSERT_EQ(data->GetData(&format, &medium), S_OK);
    auto drop = static_cast<HDROP>(medium.hGlobal);
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    for (UINT i = 0; i < 2; ++i) {
        wchar_t path[MAX_PATH] = L"";
        DragQueryFileW(drop, i, path, MAX_PATH);
        EXPECT_EQ(std::wstring(path), paths[i]);
    }
    ReleaseStgMedium(&medium);
    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC listed = {};
    ULONG got = 0;
    EXPECT_EQ(formats->Next(1, &listed, &got), S_OK);
    EXPECT_EQ(listed.cfFormat, CF_HDROP);
    formats->Release();
    EXPECT_EQ(data->Release(), 0u);
}

TEST(ListCommandsDpi, At144Dpi) {
    if (IsDpiChild()) GTEST_SKIP() << "already the child";
    EXPECT_EQ(RunAtDpi(144,
                       L"ListCommandsTest.ContextMenusOfTheListAndTheInformationPane:"
                       L"ListCommandsTest.StatusBarCountsAndTheCurrentPhoto"),
              0u);
}

}  // namespace
