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
#include "app/control_ids.h"
#include "app/culling_commands_win.h"
#include "platform/choosers_win.h"
#include "controls/context_help_win.h"
#include "controls/data_display_win.h"
#include "app/info_pane_commands_win.h"
#include "app/full_screen_win.h"
#include "app/language_win.h"
#include "app/list_view_win.h"
#include "app/list_commands_win.h"
#include "app/main_window_events_win.h"
#include "app/main_window_panes_win.h"
#include "operations/batch_loop_win.h"
#include "app/open_with_win.h"
#include "app/pages_win.h"
#include "app/window_title_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "platform/page_fields_win.h"
#include "operations/auto_download_win.h"
#include "rules/batch_names.h"
#include "operations/batch_journal_win.h"
#include "operations/batch_rename_win.h"
#include "operations/pattern_rename_win.h"
#include "operations/file_times_win.h"
#include "controls/folder_tree_win.h"
#include "controls/histogram_window_win.h"
#include "controls/splitter_win.h"
#include "codec/jpeg_transform.h"
#include "metadata/photo_transform.h"
#include "operations/batch_transform_win.h"
#include "controls/image_viewer_win.h"
#include "operations/exif_commands_win.h"
#include "controls/file_list_win.h"
#include "controls/thumbnail_view_win.h"
#include "controls/info_pane_win.h"
#include "operations/jpeg_error_report_win.h"
#include "operations/metadata_batches_win.h"
#include "platform/message_box_win.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "metadata/photo_rating.h"
#include "rules/file_list_text.h"

