// The keys of "vistarium.ini": their forms, defaults and write order (portable engine).
#pragma once

#include <cstddef>

#include "rules/list_columns.h"

// Buffer sizes of the text keys, terminator included.
constexpr size_t kSettingsDirSize = 511;
constexpr size_t kSettingsDateFormatSize = 63;
constexpr size_t kSettingsColumnsSize = kListColumnsTextSize;
// The file list has at most this many columns in the "Columns" key.
// The target folders of Copy to and Move to, Ctrl+1 to Ctrl+9.
constexpr int kCopyTargets = 9;

// An integer key that may be absent from the file.
struct OptionalInt {
    bool present = false;
    int value = 0;
};

struct Settings {
    // "Window": the main window's normal rectangle and show state. Absent
    // values ask for the system's default position (X, Y) or size (W, H).
    OptionalInt x, y, width, height;
    int show_cmd = 1;
    bool has_placement = false;  // on writing: the main window exists

    char current_dir[kSettingsDirSize + 1] = {};  // "Dir"/"CurrentDir"
    int language = 0;                             // 0 English, 4096 Slovenian
    // A first start shows the preview, the image data and the EXIF rows of
    // a clicked photo; a key absent from the file takes these values too.
    bool preview = true;
    bool image_data = true;
    bool metadata = true;
    bool histogram = false;
    // "Window"/"Upright": the preview shows photos as their EXIF Orientation
    // says, and the rotations turn what is shown. "Window"/"EdgeBlocks": 0
    // keep, 1 trim, 2 refuse the partial edge blocks of a rotation.
    bool upright = true;
    int edge_blocks = 0;

    // "AutoDL"
    bool auto_download = false;
    bool download_name_from_date_taken = false;  // "NameFromDateTaken"
    char download_dir[kSettingsDirSize + 1] = {};
    char date_format[kSettingsDateFormatSize + 1] = {};

    // "List"/"Columns"; on writing only when has_columns (the file list exists).
    char columns[kSettingsColumnsSize + 1] = {};
    bool has_columns = false;

    // "Window" pane sizes; the defaults depend on the client height and are
    // applied by the panes. On writing, each only when present (its splitter exists).
    OptionalInt tree_page_width, tree_page_height, list_page_height;
    // "Window"/"ConfirmAllFiles": ask before a batch without a selection
    // works on every file of the folder (1, the default) or not (0).
    bool confirm_all_files = true;
    // "Window"/"ReadableValues": the information pane shows readable value
    // texts (exposure time as a fraction, decoded comments, ...).
    bool readable_values = true;
    // "Window"/"HistogramX", "HistogramY": the histogram window's last place,
    // absent until it has one.
    OptionalInt histogram_x, histogram_y;
    // "Window"/"Dpi": the DPI the sizes above were taken at (W, H, the pane
    // sizes, the column widths; not the positions), 96 when absent. The
    // window scales them to its own DPI.
    int dpi = 96;
    // "Window"/"ListView": the file list as details (0) or thumbnails (1);
    // "Window"/"ThumbnailSize": small (0), medium (1) or large (2) cells.
    int list_view = 0;
    int thumbnail_size = 1;

    // "Culling": ask before photos go to the Recycle Bin ("ConfirmDelete",
    // 1), pair files go with their photos ("Pairs", 1), the file list's
    // filter ("Filter", a ListFilter, 0 all) and the folders of Ctrl+1 to
    // Ctrl+9 ("Target1" to "Target9", empty for none).
    bool confirm_delete = true;
    bool pair_files = true;
    int list_filter = 0;
    char targets[kCopyTargets][kSettingsDirSize + 1] = {};
};

// A size stored at settings_dpi, at dpi.
int ScaleStoredSize(int value, int settings_dpi, int dpi);

// The defaults of a missing file: default_language from the user's language,
// both folders the process's current directory.
void SettingsSetDefaults(Settings* settings, int default_language, const char* current_dir);

// Reads every key from the file at a UTF-8 path; a missing or unreadable file
// leaves the defaults. A language the program has no texts for reads as
// English and a show state other than normal or maximised as normal; the
// placement is fitted to a screen by SettingsFitWindow, the columns and pane
// sizes are read as stored.
void SettingsRead(Settings* settings, const char* path, int default_language,
                  const char* current_dir);

// A monitor's work area in pixels.
struct SettingsArea {
    int left, top, right, bottom;
};
// The smallest main window that is still usable, at 96 DPI.
constexpr int kSettingsMinWindowWidth = 480;
constexpr int kSettingsMinWindowHeight = 360;

// Keeps the stored window usable on work, the work area of the monitor
// nearest to it at dpi: its size between the usable minimum and the work
// area, the whole window on the work area. Absent values stay absent (the system's
// default); a position without a size is kept on the area at the minimum.
// The reader has already made an unknown language English and a hidden or
// unknown show state normal.
void SettingsFitWindow(Settings* settings, const SettingsArea& work, int dpi);

// Writes the keys in their order: the placement only with has_placement, the
// columns only with has_columns, each pane size only when present. X and Y
// below 0 are written as 0. Other keys of the file are kept. False when the
// file cannot be written.
bool SettingsWrite(const Settings& settings, const char* path);
