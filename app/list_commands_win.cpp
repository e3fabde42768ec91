// The context menus, Ctrl+A, the status bar, the icon buttons' tooltips and
// drag and drop of the main window (Win32 user interface).
#include "app/list_commands_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/open_with_win.h"
#include "app/pages_win.h"
#include "app/window_title_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "codec/jpeg_file.h"
#include "controls/file_list_win.h"
#include "controls/image_viewer_win.h"
#include "controls/info_pane_win.h"
#include "metadata/date_taken.h"
#include "metadata/value_text.h"
#include "platform/file_drag_win.h"
#include "platform/holders_win.h"
#include "rules/file_list_text.h"

namespace {

// A message private to the program, in the WM_APP range. UpdateStatusBarSoon posts it and
// OnStatusBarMessage answers it.
constexpr UINT kStatusBarUpdate = WM_APP + 0x52;

// A missing list counts as nothing selected, so the tests built on this are false before the list
// exists.
int SelectedRows(const AppState* app) {
    return app->file_list ? ListView_GetSelectedCount(app->file_list) : 0;
}

bool OneSelected(const AppState* app) {
    return SelectedRows(app) == 1;
}
bool AnySelected(const AppState* app) {
    return SelectedRows(app) > 0;
}
bool InfoRowSelected(const AppState* app) {
    // Starting at -1 makes the search include row 0; the result is -1 when no row is selected.
    return app->info_pane && ListView_GetNextItem(app->info_pane, -1, LVNI_SELECTED) >= 0;
}
bool InfoHasRows(const AppState* app) {
    return app->info_pane && ListView_GetItemCount(app->info_pane) > 0;
}
bool ShownPhotoHasPosition(const AppState* app) {
    return app->info_shown.gps.has_position;
}

// One entry of a context menu: the command it sends (0 for a separator),
// its text and when it is enabled. A new entry is one line here; its
// command is routed by the command table like any other.
struct MenuEntry {
    ContextMenuKind menu;
    int command;
    int text;
    // Null means there is no condition; BuildContextMenu grays an entry only when a function is
    // given and returns false.
    bool (*enabled)(const AppState* app);
};

constexpr ContextMenuKind kList = ContextMenuKind::FileList;
constexpr ContextMenuKind kInfo = ContextMenuKind::InfoPane;

// The entries of both menus share this table, and those of one kind appear in the order they stand
// here.
const MenuEntry kMenuEntries[] = {
    {kList, IDC_MENU_OPEN, kTextMenuOpen, OneSelected},
    {kList, IDC_MENU_OPEN_WITH, kTextMenuOpenWith, OneSelected},
    {kList, 0, 0, nullptr},
    {kList, IDC_ROTATE_LEFT, kTextMenuRotateLeft, AnySelected},
    {kList, IDC_ROTATE_RIGHT, kTextMenuRotateRight, AnySelected},
    {kList, IDC_ROTATE_HALF, kTextMenuRotateHalf, AnySelected},
    {kList, IDC_MIRROR_X, kTextMenuMirrorX, AnySelected},
    {kList, IDC_MIRROR_Y, kTextMenuMirrorY, AnySelected},
    {kList, IDC_ROTATE_UPRIGHT, kTextMenuRotateUpright, AnySelected},
    {kList, 0, 0, nullptr},
    {kList, IDC_MENU_RENAME, kTextMenuRename, OneSelected},
    {kList, 0, 0, nullptr},
    {kList, IDC_DELETE, kTextDeleteButton, AnySelected},
    {kList, IDC_COPY_TO, kTextCopyToButton, AnySelected},
    {kList, IDC_MOVE_TO, kTextMoveToButton, AnySelected},
    {kList, 0, 0, nullptr},
    {kList, IDC_MENU_COPY_PATH, kTextMenuCopyPath, AnySelected},
    {kList, IDC_MENU_SHOW_IN_EXPLORER, kTextMenuShowInExplorer, AnySelected},
    {kInfo, IDC_MENU_COPY_ROW, kTextMenuCopyRow, InfoRowSelected},
    {kInfo, IDC_MENU_COPY_ALL_ROWS, kTextMenuCopyAllRows, InfoHasRows},
    {kInfo, 0, 0, nullptr},
    {kInfo, IDC_SHOW_ON_MAP, kTextShowOnMap, ShownPhotoHasPosition},
};

// The icon buttons and the menu texts that name their commands.
struct ButtonTip {
    int button;
    int text;
};
const ButtonTip kButtonTips[] = {
    {IDC_MIRROR_X, kTextMenuMirrorX},         {IDC_MIRROR_Y, kTextMenuMirrorY},
    {IDC_ROTATE_LEFT, kTextMenuRotateLeft},   {IDC_ROTATE_HALF, kTextMenuRotateHalf},
    {IDC_ROTATE_RIGHT, kTextMenuRotateRight}, {IDC_ROTATE_UPRIGHT, kTextMenuRotateUpright},
};

// A menu text as a tooltip: without its access key, its key in brackets.
std::string TipOfMenuText(const char* text) {
    // The part before the tab becomes the name and the part after it the key: "&Open\tCtrl+O"
    // turns into "Open (Ctrl+O)", and "&Open" alone into "Open". Every ampersand is dropped, in
    // both parts.
    std::string tip;
    std::string key;
    bool in_key = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\t') {
            in_key = true;
        } else if (*p != '&') {
            (in_key ? key : tip) += *p;
        }
    }
    return key.empty() ? tip : tip + " (" + key + ")";
}

