// The main window's command table (Win32 user interface). Each entry is one
// small function that calls its operation with the inputs it takes and
// refreshes what that operation changed.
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
#include "app/main_window_events_win.h"
#include "app/main_window_panes_win.h"
#include "app/open_with_win.h"
#include "app/pages_win.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "operations/auto_download_win.h"
#include "rules/batch_names.h"
#include "operations/batch_journal_win.h"
#include "operations/batch_rename_win.h"
#include "operations/pattern_rename_win.h"
#include "operations/rename_ids.h"
#include "operations/file_times_win.h"
#include "controls/folder_tree_win.h"
#include "controls/histogram_window_win.h"
#include "controls/splitter_win.h"
#include "codec/jpeg_transform.h"
#include "operations/batch_transform_win.h"
#include "controls/image_viewer_win.h"
#include "operations/exif_commands_win.h"
#include "controls/file_list_win.h"
#include "controls/info_pane_win.h"
#include "operations/jpeg_error_report_win.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"

namespace {

constexpr int kFolderTreeId = 200;
constexpr int kFileListId = 201;
constexpr int kTabControlId = 203;
constexpr int kViewerId = 233;
constexpr int kHistogramId = 255;
constexpr int kQuantTableBox = 253;
constexpr int kDownloadFolderField = 258;
constexpr int kDateFormatField = 260;
constexpr int kEmailLinkText = 425;
constexpr int kWebLinkText = 426;
constexpr int kQuantTableTitleText = 495;

bool Checked(HWND panel, int id) {
    return IsDlgButtonChecked(panel, id) == BST_CHECKED;
}

void RefreshInfoPane(AppState* app) {
    FillInfoPane(app->current_file, app->info_pane, app->show_image_data, app->show_metadata);
}

// --- folder tree, accelerator ----------------------------------------------

// A folder was chosen in the tree.
bool OnFolderChosen(AppState* app, const ControlEvent& event, LRESULT*) {
    const auto* entry = reinterpret_cast<const TreeEntry*>(event.lparam);
    if (!MainFolderTree() || !entry || !entry->path) return false;
    // A folder whose path does not fit is not shown: a shortened path would
    // name another folder.
    if (std::strlen(entry->path) >= sizeof app->current_folder) return false;
    snprintf(app->current_folder, sizeof app->current_folder, "%s", entry->path);
    UpdateWindowTitle(app);
    FillFileList(app->file_list, app->current_folder, false, app->sort_column,
                 app->sort_descending);
    app->current_file[0] = '\0';
    ImageViewer* viewer = MainImageViewer();
    if (viewer && app->preview) ViewerLoadFile(viewer, nullptr);
    FillInfoPane("", app->info_pane, app->show_image_data, app->show_metadata);
    EnableImageCommands(app->page_panel, false, app->clipboard_has_exif);
    return false;
}

// F5: the tree rebuilt, the list read again.
bool OnRefresh(AppState* app, const ControlEvent&, LRESULT*) {
    if (FolderTree* folders = MainFolderTree()) RebuildFolderTree(folders);
    FillFileList(app->file_list, app->current_folder, false, app->sort_column,
                 app->sort_descending);
    return false;
}

// --- batch operations --------------------------------------------------------

// The rename and time pages' buttons: each operation reads its own fields.
bool OnPageBatch(AppState* app, const ControlEvent& event, LRESULT*) {
    BatchHost host = HostOf(app);
    switch (event.id) {
        case 204: RenameLowerCaseExtension(&host); break;
        case 205: RenameUpperCaseExtension(&host); break;
        case 206: RenumberFromOffsetField(&host); break;
        case 209: PrefixNamesFromField(&host); break;
        case 211: SuffixNamesFromField(&host); break;
        case 213: StripFirstFromField(&host); break;
        case 217: StripLastFromField(&host); break;
        case 221: RepairTimeCommand(&host); break;
        case 222: SetCurrentTimeCommand(&host); break;
        case 225: SetChosenTimeCommand(&host); break;
        case 740: SetTimeFromDateTakenCommand(&host); break;
        default: break;
    }
    return false;
}

// The current file follows a rename of its file.
void FollowRenames(AppState* app, const RenamedFiles& renamed) {
    for (const auto& [from, to] : renamed)
        if (from == app->current_file) {
            snprintf(app->current_file, sizeof app->current_file, "%s", to.c_str());
            break;
        }
}

// Rename by pattern, and the undo of the last batch from the Name and Time pages.
bool OnRenameBatch(AppState* app, const ControlEvent& event, LRESULT*) {
    BatchHost host = HostOf(app);
    RenamedFiles renamed;
    if (event.id == kPatternRenameButton)
        RenameByPatternFromFields(&host, &renamed);
    else
        UndoLastBatchCommand(&host, &renamed);
    FollowRenames(app, renamed);
    return false;
}

// The image page's five buttons, each a lossless transform of the targets.
bool OnTransform(AppState* app, const ControlEvent& event, LRESULT*) {
    struct Button {
        int id;
        TransformFlags flags;
    };
    static constexpr Button kButtons[] = {{248, kMirrorX},     {249, kMirrorY},
                                          {250, kRotateRight}, {251, kRotateHalf},
                                          {252, kRotateLeft}};
    for (const Button& button : kButtons) {
        if (button.id != event.id) continue;
        BatchHost host = HostOf(app);
        BatchTransform(&host, button.flags);
        RefreshCurrentFilePanes(app);
    }
    return false;
}

// --- EXIF page -------------------------------------------------------------

bool OnSaveExif(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    SaveExifCommand(&host, app->current_file, app->exif_file_name, sizeof app->exif_file_name);
    return false;
}

bool OnCopyExif(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    if (CopyExifToClipboard(&host, app->current_file, app->exif_clipboard_format)) {
        app->clipboard_has_exif = true;
        if (app->page_panel) EnableWindow(GetDlgItem(app->page_panel, 232), TRUE);
    }
    return false;
}

bool OnReplaceExifFromFile(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    if (ReplaceExifFromFileCommand(&host, app->current_file, app->exif_file_name,
                                   sizeof app->exif_file_name))
        RefreshCurrentFilePanes(app);
    return false;
}

bool OnReplaceExifFromClipboard(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    if (ReplaceExifFromClipboardCommand(&host, app->current_file, app->exif_clipboard_format))
        RefreshCurrentFilePanes(app);
    return false;
}

bool OnExportList(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    ExportListCommand(&host, app->show_metadata, &app->export_file_type);
    return false;
}

// --- image page, viewer, histogram ----------------------------------------------

bool OnQuantizationTable(AppState* app, const ControlEvent& event, LRESULT*) {
    ShowQuantizationTableCommand(app, event.window);
    return false;
}

// A double click on the viewer.
bool OnViewerDoubleClick(AppState* app, const ControlEvent&, LRESULT*) {
    OpenWithAssociatedProgram(app, app->current_file);
    return false;
}

// The histogram window reports its closing by the user.
bool OnHistogramClosed(AppState* app, const ControlEvent& event, LRESULT*) {
    app->histogram = event.lparam != 0;
    CheckDlgButton(app->page_panel, 237, app->histogram ? BST_CHECKED : BST_UNCHECKED);
    return false;
}

// --- settings page ---------------------------------------------------------------

bool OnLanguageBox(AppState* app, const ControlEvent& event, LRESULT*) {
    HWND box = GetDlgItem(event.window, 227);
    LRESULT selected = SendMessageW(box, CB_GETCURSEL, 0, 0);
    if (selected < 0) return false;
    ApplyLanguage(
        app, static_cast<int>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0)));
    RefreshInfoPane(app);
    return false;
}

