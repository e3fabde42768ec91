// The main window's command table and its notifications of the file list
// (Win32 user interface). Each command is one small function that calls its
// operation and refreshes what that operation changed.
#include "app/commands_win.h"

#include <commctrl.h>
#include <dbt.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_state_win.h"
#include "platform/choosers_win.h"
#include "controls/context_help_win.h"
#include "controls/data_display_win.h"
#include "app/language_win.h"
#include "app/main_window_panes_win.h"
#include "app/open_with_win.h"
#include "app/pages_win.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "operations/auto_download_win.h"
#include "rules/batch_names.h"
#include "operations/batch_journal_win.h"
#include "operations/batch_rename_win.h"
#include "operations/file_times_win.h"
#include "controls/folder_tree_win.h"
#include "operations/batch_transform_win.h"
#include "controls/image_viewer_win.h"
#include "operations/exif_commands_win.h"
#include "controls/file_list_win.h"
#include "controls/info_pane_win.h"
#include "operations/jpeg_error_report_win.h"
#include "operations/pattern_rename_win.h"
#include "operations/rename_ids.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"

namespace {

constexpr int kFileListId = 201;
constexpr int kQuantTableBox = 253;
constexpr int kDownloadFolderField = 258;
constexpr int kDateFormatField = 260;
constexpr int kEmailLinkText = 425;
constexpr int kWebLinkText = 426;
constexpr int kQuantTableTitleText = 495;

bool Checked(HWND panel, int id) {
    return IsDlgButtonChecked(panel, id) == BST_CHECKED;
}

// --- folder tree, accelerator ----------------------------------------------

// 200, code 100: a folder was chosen in the tree.
void OnFolderChosen(AppState* app, HWND, LPARAM lparam) {
    const auto* entry = reinterpret_cast<const TreeEntry*>(lparam);
    if (!MainFolderTree() || !entry || !entry->path) return;
    // A folder whose path does not fit is not shown: a shortened path would
    // name another folder.
    if (std::strlen(entry->path) >= sizeof app->current_folder) return;
    snprintf(app->current_folder, sizeof app->current_folder, "%s", entry->path);
    UpdateWindowTitle(app);
    FillFileList(app->file_list, app->current_folder, false, app->sort_column,
                 app->sort_descending);
    app->current_file[0] = '\0';
    ImageViewer* viewer = MainImageViewer();
    if (viewer && app->preview) ViewerLoadFile(viewer, nullptr);
    FillInfoPane("", app->info_pane, app->show_image_data, app->show_metadata);
    EnableImageCommands(app->page_panel, false, app->clipboard_has_exif);
}

// 238, F5: the tree rebuilt, the list read again.
void OnRefresh(AppState* app, HWND, LPARAM) {
    if (FolderTree* folders = MainFolderTree()) RebuildFolderTree(folders);
    FillFileList(app->file_list, app->current_folder, false, app->sort_column,
                 app->sort_descending);
}

// --- batch operations --------------------------------------------------------

void OnLowerCaseExtension(AppState* app, HWND, LPARAM) {
    RenameLowerCaseExtension(app);
}
void OnUpperCaseExtension(AppState* app, HWND, LPARAM) {
    RenameUpperCaseExtension(app);
}
void OnRenumber(AppState* app, HWND, LPARAM) {
    RenumberFromOffsetField(app);
}
void OnPrefix(AppState* app, HWND, LPARAM) {
    PrefixNamesFromField(app);
}
void OnSuffix(AppState* app, HWND, LPARAM) {
    SuffixNamesFromField(app);
}
void OnStripFirst(AppState* app, HWND, LPARAM) {
    StripFirstFromField(app);
}
void OnStripLast(AppState* app, HWND, LPARAM) {
    StripLastFromField(app);
}
void OnRenameByPattern(AppState* app, HWND, LPARAM) {
    RenameByPatternFromFields(app);
}
void OnUndoLastBatch(AppState* app, HWND, LPARAM) {
    UndoLastBatchCommand(app);
}
void OnRepairTime(AppState* app, HWND, LPARAM) {
    RepairTimeCommand(app);
}
void OnSetCurrentTime(AppState* app, HWND, LPARAM) {
    SetCurrentTimeCommand(app);
}
void OnSetTime(AppState* app, HWND, LPARAM) {
    SetChosenTimeCommand(app);
}
void OnMirrorX(AppState* app, HWND, LPARAM) {
    MirrorImageX(app);
}
void OnMirrorY(AppState* app, HWND, LPARAM) {
    MirrorImageY(app);
}
void OnRotateRight(AppState* app, HWND, LPARAM) {
    RotateImageRight(app);
}
void OnRotateHalf(AppState* app, HWND, LPARAM) {
    RotateImageHalf(app);
}
void OnRotateLeft(AppState* app, HWND, LPARAM) {
    RotateImageLeft(app);
}

// --- EXIF page -------------------------------------------------------------

void OnSaveExif(AppState* app, HWND, LPARAM) {
    SaveExifCommand(app);
}
void OnCopyExif(AppState* app, HWND, LPARAM) {
    CopyExifCommand(app);
}
void OnReplaceExifFromFile(AppState* app, HWND, LPARAM) {
    ReplaceExifFromFileCommand(app);
}
void OnReplaceExifFromClipboard(AppState* app, HWND, LPARAM) {
    ReplaceExifFromClipboardCommand(app);
}
void OnExportList(AppState* app, HWND, LPARAM) {
    ExportListCommand(app);
}

// --- image page, viewer ---------------------------------------------------------

void OnQuantizationTable(AppState* app, HWND window, LPARAM) {
    ShowQuantizationTableCommand(app, window);
}

// 233, code 2: a double click on the viewer.
void OnViewerDoubleClick(AppState* app, HWND, LPARAM) {
    OpenWithAssociatedProgram(app, app->current_file);
}

// --- settings page ---------------------------------------------------------------

void OnAutoDownloadBox(AppState* app, HWND window, LPARAM) {
    app->auto_download = Checked(window, 257);
}

void OnBrowseDownloadFolder(AppState* app, HWND window, LPARAM) {
    if (!BrowseForFolder(app->main_window, app->auto_download_folder,
                         sizeof app->auto_download_folder))
        return;
    SetDlgItemTextW(window, kDownloadFolderField, Utf8ToWide(app->auto_download_folder).c_str());
}

void OnDateFormatField(AppState* app, HWND window, LPARAM) {
    wchar_t text[kDateFormatSize] = L"";
    GetDlgItemTextW(window, kDateFormatField, text, kDateFormatSize - 1);
    std::string utf8 = WideToUtf8(text);
    // Cut to whole characters that fit the 62 bytes kept.
    size_t length = utf8.size();
    if (length > kDateFormatSize - 2) {
        length = kDateFormatSize - 2;
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;
    }
    utf8.resize(length);
    snprintf(app->date_format, sizeof app->date_format, "%s", utf8.c_str());
}

// --- about page ---------------------------------------------------------------

void OpenLink(int text) {
    ShellExecuteW(nullptr, L"open", Utf8ToWide(LoadText(text)).c_str(), L"", L"", SW_SHOWNORMAL);
}
void OnEmailLink(AppState*, HWND, LPARAM) {
    OpenLink(kEmailLinkText);
}
void OnWebLink(AppState*, HWND, LPARAM) {
    OpenLink(kWebLinkText);
}

// Commands 227, 234 to 237 and 255 are the panes' own (main_window_events_win.cpp).
constexpr CommandRoute kCommands[] = {
    {200, kTreeNotifySelected, OnFolderChosen},
    {204, kAnyCode, OnLowerCaseExtension},
    {205, kAnyCode, OnUpperCaseExtension},
    {206, kAnyCode, OnRenumber},
    {209, kAnyCode, OnPrefix},
    {211, kAnyCode, OnSuffix},
    {213, kAnyCode, OnStripFirst},
    {217, kAnyCode, OnStripLast},
    {221, kAnyCode, OnRepairTime},
    {222, kAnyCode, OnSetCurrentTime},
    {225, kAnyCode, OnSetTime},
    {229, kAnyCode, OnSaveExif},
    {230, kAnyCode, OnCopyExif},
    {231, kAnyCode, OnReplaceExifFromFile},
    {232, kAnyCode, OnReplaceExifFromClipboard},
    {233, 2, OnViewerDoubleClick},
    {238, kAnyCode, OnRefresh},
    {248, kAnyCode, OnMirrorX},
    {249, kAnyCode, OnMirrorY},
    {250, kAnyCode, OnRotateRight},
    {251, kAnyCode, OnRotateHalf},
    {252, kAnyCode, OnRotateLeft},
    {254, kAnyCode, OnQuantizationTable},
    {256, kAnyCode, OnExportList},
    {257, kAnyCode, OnAutoDownloadBox},
    {259, kAnyCode, OnBrowseDownloadFolder},
    {260, kAnyCode, OnDateFormatField},
    {330, kAnyCode, OnEmailLink},
    {331, kAnyCode, OnWebLink},
    {kPatternRenameButton, BN_CLICKED, OnRenameByPattern},
    {kUndoNameButton, BN_CLICKED, OnUndoLastBatch},
    {kUndoTimeButton, BN_CLICKED, OnUndoLastBatch},
};

// --- file list notifications ---------------------------------------------------

int SelectedCount(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0));
}