namespace {

// A box in the third, indeterminate state counts as not checked, because the state is compared
// with BST_CHECKED alone.
bool Checked(HWND panel, int id) {
    return IsDlgButtonChecked(panel, id) == BST_CHECKED;
}

// Besides filling the list view, this rewrites info_shown, the rows that the pane's commands work
// from. Call it after each change of the current file, its content or the pane options, or those
// commands go on with the rows of the previous fill. Callers that can run before the pane exists
// test info_pane first, as RefreshCurrentFilePanes does.
void RefreshInfoPane(AppState* app) {
    FillInfoPane(app->current_file, app->info_pane, app->show_image_data, app->show_metadata,
                 app->readable_values ? ExifTexts::Readable : ExifTexts::Original,
                 &app->info_shown);
}

// --- folder tree, accelerator ----------------------------------------------

// A folder was chosen in the tree.
bool OnFolderChosen(AppState* app, const ControlEvent& event, LRESULT*) {
    // The tree passes the chosen entry as a pointer in lparam. The return value is false on both
    // ways out: a handler returns true only when its result is the final answer to the message.
    const auto* entry = reinterpret_cast<const TreeEntry*>(event.lparam);
    if (!app->folder_tree || !entry || !entry->path) return false;
    OpenFolder(app, entry->path);
    return false;
}

// Before an operation that may rename files: the selection and the current
// file remembered by the files' identities.
FileIdentity KeepSelectionAndCurrentFile(AppState* app) {
    // Both steps have to come before the operation, while the old names still lead to the files.
    // Once a file is renamed, current_file no longer opens it and its identity could not be read.
    FileListKeepSelection(app->file_list, app->current_folder);
    FileIdentity current;
    FileIdentityOf(app->current_file, &current);
    return current;
}

// After it: the current file named as the list now shows it.
void FollowCurrentFile(AppState* app, const FileIdentity& current) {
    FileListDropKeptSelection(app->file_list);  // an operation that refreshed nothing used none
    std::string path;
    // The identity finds the row whatever the file is called now. The match by name, size and
    // times is tried only when there is no known identity and a current file is set. A known
    // identity without a row leaves path empty, and so leaves current_file as it was.
    int row = FindFileListRow(app->file_list, current);
    if (row >= 0) {
        path = FileListRowPath(app, row);
    } else if (!current.Known() && app->current_file[0]) {
        // Renamed by another program before the refresh: followed by its
        // size and times where the list followed it.
        const char* slash = std::strrchr(app->current_file, '\\');
        // old_name points into current_file itself, so the difference of the two pointers below is
        // the length of the folder part with its backslash. For C:\a\x.jpg that is 5, and the
        // followed name is put after "C:\a\".
        const char* old_name = slash ? slash + 1 : app->current_file;
        std::string name = FileListFollowedName(app->file_list, old_name);
        if (!name.empty())
            path =
                std::string(app->current_file, static_cast<size_t>(old_name - app->current_file)) +
                name;
    }
    // The strict comparison leaves room for the terminating zero, which the copy takes along. A
    // path that does not fit is not cut, since a cut path would name another file or none; the old
    // one stays instead.
    if (!path.empty() && path.size() < sizeof app->current_file)
        std::memcpy(app->current_file, path.c_str(), path.size() + 1);
}

// F5: the tree rebuilt, the list read again in place, the selection kept on
// the same files. No file is opened for its identity: a file another program
// renamed is gone from its old name by now, and the list follows it by its
// size and times from the folder's entries instead.
bool OnRefresh(AppState* app, const ControlEvent&, LRESULT*) {
    if (FolderTree* folders = app->folder_tree) RebuildFolderTree(folders);
    // A selection still kept by an earlier operation must not be applied to this refresh, so it is
    // dropped before the list is read again.
    FileListDropKeptSelection(app->file_list);
    BatchHost host = HostOf(app);
    RefreshFileList(&host);
    // The empty identity sends FollowCurrentFile to its second way, the name that the list itself
    // followed. It has to run after RefreshFileList, because only then does the list know the new
    // names.
    FollowCurrentFile(app, FileIdentity());
    return false;
}

// --- batch operations --------------------------------------------------------

// The current file follows a rename of its file.
void FollowRenames(AppState* app, const RenamedFiles& renamed) {
    // The search ends at the first match, and it must, because the match changes current_file.
    // With the pairs a to b and b to c, a current file a becomes b; without the break the next
    // pair would carry it on to c, which is another photo. The comparison is exact, so both names
    // of a pair must be written as the list writes them.
    for (const auto& [from, to] : renamed)
        if (from == app->current_file) {
            snprintf(app->current_file, sizeof app->current_file, "%s", to.c_str());
            break;
        }
}

// Rename by pattern with the pattern field and the offset, and the undo of
// the last batch from the Name and Time pages.
bool OnPatternOrUndo(AppState* app, const ControlEvent& event, LRESULT*) {
    // Unlike the rename buttons below, these two commands report their renames as pairs of old and
    // new path, so the current file is followed through that list and not by its identity.
    BatchHost host = HostOf(app);
    HWND page = app->page_panel;
    RenamedFiles renamed;
    // The text that TextField returns is a temporary that lives until the whole call has ended, so
    // its c_str() is valid for the batch but must not be kept by it. The undo buttons of both
    // pages take the other branch, which reads no field.
    if (event.id == IDC_PATTERN_RENAME)
        RenameByPattern(&host, TextField(page, IDC_PATTERN_FIELD, 253).c_str(),
                        UnsignedField(page, IDC_OFFSET_FIELD), &renamed);
    else
        UndoLastBatchCommand(&host, &renamed);
    FollowRenames(app, renamed);
    return false;
}

// The rename page's buttons, each with the fields it reads and resets.
bool OnRenameButton(AppState* app, const ControlEvent& event, LRESULT*) {
    // This stands before the switch so that it covers every button, and it is paired with
    // FollowCurrentFile after it. A new case must leave the switch with break and not return, or
    // the kept selection stays behind for a later refresh.
    FileIdentity current = KeepSelectionAndCurrentFile(app);
    BatchHost host = HostOf(app);
    HWND page = app->page_panel;
    switch (event.id) {
        case IDC_LOWER_CASE_EXTENSION:
            ChangeExtensionCase(&host, false);
            break;
        case IDC_UPPER_CASE_EXTENSION:
            ChangeExtensionCase(&host, true);
            break;
        case IDC_RENUMBER:
            // The start number is read before the field is set back to 1. The pattern rename reads
            // the same offset field but leaves it as it is.
            RenumberFiles(&host, UnsignedField(page, IDC_OFFSET_FIELD));
            SetField(page, IDC_OFFSET_FIELD, "1");
            break;
        case IDC_PREFIX:
            // A null pointer stands for the side that gets nothing, so prefix and suffix share one
            // operation.
            AddPrefixSuffix(&host, TextField(page, IDC_PREFIX_FIELD, 253).c_str(), nullptr);
            break;
        case IDC_SUFFIX:
            AddPrefixSuffix(&host, nullptr, TextField(page, IDC_SUFFIX_FIELD, 253).c_str());
            break;
        case IDC_STRIP_FIRST:
            // The two counts are the characters taken from the front and from the end, with 0 for
            // the side left alone. The field goes back to 0 afterwards, so that with 3 entered a
            // second click does not take three more characters from every name.
            StripCharacters(&host, UnsignedField(page, IDC_STRIP_FIRST_FIELD), 0);
            SetField(page, IDC_STRIP_FIRST_FIELD, "0");
            break;
        case IDC_STRIP_LAST:
            StripCharacters(&host, 0, UnsignedField(page, IDC_STRIP_LAST_FIELD));
            SetField(page, IDC_STRIP_LAST_FIELD, "0");
            break;
        default:
            break;
    }
    FollowCurrentFile(app, current);
    return false;
}

// The time page's buttons: the current time, the pickers' time, or the
// repair by the six offset fields (set back to 0 afterwards).
bool OnTimeButton(AppState* app, const ControlEvent& event, LRESULT*) {
    FileIdentity current = KeepSelectionAndCurrentFile(app);
    BatchHost host = HostOf(app);
    HWND page = app->page_panel;
    if (event.id == IDC_SET_CURRENT_TIME) {
        FILETIME now;
        // The time is taken once, before the batch, so all files get the same instant however long
        // the batch runs. It is a UTC file time and goes to SetFileTimesToInstant, while the
        // pickers' calendar time below goes through SetFileTimes.
        GetSystemTimeAsFileTime(&now);
        SetFileTimesToInstant(&host, now);
    } else if (event.id == IDC_SET_TIME) {
        // Each picker holds a full date and time, of which only one half is meant. The date stays
        // from the first, and hour, minute and second are replaced from the second: 3 May in one
        // and 14:30:15 in the other give 3 May, 14:30:15.
        SYSTEMTIME time = PickerTime(page, IDC_DATE_PICKER);
        SYSTEMTIME clock = PickerTime(page, IDC_TIME_PICKER);
        time.wHour = clock.wHour;
        time.wMinute = clock.wMinute;
        time.wSecond = clock.wSecond;
        SetFileTimes(&host, time);
    } else if (event.id == IDC_REPAIR_TIME) {
        // The order of this array is the order in which RepairFileTimes takes its values: year,
        // month, day, hour, minute, second. Reordering it would, for example, add the months as
        // days without any error from the compiler.
        static constexpr int kFields[6] = {IDC_YEAR_FIELD, IDC_MONTH_FIELD,  IDC_DAY_FIELD,
                                           IDC_HOUR_FIELD, IDC_MINUTE_FIELD, IDC_SECOND_FIELD};
        int32_t values[6];
        for (int i = 0; i < 6; ++i) values[i] = SignedField(page, kFields[i]);
        RepairFileTimes(&host, {values[0], values[1], values[2], values[3], values[4], values[5]});
        // The fields are set back whatever came of the repair, so a second click does not add the
        // same offsets again.
        for (int field : kFields) SetField(page, field, "0");
    } else if (event.id == IDC_SET_TIME_FROM_DATE_TAKEN) {
        SetFileTimesFromDateTaken(&host);
    }
    FollowCurrentFile(app, current);
    return false;
}

// "Shift date taken...": the targets' date taken moved by the days, hours,
// minutes and seconds of the page's offset fields; "From a reference
// photo...": the current photo shows a clock whose true time the pickers hold.
bool OnShiftDateTaken(AppState* app, const ControlEvent& event, LRESULT*) {
    FileIdentity current = KeepSelectionAndCurrentFile(app);
    BatchHost host = HostOf(app);
    HWND page = app->page_panel;
    if (event.id == IDC_SHIFT_DATE_TAKEN) {
        // The fields are folded from days down to seconds. 1 day, 2 hours, 3 minutes and 4 seconds
        // give 26 hours, 1563 minutes and then 93784 seconds. Signs may be mixed: -1 day and 2
        // hours give -79200 seconds. The day is widened to 64 bits first, so the whole sum is
        // computed in 64 bits; in 32 bits it would overflow from 24856 days on.
        int64_t seconds =
            ((int64_t{SignedField(page, IDC_DAY_FIELD)} * 24 + SignedField(page, IDC_HOUR_FIELD)) *
                 60 +
             SignedField(page, IDC_MINUTE_FIELD)) *
                60 +
            SignedField(page, IDC_SECOND_FIELD);
        // The offsets are cleared only when the command reports success; otherwise they stay in
        // the fields for another try. The year and month fields take no part in the shift and are
        // neither read nor cleared.
        if (ShiftDateTakenCommand(&host, seconds))
            for (int field : {IDC_DAY_FIELD, IDC_HOUR_FIELD, IDC_MINUTE_FIELD, IDC_SECOND_FIELD})
                SetField(page, field, "0");
    } else if (app->current_file[0]) {
        // The date comes from one picker and the clock from the other, as for the file times.
        // Without a current photo there is no reference, so this branch is skipped and just the
        // common end below runs.
        SYSTEMTIME day = PickerTime(page, IDC_DATE_PICKER);
        SYSTEMTIME clock = PickerTime(page, IDC_TIME_PICKER);
        char true_time[32];
        // This is the form EXIF uses for its dates, with colons in the date part as well and every
        // number filled up with zeros. 3 May 2020 at 9:05:07 becomes "2020:05:03 09:05:07", 19
        // characters and the terminating zero.
        snprintf(true_time, sizeof true_time, "%04u:%02u:%02u %02u:%02u:%02u", day.wYear,
                 day.wMonth, day.wDay, clock.wHour, clock.wMinute, clock.wSecond);
        ShiftDateTakenByReference(&host, app->current_file, true_time);
    }
    FollowCurrentFile(app, current);
    // The shift changes what is inside the photo even when its name stays the same, so the pane
    // has to read the file again to show the new date.
    RefreshInfoPane(app);
    return false;
}

// "Copy for sharing...": a folder is chosen, the targets are copied into it.
bool OnCopyForSharing(AppState* app, const ControlEvent&, LRESULT*) {
    char folder[kPathTextSize] = "";
    // The folder is asked for before the host is made, so a cancelled dialog ends the command
    // without waiting for the list's date reader.
    if (!BrowseForFolder(app->main_window, folder, sizeof folder)) return false;
    BatchHost host = HostOf(app);
    int copied = CopyForSharing(&host, folder, Checked(app->page_panel, IDC_SHARE_PERSONAL_BOX));
    std::string text = LoadText(kTextSharedCount);
    // The number of copies replaces the two characters "%1" wherever the language puts them in the
    // sentence. A text without the mark is shown unchanged.
    size_t mark = text.find("%1");
    if (mark != std::string::npos) text.replace(mark, 2, std::to_string(copied));
    AppMessageBox(app->instance, app->main_window, text.c_str(), LoadText(kTextCopyForSharing),
                  MB_OK | MB_ICONINFORMATION);
    return false;
}

// The image page's five buttons, each a lossless transform of the targets.
bool OnTransform(AppState* app, const ControlEvent& event, LRESULT*) {
    struct Button {
        int id;
        TransformFlags flags;
    };
    static constexpr Button kButtons[] = {{IDC_MIRROR_X, kMirrorX},
                                          {IDC_MIRROR_Y, kMirrorY},
                                          {IDC_ROTATE_RIGHT, kRotateRight},
                                          {IDC_ROTATE_HALF, kRotateHalf},
                                          {IDC_ROTATE_LEFT, kRotateLeft}};
    // With the upright setting the buttons turn the photo as it is shown.
    EdgeBlocks edges = static_cast<EdgeBlocks>(app->edge_blocks);
    // An id that is not in the table falls through without touching a file. The ids differ from
    // each other, so although the loop goes on after a match, one transform at most is run for a
    // click.
    for (const Button& button : kButtons) {
        if (button.id != event.id) continue;
        BatchHost host = HostOf(app);
        // The plain transform serves only when neither setting matters. With upright off and
        // edge_blocks at 1, the photo transform still runs, with upright false and the edge rule,
        // because BatchTransform is given no edge rule at all.
        if (app->upright || edges != EdgeBlocks::Keep)
            BatchTransformPhotos(&host, button.flags, {app->upright, edges});
        else
            BatchTransform(&host, button.flags);
        // The current photo may be among the targets. Its path is the same as before, so nothing
        // else would tell the viewer and the information pane that its content has changed.
        RefreshCurrentFilePanes(app);
    }
    return false;
}

// "Rotate upright": each photo turned by its own Orientation.
bool OnRotateUpright(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    // Upright is passed as true whatever the upright setting says, because turning by the
    // Orientation is all this command is for. The edge rule is still the one from the settings.
    BatchTransformPhotos(&host, kUprightOnly, {true, static_cast<EdgeBlocks>(app->edge_blocks)});
    RefreshCurrentFilePanes(app);
    return false;
}

// --- EXIF page -------------------------------------------------------------

// The name chosen for this photo before is offered again; for any other
// photo its own base name with ".xif", in its folder.
void ProposeExifFileName(AppState* app) {
    // Both conditions are needed: a name must have been kept, and it must have been kept for
    // exactly this path. Otherwise the name of one photo would be offered for the next one.
    if (app->exif_file_name[0] && std::strcmp(app->exif_file_photo, app->current_file) == 0) return;
    std::string name = app->current_file;
    size_t base = name.find_last_of("\\/");
    size_t dot = name.rfind('.');
    // Only a dot after the last separator starts an extension. C:\a\x.jpg becomes C:\a\x.xif, but
    // in C:\a.b\photo the dot at position 4 lies before the separator at 6, so nothing is cut and
    // the proposal is C:\a.b\photo.xif.
    if (dot != std::string::npos && (base == std::string::npos || dot > base)) name.resize(dot);
    name += ".xif";
    // A proposal that does not fit with its terminating zero is not stored, and exif_file_name
    // keeps what it held.
    if (name.size() < sizeof app->exif_file_name)
        std::memcpy(app->exif_file_name, name.c_str(), name.size() + 1);
}

bool OnSaveExif(AppState* app, const ControlEvent&, LRESULT*) {
    ProposeExifFileName(app);
    // The command gets exif_file_name as a writable buffer, so the proposal is copied beforehand.
    // Comparing the two afterwards is how a name changed in the dialog is recognised.
    std::string proposed = app->exif_file_name;
    BatchHost host = HostOf(app);
    SaveExifCommand(&host, app->current_file, app->exif_file_name, sizeof app->exif_file_name);
    // A name the user chose is this photo's from now on.
    if (proposed != app->exif_file_name || app->exif_file_photo[0] == '\0')
        snprintf(app->exif_file_photo, sizeof app->exif_file_photo, "%s", app->current_file);
    return false;
}

bool OnCopyExif(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    // The flag and the button change together, and only after a successful copy; a failed one
    // leaves both as they were. The flag is set even when the page panel does not exist, so the
    // state is not lost with the missing button.
    if (CopyExifToClipboard(&host, app->current_file, app->exif_clipboard_format)) {
        app->clipboard_has_exif = true;
        if (app->page_panel)
            EnableWindow(GetDlgItem(app->page_panel, IDC_REPLACE_EXIF_FROM_CLIPBOARD), TRUE);
    }
    return false;
}

bool OnReplaceExifFromFile(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    // The name buffer is the one that OnSaveExif uses, so a block saved there can be named here
    // without typing it again. The panes are read again only when the command reports that the
    // photo was changed.
    if (ReplaceExifFromFileCommand(&host, app->current_file, app->exif_file_name,
                                   sizeof app->exif_file_name))
        RefreshCurrentFilePanes(app);
    return false;
}

bool OnReplaceExifFromClipboard(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    // The format number must be the one OnCopyExif copies under. The clipboard block is
    // independent of the current file, so EXIF data copied from one photo can be put into another
    // chosen since.
    if (ReplaceExifFromClipboardCommand(&host, app->current_file, app->exif_clipboard_format))
        RefreshCurrentFilePanes(app);
    return false;
}

bool OnExportList(AppState* app, const ControlEvent&, LRESULT*) {
    BatchHost host = HostOf(app);
    // The file type is passed by address so that the choice made in the dialog stays in the app's
    // record for the next export.
    ExportListCommand(&host, app->show_metadata, &app->export_file_type, app->readable_values);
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

// The user moved the histogram window: its place is kept.
bool OnHistogramMoved(AppState* app, const ControlEvent&, LRESULT*) {
    KeepHistogramPlace(app);
    return false;
}

// The histogram window reports its closing by the user.
bool OnHistogramClosed(AppState* app, const ControlEvent& event, LRESULT*) {
    // The window sends its new state in lparam, zero for closed. The box on the page is brought in
    // line by CheckDlgButton, which sends no click, so OnHistogramBox does not run in answer.
    app->histogram = event.lparam != 0;
    CheckDlgButton(app->page_panel, IDC_HISTOGRAM_BOX,
                   app->histogram ? BST_CHECKED : BST_UNCHECKED);
    return false;
}

// --- settings page ---------------------------------------------------------------

bool OnLanguageBox(AppState* app, const ControlEvent& event, LRESULT*) {
    HWND box = GetDlgItem(event.window, IDC_LANGUAGE_BOX);
    // The answer is -1 when nothing is selected. The language is read from the item's data and not
    // from its position, so the order of the entries in the box is free.
    LRESULT selected = SendMessageW(box, CB_GETCURSEL, 0, 0);
    if (selected < 0) return false;
    ApplyLanguage(
        app, static_cast<int>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0)));
    // This has to follow ApplyLanguage, because the rows are filled with texts of the language in
    // force at that moment.
    RefreshInfoPane(app);
    return false;
}

