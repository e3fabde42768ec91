// AppState, the one program-wide record of vistarium (Win32 user interface).
// The app finds the windows, the panes, the current folder and the current
// file through it and hands the operations what they need of it.
#pragma once

#include <windows.h>

#include "app/settings.h"
#include "controls/context_help_win.h"
#include "controls/folder_tree_win.h"
#include "controls/histogram_window_win.h"
#include "controls/image_viewer_win.h"
#include "controls/info_pane_win.h"

struct Splitter;
struct PhotoViewer;

constexpr size_t kPathTextSize = 512;  // at most 510 characters are kept
constexpr size_t kScratchTextSize = 1024;
constexpr size_t kDateFormatSize = 64;  // at most 62 characters

struct AppState {
    HINSTANCE instance = nullptr;
    HWND main_window = nullptr;
    HWND info_container =
        nullptr;  // child of the main window: information pane, tab control, page panel
    HWND page_panel = nullptr;  // child of the information container: parent of every page control
    HFONT app_font =
        nullptr;  // "Arial" 14, East European character set; given by CreateChildControl
    HBRUSH face_brush = nullptr;         // button face: class background and control colour answer
    HACCEL accelerators = nullptr;       // "MainAccelerators"
    HACCEL list_accelerators = nullptr;  // "ListAccelerators": keys of the file list

    HWND file_list = nullptr;            // list view IDC_FILE_LIST
    HWND list_container = nullptr;       // the file list's pane: its button strip over the list
    PhotoViewer* full_screen = nullptr;  // the full-screen viewer while it is open
    HWND status_bar = nullptr;           // IDC_STATUS_BAR at the bottom of the main window
    HWND button_tips = nullptr;          // the tooltips of the Image page's icon buttons
    bool status_pending = false;         // an update of the status bar is posted
    HWND info_pane = nullptr;            // list view IDC_INFO_PANE

    // The panes, each null until it exists and again after its release. The
    // root splitter holds the left column (folder tree over viewer) beside
    // the right one (file list over the information container).
    Splitter* root_splitter = nullptr;
    Splitter* left_splitter = nullptr;
    Splitter* right_splitter = nullptr;
    FolderTree* folder_tree = nullptr;            // &folder_tree_record once made
    ImageViewer* viewer = nullptr;                // &viewer_record once made
    HistogramWindow* histogram_window = nullptr;  // &histogram_record once made
    ContextHelp context_help;                     // the help popup of the main window and its pages
    FolderTree folder_tree_record = {};
    ImageViewer viewer_record = {};
    HistogramWindow histogram_record = {};

    // Pane options, mirrored from the settings.
    bool preview = false;
    bool show_image_data = false;
    bool show_metadata = false;
    bool histogram = false;
    bool upright = true;  // photos shown and turned as their EXIF Orientation says
    int edge_blocks = 0;  // EdgeBlocks of the rotations: 0 keep, 1 trim, 2 refuse
    bool auto_download = false;
    bool download_name_from_date_taken = false;  // else from the first image's file time

    UINT exif_clipboard_format = 0;  // "ExifData"
    bool clipboard_has_exif = false;

    // UTF-8 texts. The settings path may be longer than other paths: the
    // program folder can hold up to 32767 UTF-16 characters.
    char settings_path[4 * MAX_PATH] = {};
    char auto_download_folder[kPathTextSize] = {};
    char date_format[kDateFormatSize] = {};
    char current_folder[kPathTextSize] = {};
    char current_file[kPathTextSize] = {};
    char exif_file_name[kPathTextSize] = {};
    char exif_file_photo[kPathTextSize] = {};  // the photo exif_file_name was chosen for
    bool confirm_all_files = true;  // "ConfirmAllFiles": ask before a batch on every file
    bool confirm_delete = true;     // "ConfirmDelete": ask before photos go to the Recycle Bin
    bool pair_files = true;         // "Pairs": RAW and sidecar files go with their photos
    int list_filter = 0;            // "Filter": a ListFilter of the file list
    char copy_targets[kCopyTargets][kPathTextSize] = {};  // "Target1" to "Target9"
    bool readable_values = true;  // "ReadableValues": the pane's readable value texts
    InfoPaneContent info_shown;   // the information pane's rows, for their commands
    bool thumbnails = false;      // "ListView": the file list shows thumbnails
    int thumbnail_size = 1;       // "ThumbnailSize": 0 small, 1 medium, 2 large
    int export_file_type = 1;     // the export dialog's file type, offered again the next time
    char temp_copy_path[kPathTextSize] = {};
    char scratch[kScratchTextSize] = {};  // shared working buffer; nothing survives a command

    // The main window's DPI: the layout of the Parts, written for 96, is scaled by it.
    int dpi = 96;

    int sort_column = -1;
    bool sort_descending = false;
    bool layout_in_progress = false;
    bool filter_guard = false;

    // The settings as read at start-up. The panes take the list columns and
    // pane sizes from here and put them back before the settings are written.
    Settings settings;
};

// The one instance, living for the whole process.
AppState* GetAppState();