// Fills a movable memory block first and opens the clipboard only once the text is ready, so a
// failed allocation or lock leaves the clipboard's old content in place. False means the text was
// not put there.
bool PutTextOnClipboard(HWND owner, const std::string& text) {
    std::wstring wide = Utf8ToWide(text.c_str());
    // One character more than the text, for the ending zero that CF_UNICODETEXT requires.
    size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) return false;
    {
        // The inner block ends the lock before the memory is handed over, since the clipboard must
        // not receive a locked block.
        GlobalLockHolder lock(memory.Get());
        if (!lock.Bytes()) return false;
        std::memcpy(lock.Bytes(), wide.c_str(), bytes);
    }
    ClipboardSession clipboard(owner);
    if (!clipboard.Open()) return false;
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, memory.Get())) return false;
    memory.Release();  // the clipboard owns it now
    return true;
}

// The tab between parameter and value lets a pasted row fall into two columns of a spreadsheet.
std::string InfoRowText(HWND pane, int row) {
    return CellText(pane, row, 0) + "\t" + CellText(pane, row, 1, 1023);
}

// The full path of a row's file.
std::string RowPath(const AppState* app, int row) {
    // The backslash is added only where it is lacking, so both "D:\Photos" and "D:\" give a proper
    // path.
    std::string path = app->current_folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + CellText(app->file_list, row, 0);
}

int FirstSelected(const AppState* app) {
    return ListView_GetNextItem(app->file_list, -1, LVNI_SELECTED);
}

bool IsEditControl(HWND window) {
    // A class name longer than 15 characters is cut to fit, which cannot make it equal to "Edit".
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"Edit") == 0;
}

}  // namespace

// The caller owns the menu returned and must destroy it, as OnListContextMenu does. The enabled
// states are those of the moment of building, so a menu is built anew for each opening.
HMENU BuildContextMenu(const AppState* app, ContextMenuKind kind) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    for (const MenuEntry& entry : kMenuEntries) {
        if (entry.menu != kind) continue;
        if (entry.command == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING | (entry.enabled && !entry.enabled(app) ? MF_GRAYED : 0);
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(entry.command),
                    Utf8ToWide(LoadText(entry.text)).c_str());
    }
    return menu;
}