bool OnPreviewBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->preview = Checked(event.window, IDC_PREVIEW_BOX);
    if (ImageViewer* viewer = app->viewer) {
        ShowImageViewer(viewer, app->preview);
        // While the preview is off, RefreshCurrentFilePanes does not load photos into the viewer,
        // so it may still hold an older one. Switching the preview on therefore loads the current
        // file.
        if (app->preview) ViewerLoadFile(viewer, app->current_file);
    }
    if (app->left_splitter) ShowPane(app->left_splitter, IDC_VIEWER_PANE, app->preview);
    return false;
}

// The preview shows the photo again, turned or as stored.
bool OnUprightBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->upright = Checked(event.window, IDC_UPRIGHT_BOX);
    if (ImageViewer* viewer = app->viewer) {
        // The viewer has its own copy of the setting, which must be set before the photo is loaded
        // again, or the photo would come back the way it was.
        viewer->upright = app->upright;
        if (app->preview) ViewerLoadFile(viewer, app->current_file);
    }
    if (app->thumbnails) ApplyListView(app);
    return false;
}

bool OnEdgeBlocksList(AppState* app, const ControlEvent& event, LRESULT*) {
    // The position in the list is used directly as the EdgeBlocks value: 0 keep, 1 trim, 2 refuse.
    // The entries must stay in that order. With no selection the answer is -1 and the old value is
    // kept.
    LRESULT index = SendDlgItemMessageW(event.window, IDC_EDGE_BLOCKS_LIST, CB_GETCURSEL, 0, 0);
    if (index >= 0 && index <= 2) app->edge_blocks = static_cast<int>(index);
    return false;
}

