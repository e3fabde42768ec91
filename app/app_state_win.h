// The one program-wide record of vistarium (Win32 user interface).
#pragma once

#include <windows.h>

#include "app/settings.h"

struct Splitter;

struct AppState {
    HINSTANCE instance;
    HWND main_window;
    HWND info_container;
    HWND page_panel;
    HFONT app_font;
    HBRUSH face_brush;
    HACCEL accelerators;
    Splitter* root_splitter;
    Splitter* left_splitter;
    Splitter* right_splitter;
    HWND file_list;
    HWND info_pane;
    bool preview, show_image_data, show_metadata, histogram;
    bool auto_download;
    UINT exif_clipboard_format;
    bool clipboard_has_exif;
    char settings_path[512];
    char auto_download_folder[512];
    char date_format[64];
    char current_folder[512];
    char current_file[512];
    char scratch[1024];
    int sort_column;
    bool sort_descending;
    bool layout_in_progress;
    bool filter_guard;
    Settings settings;
};

extern AppState g_app;