// False leaves the message to others, as it does for any source but the two lists. True means it
// was dealt with, even if the menu could not be made or was dismissed.
bool OnListContextMenu(AppState* app, HWND window, WPARAM wparam, LPARAM lparam) {
    auto source = reinterpret_cast<HWND>(wparam);
    if (window != app->main_window || !source ||
        (source != app->file_list && source != app->info_pane))
        return false;
    // The casts keep the sign: on a monitor left of the primary one x is negative, and a low word
    // of 0xFFF6 must become -10, not 65526.
    POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    if (lparam == -1) {
        // From the keyboard: at the focused row, or the list's corner.
        int row = ListView_GetNextItem(source, -1, LVNI_FOCUSED);
        RECT r = {};
        if (row < 0 || !ListView_GetItemRect(source, row, &r, LVIR_LABEL))
            GetClientRect(source, &r);
        // Both rectangles are in the list's client coordinates, while TrackPopupMenu wants screen
        // coordinates, hence the conversion that follows. A position from the mouse is on the
        // screen already.
        at = {r.left + 4, r.bottom};
        ClientToScreen(source, &at);
    }
    HMENU menu = BuildContextMenu(app, source == app->file_list ? kList : kInfo);
    if (!menu) return true;
    // TPM_RETURNCMD hands back the chosen id, or 0 when the menu is dismissed, and TPM_NONOTIFY
    // keeps the menu from sending messages of its own. The command therefore runs once, through
    // the SendMessageW below, after the menu is destroyed.
    int command =
        static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x,
                                        at.y, 0, app->main_window, nullptr));
    DestroyMenu(menu);
    if (command != 0) SendMessageW(app->main_window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return true;
}

// One full path per selected row, in list order. The line break goes before each path but the
// first, so a single path is copied without a trailing one.
std::string SelectedPathsText(const AppState* app) {
    std::string text;
    for (int row = FirstSelected(app); row >= 0;
         row = ListView_GetNextItem(app->file_list, row, LVNI_SELECTED)) {
        if (!text.empty()) text += "\r\n";
        text += RowPath(app, row);
    }
    return text;
}

// True means the id belongs to this function, even if the selection left nothing to do. False is
// for an unknown id or a missing list. The selection is tested again here, so a command that did
// not come from a grayed menu cannot act on the wrong number of rows.
bool RunListCommand(AppState* app, int id) {
    HWND list = app->file_list;
    if (!list) return false;
    switch (id) {
        case IDC_SELECT_ALL: {
            // In a text field Ctrl+A selects its text, as everywhere.
            HWND focus = GetFocus();
            if (focus && IsEditControl(focus)) {
                // The range 0 to -1 stands for the whole text of the edit control.
                SendMessageW(focus, EM_SETSEL, 0, -1);
                return true;
            }
            // Row -1 applies the state to every row of the list at once.
            ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
            return true;
        }
        case IDC_MENU_OPEN:
            if (OneSelected(app)) OpenListItem(app, FirstSelected(app));
            return true;
        case IDC_MENU_OPEN_WITH:
            if (OneSelected(app))
                OpenWithOtherProgram(app, RowPath(app, FirstSelected(app)).c_str());
            return true;
        case IDC_MENU_RENAME:
            if (OneSelected(app)) {
                // A list view starts editing a label only while it has the focus, so this must
                // precede LVM_EDITLABELW.
                SetFocus(list);
                SendMessageW(list, LVM_EDITLABELW, static_cast<WPARAM>(FirstSelected(app)), 0);
            }
            return true;
        case IDC_MENU_COPY_PATH:
            if (AnySelected(app)) PutTextOnClipboard(app->main_window, SelectedPathsText(app));
            return true;
        case IDC_MENU_SHOW_IN_EXPLORER:
            if (AnySelected(app)) {
                // Explorer opens the folder with the file marked; the quotes keep a path with
                // spaces in one piece. With several rows selected, the first one is used.
                std::wstring parameters =
                    L"/select,\"" + Utf8ToWide(RowPath(app, FirstSelected(app)).c_str()) + L"\"";
                ShellExecuteW(app->main_window, nullptr, L"explorer.exe", parameters.c_str(),
                              nullptr, SW_SHOWNORMAL);
            }
            return true;
        case IDC_MENU_COPY_ROW:
        case IDC_MENU_COPY_ALL_ROWS: {
            HWND pane = app->info_pane;
            std::string text;
            // Both commands share the loop: copying by row skips the rows not selected, copying
            // all takes each one. Without a pane the loop does not run, the text stays empty and
            // the clipboard is left alone.
            for (int row = 0; pane && row < ListView_GetItemCount(pane); ++row) {
                if (id == IDC_MENU_COPY_ROW && !ListView_GetItemState(pane, row, LVIS_SELECTED))
                    continue;
                text += InfoRowText(pane, row) + "\r\n";
            }
            if (!text.empty()) PutTextOnClipboard(app->main_window, text);
            return true;
        }
        default:
            return false;
    }
}