bool OnImageDataBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->show_image_data = Checked(event.window, IDC_IMAGE_DATA_BOX);
    RefreshInfoPane(app);
    return false;
}

bool OnMetadataBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->show_metadata = Checked(event.window, IDC_METADATA_BOX);
    RefreshInfoPane(app);
    return false;
}

bool OnHistogramBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->histogram = Checked(event.window, IDC_HISTOGRAM_BOX);
    if (HistogramWindow* histogram = app->histogram_window) {
        // The window gets its place before it is shown, so it does not appear somewhere else first
        // and then jump. Its content is brought up to date last, and only when the histogram is
        // switched on.
        if (app->histogram) PlaceHistogramWindow(app);
        ShowHistogramWindow(histogram, app->histogram);
    }
    if (app->histogram) UpdateHistogram(app);
    return false;
}

bool OnAutoDownloadBox(AppState* app, const ControlEvent& event, LRESULT*) {
    // Only the setting is stored here, as in the two handlers that follow; it takes effect when
    // the code that uses it next reads it.
    app->auto_download = Checked(event.window, IDC_AUTO_DOWNLOAD_BOX);
    return false;
}

bool OnNameFromDateTakenBox(AppState* app, const ControlEvent& event, LRESULT*) {
    app->download_name_from_date_taken = Checked(event.window, IDC_FOLDER_FROM_DATE_TAKEN_BOX);
    return false;
}