bool OnPreviewBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->preview = Checked(event.window, 234);
    if (ImageViewer* viewer = MainImageViewer()) {
        ShowImageViewer(viewer, app->preview);
        if (app->preview) ViewerLoadFile(viewer, app->current_file);
    }
    if (LeftSplitter()) ShowPane(LeftSplitter(), 244, app->preview);
    return false;
}

bool OnImageDataBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->show_image_data = Checked(event.window, 235);
    RefreshInfoPane(app);
    return false;
}

bool OnMetadataBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->show_metadata = Checked(event.window, 236);
    RefreshInfoPane(app);
    return false;
}

bool OnHistogramBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->histogram = Checked(event.window, 237);
    if (HistogramWindow* histogram = MainHistogramWindow())
        ShowHistogramWindow(histogram, app->histogram);
    if (app->histogram) UpdateHistogram(app);
    return false;
}

bool OnAutoDownloadBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->auto_download = Checked(event.window, 257);
    return false;
}

bool OnNameFromDateTakenBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->download_name_from_date_taken = Checked(event.window, 720);
    return false;
}

bool OnBrowseDownloadFolder(AppState* app, const ControlEvent& event, LRESULT*) {
    if (!BrowseForFolder(app->main_window, app->auto_download_folder,
                         sizeof app->auto_download_folder))
        return false;
    SetDlgItemTextW(event.window, kDownloadFolderField, Utf8ToWide(app->auto_download_folder).c_str());
    return false;
}