// --- status bar ------------------------------------------------------------------

HWND CreateStatusBar(AppState* app) {
    // The zero size is no mistake: a status bar works out its own place and height when it
    // receives WM_SIZE.
    HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0,
                               0, 0, 0, app->main_window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUS_BAR)),
                               app->instance, nullptr);
    if (bar && app->app_font)
        SendMessageW(bar, WM_SETFONT, reinterpret_cast<WPARAM>(app->app_font), FALSE);
    if (bar) SendMessageW(bar, WM_SIZE, 0, 0);  // its height, for the first layout
    app->status_bar = bar;
    // A folder dropped on the window opens it.
    DragAcceptFiles(app->main_window, TRUE);
    return bar;
}

// The height counts as 0 while the bar is missing or hidden, so a layout can subtract it without a
// test of its own.
int StatusBarHeight(const AppState* app) {
    RECT r;
    if (!app->status_bar || !IsWindowVisible(app->status_bar) ||
        !GetWindowRect(app->status_bar, &r))
        return 0;
    return r.bottom - r.top;
}

// Part 0 is the number of photos, part 1 the selection with its size, and part 2 the current
// photo. Without a list, or without a current photo for part 2, the text is empty.
std::string StatusBarText(const AppState* app, int part) {
    char text[256] = "";
    HWND list = app->file_list;
    if (!list) return "";
    if (part == 0) {
        // The loaded text is the format itself, so each language must keep its placeholders: one
        // int here, and an int followed by a string for the selection.
        std::snprintf(text, sizeof text, LoadText(kTextStatusPhotos), ListView_GetItemCount(list));
    } else if (part == 1) {
        int selected = 0;
        uint64_t bytes = FileListSelectedBytes(list, &selected);
        char size[32] = "";
        FormatFileSize(bytes, size, sizeof size);
        std::snprintf(text, sizeof text, LoadText(kTextStatusSelected), selected, size);
    } else if (part == 2 && app->current_file[0]) {
        // The current photo's pixels and the date it was taken.
        JpegFilePtr file = MakeJpegFile();
        // Size and date are read independently, and either may be missing. The comma is added only
        // after a size, so a date alone starts the text.
        std::string shown;
        if (file && ReadJpegInfo(file.get(), app->current_file, nullptr))
            shown = std::to_string(file->width) + " \xC3\x97 " + std::to_string(file->height);
        DateTaken taken = {};
        if (ReadDateTaken(app->current_file, &taken) && taken.source != NoDateTaken) {
            char date[32];
            FormatListTime(taken.year, taken.month, taken.day, taken.hour, taken.minute,
                           taken.second, date);
            shown += (shown.empty() ? "" : ",  ") + std::string(date);
        }
        return shown;
    }
    return text;
}

