// The language switch and the window title (Win32 user interface).
#include "app/language_win.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/app_state_win.h"
#include "app/main_window_panes_win.h"
#include "operations/rename_ids.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "controls/file_list_win.h"

namespace {

struct Label {
    int control;
    int text;
};

// The page control labels, in the order they are set.
const Label kPageLabels[] = {
    {205, 462}, {204, 461}, {206, 463}, {207, 464}, {209, 469}, {211, 470}, {213, 465}, {215, 467},
    {216, 466}, {217, 465}, {219, 468}, {220, 466}, {254, 494}, {270, 487}, {272, 488}, {274, 489},
    {276, 490}, {278, 491}, {280, 492}, {221, 473}, {222, 471}, {225, 472}, {321, 413}, {322, 416},
    {323, 417}, {324, 411}, {325, 419}, {326, 420}, {327, 421}, {328, 422}, {330, 423}, {331, 424},
    {228, 503}, {229, 474}, {231, 477}, {230, 475}, {232, 478}, {256, 497}, {226, 481}, {234, 482},
    {235, 483}, {236, 484}, {237, 485}, {257, 500}, {259, 501}, {261, 502}, {720, 721}, {740, 741},
    {kPatternRenameButton, kTextPatternRename}, {kUndoNameButton, kTextUndoLastBatch},
    {kUndoTimeButton, kTextUndoLastBatch},
};

const int kTabTexts[] = {456, 493, 457, 458, 459, 460};

void SetTabText(HWND tab, int index, const char* text) {
    std::wstring wide = Utf8ToWide(text);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = wide.data();
    SendMessageW(tab, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

void ApplyLanguage(AppState* app, int offset) {
    SetLanguageOffset(offset);
    UpdateWindowTitle(app);
    if (app->file_list) {
        SetColumnTitle(app->file_list, 0, LoadText(450));
        SetColumnTitle(app->file_list, 1, LoadText(452));
        SetColumnTitle(app->file_list, 2, LoadText(451));
    }
    if (app->info_pane) {
        SetColumnTitle(app->info_pane, 0, LoadText(454));
        SetColumnTitle(app->info_pane, 1, LoadText(455));
    }
    if (HWND tab = TabControl(app))
        for (int i = 0; i < 6; ++i) SetTabText(tab, i, LoadText(kTabTexts[i]));
    if (app->page_panel)
        for (const Label& label : kPageLabels)
            if (HWND control = GetDlgItem(app->page_panel, label.control))
                SetWindowTextW(control, Utf8ToWide(LoadText(label.text)).c_str());
}

void UpdateWindowTitle(AppState* app) {
    if (!app->main_window) return;
    std::string title = LoadText(413);
    if (app->current_folder[0]) title = title + "  [" + app->current_folder + "]";
    SetWindowTextW(app->main_window, Utf8ToWide(title.c_str()).c_str());
}