bool OnConfirmAllFilesBox(AppState* app, const ControlEvent& event, LRESULT*) {
    // HostOf hands this setting to the operations, so it applies from the next command on.
    app->confirm_all_files = Checked(event.window, IDC_CONFIRM_ALL_FILES_BOX);
    return false;
}

bool OnBrowseDownloadFolder(AppState* app, const ControlEvent& event, LRESULT*) {
    // The chooser writes straight into the stored folder. When it is cancelled, the function
    // returns before the field on the page is touched.
    if (!BrowseForFolder(app->main_window, app->auto_download_folder,
                         sizeof app->auto_download_folder))
        return false;
    SetDlgItemTextW(event.window, IDC_DOWNLOAD_FOLDER_FIELD,
                    Utf8ToWide(app->auto_download_folder).c_str());
    return false;
}

bool OnDateFormatField(AppState* app, const ControlEvent& event, LRESULT*) {
    wchar_t text[kDateFormatSize] = L"";
    // The size passed includes the terminating zero, so at most 62 UTF-16 units are read. In UTF-8
    // each can take up to three bytes, so the text may still be too long for the bytes kept and is
    // cut below.
    GetDlgItemTextW(event.window, IDC_DATE_FORMAT_FIELD, text, kDateFormatSize - 1);
    std::string utf8 = WideToUtf8(text);
    // Cut to whole characters that fit the 62 bytes kept.
    size_t length = utf8.size();
    if (length > kDateFormatSize - 2) {
        // The cut steps back as long as the first byte left out is a continuation byte, 10xxxxxx
        // in binary. 61 plain letters and one é make 63 bytes: byte 62 is the second half of the
        // é, so the length goes from 62 to 61 and no half character remains.
        length = kDateFormatSize - 2;
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;
    }
    utf8.resize(length);
    snprintf(app->date_format, sizeof app->date_format, "%s", utf8.c_str());
    return false;
}

// --- about page ---------------------------------------------------------------

// --- the information pane's rows ---------------------------------------------------

bool OnInfoPaneDoubleClick(AppState* app, const ControlEvent& event, LRESULT*) {
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(event.lparam);
    // A double click beside the rows arrives with iItem -1 and is passed on like a row number.
    if (activate) ShowInfoRowBytes(app, activate->iItem);
    return false;
}

bool OnShowOnMap(AppState* app, const ControlEvent&, LRESULT*) {
    ShowShownPhotoOnMap(app);
    return false;
}

bool OnReadableValuesBox(AppState* app, const ControlEvent& event, LRESULT*) {
    SetReadableValues(app, Checked(event.window, IDC_READABLE_VALUES_BOX));
    return false;
}

bool OnLink(AppState*, const ControlEvent& event, LRESULT*) {
    // The text shown for a link is also the target that is opened, so both change together in the
    // text table. Any id other than the e-mail link counts as the web link.
    int text = event.id == IDC_EMAIL_LINK ? kTextEmailLink : kTextWebLink;
    if (!LoadText(text)[0]) return false;  // a link the About page does not show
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
    // The sort state is passed by address: the click changes it in the app's record, where HostOf
    // and the next filling of the list pick it up, so the order survives a refresh.
    ClickFileListColumn(app->file_list, click->iSubItem, &app->sort_column, &app->sort_descending);
    return false;
}

// The file list's selection drawn in the highlight colours also while the
// list has no focus: the list's own look for that case is a faint grey box
// that hides which files a batch will touch.
bool OnFileListCustomDraw(AppState* app, const ControlEvent& event, LRESULT* result) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(event.lparam);
    *result = CDRF_DODEFAULT;
    // The list announces single rows only when this first stage is answered with
    // CDRF_NOTIFYITEMDRAW. Without that answer the branch below would never be reached.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        auto row = static_cast<int>(draw->nmcd.dwItemSpec);
        bool selected = ListView_GetItemState(app->file_list, row, LVIS_SELECTED) != 0;
        if (selected && GetFocus() != app->file_list) {
            // With this flag set the list would paint its own selection look and ignore the two
            // colours given here. Only the drawing data is changed; the row itself stays selected.
            draw->nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
            draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
            draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
        }
    }
    // True at every stage, because the list needs the value in result as its answer; with false
    // the message would go on to the common handling and the colours would be lost.
    return true;
}

bool OnFileListItemChange(AppState* app, const ControlEvent& event, LRESULT*) {
    OnFileListItemChanged(app, reinterpret_cast<const NMLISTVIEW*>(event.lparam));
    // A change of the selection reports each row by itself, so the status bar is not counted here
    // but by a posted update, which comes once the rows are done.
    UpdateStatusBarSoon(app);
    return false;
}

// Rows added or all removed: the status bar counts again once the fill is over.
bool OnFileListRowsChanged(AppState* app, const ControlEvent&, LRESULT*) {
    UpdateStatusBarSoon(app);
    return false;
}

// The menus' entries and Ctrl+A.
bool OnListCommand(AppState* app, const ControlEvent& event, LRESULT*) {
    RunListCommand(app, event.id);
    return false;
}

bool OnFileListDrag(AppState* app, const ControlEvent&, LRESULT*) {
    OnFileListBeginDrag(app);
    return false;
}

int SelectedCount(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0));
}

// F2 with one selected row opens its label editor.
// --- the file list's views and the full-screen viewer -----------------------------

// The button's click sets the view as the button now shows; the key (Ctrl+T,
// through the accelerator table) switches it.
bool OnListViewButton(AppState* app, const ControlEvent& event, LRESULT*) {
    // On a click the button has already switched itself, so its state is read and view and button
    // cannot drift apart. The accelerator leaves the button alone and arrives with another code,
    // so there the current view is reversed.
    bool thumbnails = !app->thumbnails;
    if (event.window == app->list_container && event.code == BN_CLICKED)
        thumbnails = IsDlgButtonChecked(app->list_container, IDC_LIST_VIEW_BUTTON) == BST_CHECKED;
    SetListView(app, thumbnails);
    return false;
}