void UpdateStatusBar(AppState* app) {
    // Cleared before anything else, even when there is no bar; otherwise UpdateStatusBarSoon would
    // hold back every later request.
    app->status_pending = false;
    HWND bar = app->status_bar;
    if (!bar) return;
    int dpi = app->dpi > 0 ? app->dpi : 96;
    // Right edges of the parts, scaled from 96 dpi: at 144 dpi they are 210 and 540 pixels. The -1
    // lets the last part reach the end of the bar.
    int parts[3] = {MulDiv(140, dpi, 96), MulDiv(360, dpi, 96), -1};
    SendMessageW(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    for (int part = 0; part < 3; ++part) {
        std::wstring text = Utf8ToWide(StatusBarText(app, part).c_str());
        SendMessageW(bar, SB_SETTEXTW, static_cast<WPARAM>(part),
                     reinterpret_cast<LPARAM>(text.c_str()));
    }
}

// Joins many changes into one update: while a message is waiting, further calls do nothing, so
// selecting a thousand rows fills the bar once. If posting fails the flag stays false and the next
// call tries again.
void UpdateStatusBarSoon(AppState* app) {
    if (app->status_pending || !app->main_window) return;
    app->status_pending = PostMessageW(app->main_window, kStatusBarUpdate, 0, 0) != FALSE;
}

bool OnStatusBarMessage(AppState* app, UINT message) {
    if (message != kStatusBarUpdate) return false;
    UpdateStatusBar(app);
    return true;
}

// --- tooltips ---------------------------------------------------------------------

std::string ButtonTipText(const AppState*, int id) {
    for (const ButtonTip& tip : kButtonTips)
        if (tip.button == id) return TipOfMenuText(LoadText(tip.text));
    return "";
}

// May be called repeatedly: the tooltip window is made once and kept in app->button_tips, and
// later calls only bring the texts up to date.
void SetUpButtonTips(AppState* app) {
    if (!app->page_panel) return;
    if (!app->button_tips) {
        app->button_tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                           WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                                           app->main_window, nullptr, app->instance, nullptr);
        if (!app->button_tips) return;
    }
    for (const ButtonTip& tip : kButtonTips) {
        HWND button = GetDlgItem(app->page_panel, tip.button);
        if (!button) continue;
        std::wstring text = Utf8ToWide(ButtonTipText(app, tip.button).c_str());
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND says that uId is the button's window handle, not a number, and TTF_SUBCLASS
        // lets the tooltip watch the button's mouse messages itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = app->page_panel;
        tool.uId = reinterpret_cast<UINT_PTR>(button);
        tool.lpszText = text.data();
        // Added once; a language switch gives the tools their new texts.
        TOOLINFOW existing = tool;
        // With a null pointer the query only tells whether the tool is known; otherwise the
        // tooltip would copy its old text into the buffer that holds the new one.
        existing.lpszText = nullptr;
        bool added = SendMessageW(app->button_tips, TTM_GETTOOLINFOW, 0,
                                  reinterpret_cast<LPARAM>(&existing)) != 0;
        SendMessageW(app->button_tips, added ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                     reinterpret_cast<LPARAM>(&tool));
    }
}

// --- drag and drop -----------------------------------------------------------------

bool OpenFolder(AppState* app, const char* folder) {
    // A folder whose path does not fit is not shown: a shortened path would
    // name another folder.
    if (!folder || !folder[0] || std::strlen(folder) >= sizeof app->current_folder) return false;
    // The folder is stored first because the list below is filled from app->current_folder. The
    // length test above ensures that nothing is cut off here.
    snprintf(app->current_folder, sizeof app->current_folder, "%s", folder);
    UpdateWindowTitle(app);
    FillFileList(app->file_list, app->current_folder, false, app->sort_column,
                 app->sort_descending);
    // The current photo belonged to the folder just left. It is cleared before the status bar
    // update is asked for, so the third part comes out empty.
    app->current_file[0] = '\0';
    ImageViewer* viewer = app->viewer;
    if (viewer && app->preview) ViewerLoadFile(viewer, nullptr);
    FillInfoPane("", app->info_pane, app->show_image_data, app->show_metadata, ExifTexts::Original,
                 &app->info_shown);
    EnableImageCommands(app->page_panel, false, app->clipboard_has_exif);
    UpdateStatusBarSoon(app);
    return true;
}

// Only the first of the dropped items counts. DragFinish frees the drop handle, so the path is
// fetched before it and the handle is not used afterwards.
void OnFilesDropped(AppState* app, HDROP drop) {
    wchar_t path[MAX_PATH * 4] = L"";
    UINT got = DragQueryFileW(drop, 0, path, static_cast<UINT>(sizeof path / sizeof path[0]));
    DragFinish(drop);
    if (got == 0) return;
    std::wstring folder = path;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A dropped photo: its folder.
        size_t slash = folder.find_last_of(L"\\/");
        if (slash == std::wstring::npos) return;
        // Cuts the slash off too, and the line below puts it back: "D:\a.jpg" becomes "D:" and
        // then "D:\". Without it "D:" would mean the drive's current folder, not its root.
        folder.resize(slash);
    }
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    OpenFolder(app, WideToUtf8(folder.c_str()).c_str());
}

void OnFileListBeginDrag(AppState* app) {
    // The paths are gathered in full before the drag starts, so a change of the selection during
    // it does not alter what is dragged.
    std::vector<std::wstring> paths;
    for (int row = FirstSelected(app); row >= 0;
         row = ListView_GetNextItem(app->file_list, row, LVNI_SELECTED))
        paths.push_back(Utf8ToWide(RowPath(app, row).c_str()));
    if (!paths.empty()) DragFilesOut(paths);
}
