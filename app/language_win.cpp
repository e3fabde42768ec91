// The language switch and the window title (Win32 user interface).
#include "app/language_win.h"
#include "app/control_ids.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/app_state_win.h"
#include "app/main_window_panes_win.h"
#include "app/pages_win.h"
#include "app/window_title_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "app/list_view_win.h"
#include "controls/file_list_win.h"
#include "rules/file_list_text.h"

namespace {

// Pairs a control of the page panel with the number of its text. Several controls may share one
// text, as both strip boxes do with 465, so the text number cannot serve as a key.
struct Label {
    int control;
    int text;
};

// The page control labels, in the order they are set.
const Label kPageLabels[] = {
    {IDC_UPPER_CASE_EXTENSION, 462},
    {IDC_LOWER_CASE_EXTENSION, 461},
    {IDC_RENUMBER, 463},
    {IDC_OFFSET_LABEL, 464},
    {IDC_PREFIX, 469},
    {IDC_SUFFIX, 470},
    {IDC_STRIP_FIRST, 465},
    {IDC_STRIP_FIRST_LABEL, 467},
    {IDC_STRIP_FIRST_UNIT, 466},
    {IDC_STRIP_LAST, 465},
    {IDC_STRIP_LAST_LABEL, 468},
    {IDC_STRIP_LAST_UNIT, 466},
    {IDC_SHOW_QUANT_TABLE, 494},
    {IDC_YEAR_LABEL, 487},
    {IDC_MONTH_LABEL, 488},
    {IDC_DAY_LABEL, 489},
    {IDC_HOUR_LABEL, 490},
    {IDC_MINUTE_LABEL, 491},
    {IDC_SECOND_LABEL, 492},
    {IDC_REPAIR_TIME, 473},
    {IDC_SET_CURRENT_TIME, 471},
    {IDC_SET_TIME, 472},
    {IDC_ABOUT_LINE_1, 413},
    {IDC_ABOUT_LINE_2, 416},
    {IDC_ABOUT_LINE_3, 417},
    {IDC_ABOUT_LINE_4, 411},
    {IDC_ABOUT_LINE_5, 419},
    {IDC_ABOUT_LINE_6, 420},
    {IDC_ABOUT_LINE_7, 421},
    {IDC_ABOUT_LINE_8, 422},
    {IDC_EMAIL_LINK, 423},
    {IDC_WEB_LINK, 424},
    {IDC_EXIF_FRAME, 503},
    {IDC_SAVE_EXIF, 474},
    {IDC_REPLACE_EXIF_FROM_FILE, 477},
    {IDC_COPY_EXIF, 475},
    {IDC_REPLACE_EXIF_FROM_CLIPBOARD, 478},
    {IDC_EXPORT_LIST, 497},
    {IDC_LANGUAGE_LABEL, 481},
    {IDC_PREVIEW_BOX, 482},
    {IDC_IMAGE_DATA_BOX, 483},
    {IDC_METADATA_BOX, 484},
    {IDC_HISTOGRAM_BOX, 485},
    {IDC_AUTO_DOWNLOAD_BOX, 500},
    {IDC_BROWSE_DOWNLOAD_FOLDER, 501},
    {IDC_DATE_FORMAT_LABEL, 502},
    {IDC_FOLDER_FROM_DATE_TAKEN_BOX, 721},
    {IDC_SET_TIME_FROM_DATE_TAKEN, 741},
    {IDC_PATTERN_RENAME, kTextPatternRename},
    {IDC_UNDO_NAME_PAGE, kTextUndoLastBatch},
    {IDC_UNDO_TIME_PAGE, kTextUndoLastBatch},
    {IDC_UPRIGHT_BOX, IDC_UPRIGHT_BOX},  // the box's caption is its help text
    {IDC_EDGE_BLOCKS_LABEL, IDC_EDGE_BLOCKS_LABEL},
    {IDC_CONFIRM_ALL_FILES_BOX, kTextConfirmAllFilesBox},
    {IDC_DELETE, kTextDeleteButton},
    {IDC_DELETE_REJECTED, kTextDeleteRejectedButton},
    {IDC_COPY_TO, kTextCopyToButton},
    {IDC_MOVE_TO, kTextMoveToButton},
    {IDC_FILTER_LABEL, IDC_FILTER_LABEL},
    {IDC_READABLE_VALUES_BOX, kTextReadableValuesBox},
    {IDC_SHIFT_DATE_TAKEN, kTextShiftDateTaken},
    {IDC_FROM_REFERENCE_PHOTO, kTextFromReferencePhoto},
    {IDC_COPY_FOR_SHARING, kTextCopyForSharing},
    {IDC_SHARE_PERSONAL_BOX, kTextSharePersonalBox},
};

// Captions by tab position. The numbers do not run on, since the second tab takes 493 between 456
// and 457, so a table is needed instead of a base plus the index. ApplyLanguage loops over exactly
// six entries, and a new tab must change that bound too.
const int kTabTexts[] = {456, 493, 457, 458, 459, 460};

// The item's text pointer is not const, hence the writable wide copy. It may be local because
// SendMessageW returns only after the tab control has handled the message. With TCIF_TEXT alone in
// the mask, the tab's image and data stay as they are.
void SetTabText(HWND tab, int index, const char* text) {
    std::wstring wide = Utf8ToWide(text);
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = wide.data();
    SendMessageW(tab, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

void ApplyLanguage(AppState* app, int offset) {
    // Must come first: the LoadText calls below are meant to give texts of the new language, and
    // they take no language argument of their own.
    SetLanguageOffset(offset);
    UpdateWindowTitle(app);
    // Each part of the window is tested before it is labelled, so a part that has not been created
    // is passed over and the others still get their texts.
    if (app->file_list) {
        SetColumnTitle(app->file_list, 0, LoadText(kTextNameColumn));
        SetColumnTitle(app->file_list, 1, LoadText(kTextSizeColumn));
        SetColumnTitle(app->file_list, 2, LoadText(kTextTimeColumn));
        SetColumnTitle(app->file_list, kDateTakenColumn, LoadText(kTextDateTakenColumn));
        SetColumnTitle(app->file_list, kRatingColumn, LoadText(kTextRating));
        SetColumnTitle(app->file_list, kPairColumn, LoadText(kTextPairColumn));
    }
    if (app->info_pane) {
        SetColumnTitle(app->info_pane, 0, LoadText(kTextParameterColumn));
        SetColumnTitle(app->info_pane, 1, LoadText(kTextValueColumn));
    }
    // The text goes by position, so the tabs must stand in the order of kTabTexts.
    if (HWND tab = TabControl(app))
        for (int i = 0; i < 6; ++i) SetTabText(tab, i, LoadText(kTabTexts[i]));
    if (app->page_panel) {
        // The labels are looked up by id in the panel; an id without a control there is skipped,
        // so the table may name controls that are not present.
        for (const Label& label : kPageLabels)
            if (HWND control = GetDlgItem(app->page_panel, label.control))
                SetWindowTextW(control, Utf8ToWide(LoadText(label.text)).c_str());
        // These two lists get their entries from their own functions, not from kPageLabels. The
        // stored settings are handed in so that the lists can be filled with the current choice
        // known.
        FillEdgeBlocksList(app->page_panel, app->edge_blocks);
        FillFilterList(app->page_panel, app->list_filter);
    }
    // These two calls stand last, when the titles, tabs and labels already carry the new texts, so
    // a layout that measures them sees the final lengths.
    LabelListStrip(app);
    RelayOutForTexts(app);
}