bool OnThumbnailSizeList(AppState* app, const ControlEvent& event, LRESULT*) {
    LRESULT index = SendDlgItemMessageW(event.window, IDC_THUMBNAIL_SIZE_LIST, CB_GETCURSEL, 0, 0);
    // The position in the list is the size itself: 0 small, 1 medium, 2 large.
    SetThumbnailSize(app, static_cast<int>(index));
    return false;
}

bool OnFileListDispInfo(AppState* app, const ControlEvent& event, LRESULT* result) {
    *result = 0;
    // Whether the notification is answered is decided by the call: when it returns false, the
    // message goes on to the common handling and the zero in result is not used.
    return AnswerThumbnailDispInfo(app->file_list, reinterpret_cast<NMLVDISPINFOW*>(event.lparam));
}

bool OnFileListInfoTip(AppState* app, const ControlEvent& event, LRESULT* result) {
    *result = 0;
    return AnswerThumbnailInfoTip(app->file_list, reinterpret_cast<NMLVGETINFOTIPW*>(event.lparam));
}

// A command of the Image page run from the full-screen viewer on the photo
// it shows (the one selected row).
void RunPageCommand(AppState* app, int id) {
    LRESULT answer = 0;
    // The event looks just like a click on the page's own button. The panel is given as the window
    // because some handlers read their controls from event.window, and BN_CLICKED is given because
    // some routes accept that code alone.
    DispatchControlEvent(app, {ControlMessage::Command, id, BN_CLICKED, app->page_panel, 0},
                         &answer);
}