bool OnDateFormatField(AppState* app, const ControlEvent& event, LRESULT*) {
    wchar_t text[kDateFormatSize] = L"";
    GetDlgItemTextW(event.window, kDateFormatField, text, kDateFormatSize - 1);
    std::string utf8 = WideToUtf8(text);
    // Cut to whole characters that fit the 62 bytes kept.
    size_t length = utf8.size();
    if (length > kDateFormatSize - 2) {
        length = kDateFormatSize - 2;
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;
    }
    utf8.resize(length);
    snprintf(app->date_format, sizeof app->date_format, "%s", utf8.c_str());
    return false;
}

// --- about page ---------------------------------------------------------------

bool OnLink(AppState*, const ControlEvent& event, LRESULT*) {
    int text = event.id == 330 ? kEmailLinkText : kWebLinkText;
    ShellExecuteW(nullptr, L"open", Utf8ToWide(LoadText(text)).c_str(), L"", L"", SW_SHOWNORMAL);
    return false;
}

// --- tab control and file list notifications -------------------------------------

bool OnPageTabChanged(AppState* app, const ControlEvent& event, LRESULT*) {
    ShowPageControls(reinterpret_cast<const NMHDR*>(event.lparam)->hwndFrom, app->page_panel);
    return false;
}

bool OnFileListColumnClick(AppState* app, const ControlEvent& event, LRESULT*) {
    auto* click = reinterpret_cast<const NMLISTVIEW*>(event.lparam);
    ClickFileListColumn(app->file_list, click->iSubItem, &app->sort_column, &app->sort_descending);
    return false;
}

bool OnFileListItemChange(AppState* app, const ControlEvent& event, LRESULT*) {
    OnFileListItemChanged(app, reinterpret_cast<const NMLISTVIEW*>(event.lparam));
    return false;
}

int SelectedCount(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0));
}