// F2 with one selected row opens its label editor.
void OnFileListKey(AppState* app, const NMLVKEYDOWN* key) {
    if (key->wVKey != VK_F2 || SelectedCount(app->file_list) != 1) return;
    auto row =
        SendMessageW(app->file_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (row >= 0) SendMessageW(app->file_list, LVM_EDITLABELW, static_cast<WPARAM>(row), 0);
}

// Double click or Enter on one selected row opens its file.
void OnFileListActivate(AppState* app, const NMITEMACTIVATE* activate) {
    if (SelectedCount(app->file_list) != 1) return;
    OpenListItem(app, activate->iItem);
}

bool OnNotify(AppState* app, const NMHDR* header, LRESULT* result) {
    if (header->idFrom != kFileListId || header->hwndFrom != app->file_list) return false;
    switch (header->code) {
        case LVN_KEYDOWN:
            OnFileListKey(app, reinterpret_cast<const NMLVKEYDOWN*>(header));
            return false;
        case LVN_ITEMACTIVATE:
            OnFileListActivate(app, reinterpret_cast<const NMITEMACTIVATE*>(header));
            return false;
        case LVN_ENDLABELEDITW: {
            const auto* edit = reinterpret_cast<const NMLVDISPINFOW*>(header);
            if (!edit->item.pszText) return false;  // cancelled: the tail answers
            std::string text = WideToUtf8(edit->item.pszText);
            *result = RenameByLabelEdit(app, text.c_str(), edit->item.iItem) ? TRUE : FALSE;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

const CommandRoute* FindCommandRoute(int id, int code) {
    for (const CommandRoute& route : kCommands)
        if (route.id == id && (route.code == kAnyCode || route.code == code)) return &route;
    return nullptr;
}

void ShowQuantizationTableCommand(AppState* app, HWND panel) {
    auto n = static_cast<int>(SendDlgItemMessageW(panel, kQuantTableBox, CB_GETCURSEL, 0, 0));
    if (n < 0 || n > 3) return;
    JpegFile* file = CreateJpegFile();
    if (!file) return;
    if (!ReadJpegInfo(file, app->current_file, false)) {
        ReportJpegError(app->instance, app->main_window, file->error);
    } else {
        char title[512];
        snprintf(title, sizeof title, "%s %d [%s]", LoadText(kQuantTableTitleText), n,
                 FileNameOf(app->current_file));
        // A table the file does not define is all zeros in its slot.
        DataDisplayDesc desc = {
            kDataDisplayMatrix, kElementUint16, file->quant[n].values, 8, 8, 48};
        ShowDataDisplay(app->instance, app->main_window, title, &desc);
    }
    DestroyJpegFile(file);
}

bool HandleCommandMessage(AppState* app, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                          LRESULT* result) {
    switch (message) {
        case WM_ACTIVATE:
            // The help popup goes with the main window's focus.
            if (window == app->main_window && LOWORD(wparam) == WA_INACTIVE) HideContextHelp();
            return false;
        case WM_COMMAND:
            // Any use of a control ends the help popup shown for it.
            HideContextHelp();
            if (const CommandRoute* route = FindCommandRoute(LOWORD(wparam), HIWORD(wparam)))
                route->run(app, window, lparam);
            return false;
        case WM_NOTIFY:
            return OnNotify(app, reinterpret_cast<const NMHDR*>(lparam), result);
        case WM_DEVICECHANGE:
            return AutoDownloadOnDeviceChange(app, MainFolderTree(), wparam, lparam, result);
        default:
            return false;
    }
}