bool OnFileListKey(AppState* app, const ControlEvent& event, LRESULT*) {
    auto* key = reinterpret_cast<const NMLVKEYDOWN*>(event.lparam);
    // The full-screen viewer gets each key first. A key it has used must not act on the list as
    // well, so nothing more is done with it.
    if (FullScreenKeyOnList(app, key->wVKey, RunPageCommand)) return false;
    if (key->wVKey != VK_F2 || SelectedCount(app->file_list) != 1) return false;
    // Starting from -1 searches from the first row on, which finds the one selected row. Its
    // editor ends in OnFileListLabelEdit, where the file is renamed.
    auto row =
        SendMessageW(app->file_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (row >= 0) SendMessageW(app->file_list, LVM_EDITLABELW, static_cast<WPARAM>(row), 0);
    return false;
}

// Double click or Enter on one selected row opens its file.
bool OnFileListActivate(AppState* app, const ControlEvent& event, LRESULT*) {
    // Enter with several rows selected also activates the list; nothing is opened then, so a large
    // selection does not start a program for every file.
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
    // The old path must be read before the rename, because afterwards the row may already give the
    // new one, and the comparison with current_file would fail.
    std::string old_path = FileListRowPath(app, edit->item.iItem);
    BatchHost host = HostOf(app);
    std::string new_path;
    bool accepted = RenameByLabelEdit(&host, text.c_str(), edit->item.iItem, &new_path);
    // The current file follows only if it was the edited one and the operation gave a new path.
    // The answer TRUE below lets the list keep the typed label, and FALSE brings the old one back.
    if (!new_path.empty() && old_path == app->current_file)
        snprintf(app->current_file, sizeof app->current_file, "%s", new_path.c_str());
    *result = accepted ? TRUE : FALSE;
    return true;
}

// --- going through a folder ----------------------------------------------------

bool OnRateCommand(AppState* app, const ControlEvent& event, LRESULT*) {
    // The ids from IDC_RATE_0 to IDC_RATE_5 must be consecutive, because the difference is the
    // rating: IDC_RATE_3 gives 3. The rejection has its own value and is not computed from its id.
    RateSelection(app, HostOf(app),
                  event.id == IDC_REJECT ? kRatingRejected : event.id - IDC_RATE_0);
    return false;
}

bool OnDeleteCommand(AppState* app, const ControlEvent&, LRESULT*) {
    DeleteSelectedPhotos(app);
    return false;
}

bool OnCopyCommand(AppState* app, const ControlEvent& event, LRESULT*) {
    // One handler serves copying and moving. The target ids must be consecutive in both groups,
    // since the index is the distance from the first: IDC_MOVE_TARGET_3 gives move and target 2.
    // The commands without a number leave the target at -1.
    bool move =
        event.id == IDC_MOVE_TO || (event.id >= IDC_MOVE_TARGET_1 && event.id <= IDC_MOVE_TARGET_9);
    int target = -1;
    if (event.id >= IDC_COPY_TARGET_1 && event.id <= IDC_COPY_TARGET_9)
        target = event.id - IDC_COPY_TARGET_1;
    if (event.id >= IDC_MOVE_TARGET_1 && event.id <= IDC_MOVE_TARGET_9)
        target = event.id - IDC_MOVE_TARGET_1;
    CopySelectionTo(app, HostOf(app), target, move);
    return false;
}

// The filter list: the folder listed again with the photos the filter shows.
bool OnFilterList(AppState* app, const ControlEvent& event, LRESULT*) {
    LRESULT index = SendDlgItemMessageW(event.window, IDC_FILTER_LIST, CB_GETCURSEL, 0, 0);
    if (index < 0 || index >= kListFilterCount) return false;
    app->list_filter = static_cast<int>(index);
    // The filter has to be set before the list is filled, so that the new listing already leaves
    // out what it hides. An unusable index has returned above and keeps the old filter.
    SetFileListFilter(app->file_list, app->list_filter);
    FillFileList(app->file_list, app->current_folder, true, app->sort_column, app->sort_descending);
    return false;
}

bool OnDeleteRejectedCommand(AppState* app, const ControlEvent&, LRESULT*) {
    DeleteRejectedPhotos(app);
    return false;
}

constexpr ControlMessage kCommand = ControlMessage::Command;
constexpr ControlMessage kNotify = ControlMessage::Notify;

// The routes are searched from the top and the first match wins, so an entry with kAnyCode would
// hide a later one for the same message and id. A route with BN_CLICKED does not answer an
// accelerator, which comes with code 1. The notification codes are unsigned constants and are cast
// to match the int in the route. A control without a route here is left to the common handling.
constexpr CommandRoute kCommands[] = {
    {kCommand, IDC_FOLDER_TREE, kTreeNotifySelected, OnFolderChosen},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_COLUMNCLICK), OnFileListColumnClick},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_ITEMCHANGED), OnFileListItemChange},
    {kNotify, IDC_FILE_LIST, static_cast<int>(NM_CUSTOMDRAW), OnFileListCustomDraw},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_KEYDOWN), OnFileListKey},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_ITEMACTIVATE), OnFileListActivate},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_GETDISPINFOW), OnFileListDispInfo},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_GETINFOTIPW), OnFileListInfoTip},
    {kCommand, IDC_LIST_VIEW_BUTTON, kAnyCode, OnListViewButton},
    {kCommand, IDC_THUMBNAIL_SIZE_LIST, CBN_SELCHANGE, OnThumbnailSizeList},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_ENDLABELEDITW), OnFileListLabelEdit},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_INSERTITEM), OnFileListRowsChanged},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_DELETEALLITEMS), OnFileListRowsChanged},
    {kNotify, IDC_FILE_LIST, static_cast<int>(LVN_BEGINDRAG), OnFileListDrag},
    {kCommand, IDC_SELECT_ALL, kAnyCode, OnListCommand},
    {kCommand, IDC_MENU_OPEN, kAnyCode, OnListCommand},
    {kCommand, IDC_MENU_OPEN_WITH, kAnyCode, OnListCommand},
    {kCommand, IDC_MENU_RENAME, kAnyCode, OnListCommand},
    {kCommand, IDC_MENU_COPY_PATH, kAnyCode, OnListCommand},
    {kCommand, IDC_MENU_SHOW_IN_EXPLORER, kAnyCode, OnListCommand},
    {kCommand, IDC_MENU_COPY_ROW, kAnyCode, OnListCommand},
    {kCommand, IDC_MENU_COPY_ALL_ROWS, kAnyCode, OnListCommand},
    {kNotify, IDC_PAGE_TABS, static_cast<int>(TCN_SELCHANGE), OnPageTabChanged},
    {kNotify, IDC_INFO_PANE, static_cast<int>(NM_DBLCLK), OnInfoPaneDoubleClick},
    {kCommand, IDC_SHOW_ON_MAP, kAnyCode, OnShowOnMap},
    {kCommand, IDC_SHIFT_DATE_TAKEN, BN_CLICKED, OnShiftDateTaken},
    {kCommand, IDC_FROM_REFERENCE_PHOTO, BN_CLICKED, OnShiftDateTaken},
    {kCommand, IDC_COPY_FOR_SHARING, BN_CLICKED, OnCopyForSharing},
    {kCommand, IDC_READABLE_VALUES_BOX, kAnyCode, OnReadableValuesBox},
    {kCommand, IDC_LOWER_CASE_EXTENSION, kAnyCode, OnRenameButton},
    {kCommand, IDC_UPPER_CASE_EXTENSION, kAnyCode, OnRenameButton},
    {kCommand, IDC_RENUMBER, kAnyCode, OnRenameButton},
    {kCommand, IDC_PREFIX, kAnyCode, OnRenameButton},
    {kCommand, IDC_SUFFIX, kAnyCode, OnRenameButton},
    {kCommand, IDC_STRIP_FIRST, kAnyCode, OnRenameButton},
    {kCommand, IDC_STRIP_LAST, kAnyCode, OnRenameButton},
    {kCommand, IDC_REPAIR_TIME, kAnyCode, OnTimeButton},
    {kCommand, IDC_SET_CURRENT_TIME, kAnyCode, OnTimeButton},
    {kCommand, IDC_SET_TIME, kAnyCode, OnTimeButton},
    {kCommand, IDC_SET_TIME_FROM_DATE_TAKEN, kAnyCode, OnTimeButton},
    {kCommand, IDC_PATTERN_RENAME, BN_CLICKED, OnPatternOrUndo},
    {kCommand, IDC_UNDO_NAME_PAGE, BN_CLICKED, OnPatternOrUndo},
    {kCommand, IDC_UNDO_TIME_PAGE, BN_CLICKED, OnPatternOrUndo},
    {kCommand, IDC_LANGUAGE_BOX, CBN_SELCHANGE, OnLanguageBox},
    {kCommand, IDC_SAVE_EXIF, kAnyCode, OnSaveExif},
    {kCommand, IDC_COPY_EXIF, kAnyCode, OnCopyExif},
    {kCommand, IDC_REPLACE_EXIF_FROM_FILE, kAnyCode, OnReplaceExifFromFile},
    {kCommand, IDC_REPLACE_EXIF_FROM_CLIPBOARD, kAnyCode, OnReplaceExifFromClipboard},
    {kCommand, IDC_VIEWER, 2, OnViewerDoubleClick},
    {kCommand, IDC_PREVIEW_BOX, kAnyCode, OnPreviewBox},
    {kCommand, IDC_IMAGE_DATA_BOX, kAnyCode, OnImageDataBox},
    {kCommand, IDC_METADATA_BOX, kAnyCode, OnMetadataBox},
    {kCommand, IDC_HISTOGRAM_BOX, kAnyCode, OnHistogramBox},
    {kCommand, IDC_REFRESH, kAnyCode, OnRefresh},
    {kCommand, IDC_MIRROR_X, kAnyCode, OnTransform},
    {kCommand, IDC_MIRROR_Y, kAnyCode, OnTransform},
    {kCommand, IDC_ROTATE_RIGHT, kAnyCode, OnTransform},
    {kCommand, IDC_ROTATE_HALF, kAnyCode, OnTransform},
    {kCommand, IDC_ROTATE_LEFT, kAnyCode, OnTransform},
    {kCommand, IDC_SHOW_QUANT_TABLE, kAnyCode, OnQuantizationTable},
    {kCommand, IDC_HISTOGRAM_WINDOW, kHistogramClosed, OnHistogramClosed},
    {kCommand, IDC_HISTOGRAM_WINDOW, kHistogramMoved, OnHistogramMoved},
    {kCommand, IDC_EXPORT_LIST, kAnyCode, OnExportList},
    {kCommand, IDC_AUTO_DOWNLOAD_BOX, kAnyCode, OnAutoDownloadBox},
    {kCommand, IDC_BROWSE_DOWNLOAD_FOLDER, kAnyCode, OnBrowseDownloadFolder},
    {kCommand, IDC_DATE_FORMAT_FIELD, kAnyCode, OnDateFormatField},
    {kCommand, IDC_FOLDER_FROM_DATE_TAKEN_BOX, kAnyCode, OnNameFromDateTakenBox},
    {kCommand, IDC_EMAIL_LINK, kAnyCode, OnLink},
    {kCommand, IDC_WEB_LINK, kAnyCode, OnLink},
    {kCommand, IDC_UPRIGHT_BOX, kAnyCode, OnUprightBox},
    {kCommand, IDC_EDGE_BLOCKS_LIST, CBN_SELCHANGE, OnEdgeBlocksList},
    {kCommand, IDC_ROTATE_UPRIGHT, kAnyCode, OnRotateUpright},
    {kCommand, IDC_CONFIRM_ALL_FILES_BOX, kAnyCode, OnConfirmAllFilesBox},
    {kCommand, IDC_RATE_0, kAnyCode, OnRateCommand},
    {kCommand, IDC_RATE_1, kAnyCode, OnRateCommand},
    {kCommand, IDC_RATE_2, kAnyCode, OnRateCommand},
    {kCommand, IDC_RATE_3, kAnyCode, OnRateCommand},
    {kCommand, IDC_RATE_4, kAnyCode, OnRateCommand},
    {kCommand, IDC_RATE_5, kAnyCode, OnRateCommand},
    {kCommand, IDC_REJECT, kAnyCode, OnRateCommand},
    {kCommand, IDC_DELETE, kAnyCode, OnDeleteCommand},
    {kCommand, IDC_DELETE_REJECTED, kAnyCode, OnDeleteRejectedCommand},
    {kCommand, IDC_FILTER_LIST, CBN_SELCHANGE, OnFilterList},
    {kCommand, IDC_COPY_TO, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TO, kAnyCode, OnCopyCommand},
    {kCommand, IDC_COPY_TARGET_1, kAnyCode, OnCopyCommand},
    {kCommand, IDC_COPY_TARGET_2, kAnyCode, OnCopyCommand},
    {kCommand, IDC_COPY_TARGET_3, kAnyCode, OnCopyCommand},
    {kCommand, IDC_COPY_TARGET_4, kAnyCode, OnCopyCommand},
    {kCommand, IDC_COPY_TARGET_5, kAnyCode, OnCopyCommand},
    {kCommand, IDC_COPY_TARGET_6, kAnyCode, OnCopyCommand},
    {kCommand, IDC_COPY_TARGET_7, kAnyCode, OnCopyCommand},
    {kCommand, IDC_COPY_TARGET_8, kAnyCode, OnCopyCommand},
    {kCommand, IDC_COPY_TARGET_9, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TARGET_1, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TARGET_2, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TARGET_3, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TARGET_4, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TARGET_5, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TARGET_6, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TARGET_7, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TARGET_8, kAnyCode, OnCopyCommand},
    {kCommand, IDC_MOVE_TARGET_9, kAnyCode, OnCopyCommand},
};

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed. Null means that no route fits.
const CommandRoute* FindCommandRoute(ControlMessage message, int id, int code) {
    for (const CommandRoute& route : kCommands)
        if (route.message == message && route.id == id &&
            (route.code == kAnyCode || route.code == code))
            return &route;
    return nullptr;
}