// F2 with one selected row opens its label editor.
bool OnFileListKey(AppState* app, const ControlEvent& event, LRESULT*) {
    auto* key = reinterpret_cast<const NMLVKEYDOWN*>(event.lparam);
    if (key->wVKey != VK_F2 || SelectedCount(app->file_list) != 1) return false;
    auto row =
        SendMessageW(app->file_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (row >= 0) SendMessageW(app->file_list, LVM_EDITLABELW, static_cast<WPARAM>(row), 0);
    return false;
}

// Double click or Enter on one selected row opens its file.
bool OnFileListActivate(AppState* app, const ControlEvent& event, LRESULT*) {
    if (SelectedCount(app->file_list) != 1) return false;
    OpenListItem(app, reinterpret_cast<const NMITEMACTIVATE*>(event.lparam)->iItem);
    return false;
}

// The end of a label edit renames the row's file; a cancelled edit goes on to
// the common tail.
bool OnFileListLabelEdit(AppState* app, const ControlEvent& event, LRESULT* result) {
    const auto* edit = reinterpret_cast<const NMLVDISPINFOW*>(event.lparam);
    if (!edit->item.pszText) return false;
    std::string text = WideToUtf8(edit->item.pszText);
    std::string old_path = FileListRowPath(app, edit->item.iItem);
    BatchHost host = HostOf(app);
    std::string new_path;
    bool accepted = RenameByLabelEdit(&host, text.c_str(), edit->item.iItem, &new_path);
    if (!new_path.empty() && old_path == app->current_file)
        snprintf(app->current_file, sizeof app->current_file, "%s", new_path.c_str());
    *result = accepted ? TRUE : FALSE;
    return true;
}

constexpr ControlMessage kCommand = ControlMessage::Command;
constexpr ControlMessage kNotify = ControlMessage::Notify;

constexpr CommandRoute kCommands[] = {
    {kCommand, kFolderTreeId, kTreeNotifySelected, OnFolderChosen},
    {kNotify, kFileListId, static_cast<int>(LVN_COLUMNCLICK), OnFileListColumnClick},
    {kNotify, kFileListId, static_cast<int>(LVN_ITEMCHANGED), OnFileListItemChange},
    {kNotify, kFileListId, static_cast<int>(LVN_KEYDOWN), OnFileListKey},
    {kNotify, kFileListId, static_cast<int>(LVN_ITEMACTIVATE), OnFileListActivate},
    {kNotify, kFileListId, static_cast<int>(LVN_ENDLABELEDITW), OnFileListLabelEdit},
    {kNotify, kTabControlId, static_cast<int>(TCN_SELCHANGE), OnPageTabChanged},
    {kCommand, 204, kAnyCode, OnPageBatch},
    {kCommand, 205, kAnyCode, OnPageBatch},
    {kCommand, 206, kAnyCode, OnPageBatch},
    {kCommand, 209, kAnyCode, OnPageBatch},
    {kCommand, 211, kAnyCode, OnPageBatch},
    {kCommand, 213, kAnyCode, OnPageBatch},
    {kCommand, 217, kAnyCode, OnPageBatch},
    {kCommand, 221, kAnyCode, OnPageBatch},
    {kCommand, 222, kAnyCode, OnPageBatch},
    {kCommand, 225, kAnyCode, OnPageBatch},
    {kCommand, 227, CBN_SELCHANGE, OnLanguageBox},
    {kCommand, 229, kAnyCode, OnSaveExif},
    {kCommand, 230, kAnyCode, OnCopyExif},
    {kCommand, 231, kAnyCode, OnReplaceExifFromFile},
    {kCommand, 232, kAnyCode, OnReplaceExifFromClipboard},
    {kCommand, kViewerId, 2, OnViewerDoubleClick},
    {kCommand, 234, kAnyCode, OnPreviewBox},
    {kCommand, 235, kAnyCode, OnImageDataBox},
    {kCommand, 236, kAnyCode, OnMetadataBox},
    {kCommand, 237, kAnyCode, OnHistogramBox},
    {kCommand, 238, kAnyCode, OnRefresh},
    {kCommand, 248, kAnyCode, OnTransform},
    {kCommand, 249, kAnyCode, OnTransform},
    {kCommand, 250, kAnyCode, OnTransform},
    {kCommand, 251, kAnyCode, OnTransform},
    {kCommand, 252, kAnyCode, OnTransform},
    {kCommand, 254, kAnyCode, OnQuantizationTable},
    {kCommand, kHistogramId, kHistogramClosed, OnHistogramClosed},
    {kCommand, 256, kAnyCode, OnExportList},
    {kCommand, 257, kAnyCode, OnAutoDownloadBox},
    {kCommand, 259, kAnyCode, OnBrowseDownloadFolder},
    {kCommand, 260, kAnyCode, OnDateFormatField},
    {kCommand, 720, kAnyCode, OnNameFromDateTakenBox},
    {kCommand, 330, kAnyCode, OnLink},
    {kCommand, 331, kAnyCode, OnLink},
    {kCommand, 740, kAnyCode, OnPageBatch},
    {kCommand, kPatternRenameButton, BN_CLICKED, OnRenameBatch},
    {kCommand, kUndoNameButton, BN_CLICKED, OnRenameBatch},
    {kCommand, kUndoTimeButton, BN_CLICKED, OnRenameBatch},
};

}  // namespace

const CommandRoute* FindCommandRoute(ControlMessage message, int id, int code) {
    for (const CommandRoute& route : kCommands)
        if (route.message == message && route.id == id && (route.code == kAnyCode || route.code == code))
            return &route;
    return nullptr;
}

bool DispatchControlEvent(AppState* app, const ControlEvent& event, LRESULT* result) {
    if (event.message == ControlMessage::Notify) {
        // Notifications of the list come only from the app's own list.
        const auto* header = reinterpret_cast<const NMHDR*>(event.lparam);
        if (event.id == kFileListId && header->hwndFrom != app->file_list) return false;
    }
    const CommandRoute* route = FindCommandRoute(event.message, event.id, event.code);
    return route && route->run(app, event, result);
}

BatchHost HostOf(const AppState* app) {
    return {app->instance,      app->main_window, app->file_list,       app->page_panel,
            app->current_folder, app->sort_column, app->sort_descending, app->settings_path};
}

void RefreshCurrentFilePanes(AppState* app) {
    ImageViewer* viewer = MainImageViewer();
    if (viewer && app->preview) ViewerLoadFile(viewer, app->current_file);
    if (app->info_pane) RefreshInfoPane(app);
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
