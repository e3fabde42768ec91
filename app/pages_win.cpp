// The command pages: the controls of the six tab pages, page switching, the
// owner-drawn frames and links, the image commands' enabling and the number
// field filter (Win32 user interface).
#include "app/pages_win.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/child_control_win.h"
#include "app/control_ids.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "platform/holders_win.h"
#include "rules/file_list_text.h"

namespace {

// Builds and runs the tab pages from one table, with all their controls as children of a single
// panel. CreatePageControls makes each control at its table position and fills it from the state;
// LayOutPageControls then measures the texts and moves the controls to their places at the
// window's DPI, which also sets the width PagePanelWidth reports. ShowPageControls switches pages
// by showing one page's controls and hiding the rest. Drawing, enabling and field filtering find
// their controls by id, so an id has to be in both the table and a page list to take full part.
enum class Kind {
    Button,        // push button, tab stop, sunken
    BitmapButton,  // push button showing a bitmap resource
    CheckBox,
    TextField,       // edit, tab stop, sunken, no horizontal scrolling; limit = characters
    ScrollingField,  // the same, scrolling sideways for a text longer than the field
    NumberField,     // centred edit, tab stop, sunken
    DigitsField,     // number field with the digits-only style
    DropList,
    Label,
    CentredLabel,
    Line,
    Frame,  // owner-drawn group frame
    Link,   // owner-drawn static reporting clicks
    DatePicker,
    TimePicker,
    FolderField,   // read-only, scrolling, border, sunken, no tab stop
    BrowseButton,  // push button without tab stop, sunken
};

// Positions and sizes are in pixels at 96 DPI, measured from the panel's corner. For a drop list
// the height includes the opened list, not just the box.
struct PageControl {
    int id;
    Kind kind;
    int x, y, width, height;
    // Zero leaves the control's own limit alone.
    int limit;          // text fields: at most this many characters
    // The kind decides how this is read: a bitmap button loads it as a resource, and other kinds
    // show it as text. Null means neither.
    const char* start;  // initial text, or the bitmap resource name
};

// Every control of the six pages, page by page and row by row.
const PageControl kPageControls[] = {
    // Page 0, "Name".
    {IDC_UPPER_CASE_EXTENSION, Kind::Button, 0, 0, 164, 24, 0, nullptr},
    {IDC_LOWER_CASE_EXTENSION, Kind::Button, 166, 0, 164, 24, 0, nullptr},
    {IDC_NAME_PAGE_LINE_1, Kind::Line, 0, 30, 330, 2, 0, nullptr},
    {IDC_RENUMBER, Kind::Button, 0, 37, 164, 24, 0, nullptr},
    {IDC_OFFSET_LABEL, Kind::CentredLabel, 166, 40, 45, 16, 0, nullptr},
    {IDC_OFFSET_FIELD, Kind::DigitsField, 211, 37, 45, 24, 0, "1"},
    {IDC_NAME_PAGE_LINE_2, Kind::Line, 0, 70, 330, 2, 0, nullptr},
    {IDC_PREFIX, Kind::Button, 0, 79, 164, 24, 0, nullptr},
    {IDC_PREFIX_FIELD, Kind::TextField, 166, 79, 164, 24, 255, ""},
    {IDC_SUFFIX, Kind::Button, 0, 107, 164, 24, 0, nullptr},
    {IDC_SUFFIX_FIELD, Kind::TextField, 166, 107, 164, 24, 255, ""},
    {IDC_STRIP_FIRST, Kind::Button, 0, 135, 68, 24, 0, nullptr},
    {IDC_STRIP_FIRST_LABEL, Kind::CentredLabel, 68, 139, 45, 16, 0, nullptr},
    {IDC_STRIP_FIRST_FIELD, Kind::DigitsField, 114, 135, 51, 24, 0, "0"},
    {IDC_STRIP_FIRST_UNIT, Kind::Label, 170, 139, 160, 16, 0, nullptr},
    {IDC_STRIP_LAST, Kind::Button, 0, 163, 68, 24, 0, nullptr},
    {IDC_STRIP_LAST_LABEL, Kind::CentredLabel, 68, 166, 45, 16, 0, nullptr},
    {IDC_STRIP_LAST_FIELD, Kind::DigitsField, 114, 163, 51, 24, 0, "0"},
    {IDC_STRIP_LAST_UNIT, Kind::Label, 170, 166, 160, 16, 0, nullptr},
    {IDC_PATTERN_RENAME, Kind::Button, 0, 190, 124, 24, 0, nullptr},
    {IDC_PATTERN_FIELD, Kind::ScrollingField, 126, 190, 100, 24, 255, "%Y%m%d_%H%M%S"},
    {IDC_UNDO_NAME_PAGE, Kind::Button, 228, 190, 102, 24, 0, nullptr},
    // Page 1, "Image".
    {IDC_QUANT_TABLE_BOX, Kind::DropList, 0, 0, 50, 100, 0, nullptr},
    {IDC_SHOW_QUANT_TABLE, Kind::Button, 50, 0, 280, 24, 0, nullptr},
    {IDC_MIRROR_X, Kind::BitmapButton, 0, 30, 28, 28, 0, "MirrorX"},
    {IDC_MIRROR_Y, Kind::BitmapButton, 30, 30, 28, 28, 0, "MirrorY"},
    {IDC_ROTATE_LEFT, Kind::BitmapButton, 60, 30, 28, 28, 0, "Rotate270"},
    {IDC_ROTATE_HALF, Kind::BitmapButton, 90, 30, 28, 28, 0, "Rotate180"},
    {IDC_ROTATE_RIGHT, Kind::BitmapButton, 120, 30, 28, 28, 0, "Rotate90"},
    {IDC_ROTATE_UPRIGHT, Kind::BitmapButton, 150, 30, 28, 28, 0, "RotateUpright"},
    // The rotations' settings, under the buttons they act on: the Settings
    // page has no free row in a page panel of the usual height.
    {IDC_UPRIGHT_BOX, Kind::CheckBox, 0, 70, 330, 16, 0, nullptr},
    {IDC_EDGE_BLOCKS_LABEL, Kind::Label, 0, 97, 90, 16, 0, nullptr},
    {IDC_EDGE_BLOCKS_LIST, Kind::DropList, 90, 94, 240, 100, 0, nullptr},
    // Going through a folder: the Recycle Bin, and copies and moves to a folder.
    {IDC_DELETE, Kind::Button, 0, 126, 164, 24, 0, nullptr},
    {IDC_DELETE_REJECTED, Kind::Button, 166, 126, 164, 24, 0, nullptr},
    {IDC_COPY_TO, Kind::Button, 0, 154, 164, 24, 0, nullptr},
    {IDC_MOVE_TO, Kind::Button, 166, 154, 164, 24, 0, nullptr},
    {IDC_FILTER_LABEL, Kind::Label, 0, 189, 90, 16, 0, nullptr},
    {IDC_FILTER_LIST, Kind::DropList, 90, 186, 240, 200, 0, nullptr},
    // Page 2, "Time".
    {IDC_SET_CURRENT_TIME, Kind::Button, 0, 0, 330, 24, 0, nullptr},
    {IDC_DATE_PICKER, Kind::DatePicker, 0, 30, 82, 24, 0, nullptr},
    {IDC_TIME_PICKER, Kind::TimePicker, 84, 30, 82, 24, 0, nullptr},
    {IDC_SET_TIME, Kind::Button, 168, 30, 162, 24, 0, nullptr},
    {IDC_TIME_PAGE_LINE, Kind::Line, 0, 59, 330, 2, 0, nullptr},
    {IDC_YEAR_LABEL, Kind::Label, 0, 65, 38, 16, 0, nullptr},
    {IDC_MONTH_LABEL, Kind::Label, 38, 65, 38, 16, 0, nullptr},
    {IDC_DAY_LABEL, Kind::Label, 76, 65, 38, 16, 0, nullptr},
    {IDC_HOUR_LABEL, Kind::Label, 114, 65, 38, 16, 0, nullptr},
    {IDC_MINUTE_LABEL, Kind::Label, 152, 65, 38, 16, 0, nullptr},
    {IDC_SECOND_LABEL, Kind::Label, 190, 65, 38, 16, 0, nullptr},
    {IDC_YEAR_FIELD, Kind::NumberField, 0, 81, 38, 24, 0, "0"},
    {IDC_MONTH_FIELD, Kind::NumberField, 38, 81, 38, 24, 0, "0"},
    {IDC_DAY_FIELD, Kind::NumberField, 76, 81, 38, 24, 0, "0"},
    {IDC_HOUR_FIELD, Kind::NumberField, 114, 81, 38, 24, 0, "0"},
    {IDC_MINUTE_FIELD, Kind::NumberField, 152, 81, 38, 24, 0, "0"},
    {IDC_SECOND_FIELD, Kind::NumberField, 190, 81, 38, 24, 0, "0"},
    {IDC_REPAIR_TIME, Kind::Button, 228, 81, 102, 24, 0, nullptr},
    {IDC_SET_TIME_FROM_DATE_TAKEN, Kind::Button, 0, 111, 330, 24, 0, nullptr},
    {IDC_UNDO_TIME_PAGE, Kind::Button, 0, 139, 164, 24, 0, nullptr},
    {IDC_SHIFT_DATE_TAKEN, Kind::Button, 166, 139, 164, 24, 0, nullptr},
    {IDC_FROM_REFERENCE_PHOTO, Kind::Button, 166, 167, 164, 24, 0, nullptr},
    // Page 3, "Metadata".
    {IDC_EXIF_FRAME, Kind::Frame, 0, -2, 330, 105, 0, nullptr},
    {IDC_SAVE_EXIF, Kind::Button, 8, 13, 156, 24, 0, nullptr},
    {IDC_REPLACE_EXIF_FROM_FILE, Kind::Button, 166, 13, 156, 24, 0, nullptr},
    {IDC_COPY_EXIF, Kind::Button, 8, 43, 156, 24, 0, nullptr},
    {IDC_REPLACE_EXIF_FROM_CLIPBOARD, Kind::Button, 166, 43, 156, 24, 0, nullptr},
    {IDC_EXPORT_LIST, Kind::Button, 8, 73, 156, 24, 0, nullptr},
    {IDC_COPY_FOR_SHARING, Kind::Button, 166, 73, 156, 24, 0, nullptr},
    {IDC_SHARE_PERSONAL_BOX, Kind::CheckBox, 0, 110, 330, 16, 0, nullptr},
    // Page 4, "Settings".
    {IDC_LANGUAGE_LABEL, Kind::Label, 0, 3, 60, 15, 0, nullptr},
    {IDC_LANGUAGE_BOX, Kind::DropList, 60, 0, 270, 100, 0, nullptr},
    {IDC_PREVIEW_BOX, Kind::CheckBox, 0, 30, 330, 16, 0, nullptr},
    {IDC_IMAGE_DATA_BOX, Kind::CheckBox, 0, 50, 330, 16, 0, nullptr},
    {IDC_METADATA_BOX, Kind::CheckBox, 0, 70, 330, 16, 0, nullptr},
    {IDC_HISTOGRAM_BOX, Kind::CheckBox, 0, 90, 164, 16, 0, nullptr},
    {IDC_READABLE_VALUES_BOX, Kind::CheckBox, 166, 90, 164, 16, 0, nullptr},
    {IDC_AUTO_DOWNLOAD_BOX, Kind::CheckBox, 0, 110, 330, 16, 0, nullptr},
    {IDC_DOWNLOAD_FOLDER_FIELD, Kind::FolderField, 20, 130, 230, 24, 0, nullptr},
    {IDC_BROWSE_DOWNLOAD_FOLDER, Kind::BrowseButton, 250, 130, 80, 24, 0, nullptr},
    {IDC_DATE_FORMAT_LABEL, Kind::Label, 20, 158, 140, 16, 0, nullptr},
    {IDC_DATE_FORMAT_FIELD, Kind::TextField, 160, 154, 170, 24, 63, nullptr},
    {IDC_FOLDER_FROM_DATE_TAKEN_BOX, Kind::CheckBox, 20, 182, 310, 16, 0, nullptr},
    {IDC_CONFIRM_ALL_FILES_BOX, Kind::CheckBox, 0, 204, 330, 16, 0, nullptr},
    // Page 5, "About".
    {IDC_PRODUCT_FRAME, Kind::Frame, 0, 0, 330, 80, 0, nullptr},
    {IDC_AUTHOR_FRAME, Kind::Frame, 0, 85, 330, 115, 0, nullptr},
    {IDC_ABOUT_LINE_1, Kind::CentredLabel, 8, 8, 314, 15, 0, nullptr},
    {IDC_ABOUT_LINE_2, Kind::CentredLabel, 8, 23, 314, 15, 0, nullptr},
    {IDC_ABOUT_LINE_3, Kind::CentredLabel, 8, 38, 314, 15, 0, nullptr},
    {IDC_ABOUT_LINE_4, Kind::CentredLabel, 8, 53, 314, 15, 0, nullptr},
    {IDC_ABOUT_LINE_5, Kind::CentredLabel, 8, 93, 314, 15, 0, nullptr},
    {IDC_ABOUT_LINE_6, Kind::CentredLabel, 8, 108, 314, 15, 0, nullptr},
    {IDC_ABOUT_LINE_7, Kind::CentredLabel, 8, 123, 314, 15, 0, nullptr},
    {IDC_ABOUT_LINE_8, Kind::CentredLabel, 8, 138, 314, 15, 0, nullptr},
    {IDC_EMAIL_LINK, Kind::Link, 8, 153, 314, 15, 0, nullptr},
    {IDC_WEB_LINK, Kind::Link, 8, 168, 314, 15, 0, nullptr},
};

// Page membership in the order ShowPageControls walks it; each list ends at -1.
// clang-format off
const int kPage0[] = {IDC_UPPER_CASE_EXTENSION, IDC_LOWER_CASE_EXTENSION, IDC_NAME_PAGE_LINE_1,
                      IDC_RENUMBER, IDC_OFFSET_LABEL, IDC_OFFSET_FIELD, IDC_NAME_PAGE_LINE_2,
                      IDC_PREFIX, IDC_PREFIX_FIELD, IDC_SUFFIX, IDC_SUFFIX_FIELD, IDC_STRIP_FIRST,
                      IDC_STRIP_FIRST_FIELD, IDC_STRIP_FIRST_LABEL, IDC_STRIP_FIRST_UNIT,
                      IDC_STRIP_LAST, IDC_STRIP_LAST_FIELD, IDC_STRIP_LAST_LABEL,
                      IDC_STRIP_LAST_UNIT, IDC_PATTERN_RENAME, IDC_PATTERN_FIELD,
                      IDC_UNDO_NAME_PAGE, -1};
// Membership is kept apart from the table. A control whose id is in no list is still created, but
// PageOf gives -1 for it, so it is neither laid out nor counted in the height, and switching pages
// does not touch it.
const int kPage1[] = {IDC_QUANT_TABLE_BOX, IDC_SHOW_QUANT_TABLE, IDC_MIRROR_X, IDC_MIRROR_Y,
                      IDC_ROTATE_RIGHT, IDC_ROTATE_HALF, IDC_ROTATE_LEFT, IDC_ROTATE_UPRIGHT,
                      IDC_UPRIGHT_BOX, IDC_EDGE_BLOCKS_LABEL, IDC_EDGE_BLOCKS_LIST, IDC_DELETE,
                      IDC_DELETE_REJECTED, IDC_COPY_TO, IDC_MOVE_TO, IDC_FILTER_LABEL,
                      IDC_FILTER_LIST, -1};
const int kPage2[] = {IDC_YEAR_LABEL, IDC_YEAR_FIELD, IDC_MONTH_LABEL, IDC_MONTH_FIELD,
                      IDC_DAY_LABEL, IDC_DAY_FIELD, IDC_HOUR_LABEL, IDC_HOUR_FIELD,
                      IDC_MINUTE_LABEL, IDC_MINUTE_FIELD, IDC_SECOND_LABEL, IDC_SECOND_FIELD,
                      IDC_REPAIR_TIME, IDC_TIME_PAGE_LINE, IDC_SET_CURRENT_TIME, IDC_DATE_PICKER,
                      IDC_TIME_PICKER, IDC_SET_TIME, IDC_SET_TIME_FROM_DATE_TAKEN,
                      IDC_UNDO_TIME_PAGE, IDC_SHIFT_DATE_TAKEN, IDC_FROM_REFERENCE_PHOTO, -1};
const int kPage3[] = {IDC_EXIF_FRAME, IDC_SAVE_EXIF, IDC_REPLACE_EXIF_FROM_FILE, IDC_COPY_EXIF,
                      IDC_REPLACE_EXIF_FROM_CLIPBOARD, IDC_EXPORT_LIST, IDC_COPY_FOR_SHARING,
                      IDC_SHARE_PERSONAL_BOX, -1};
const int kPage4[] = {IDC_LANGUAGE_LABEL, IDC_LANGUAGE_BOX, IDC_PREVIEW_BOX, IDC_IMAGE_DATA_BOX,
                      IDC_METADATA_BOX, IDC_HISTOGRAM_BOX, IDC_AUTO_DOWNLOAD_BOX,
                      IDC_DOWNLOAD_FOLDER_FIELD, IDC_BROWSE_DOWNLOAD_FOLDER, IDC_DATE_FORMAT_FIELD,
                      IDC_DATE_FORMAT_LABEL, IDC_FOLDER_FROM_DATE_TAKEN_BOX,
                      IDC_CONFIRM_ALL_FILES_BOX, IDC_READABLE_VALUES_BOX, -1};
const int kPage5[] = {IDC_ABOUT_LINE_1, IDC_ABOUT_LINE_2, IDC_ABOUT_LINE_3, IDC_ABOUT_LINE_4,
                      IDC_ABOUT_LINE_5, IDC_ABOUT_LINE_6, IDC_ABOUT_LINE_7, IDC_ABOUT_LINE_8,
                      IDC_EMAIL_LINK, IDC_WEB_LINK, IDC_PRODUCT_FRAME, IDC_AUTHOR_FRAME, -1};
// clang-format on
const int* const kPages[kPageCount] = {kPage0, kPage1, kPage2, kPage3, kPage4, kPage5};

const DWORD kSunken = WS_EX_CLIENTEDGE;

// Sets the window class and the styles that set one kind apart. The extended style is cleared
// first, so a kind that names none gets a flat control.
void ClassAndStyle(Kind kind, const wchar_t** cls, DWORD* style, DWORD* ex_style) {
    *ex_style = 0;
    switch (kind) {
        case Kind::Button:
            *cls = L"BUTTON", *style = BS_PUSHBUTTON | WS_TABSTOP, *ex_style = kSunken;
            break;
        case Kind::BitmapButton:
            *cls = L"BUTTON", *style = BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, *ex_style = kSunken;
            break;
        case Kind::CheckBox:
            *cls = L"BUTTON", *style = BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
        case Kind::TextField:
            *cls = L"EDIT", *style = ES_LEFT | WS_TABSTOP, *ex_style = kSunken;
            break;
        case Kind::ScrollingField:
            *cls = L"EDIT", *style = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, *ex_style = kSunken;
            break;
        // Without ES_NUMBER the edit accepts a typed minus sign, as a time shift needs;
        // FilterNumericField removes the other characters afterwards. It recognises the field by
        // ES_CENTER, so the centring is more than looks.
        case Kind::NumberField:
            *cls = L"EDIT", *style = ES_CENTER | WS_TABSTOP, *ex_style = kSunken;
            break;
        case Kind::DigitsField:
            *cls = L"EDIT", *style = ES_CENTER | ES_NUMBER | WS_TABSTOP, *ex_style = kSunken;
            break;
        case Kind::DropList:
            *cls = L"COMBOBOX", *style = CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL,
            *ex_style = kSunken;
            break;
        case Kind::Label:
            *cls = L"STATIC", *style = SS_LEFT;
            break;
        case Kind::CentredLabel:
            *cls = L"STATIC", *style = SS_CENTER;
            break;
        case Kind::Line:
            *cls = L"STATIC", *style = SS_ETCHEDHORZ;
            break;
        // The owner-draw style makes the system send WM_DRAWITEM to the panel, which ends in
        // DrawFrame. There is no tab stop, so the keyboard passes over the frame.
        case Kind::Frame:
            *cls = L"BUTTON", *style = BS_OWNERDRAW;
            break;
        // SS_NOTIFY is what lets a static control take the mouse. Without it there would be
        // neither click notifications nor the WM_SETCURSOR that LinkProc answers.
        case Kind::Link:
            *cls = L"STATIC", *style = SS_OWNERDRAW | SS_NOTIFY;
            break;
        case Kind::DatePicker:
            *cls = DATETIMEPICK_CLASSW, *style = DTS_SHORTDATEFORMAT | WS_TABSTOP,
            *ex_style = kSunken;
            break;
        case Kind::TimePicker:
            *cls = DATETIMEPICK_CLASSW, *style = DTS_TIMEFORMAT | WS_TABSTOP, *ex_style = kSunken;
            break;
        case Kind::FolderField:
            *cls = L"EDIT", *style = ES_READONLY | ES_AUTOHSCROLL | WS_BORDER, *ex_style = kSunken;
            break;
        case Kind::BrowseButton:
            *cls = L"BUTTON", *style = BS_PUSHBUTTON, *ex_style = kSunken;
            break;
    }
}

// The data is attached to the index the box returns. A negative index means that the entry could
// not be added, and there is then nothing to attach to. The boxes are made without sorting, so
// entries stay in the order they were added.
void AddEntry(HWND box, const char* text, LPARAM data) {
    std::wstring wide = Utf8ToWide(text);
    LRESULT index = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    if (index >= 0) SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

// A null text, such as a setting that was never filled in, empties the control.
void SetText(HWND control, const char* text) {
    SetWindowTextW(control, Utf8ToWide(text ? text : "").c_str());
}

void Check(HWND panel, int id, bool on) {
    CheckDlgButton(panel, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// The links show "LinkCursor" while the mouse is over them.
LRESULT CALLBACK LinkProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                          DWORD_PTR cursor) {
    // Returning TRUE ends the cursor handling; the default processing would set the arrow again.
    // If the cursor could not be loaded, the reference data is 0 and the message takes the usual
    // way.
    if (message == WM_SETCURSOR && cursor) {
        SetCursor(reinterpret_cast<HCURSOR>(cursor));
        return TRUE;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

void DrawFrame(const DRAWITEMSTRUCT* item) {
    wchar_t text[63] = L"";
    GetWindowTextW(item->hwndItem, text, 63);
    RECT r = item->rcItem;
    // With a title the upper edge moves down, so that the line runs behind the title text instead
    // of above it.
    if (text[0]) r.top += 6;
    DrawEdge(item->hDC, &r, EDGE_ETCHED, BF_RECT);
    if (text[0]) {
        // The opaque background in the panel's face colour wipes out the piece of edge under the
        // title. That is why the edge is drawn first and the text second.
        SetBkMode(item->hDC, OPAQUE);
        SetBkColor(item->hDC, GetSysColor(COLOR_BTNFACE));
        TextOutW(item->hDC, item->rcItem.left + 8, item->rcItem.top, text, lstrlenW(text));
    }
}

// Paints the whole item itself: background, centred text and an underline as long as the text. The
// measured width is needed for the underline alone, since DrawTextW does its own centring.
void DrawLink(const DRAWITEMSTRUCT* item, HBRUSH face_brush) {
    wchar_t text[255] = L"";
    GetWindowTextW(item->hwndItem, text, 255);
    RECT r = item->rcItem;
    const COLORREF kLinkColour = RGB(0, 0, 192);
    FillRect(item->hDC, &r, face_brush ? face_brush : GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, kLinkColour);
    SIZE extent = {};
    int length = lstrlenW(text);
    GetTextExtentPoint32W(item->hDC, text, length, &extent);
    int w = extent.cx;
    int full = r.right - r.left;
    DrawTextW(item->hDC, text, length, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, kLinkColour));
    // Declared after the pen, so it is destroyed before it: a pen still selected into a device
    // context cannot be deleted.
    SelectedObject selected(item->hDC, pen.Get());
    // The line is centred like the text. In a link 314 wide, a text of 100 gives a line from 107
    // to 207, counted from the left edge.
    MoveToEx(item->hDC, r.left + (full - w) / 2, r.bottom - 1, nullptr);
    LineTo(item->hDC, r.left + (full + w) / 2, r.bottom - 1);
}

// --- layout that fits its texts ----------------------------------------------
//
// The table above is the layout at 96 DPI for texts that fit. At the window's
// DPI every coordinate is scaled, and a control whose text needs more room
// than its scaled width grows: everything of its page that starts at or right
// of its right edge moves by the growth, and controls reaching the page's
// right edge (x + width = 330) stretch to the widest page.

constexpr int kLineHeight = 2;  // of an etched line, in pixels at every DPI

// MulDiv rounds to the nearest pixel: 24 becomes 30 at 120 DPI, and 45 becomes 68 at 144 DPI. At
// 96 DPI values stay as they are.
int Scaled(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}

// Searches the page lists and gives -1 for an id in none of them, which callers take as a sign to
// skip the control.
int PageOf(int id) {
    for (int page = 0; page < kPageCount; ++page)
        for (const int* member = kPages[page]; *member >= 0; ++member)
            if (*member == id) return page;
    return -1;
}

// Longer texts are cut at 511 characters, the buffer less its closing zero.
std::wstring TextOf(HWND control) {
    wchar_t text[512] = L"";
    GetWindowTextW(control, text, 512);
    return text;
}

// With prefix set, an ampersand counts as the mark of an access key and takes no width, as buttons
// and labels show it. Without it, ampersands are measured as ordinary characters.
int TextWidth(HDC dc, const std::wstring& text, bool prefix) {
    if (text.empty()) return 0;
    RECT r = {0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | (prefix ? 0 : DT_NOPREFIX));
    return r.right - r.left;
}

// The widest text a date or time picker shows: a sample date and time with
// two-digit parts everywhere, in the user's formats.
std::wstring PickerSample(Kind kind) {
    // The third value is the day of the week, which the formatting works out from the date itself;
    // the others give 28 December 2026, 22:58:58.
    SYSTEMTIME sample = {2026, 12, 0, 28, 22, 58, 58, 0};
    wchar_t text[128] = L"";
    if (kind == Kind::DatePicker)
        GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &sample, nullptr, text, 128);
    else
        GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &sample, nullptr, text, 128);
    return text;
}

// The width a control needs to show its whole text at the DC's font; 0 for
// controls whose width does not follow a text.
int NeededWidth(HDC dc, const PageControl& c, HWND control, int dpi) {
    // A sunken control loses the edge's thickness on its left and on its right.
    int edge = 2 * GetSystemMetrics(SM_CXEDGE);
    switch (c.kind) {
        case Kind::Button:
        case Kind::BrowseButton:
            // Adds 6 units of padding on each side. With an edge of 2 pixels at 96 DPI, a text 100
            // wide needs 100 + 4 + 12 = 116.
            return TextWidth(dc, TextOf(control), true) + edge + 2 * Scaled(6, dpi);
        case Kind::CheckBox:
            // The extra room holds the check square and the gap before the text.
            return TextWidth(dc, TextOf(control), true) + Scaled(20, dpi);
        case Kind::Label:
        case Kind::CentredLabel:
            // A gap after the text, so that it does not run into the text of
            // the label or field beside it.
            return TextWidth(dc, TextOf(control), true) + Scaled(6, dpi);
        case Kind::Frame:
            return TextWidth(dc, TextOf(control), false) + Scaled(20, dpi);
        case Kind::Link:
            return TextWidth(dc, TextOf(control), false) + Scaled(2, dpi);
        case Kind::ScrollingField:
            // Its whole default text ("%Y%m%d_%H%M%S" of the pattern).
            return c.start ? TextWidth(dc, Utf8ToWide(c.start), false) + edge + Scaled(8, dpi) : 0;
        case Kind::DatePicker:
        case Kind::TimePicker:
            // The text with a space of slack, the drop button or the up-down
            // arrows, and the edges.
            return TextWidth(dc, PickerSample(c.kind) + L"  ", false) +
                   GetSystemMetrics(SM_CXVSCROLL) + edge + Scaled(8, dpi);
        // For these kinds LayOutPageControls sees no growth, and at the right edge it falls back
        // on a share of the table width.
        default:
            return 0;
    }
}

// The panel's width in pixels at the current DPI. It holds the 96 DPI width until
// LayOutPageControls has run for the first time, so a caller that needs the real width has to ask
// after that.
int g_panel_width = kPagePanelWidth;

}  // namespace

// The lower edge of the lowest control on any page, in 96 DPI units, so a caller has to scale it.
// With the present table that is 220, from the check box at 204 with height 16 on the Settings
// page.
int PagesHeight() {
    // A drop list's height includes its list; the box itself is 24 high.
    int bottom = 0;
    // Counting the whole height of the filter list, 186 + 200, would give 386 and leave an empty
    // strip under the pages.
    for (const PageControl& c : kPageControls)
        if (PageOf(c.id) >= 0)
            bottom = std::max(bottom, c.y + (c.kind == Kind::DropList ? 24 : c.height));
    return bottom;
}

int PagePanelWidth() {
    return g_panel_width;
}

// Falls back step by step: the window's own DPI, then the screen's, then 96, so the result is
// never 0 and can be used for scaling directly.
int WindowDpi(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up at run time, once, because older systems lack the function and a direct import
    // would keep the program from starting there.
    static auto dpi_for_window = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    // Zero stands for a missing window, a missing function and a failed call alike; all three lead
    // to the screen's value.
    UINT dpi = window && dpi_for_window ? dpi_for_window(window) : 0;
    if (dpi == 0) {
        WindowDc screen(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(screen.Get(), LOGPIXELSX));
    }
    return dpi ? static_cast<int>(dpi) : 96;
}

// Works in three passes: measure which controls outgrow their width, find the panel width that
// suits every page, then move the controls. Each run starts from the table and not from the
// present positions, so it can be repeated after a language or DPI change without growth adding
// up. The texts, the font and state->dpi have to be up to date before the call.
void LayOutPageControls(AppState* state) {
    HWND panel = state->page_panel;
    if (!panel) return;
    int dpi = state->dpi;
    // Growth at the right edges of the table, with the rows it happens in.
    // A control that reaches the right edge does not push anything: it may
    // give up room down to what its text needs (two thirds of its width when
    // it shows none).
    struct Growth {
        // The edge and the rows are in table units, while the extra room is in pixels at the
        // current DPI. Keep the two apart: positions are compared in table units, and the extra is
        // added only after scaling.
        int page, edge, extra, top, bottom;
    };
    std::vector<Growth> growth;
    // Also in pixels, and measured without the control's left position.
    std::map<int, int> least;  // by id: the least width of a control at the right edge
    {
        WindowDc dc(panel);
        // Texts have to be measured in the font the controls use; a fresh device context has the
        // system font selected.
        SelectedObject font(dc.Get(), state->app_font);
        for (const PageControl& c : kPageControls) {
            int page = PageOf(c.id);
            HWND control = GetDlgItem(panel, c.id);
            if (page < 0 || !control) continue;
            int needed = NeededWidth(dc.Get(), c, control, dpi);
            // For example, the second button of a row, at 166 with width 164, ends at 330 and is
            // handled here. The first one, ending at 164, can push it to the right.
            if (c.x + c.width >= kPagePanelWidth) {
                // A plain text field has no needed width, so one of 164 may shrink to 109 pixels
                // at 96 DPI before the panel has to widen.
                least[c.id] = needed > 0 ? needed : Scaled(c.width, dpi) * 2 / 3;
                continue;
            }
            // At 96 DPI, a Renumber button that needs 180 instead of 164 is entered with edge 164,
            // extra 16 and the rows 37 to 61.
            int extra = needed - Scaled(c.width, dpi);
            if (extra > 0) growth.push_back({page, c.x + c.width, extra, c.y, c.y + c.height});
        }
    }  // the panel's device context is given back before the controls move
    // How far a position of control c moves: the growth left of it in the
    // rows c lies in, the largest at each edge.
    auto shift = [&](const PageControl& c, int page, int position) {
        // Growth at one edge counts once, with its largest value: if two stacked controls ending
        // at the same edge grow by 10 and 16, a taller control beside both moves by 16, not 26.
        std::map<int, int> at_edge;
        // Only growth in overlapping rows counts. The Renumber button's 16 moves the offset label
        // and field in its row, but not the prefix field, which starts at 79, below row 61.
        for (const Growth& g : growth)
            if (g.page == page && g.edge <= position && g.top < c.y + c.height && c.y < g.bottom)
                at_edge[g.edge] = std::max(at_edge[g.edge], g.extra);
        int total = 0;
        // Different edges add up, since each grown control pushes what lies to its right: growth
        // at 38 and at 76 both move a field that starts at 76.
        for (const auto& [edge, extra] : at_edge) total += extra;
        return total;
    };
    // The starting value is also the lower bound, so short texts never make the panel narrower
    // than the scaled table.
    int panel_width = Scaled(kPagePanelWidth, dpi);
    for (const PageControl& c : kPageControls) {
        int page = PageOf(c.id);
        if (page < 0 || !GetDlgItem(panel, c.id)) continue;
        int right = c.x + c.width;
        int x = Scaled(c.x, dpi) + shift(c, page, c.x);
        // A control at the right edge asks for its left position plus its least width; any other
        // asks for its own moved right edge.
        int needs =
            right >= kPagePanelWidth ? x + least[c.id] : Scaled(right, dpi) + shift(c, page, right);
        // One maximum over all pages, so the panel keeps its width when another tab is chosen.
        panel_width = std::max(panel_width, needs);
    }
    for (const PageControl& c : kPageControls) {
        int page = PageOf(c.id);
        HWND control = GetDlgItem(panel, c.id);
        if (page < 0 || !control) continue;
        int right = c.x + c.width;
        // A control's own growth lies at its right edge and so counts there, but not at its left
        // edge. The Renumber button grown by 16 goes from 0 to 180 at 96 DPI, and the label from
        // 166 starts at 182, which keeps the gap of 2.
        int x = Scaled(c.x, dpi) + shift(c, page, c.x);
        int x_end =
            right >= kPagePanelWidth ? panel_width : Scaled(right, dpi) + shift(c, page, right);
        // Both edges scaled, so that rounding opens no gap and makes no overlap.
        int y = Scaled(c.y, dpi);
        // The same rule across a row: at 120 DPI the time fields, 38 wide, start at 0, 48, 95, 143
        // and 190. Rounding each width to 48 instead would put the fifth at 192.
        int height = Scaled(c.y + c.height, dpi) - y;
        if (c.kind == Kind::Line) {
            // An etched line is its two rows of edge, dark over light, at any
            // DPI: a row more would be client area the static never paints.
            y += (height - kLineHeight) / 2;
            // A line from 30 to 32 covers 60 to 64 at 192 DPI; it is moved to 61 and keeps 2 rows,
            // in the middle of its scaled place.
            height = kLineHeight;
        }
        // The stacking order must stay as it is, because CreatePageControls has put the frames
        // beneath the controls inside them.
        SetWindowPos(control, nullptr, x, y, x_end - x, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    g_panel_width = panel_width;
}

// Loads the button pictures again for the current DPI and swaps them in, leaving a button as it
// was when its control or picture is not available.
void ScaleBitmapButtons(AppState* state) {
    for (const PageControl& c : kPageControls) {
        if (c.kind != Kind::BitmapButton) continue;
        HWND control = GetDlgItem(state->page_panel, c.id);
        if (!control) continue;
        // Zero asks for the picture as CreatePageControls loads it. At other scales a size is
        // given and the picture is stretched to it, for example 24 pixels at 144 DPI.
        int size = state->dpi == 96 ? 0 : Scaled(16, state->dpi);
        HANDLE bitmap =
            LoadImageW(state->instance, Utf8ToWide(c.start).c_str(), IMAGE_BITMAP, size, size,
                       (size ? 0 : LR_DEFAULTSIZE) | LR_LOADMAP3DCOLORS | LR_VGACOLOR);
        if (!bitmap) continue;
        // The button hands back the picture it showed before, and that one is the caller's to
        // delete. It is deleted only after the swap, so the button never refers to a deleted
        // bitmap.
        auto old = reinterpret_cast<HGDIOBJ>(
            SendMessageW(control, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
        if (old && old != bitmap) DeleteObject(old);
    }
}

// Expects the panel to exist and the settings to be in the state, because the boxes and fields
// take their first values from there. Positions are the unscaled ones of the table, so
// LayOutPageControls has to follow before the pages look right at another DPI or with longer
// texts.
void CreatePageControls(AppState* state) {
    HWND panel = state->page_panel;
    HINSTANCE instance = state->instance;
    // Loaded this way, the cursor is shared by the system and must not be destroyed here. Each
    // link gets it as the reference data of its subclass.
    HCURSOR link_cursor = LoadCursorW(instance, L"LinkCursor");
    for (const PageControl& c : kPageControls) {
        const wchar_t* cls = L"STATIC";
        DWORD style = 0, ex_style = 0;
        ClassAndStyle(c.kind, &cls, &style, &ex_style);
        HWND control = CreateChildControl(state, ex_style, cls, "", style, c.x, c.y, c.width,
                                          c.height, panel, c.id, true);
        // A control that could not be made is left out and the rest go on; later code looks
        // controls up by id and has to cope with a missing one.
        if (!control) continue;
        if (c.limit > 0) SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        // The start value of these buttons names a resource, so this case has to be taken before
        // the one that would show it as text.
        if (c.kind == Kind::BitmapButton) {
            HANDLE bitmap = LoadImageW(instance, Utf8ToWide(c.start).c_str(), IMAGE_BITMAP, 0, 0,
                                       LR_DEFAULTSIZE | LR_LOADMAP3DCOLORS | LR_VGACOLOR);
            if (bitmap)
                SendMessageW(control, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        } else if (c.start) {
            // Setting an edit's text sends EN_CHANGE to the panel at once, so its handlers can run
            // while later controls of the table do not exist yet.
            SetText(control, c.start);
        }
        if (c.kind == Kind::Link)
            SetWindowSubclass(control, LinkProc, 1, reinterpret_cast<DWORD_PTR>(link_cursor));
    }

    HWND table_box = GetDlgItem(panel, IDC_QUANT_TABLE_BOX);
    for (const char* entry : {"0", "1", "2", "3"}) AddEntry(table_box, entry, 0);
    SendMessageW(table_box, CB_SETCURSEL, 0, 0);
    // The commands that need an image start disabled; EnableImageCommands switches this button and
    // the four below.
    EnableWindow(GetDlgItem(panel, IDC_SHOW_QUANT_TABLE), FALSE);
    for (int id : {IDC_SAVE_EXIF, IDC_REPLACE_EXIF_FROM_FILE, IDC_COPY_EXIF,
                   IDC_REPLACE_EXIF_FROM_CLIPBOARD})
        EnableWindow(GetDlgItem(panel, id), FALSE);

    HWND language_box = GetDlgItem(panel, IDC_LANGUAGE_BOX);
    AddEntry(language_box, LoadText(kTextEnglish), kEnglish);
    AddEntry(language_box, LoadText(kTextSlovenian), kSlovenian);
    int selected = -1;
    // The selection is found by the language stored with the entry, not by its place in the list.
    // If none matches, -1 leaves the box without a selection. The bound has to follow the number
    // of entries added above.
    for (int i = 0; i < 2; ++i)
        if (SendMessageW(language_box, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) ==
            LanguageOffset())
            selected = i;
    SendMessageW(language_box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    // Setting a check mark or a list selection from code sends no click or selection message, so
    // loading the settings here does not run their commands.
    Check(panel, IDC_PREVIEW_BOX, state->preview);
    Check(panel, IDC_IMAGE_DATA_BOX, state->show_image_data);
    Check(panel, IDC_METADATA_BOX, state->show_metadata);
    Check(panel, IDC_HISTOGRAM_BOX, state->histogram);
    Check(panel, IDC_AUTO_DOWNLOAD_BOX, state->auto_download);
    SetText(GetDlgItem(panel, IDC_DOWNLOAD_FOLDER_FIELD), state->auto_download_folder);
    SetText(GetDlgItem(panel, IDC_DATE_FORMAT_FIELD), state->date_format);
    Check(panel, IDC_FOLDER_FROM_DATE_TAKEN_BOX, state->download_name_from_date_taken);
    Check(panel, IDC_UPRIGHT_BOX, state->upright);
    FillEdgeBlocksList(panel, state->edge_blocks);
    FillFilterList(panel, state->list_filter);
    Check(panel, IDC_CONFIRM_ALL_FILES_BOX, state->confirm_all_files);
    Check(panel, IDC_READABLE_VALUES_BOX, state->readable_values);

    // The frames lie under the controls drawn inside them.
    for (int id : {IDC_EXIF_FRAME, IDC_PRODUCT_FRAME, IDC_AUTHOR_FRAME})
        SetWindowPos(GetDlgItem(panel, id), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Can be called again after a language switch: the old entries are removed before the texts are
// loaded anew, and the caller passes the selection because emptying the box loses it.
void FillEdgeBlocksList(HWND panel, int selected) {
    HWND box = GetDlgItem(panel, IDC_EDGE_BLOCKS_LIST);
    if (!box) return;
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    // The texts must have consecutive ids in the order of the setting's values, since a choice
    // serves as text offset, list position and stored data at once.
    for (int choice = 0; choice < 3; ++choice)
        AddEntry(box, LoadText(kTextEdgeBlocksKeep + choice), choice);
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Works like FillEdgeBlocksList: entry number, stored data and filter value are the same number,
// so the texts from kTextFilterAll on must follow the order of the filters.
void FillFilterList(HWND panel, int selected) {
    HWND box = GetDlgItem(panel, IDC_FILTER_LIST);
    if (!box) return;
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    for (int choice = 0; choice < kListFilterCount; ++choice)
        AddEntry(box, LoadText(kTextFilterAll + choice), choice);
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Has to be called after the tab selection changes, as it reads the selected page from the tab
// control. With no tab selected the index is -1, which matches no page, so everything is hidden.
void ShowPageControls(HWND tab, HWND panel) {
    int selected = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
    for (int page = 0; page < kPageCount; ++page)
        for (const int* id = kPages[page]; *id >= 0; ++id) {
            HWND control = GetDlgItem(panel, *id);
            if (control) ShowWindow(control, page == selected ? SW_SHOW : SW_HIDE);
        }
}

// Tells by the control's id what to paint, and answers false for an item that is not one of the
// pages' frames or links. The brush is used for the links' background; frames take the system's
// face colour.
bool DrawPageItem(const DRAWITEMSTRUCT* item, HBRUSH face_brush) {
    switch (item->CtlID) {
        case IDC_EXIF_FRAME:
        case IDC_PRODUCT_FRAME:
        case IDC_AUTHOR_FRAME:
            DrawFrame(item);
            return true;
        case IDC_EMAIL_LINK:
        case IDC_WEB_LINK:
            DrawLink(item, face_brush);
            return true;
        default:
            return false;
    }
}

// Replacing from the clipboard needs both an image to write to and metadata on the clipboard, so
// it is the one command with a condition of its own.
void EnableImageCommands(HWND panel, bool enable, bool clipboard_has_exif) {
    for (int id : {IDC_SAVE_EXIF, IDC_REPLACE_EXIF_FROM_FILE, IDC_COPY_EXIF, IDC_SHOW_QUANT_TABLE})
        EnableWindow(GetDlgItem(panel, id), enable);
    EnableWindow(GetDlgItem(panel, IDC_REPLACE_EXIF_FROM_CLIPBOARD), enable && clipboard_has_exif);
}

// Removes from a number field whatever is neither a digit nor the first minus sign, which also
// catches pasted text. It answers false only for the nested call its own correction causes; a
// missing field, or one that is not numeric, counts as dealt with.
bool FilterNumericField(HWND window, int id, bool* guard) {
    // SetWindowTextW below sends EN_CHANGE before it returns, which leads back here. The guard
    // ends that inner call at once.
    if (*guard) return false;
    HWND field = GetDlgItem(window, id);
    if (!field) return true;
    LONG style = GetWindowLongW(field, GWL_STYLE);
    // Either style marks a number field. The name and pattern fields are left-aligned without
    // ES_NUMBER, so their text is left alone.
    if (!(style & (ES_CENTER | ES_NUMBER))) return true;
    wchar_t text[1023] = L"";
    GetWindowTextW(field, text, 1023);
    wchar_t kept[1023];
    int n = 0;
    bool minus_seen = false;
    bool dropped = false;
    // For example, "-1a-2" becomes "-12": the first minus and the digits stay, while the letter
    // and the second minus are dropped.
    for (const wchar_t* p = text; *p; ++p) {
        bool keep = (*p >= L'0' && *p <= L'9') || (*p == L'-' && !minus_seen);
        if (*p == L'-') minus_seen = true;
        if (keep)
            kept[n++] = *p;
        else
            dropped = true;
    }
    kept[n] = 0;
    // The text is written back only if something was removed, so ordinary typing neither moves the
    // caret nor causes another change message.
    if (dropped) {
        *guard = true;
        DWORD start = 0, end = 0;
        // Read before the text is replaced, because setting the text puts the caret back at the
        // start.
        SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        SetWindowTextW(field, kept);
        // Steps back over the one typed character that was removed: a letter typed after "12"
        // leaves the caret at 3, and it returns to 2, behind the digits. At 0 it stays, as the
        // value is unsigned and would wrap around.
        if (start > 0) --start;
        if (end > 0) --end;
        SendMessageW(field, EM_SETSEL, start, end);
        *guard = false;
    }
    return true;
}

// Null until the information container exists, so callers can ask at any time during start-up and
// release.
HWND TabControl(const AppState* app) {
    return app->info_container ? GetDlgItem(app->info_container, IDC_PAGE_TABS) : nullptr;
}