bool DispatchControlEvent(AppState* app, const ControlEvent& event, LRESULT* result) {
    // Only a notification carries an NMHDR in lparam. For commands the same field can hold a state
    // or another pointer, so it must not be read as a header before this test.
    if (event.message == ControlMessage::Notify) {
        // Notifications of the list come only from the app's own list.
        const auto* header = reinterpret_cast<const NMHDR*>(event.lparam);
        if (event.id == IDC_FILE_LIST && header->hwndFrom != app->file_list) return false;
    }
    const CommandRoute* route = FindCommandRoute(event.message, event.id, event.code);
    // False has two meanings for the caller: no route was found, or the handler did its work but
    // leaves the answer to the common handling. In both cases result is not to be used.
    return route && route->run(app, event, result);
}

BatchHost HostOf(const AppState* app) {
    // A batch never meets a file that the list's date reader holds open.
    WaitForFileListDates(app->file_list);
    return {app->instance,       app->main_window,       app->file_list,
            app->current_folder, app->sort_column,       app->sort_descending,
            app->settings_path,  app->confirm_all_files, app->pair_files};
}

void RefreshCurrentFilePanes(AppState* app) {
    UpdateStatusBarSoon(app);
    ImageViewer* viewer = app->viewer;
    // The viewer reads the photo only while the preview is shown; OnPreviewBox makes up for it
    // when the preview is switched on. Both panes may be missing, so each is tested first.
    if (viewer && app->preview) ViewerLoadFile(viewer, app->current_file);
    if (app->info_pane) RefreshInfoPane(app);
}

void ShowQuantizationTableCommand(AppState* app, HWND panel) {
    // A JPEG file has four slots for quantization tables, numbered 0 to 3, and the position in the
    // box is the slot. With nothing selected the answer is -1 and the command ends.
    auto n = static_cast<int>(SendDlgItemMessageW(panel, IDC_QUANT_TABLE_BOX, CB_GETCURSEL, 0, 0));
    if (n < 0 || n > 3) return;
    JpegFilePtr file = MakeJpegFile();
    if (!file) return;
    if (!ReadJpegInfo(file.get(), app->current_file, false)) {
        ReportJpegError(app->instance, app->main_window, file->error);
    } else {
        char title[512];
        // The title is the text of the current language, the table number and the file's name in
        // brackets, for example "1 [x.jpg]" after the text for the second slot.
        snprintf(title, sizeof title, "%s %d [%s]", LoadText(kTextQuantTableTitle), n,
                 FileNameOf(app->current_file));
        // A table the file does not define is all zeros in its slot.
        DataDisplayDesc desc = {
            kDataDisplayMatrix, kElementUint16, file->quant[n].values, 8, 8, 48};
        // The description points at the table inside file and does not own it, so file has to live
        // until this call returns. It is released at the end of the function.
        ShowDataDisplay(app->instance, app->main_window, title, &desc, app->dpi);
    }
}
