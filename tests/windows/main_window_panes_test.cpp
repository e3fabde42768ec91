// The main window as the user meets it: file list rows, sorting by column,
// the information pane, layout, page switching, the number filter, the
// language switch and the settings written on close.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/language_win.h"
#include "app/main_window_panes_win.h"
#include "app/pages_win.h"
#include "app/list_commands_win.h"
#include "app/control_ids.h"
#include "base/file_io.h"
#include "controls/data_display_win.h"
#include "controls/folder_tree_win.h"
#include "controls/histogram_window_win.h"
#include "controls/image_viewer_win.h"
#include "controls/splitter_win.h"
#include "controls/file_list_win.h"
#include "rules/file_list_text.h"
#include "metadata/info_rows.h"
#include "metadata/value_text.h"
#include "main_window_harness.h"
#include "support/jpeg_bytes.h"
#include "support/dpi_run_win.h"
#include "support/test_paths.h"

namespace {

// Stays valid from test to test, because a start overwrites the record in place.
AppState& g_app = *GetAppState();

// A small valid JPEG: JFIF, a comment, a one-component frame and a scan,
// padded after the end marker to the requested size.
Bytes SmallJpeg(size_t size = 0) {
    // The picture is 16 wide and 8 high, which the information pane's test relies on.
    Bytes bytes = Join({Soi(), Jfif(1, 2, 1, 72, 72), Segment(0xFE, Text("fixture")),
                        Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x00}), Eoi()});
    // Padding only ever lengthens the file, and the zeros lie behind the end marker, so the
    // picture is the same at any size. With the default 0 nothing is added.
    if (bytes.size() < size) bytes.resize(size, 0);
    return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    // Opened through the UTF-8 helper, since one of the fixture names is not ASCII.
    std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// Sets the last-write time to a local time (with the offset of that date).
void SetLocalWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour,
                       WORD minute, WORD second) {
    // The third member is the day of the week, which the conversion ignores. The milliseconds at
    // the end are 0.
    SYSTEMTIME st = {year, month, 0, day, hour, minute, second, 0};
    SYSTEMTIME universal;
    FILETIME utc;
    // The null argument means the machine's current time zone, so the list shows the given clock
    // time wherever the test runs.
    TzSpecificLocalTimeToSystemTime(nullptr, &st, &universal);
    SystemTimeToFileTime(&universal, &utc);
    HANDLE file = CreateFileW(Utf8ToWide(path.c_str()).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &utc);
    CloseHandle(file);
}

// The cells from top to bottom as shown, so comparing a column also checks the order of the rows.
std::vector<std::string> Column(HWND list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
        texts.push_back(CellText(list, row, column));
    return texts;
}

std::string WindowText(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return WideToUtf8(text);
}

// The tab control copies the text into the buffer given here, so both the pointer and its capacity
// have to be set before the message is sent.
std::string TabText(int index) {
    wchar_t text[64] = L"";
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(TabControl(&g_app), TCM_GETITEMW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
    return WideToUtf8(text);
}

RECT RectIn(HWND window, HWND parent) {
    RECT r;
    GetWindowRect(window, &r);
    // A count of 2 converts the rectangle as its two corner points, from screen coordinates to
    // those of the parent's client area.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The controls of all pages are children of the one panel, so this finds a control whether or not
// its page is showing.
HWND Page(int id) {
    return GetDlgItem(g_app.page_panel, id);
}

// A click on a check box of the Settings page, as the user gives it.
void Click(int id) {
    // The button changes its own check mark and then notifies the panel, so box and program state
    // are both exercised. It works for boxes on hidden pages too.
    SendMessageW(Page(id), BM_CLICK, 0, 0);
}

void SelectRow(int row) {
    // Row -1 addresses all rows at once. The old selection is cleared first, so that exactly one
    // row is selected afterwards.
    ListView_SetItemState(g_app.file_list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(g_app.file_list, row, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
}

void SelectTab(int index) {
    HWND tab = TabControl(&g_app);
    // Setting the tab by message does not raise TCN_SELCHANGE, so the notification is sent by hand
    // to the tab control's container. Without it the tab would change but not the page.
    SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR change = {tab, IDC_PAGE_TABS, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(g_app.info_container, WM_NOTIFY, IDC_PAGE_TABS, reinterpret_cast<LPARAM>(&change));
}

// SetUp only prepares the folder. Each test calls Start itself, which lets it add files, change
// folder_ or pass settings before the window exists.
class MainWindowTest : public ::testing::Test {
   protected:
    void SetUp() override {
        dir_ = ScratchDir("main-window");
        folder_ = WindowsFolder(dir_);
        // The sizes are chosen for their texts: 1536 / 1024 = 1.5 KB, 10240 / 1024 = 10 KB and
        // 9728 / 1024 = 9.5 KB.
        WriteFile(folder_ + "a.JPG", SmallJpeg(1536));
        SetLocalWriteTime(folder_ + "a.JPG", 2005, 3, 5, 14, 7, 9);
        WriteFile(folder_ + "b.jpeg", SmallJpeg(10240));
        WriteFile(folder_ +
                      "\xC4\x8D"
                      "ebela.jpg",
                  SmallJpeg(9728));  // čebela.jpg
        // From here on, entries the list must leave out: two files with JPEG contents but other
        // extensions, and a folder whose name ends in .jpg.
        WriteFile(folder_ + "c.png", SmallJpeg());
        WriteFile(folder_ + "x.jpgx", SmallJpeg());
        CreateDirectoryW(Utf8ToWide((folder_ + "readme.jpg").c_str()).c_str(), nullptr);
    }
    void TearDown() override { CloseMainWindow(); }

    // The extra text follows the [Dir] section, so settings that belong elsewhere must begin with
    // their own section line.
    void Start(const std::string& extra_settings = "") {
        ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder_ + "\r\n" + extra_settings));
    }

    std::string dir_;
    std::string folder_;
};

TEST_F(MainWindowTest, FileListShowsOnlyTheJpegFilesWithSizeAndTime) {
    Start();
    // Upper-case and four-letter extensions count as JPEG. The name with the non-ASCII first
    // letter comes behind the others.
    EXPECT_EQ(Column(g_app.file_list, 0), (std::vector<std::string>{"a.JPG", "b.jpeg",
                                                                    "\xC4\x8D"
                                                                    "ebela.jpg"}));
    EXPECT_EQ(Column(g_app.file_list, 1), (std::vector<std::string>{"1.5 KB", "10 KB", "9.5 KB"}));
    EXPECT_EQ(CellText(g_app.file_list, 0, 2), "2005-03-05   14:07:09");
    EXPECT_EQ(WindowText(g_app.main_window), "Vistarium v1.2  [" + folder_ + "]");
}

TEST_F(MainWindowTest, ColumnClicksSortAndMarkTheTitles) {
    Start();
    // The first click on a column sorts upwards, marked "+"; the second click on the same column
    // reverses it, marked "--".
    ClickColumn(0);
    EXPECT_EQ(ColumnTitle(g_app.file_list, 0), "Name +");
    ClickColumn(0);
    EXPECT_EQ(ColumnTitle(g_app.file_list, 0), "Name --");
    EXPECT_EQ(Column(g_app.file_list, 0), (std::vector<std::string>{"\xC4\x8D"
                                                                    "ebela.jpg",
                                                                    "b.jpeg", "a.JPG"}));
    // Another column starts upwards again and takes the mark over; the old title loses it.
    ClickColumn(1);
    EXPECT_EQ(ColumnTitle(g_app.file_list, 0), "Name");
    EXPECT_EQ(ColumnTitle(g_app.file_list, 1), "Size +");
    // Sizes sort by their byte counts, not by their texts.
    EXPECT_EQ(Column(g_app.file_list, 1), (std::vector<std::string>{"1.5 KB", "9.5 KB", "10 KB"}));
    ClickColumn(1);
    EXPECT_EQ(Column(g_app.file_list, 1), (std::vector<std::string>{"10 KB", "9.5 KB", "1.5 KB"}));
    // A refill keeps the sort.
    FillFileList(g_app.file_list, g_app.current_folder, false, g_app.sort_column,
                 g_app.sort_descending);
    EXPECT_EQ(Column(g_app.file_list, 1), (std::vector<std::string>{"10 KB", "9.5 KB", "1.5 KB"}));
}

// The fourth argument of FillFileList is true here: the existing rows are updated in place rather
// than the list being filled anew.
TEST_F(MainWindowTest, RefreshInPlaceDropsGoneFilesAndAddsNewOnes) {
    Start();
    ASSERT_EQ(ListView_GetItemCount(g_app.file_list), 3);
    // Two neighbouring rows at the top go at once, which would expose a loop that skips a row
    // after removing one.
    DeleteFileW(Utf8ToWide((folder_ + "a.JPG").c_str()).c_str());
    DeleteFileW(Utf8ToWide((folder_ + "b.jpeg").c_str()).c_str());
    FillFileList(g_app.file_list, g_app.current_folder, true, g_app.sort_column,
                 g_app.sort_descending);
    EXPECT_EQ(Column(g_app.file_list, 0), (std::vector<std::string>{"\xC4\x8D"
                                                                    "ebela.jpg"}));
    for (const char* name : {"d.jpg", "e.jpg", "f.jpeg"}) WriteFile(folder_ + name, SmallJpeg());
    FillFileList(g_app.file_list, g_app.current_folder, true, g_app.sort_column,
                 g_app.sort_descending);
    // New files are placed by name among the rows that stayed, not added at the end: all three
    // come before the old row.
    EXPECT_EQ(Column(g_app.file_list, 0), (std::vector<std::string>{"d.jpg", "e.jpg", "f.jpeg",
                                                                    "\xC4\x8D"
                                                                    "ebela.jpg"}));
    char small[32];
    // The exact length of an unpadded file is not written down here; the expected text comes from
    // the program's own formatter.
    FormatFileSize(SmallJpeg().size(), small, sizeof small);
    EXPECT_EQ(Column(g_app.file_list, 1),
              (std::vector<std::string>{small, small, small, "9.5 KB"}));
}

TEST_F(MainWindowTest, InformationPaneShowsTheSelectedFile) {
    Start();
    ASSERT_TRUE(g_app.show_image_data && g_app.show_metadata);  // on from the first start
    EXPECT_FALSE(IsWindowEnabled(Page(IDC_SAVE_EXIF)));
    SelectRow(0);
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "a.JPG");
    EXPECT_TRUE(IsWindowEnabled(Page(IDC_SAVE_EXIF)));
    EXPECT_TRUE(IsWindowEnabled(Page(IDC_SHOW_QUANT_TABLE)));
    std::vector<InfoRow> rows = BuildInfoRows(g_app.current_file, true, true, 0);
    ASSERT_EQ(ListView_GetItemCount(g_app.info_pane), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(CellText(g_app.info_pane, static_cast<int>(i), 0), rows[i].parameter)
            << "row " << i;
        EXPECT_EQ(CellText(g_app.info_pane, static_cast<int>(i), 1), rows[i].value) << "row " << i;
    }
    EXPECT_EQ(CellText(g_app.info_pane, 0, 0), "Width");
    EXPECT_EQ(CellText(g_app.info_pane, 0, 1), "16");
    // A second selected row leaves the current file.
    ListView_SetItemState(g_app.file_list, 1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "a.JPG");
    Click(IDC_IMAGE_DATA_BOX);
    Click(IDC_METADATA_BOX);
    EXPECT_EQ(ListView_GetItemCount(g_app.info_pane), 0);
}

// A first start: the window 80 % of the work area, centred on it, the
// preview, image data and EXIF rows on, the panes in proportion to the window.
TEST_F(MainWindowTest, DefaultsLayOutThePanes) {
    Start();
    RECT area, window, client;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(g_app.main_window, &window);
    GetClientRect(g_app.main_window, &client);
    client.bottom -= StatusBarHeight(&g_app);  // the panes stand above the status bar
    EXPECT_GT(StatusBarHeight(&g_app), 0);
    EXPECT_EQ(window.right - window.left, (area.right - area.left) * 4 / 5);
    EXPECT_EQ(window.bottom - window.top, (area.bottom - area.top) * 4 / 5);
    EXPECT_NEAR(window.left - area.left, area.right - window.right, 1);
    EXPECT_NEAR(window.top - area.top, area.bottom - window.bottom, 1);
    EXPECT_TRUE(g_app.preview && g_app.show_image_data && g_app.show_metadata);
    EXPECT_FALSE(g_app.histogram);
    // The left column a quarter of the window (at least 200), the preview
    // under the tree as high as a landscape photo of the column's width (at
    // most half the column), the list over an information container as high
    // as the tallest page needs.
    int column = std::max(200, static_cast<int>(client.right) / 4);
    int viewer_height =
        std::max(150, std::min(static_cast<int>(client.bottom) / 2, column * 3 / 4));
    int info_height = InfoContainerDefaultHeight(&g_app);
    EXPECT_GE(info_height, 245);
    EXPECT_EQ(PaneSize(g_app.root_splitter, IDC_LEFT_COLUMN_PANE), column);
    EXPECT_EQ(PaneSize(g_app.left_splitter, IDC_FOLDER_TREE_PANE), client.bottom - viewer_height);
    // The list's pane: the strip with the thumbnails button over the list.
    RECT pane = RectIn(g_app.list_container, g_app.main_window);
    EXPECT_EQ(pane.left, column + 4);
    EXPECT_EQ(pane.bottom - pane.top, client.bottom - info_height - 4);
    RECT list = RectIn(g_app.file_list, g_app.main_window);
    RECT button = RectIn(GetDlgItem(g_app.list_container, IDC_LIST_VIEW_BUTTON), g_app.main_window);
    EXPECT_EQ(list.left, pane.left);
    EXPECT_EQ(list.right, pane.right);
    EXPECT_EQ(list.bottom, pane.bottom);
    EXPECT_GT(list.top, button.bottom);
    EXPECT_GE(button.top, pane.top);
    RECT info = RectIn(g_app.info_container, g_app.main_window);
    EXPECT_EQ(info.bottom - info.top, info_height);
    HWND viewer = GetDlgItem(g_app.main_window, IDC_VIEWER);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(IsWindowVisible(viewer));
    RECT tree = RectIn(GetDlgItem(g_app.main_window, IDC_FOLDER_TREE), g_app.main_window);
    EXPECT_EQ(tree.bottom - tree.top, client.bottom - viewer_height);
    // Preview off: the viewer is hidden and the tree takes the column.
    Click(IDC_PREVIEW_BOX);
    EXPECT_FALSE(IsWindowVisible(viewer));
    tree = RectIn(GetDlgItem(g_app.main_window, IDC_FOLDER_TREE), g_app.main_window);
    EXPECT_EQ(tree.bottom - tree.top, client.bottom);
}

TEST_F(MainWindowTest, InformationContainerLayout) {
    Start();
    // A fixed size, so that the container is wide enough for the tab control at its full width and
    // the pane beside it.
    SetWindowPos(g_app.main_window, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOMOVE);
    PumpPostedMessages();
    RECT c;
    GetClientRect(g_app.info_container, &c);
    ASSERT_GT(c.right, 400);
    // The tab control at the right edge, at least 346 wide and wide enough
    // for its six tabs; the page panel 8 inside it, the pane 2 left of it.
    RECT tab = RectIn(TabControl(&g_app), g_app.info_container);
    int tab_width = tab.right - tab.left;
    EXPECT_GE(tab_width, 346);
    EXPECT_EQ(tab.right, c.right);
    EXPECT_EQ(tab.bottom - tab.top, c.bottom);
    RECT last = {};
    // Tabs count from 0, so 5 is the last of the six. Its right edge within the control means that
    // no tab is cut off.
    SendMessageW(TabControl(&g_app), TCM_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&last));
    EXPECT_LE(last.right, tab_width);
    RECT pane = RectIn(g_app.info_pane, g_app.info_container);
    EXPECT_EQ(pane.left, 0);
    EXPECT_EQ(pane.right, tab.left - 2);
    EXPECT_EQ(pane.bottom, c.bottom);
    RECT panel = RectIn(g_app.page_panel, g_app.info_container);
    EXPECT_EQ(panel.left, tab.left + 8);
    EXPECT_EQ(panel.top, 30);
    // 8 on either side makes 16. In height, 30 above the panel and 5 below it make 35.
    EXPECT_EQ(panel.right - panel.left, tab_width - 16);
    EXPECT_EQ(panel.bottom - panel.top, c.bottom - 35);
    // A minimised window is not laid out.
    ShowWindow(g_app.main_window, SW_MINIMIZE);
    PumpPostedMessages();
    // Laying out for the tiny client area of a minimised window would squeeze the pane, so its
    // right edge must be what it was before.
    EXPECT_EQ(RectIn(g_app.info_pane, g_app.info_container).right, pane.right);
}

TEST_F(MainWindowTest, PageSwitchingShowsOnlyThatPage) {
    Start();
    // The window opens on the first page.
    EXPECT_TRUE(IsWindowVisible(Page(IDC_UPPER_CASE_EXTENSION)));
    EXPECT_FALSE(IsWindowVisible(Page(IDC_EXIF_FRAME)));
    SelectTab(5);
    // Controls from each of the other five pages, so a page left showing is caught whichever it
    // is.
    for (int id :
         {IDC_UPPER_CASE_EXTENSION, IDC_STRIP_LAST_UNIT, IDC_QUANT_TABLE_BOX, IDC_ROTATE_RIGHT,
          IDC_SET_CURRENT_TIME, IDC_SECOND_FIELD, IDC_EXIF_FRAME, IDC_SAVE_EXIF, IDC_EXPORT_LIST,
          IDC_LANGUAGE_LABEL, IDC_LANGUAGE_BOX, IDC_DATE_FORMAT_FIELD})
        EXPECT_FALSE(IsWindowVisible(Page(id))) << id;
    for (int id :
         {IDC_ABOUT_LINE_1, IDC_EMAIL_LINK, IDC_WEB_LINK, IDC_PRODUCT_FRAME, IDC_AUTHOR_FRAME})
        EXPECT_TRUE(IsWindowVisible(Page(id))) << id;
    SelectTab(3);
    EXPECT_TRUE(IsWindowVisible(Page(IDC_EXIF_FRAME)));
    EXPECT_TRUE(IsWindowVisible(Page(IDC_EXPORT_LIST)));
    EXPECT_TRUE(IsWindowEnabled(Page(IDC_EXPORT_LIST)));
    // Visibility and enabling are separate: the page shows the button, but there is no file
    // selected that it could work on.
    EXPECT_FALSE(IsWindowEnabled(Page(IDC_REPLACE_EXIF_FROM_CLIPBOARD)));
    EXPECT_FALSE(IsWindowVisible(Page(IDC_ABOUT_LINE_1)));
}

TEST_F(MainWindowTest, PageControlsStartAsTheTablesSay) {
    Start();
    struct Place {
        int id, x, y, width, height;
    };
    for (Place p :
         {Place{205, 0, 0, 164, 24}, Place{208, 211, 37, 45, 24}, Place{220, 170, 166, 160, 16},
          Place{254, 50, 0, 280, 24}, Place{281, 190, 81, 38, 24}, Place{228, 0, -2, 330, 105},
          Place{260, 160, 154, 170, 24}, Place{331, 8, 168, 314, 15}}) {
        RECT r = RectIn(Page(p.id), g_app.page_panel);
        EXPECT_EQ(r.left, p.x) << p.id;
        EXPECT_EQ(r.top, p.y) << p.id;
        // A control reaching the right edge stretches to the widest page.
        EXPECT_EQ(r.right - r.left, p.x + p.width == 330 ? PagePanelWidth() - p.x : p.width)
            << p.id;
        EXPECT_EQ(r.bottom - r.top, p.height) << p.id;
    }
    EXPECT_EQ(WindowText(Page(IDC_OFFSET_FIELD)), "1");
    EXPECT_EQ(WindowText(Page(IDC_STRIP_FIRST_FIELD)), "0");
    EXPECT_EQ(WindowText(Page(IDC_DATE_FORMAT_FIELD)), "%4y-%2m-%2d");
    EXPECT_EQ(SendMessageW(Page(IDC_QUANT_TABLE_BOX), CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(Page(IDC_LANGUAGE_BOX), CB_GETCURSEL, 0, 0), 0);
    // The frames lie at the bottom of the z-order.
    EXPECT_EQ(GetWindow(g_app.page_panel, GW_CHILD) != nullptr, true);
    HWND last = GetWindow(GetWindow(g_app.page_panel, GW_CHILD), GW_HWNDLAST);
    int id = GetDlgCtrlID(last);
    EXPECT_TRUE(id == 228 || id == 332 || id == 333) << id;
}

TEST_F(MainWindowTest, NumberFieldsKeepDigitsAndOneMinus) {
    Start();
    // Puts the caret behind the text and inserts there, one piece at a time as typing does, so the
    // field's filter runs after each.
    auto type = [](int id, const wchar_t* text) {
        int end = GetWindowTextLengthW(Page(id));
        SendMessageW(Page(id), EM_SETSEL, end, end);
        SendMessageW(Page(id), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    };
    SetWindowTextW(Page(IDC_OFFSET_FIELD), L"");
    for (const wchar_t* key : {L"1", L"2", L"a"}) type(208, key);
    EXPECT_EQ(WindowText(Page(IDC_OFFSET_FIELD)), "12");
    DWORD start = 0, end = 0;
    // Taking out the "a" must leave the caret at the end, position 2. If it jumped to the start,
    // the next digit typed would land in front of "12".
    SendMessageW(Page(IDC_OFFSET_FIELD), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 2u);
    SetWindowTextW(Page(IDC_DAY_FIELD), L"");
    // The filter accepts one minus, even behind a digit, and drops the second.
    for (const wchar_t* key : {L"5", L"-", L"-"}) type(275, key);
    EXPECT_EQ(WindowText(Page(IDC_DAY_FIELD)), "5-");
    // The prefix is free text, so the filter must not touch it.
    type(210, L"x");
    EXPECT_EQ(WindowText(Page(IDC_PREFIX_FIELD)), "x");
}

TEST_F(MainWindowTest, LanguageSwitchRelabelsEverything) {
    Start();
    EXPECT_EQ(TabText(3), "Metadata");
    EXPECT_EQ(WindowText(Page(IDC_SAVE_EXIF)), "Save to file...");
    HWND box = Page(IDC_LANGUAGE_BOX);
    // Choosing an entry by message does not notify the parent, so CBN_SELCHANGE has to be sent as
    // well.
    SendMessageW(box, CB_SETCURSEL, 1, 0);
    SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_BOX, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
    // One text from each place that carries its own: tabs, page controls, the file list's titles
    // and the information pane's titles.
    EXPECT_EQ(TabText(3), "Metapodatki");
    EXPECT_EQ(WindowText(Page(IDC_SAVE_EXIF)), "Shrani v datoteko...");
    EXPECT_EQ(WindowText(Page(IDC_UPPER_CASE_EXTENSION)),
              "Velike \xC4\x8D"
              "rke kon\xC4\x8Dnice");
    EXPECT_EQ(ColumnTitle(g_app.file_list, 0), "Ime");
    EXPECT_EQ(ColumnTitle(g_app.file_list, 2),
              "\xC4\x8C"
              "as");
    EXPECT_EQ(ColumnTitle(g_app.info_pane, 1), "Vrednost");
}

TEST_F(MainWindowTest, ClosingWritesColumnsAndPaneSizes) {
    Start(
        "[List]\r\nColumns=2:150,0:200,1:80,\r\n[Window]\r\nTreePageWidth=250\r\nImageData=1\r\n");
    int order[kFileListColumns] = {};
    ListView_GetColumnOrderArray(g_app.file_list, kFileListColumns, order);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(ListView_GetColumnWidth(g_app.file_list, 0), 150);
    EXPECT_EQ(PaneSize(g_app.root_splitter, IDC_LEFT_COLUMN_PANE), 250);
    EXPECT_TRUE(IsDlgButtonChecked(g_app.page_panel, IDC_IMAGE_DATA_BOX));
    // A Time column too narrow for its text is widened to it.
    int time_width = ListView_GetColumnWidth(g_app.file_list, 2);
    EXPECT_GT(time_width, 80);
    RECT client;
    GetClientRect(g_app.main_window, &client);
    PaneDefaults defaults =
        DefaultPaneSizes(&g_app, client.right, client.bottom - StatusBarHeight(&g_app));
    CloseMainWindow();
    std::string text = ReadSettingsText();
    EXPECT_NE(text.find("Columns=2:150,0:200,1:" + std::to_string(time_width) + ","),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("TreePageWidth=250"), std::string::npos) << text;
    EXPECT_NE(text.find("TreePageHeight=" + std::to_string(defaults.tree_height)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ListPageHeight=" + std::to_string(defaults.list_height)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ImageData=1"), std::string::npos) << text;
}

TEST_F(MainWindowTest, ClipboardExifDecidesReplaceFromClipboard) {
    Start();
    auto set_clipboard = [](bool with_exif) {
        ASSERT_TRUE(OpenClipboard(g_app.main_window));
        EmptyClipboard();
        if (with_exif) {
            // Only the presence of the format counts here, so the block is never filled in. Once
            // it is on the clipboard it belongs to the system and must not be freed by the test.
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
            SetClipboardData(g_app.exif_clipboard_format, block);
        }
        CloseClipboard();
        // The program looks at the clipboard again when its window is activated. Sending the
        // message directly makes that happen without a real change of windows.
        SendMessageW(g_app.main_window, WM_ACTIVATE, WA_ACTIVE, 0);
    };
    set_clipboard(true);
    EXPECT_TRUE(g_app.clipboard_has_exif);
    EXPECT_FALSE(IsWindowEnabled(Page(IDC_REPLACE_EXIF_FROM_CLIPBOARD)));  // no file selected yet
    // The second condition is now met: the button needs both EXIF data on the clipboard and a
    // current file.
    SelectRow(1);
    for (int id : {IDC_SAVE_EXIF, IDC_COPY_EXIF, IDC_REPLACE_EXIF_FROM_FILE,
                   IDC_REPLACE_EXIF_FROM_CLIPBOARD, IDC_SHOW_QUANT_TABLE})
        EXPECT_TRUE(IsWindowEnabled(Page(id))) << id;
    set_clipboard(false);
    EXPECT_FALSE(g_app.clipboard_has_exif);
    EXPECT_FALSE(IsWindowEnabled(Page(IDC_REPLACE_EXIF_FROM_CLIPBOARD)));
    // Saving depends on the file alone, so losing the clipboard data must not disable it.
    EXPECT_TRUE(IsWindowEnabled(Page(IDC_SAVE_EXIF)));
}

TEST_F(MainWindowTest, MissingFolderLeavesTheListEmpty) {
    // SetUp made the parent folder but not this one, so the start is given a path that does not
    // exist.
    folder_ += "gone\\";
    Start();
    EXPECT_EQ(ListView_GetItemCount(g_app.file_list), 0);
    EXPECT_TRUE(IsWindow(g_app.main_window));
}

TEST_F(MainWindowTest, ImageButtonsCarryTheirPictures) {
    Start();
    // The message returns the handle of the button's bitmap, or 0 if it has none.
    for (int id : {IDC_MIRROR_X, IDC_MIRROR_Y, IDC_ROTATE_RIGHT, IDC_ROTATE_HALF, IDC_ROTATE_LEFT})
        EXPECT_NE(SendMessageW(Page(id), BM_GETIMAGE, IMAGE_BITMAP, 0), 0) << id;
    HIMAGELIST icons = ListView_GetImageList(g_app.file_list, LVSIL_SMALL);
    ASSERT_NE(icons, nullptr);
    // One picture serves all rows.
    EXPECT_EQ(ImageList_GetImageCount(icons), 1);
}

TEST_F(MainWindowTest, CompareListItemsFindsRowsByTheirItemValues) {
    Start();
    // The comparison gets the values stored with the items, as a list view passes them when it
    // sorts, and has to find the rows from them. Row numbers would not do, since they change
    // during the sort.
    auto value = [](int row) {
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        ListView_GetItem(g_app.file_list, &item);
        return item.lParam;
    };
    HWND list = g_app.file_list;
    // Column -1 means that no column has been clicked; the order is then by name.
    EXPECT_LT(CompareListItems(value(0), value(1), list, -1, false), 0);  // "a.JPG" < "b.jpeg"
    // Descending turns the sign round for the same pair.
    EXPECT_GT(CompareListItems(value(0), value(1), list, 0, true), 0);
    EXPECT_EQ(CompareListItems(value(0), value(0), list, 2, false), 0);
    // A value that belongs to no row compares as equal rather than failing.
    EXPECT_EQ(CompareListItems(value(0), 999, list, 0, false), 0);  // no such row
}

TEST_F(MainWindowTest, PreviewAndHistogramFollowTheSelection) {
    std::string fixture =
        std::string(VISTARIUM_SOURCE_DIR) + "/tests/fixtures/preview/baseline.jpg";
    if (fixture[0] == '/') fixture = "Z:" + fixture;
    ASSERT_TRUE(CopyFileW(Utf8ToWide(fixture.c_str()).c_str(),
                          Utf8ToWide((folder_ + "photo.jpg").c_str()).c_str(), FALSE));
    Start("[Window]\r\nPreview=1\r\n");
    ImageViewer* viewer = g_app.viewer;
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(IsWindowVisible(ViewerWindow(viewer)));
    ASSERT_EQ(CellText(g_app.file_list, 2, 0), "photo.jpg");
    // With no photo chosen the caption names none ("Histogram []" before).
    Click(IDC_HISTOGRAM_BOX);
    HistogramWindow* histogram = g_app.histogram_window;
    ASSERT_NE(histogram, nullptr);
    EXPECT_EQ(WindowText(histogram->window), "Histogram");
    SelectRow(2);
    RECT shown = ViewerImageRect(viewer);
    EXPECT_GT(shown.right - shown.left, 0);
    EXPECT_TRUE(IsWindowVisible(histogram->window));
    EXPECT_EQ(WindowText(histogram->window), "Histogram [photo.jpg]");
    // The user closes the histogram window: the box follows.
    SendMessageW(histogram->window, WM_CLOSE, 0, 0);
    PumpPostedMessages();
    EXPECT_FALSE(IsWindowVisible(histogram->window));
    EXPECT_FALSE(g_app.histogram);
    EXPECT_FALSE(IsDlgButtonChecked(g_app.page_panel, IDC_HISTOGRAM_BOX));
    // Preview off: the viewer goes and the tree takes the column.
    Click(IDC_PREVIEW_BOX);
    EXPECT_FALSE(IsWindowVisible(ViewerWindow(viewer)));
    RECT client;
    GetClientRect(g_app.main_window, &client);
    RECT tree = RectIn(GetDlgItem(g_app.main_window, IDC_FOLDER_TREE), g_app.main_window);
    EXPECT_EQ(tree.bottom - tree.top, client.bottom - StatusBarHeight(&g_app));
}

// The rotations' settings on the Image page: they start from the settings
// file, follow the user's clicks, and the edge list is relabelled with the
// language, its choice kept.
TEST_F(MainWindowTest, UprightBoxAndEdgeBlocksList) {
    Start("[Window]\r\nUpright=0\r\nEdgeBlocks=2\r\n");
    ImageViewer* viewer = g_app.viewer;
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(g_app.upright);
    EXPECT_FALSE(viewer->upright);
    EXPECT_EQ(IsDlgButtonChecked(g_app.page_panel, IDC_UPRIGHT_BOX), BST_UNCHECKED);
    EXPECT_EQ(WindowText(Page(IDC_UPRIGHT_BOX)), "Show photos upright (EXIF orientation)");
    HWND list = Page(IDC_EDGE_BLOCKS_LIST);
    EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 2);
    Click(IDC_UPRIGHT_BOX);
    EXPECT_TRUE(g_app.upright);
    EXPECT_TRUE(viewer->upright);
    SendMessageW(list, CB_SETCURSEL, 1, 0);
    SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(IDC_EDGE_BLOCKS_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(g_app.edge_blocks, 1);
    HWND language = Page(IDC_LANGUAGE_BOX);
    SendMessageW(language, CB_SETCURSEL, 1, 0);
    SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_BOX, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(language));
    EXPECT_EQ(WindowText(Page(IDC_UPRIGHT_BOX)),
              "Prika\xC5\xBEi slike pokon\xC4\x8Dno (orientacija EXIF)");
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 1);
    wchar_t entry[128] = L"";
    SendMessageW(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(entry));
    EXPECT_EQ(WideToUtf8(entry).rfind("Obre\xC5\xBEi", 0), 0u) << WideToUtf8(entry);
    SendMessageW(language, CB_SETCURSEL, 0, 0);
    SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_BOX, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(language));
}

}  // namespace

namespace {

// The list's client area as drawn, in a 32-bit bitmap.
struct ListPicture {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    COLORREF At(int x, int y) const {
        uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        // The bitmap stores a pixel as 0x00RRGGBB while COLORREF has red in the lowest byte.
        // Without the exchange no comparison with a system colour would hold, except for colours
        // whose red and blue are equal.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

ListPicture PrintList(HWND list) {
    RECT client;
    GetClientRect(list, &client);
    ListPicture picture;
    picture.width = client.right;
    picture.height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bmi = {};
    // The negative height asks for the top row first. At 32 bits a row needs no padding, which is
    // what lets the pixels be copied as one block.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The list draws itself into the bitmap, so the result does not depend on other windows lying
    // over it.
    SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    // GDI may still be holding drawing calls back; they must be carried out before the bits are
    // read directly.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    // The bits belong to the bitmap and vanish with it, so they are copied before the clean-up.
    picture.pixels.assign(p, p + static_cast<size_t>(picture.width) * picture.height);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return picture;
}

// The share of the pixels of a row's name cell (beside its icon) that have
// the colour.
double ShareOfColour(const ListPicture& picture, HWND list, int row, COLORREF colour) {
    RECT label = {};
    // The message reads from the left member which part of the item is wanted, and then overwrites
    // the rectangle with the answer.
    label.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
    int hits = 0, all = 0;
    // The outermost pixels are left out, so that borders of the cell or a focus rectangle weigh
    // less. The colour must match exactly.
    for (int y = label.top + 1; y < label.bottom - 1; ++y)
        for (int x = label.left + 2; x < label.right - 2; ++x, ++all)
            if (picture.At(x, y) == colour) ++hits;
    // A cell too small to have an inside gives 0 instead of a division by zero.
    return all ? static_cast<double>(hits) / all : 0;
}

}  // namespace

TEST_F(MainWindowTest, SelectionStandsOutWhenTheListHasNoFocus) {
    Start();
    LONG style = GetWindowLongW(g_app.file_list, GWL_STYLE);
    EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
    SelectRow(1);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Focused list: the list's own selection look.
    SetFocus(g_app.file_list);
    ListPicture focused = PrintList(g_app.file_list);
    // Serves as the measure for the unfocused case: the text covers the same part of the cell both
    // times, so the shares can be compared directly.
    double focused_share = ShareOfColour(focused, g_app.file_list, 1, highlight);
    EXPECT_GT(focused_share, 0.3);  // the highlight lies behind the text, not the whole cell
    // After a click on a page tab the list has lost its focus; the selected
    // row still shows the highlight colour, the others do not.
    SetFocus(TabControl(&g_app));
    ASSERT_NE(GetFocus(), g_app.file_list);
    ListPicture unfocused = PrintList(g_app.file_list);
    // A tenth less is allowed for small differences in drawing. The rows beside it must have none
    // of the colour at all.
    EXPECT_GE(ShareOfColour(unfocused, g_app.file_list, 1, highlight), focused_share * 0.9);
    EXPECT_EQ(ShareOfColour(unfocused, g_app.file_list, 0, highlight), 0.0);
    EXPECT_EQ(ShareOfColour(unfocused, g_app.file_list, 2, highlight), 0.0);
}

namespace {

std::wstring WideText(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

// The extent of a control's text in its own font, "&" prefixes removed.
SIZE TextExtent(HWND control, std::wstring text) {
    std::wstring shown;
    // A lone "&" is dropped and the first of a pair is kept: "&Save" is measured as "Save" and "A
    // && B" as "A & B".
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != L'&' || (i + 1 < text.size() && text[i + 1] == L'&')) shown += text[i];
    HDC dc = GetDC(control);
    // A control that was never given a font answers null and draws in the system font, which a
    // fresh device context has already.
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE extent = {};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return extent;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    return name;
}

// The visible page controls, each with its rectangle in the panel.
std::vector<std::pair<HWND, RECT>> VisiblePageControls() {
    std::vector<std::pair<HWND, RECT>> controls;
    // Goes through the panel's direct children from the topmost to the lowest. Only one page is
    // visible at a time, so the result is that page's controls.
    for (HWND child = GetWindow(g_app.page_panel, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) controls.push_back({child, RectIn(child, g_app.page_panel)});
    return controls;
}

}  // namespace

// Every label, button, check box and picker shows its whole text, in both
// languages at the DPI of the test prefix, and no two controls of a page
// overlap (a frame holds the controls inside it).
TEST_F(MainWindowTest, EveryControlShowsItsWholeTextInBothLanguages) {
    Start();
    if (const char* expected = std::getenv("VISTARIUM_EXPECT_DPI")) {
        ASSERT_EQ(g_app.dpi, std::atoi(expected));
    }
    int dpi = g_app.dpi;
    auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    for (int language : {0, 4096}) {
        ApplyLanguage(&g_app, language);
        PumpPostedMessages();
        // The six tabs fit the tab control.
        HWND tab = TabControl(&g_app);
        RECT tab_client, last = {};
        GetClientRect(tab, &tab_client);
        SendMessageW(tab, TCM_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&last));
        EXPECT_LE(last.right, tab_client.right) << language;
        RECT panel;
        GetClientRect(g_app.page_panel, &panel);
        for (int page = 0; page < 6; ++page) {
            SelectTab(page);
            std::vector<std::pair<HWND, RECT>> controls = VisiblePageControls();
            for (const auto& [control, r] : controls) {
                std::wstring cls = ClassOf(control);
                LONG style = GetWindowLongW(control, GWL_STYLE);
                RECT client;
                GetClientRect(control, &client);
                std::wstring text = WideText(control);
                std::string what = std::to_string(language) + " page " + std::to_string(page) +
                                   " control " + std::to_string(GetDlgCtrlID(control));
                EXPECT_LE(r.right, panel.right) << what;
                if (cls != L"ComboBox") {
                    EXPECT_LE(r.bottom, panel.bottom) << what;
                }
                int room = client.right;
                if (cls == L"Button" && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX)
                    room -= scaled(16);  // the box and its gap
                else if (cls == L"Button" && (style & BS_TYPEMASK) == BS_PUSHBUTTON)
                    room -= scaled(6);
                else if (cls == DATETIMEPICK_CLASSW)
                    room -= GetSystemMetrics(SM_CXVSCROLL);
                else if (cls == L"Static")
                    room -= scaled(4);  // a gap before the label or field beside it
                if (cls == DATETIMEPICK_CLASSW) {
                    SYSTEMTIME sample = {2026, 12, 0, 28, 22, 58, 58, 0};
                    wchar_t shown[64] = L"";
                    if (style & DTS_TIMEFORMAT)
                        GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &sample, nullptr, shown, 64);
                    else
                        GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &sample, nullptr, shown,
                                       64);
                    text = shown;
                }
                if (cls == L"Edit") room -= scaled(6);  // the edit's own margins
                bool shows_text = (cls == L"Edit" && !(style & ES_READONLY)) ||
                                  (cls == L"Static" && !(style & SS_ETCHEDHORZ)) ||
                                  (cls == L"Button" && (style & BS_TYPEMASK) != BS_OWNERDRAW &&
                                   !(style & BS_BITMAP)) ||
                                  cls == DATETIMEPICK_CLASSW;
                if (shows_text && !text.empty()) {
                    EXPECT_LE(TextExtent(control, text).cx, room) << what;
                }
            }
            // No overlap, except the frames around their controls and the edit
            // part of a drop list over its list.
            for (size_t i = 0; i < controls.size(); ++i)
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    HWND a = controls[i].first, b = controls[j].first;
                    auto owner_drawn_button = [](HWND w) {
                        return ClassOf(w) == L"Button" &&
                               (GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW;
                    };
                    if (owner_drawn_button(a) || owner_drawn_button(b)) continue;
                    RECT ra = controls[i].second, rb = controls[j].second, both;
                    if (ClassOf(a) == L"ComboBox") ra.bottom = ra.top + scaled(24);
                    if (ClassOf(b) == L"ComboBox") rb.bottom = rb.top + scaled(24);
                    EXPECT_FALSE(IntersectRect(&both, &ra, &rb))
                        << language << " page " << page << ": " << GetDlgCtrlID(a) << " and "
                        << GetDlgCtrlID(b);
                }
        }
    }
}

// At 144 DPI every coordinate and the font are scaled: the same checks of
// texts and overlaps, in a process that Wine starts at that DPI.
TEST(MainWindowDpi, EveryControlShowsItsWholeTextAt144Dpi) {
    // The variable marks a process started by RunAtDpi. It must not start another one in turn.
    if (std::getenv("VISTARIUM_EXPECT_DPI")) GTEST_SKIP() << "already the child";
    EXPECT_EQ(RunAtDpi(144, L"MainWindowTest.EveryControlShowsItsWholeTextInBothLanguages"), 0u);
}

namespace {

// The panes and windows laid out for 96 DPI, measured at dpi: the histogram
// window's client, the splitter bars between the panes, the folder tree's
// rows and font, and the cells of a data display.
void ExpectScaledPanes(int dpi) {
    // Rounds each number by itself, as the expectations below need: at 144 DPI 24 becomes 36 and
    // 26 becomes 39.
    auto s = [dpi](int value) { return MulDiv(value, dpi, 96); };
    RECT histogram;
    GetClientRect(HistogramPane(&g_app), &histogram);
    EXPECT_EQ(histogram.right, s(kHistogramClientWidth));
    EXPECT_EQ(histogram.bottom, s(kHistogramClientHeight));
    RECT left = RectIn(SplitterWindow(g_app.left_splitter), g_app.main_window);
    RECT right = RectIn(SplitterWindow(g_app.right_splitter), g_app.main_window);
    // What lies between the end of the left column and the start of the right one is exactly the
    // bar.
    EXPECT_EQ(right.left - left.right, s(kSplitterBar));
    RECT list = RectIn(g_app.file_list, g_app.main_window);
    RECT info = RectIn(g_app.info_container, g_app.main_window);
    EXPECT_EQ(info.top - list.bottom, s(kSplitterBar));
    // The Time and Date taken cells show their whole texts.
    WaitForFileListDates(g_app.file_list);
    int dates = 0;
    for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row)
        for (int column : {2, kDateTakenColumn}) {
            std::string cell = CellText(g_app.file_list, row, column);
            if (cell.empty()) continue;
            // Counts the cells that do have a date. If all were empty the loop would check
            // nothing, and the expectation behind it catches that.
            dates += column == kDateTakenColumn;
            // The 12 is room at the sides of the text, scaled like the rest.
            EXPECT_LE(TextExtent(g_app.file_list, Utf8ToWide(cell.c_str())).cx + s(12),
                      ListView_GetColumnWidth(g_app.file_list, column))
                << cell;
        }
    EXPECT_GT(dates, 0);
    TreeControl* tree = g_app.folder_tree->tree;
    ASSERT_NE(tree->first, nullptr);
    // The label rectangles are results of the layout, so it is run before they are read.
    TreeLayout(tree);
    EXPECT_EQ(tree->first->label.bottom - tree->first->label.top, s(kTreeRowHeight));
    HDC dc = GetDC(tree->window);
    HGDIOBJ old = SelectObject(dc, tree->font.Get());
    SIZE text = {};
    GetTextExtentPoint32W(dc, L"Ag", 2, &text);
    SelectObject(dc, old);
    ReleaseDC(tree->window, dc);
    // A tenth less than the nominal height is accepted, in whole pixels: at least 10 at 96 DPI and
    // 16 at 144.
    EXPECT_GE(text.cy, s(12) * 9 / 10);  // the font grows with the rows and fits them
    EXPECT_LE(text.cy, s(kTreeRowHeight));
    const uint8_t values[4] = {1, 2, 3, 4};
    // Two rows of two numbers in cells 40 wide: the smallest table that has a gap in both
    // directions.
    DataDisplayDesc desc = {kDataDisplayMatrix, kElementUint8, values, 2, 2, 40};
    ASSERT_TRUE(ShowDataDisplay(g_app.instance, g_app.main_window, "cells", &desc, g_app.dpi));
    // The call reports only success, so the window is looked up by its class and the title just
    // given.
    HWND display = FindWindowW(L"DataDisplayClass", L"cells");
    ASSERT_NE(display, nullptr);
    std::vector<RECT> cells;
    for (HWND cell = GetWindow(display, GW_CHILD); cell; cell = GetWindow(cell, GW_HWNDNEXT))
        cells.push_back(RectIn(cell, display));
    ASSERT_EQ(cells.size(), 4u);
    for (const RECT& cell : cells) {
        EXPECT_EQ(cell.right - cell.left, s(40));
        EXPECT_EQ(cell.bottom - cell.top, s(24));
    }
    // Cells 0 and 1 are the first row, so cell 2 is directly below cell 0: 24 for the cell and 2
    // for the gap.
    EXPECT_EQ(cells[2].top - cells[0].top, s(26));
    RECT client;
    GetClientRect(display, &client);
    // Two columns of cell and gap and a margin of 4 on each side: 2 * 42 + 8 = 92 at 96 DPI, and 2
    // * 63 + 12 = 138 at 144.
    EXPECT_EQ(client.right, 2 * (s(40) + s(2)) + 2 * s(4));
    // This function runs twice in one test, and the second run must find its own window under the
    // same title.
    DestroyWindow(display);
}

}  // namespace

// The histogram window, the splitter bars, the folder tree and the data
// display are scaled by the window's DPI, and scaled again when it changes.
TEST_F(MainWindowTest, PanesAndWindowsScaleWithTheDpi) {
    // The camera photos are optional. Without them there is no file with a real date taken to
    // measure.
    if (CorpusDir().empty()) GTEST_SKIP() << "no camera files";
    // A real camera photo, for a date taken with all its digits.
    WriteTestFile(folder_ + "Canon_40D.jpg", ReadTestFile(CorpusDir() + "/cameras/Canon_40D.jpg"));
    Start("[Window]\r\nHistogram=1\r\n");
    if (const char* expected = std::getenv("VISTARIUM_EXPECT_DPI")) {
        ASSERT_EQ(g_app.dpi, std::atoi(expected));
    }
    {
        SCOPED_TRACE("started");
        ExpectScaledPanes(g_app.dpi);
    }
    // Away from whatever DPI the process started at, so the plain run covers growing and the run
    // at 144 covers shrinking.
    int next = g_app.dpi == 96 ? 144 : 96;
    RECT window;
    GetWindowRect(g_app.main_window, &window);
    // Windows sends along a rectangle that keeps the window's apparent size, and this one is made
    // the same way: 1000 wide at 96 DPI becomes 1500 at 144.
    window.right = window.left + MulDiv(window.right - window.left, next, g_app.dpi);
    window.bottom = window.top + MulDiv(window.bottom - window.top, next, g_app.dpi);
    // Both halves of the first parameter carry the new DPI, one for each axis.
    SendMessageW(g_app.main_window, WM_DPICHANGED, MAKEWPARAM(next, next),
                 reinterpret_cast<LPARAM>(&window));
    PumpPostedMessages();
    ASSERT_EQ(g_app.dpi, next);
    SCOPED_TRACE("moved to another DPI");
    ExpectScaledPanes(next);
}

// The etched lines between the rows of the Name and Time pages are their two
// rows of edge, dark over light, at every DPI: a taller line (three rows at
// 144 DPI) kept a client row that the static control never paints, and the
// screen showed a strip of whatever had been drawn there before.
TEST_F(MainWindowTest, PageLinesAreTwoRowsOfEdgeAtEveryDpi) {
    Start();
    if (const char* expected = std::getenv("VISTARIUM_EXPECT_DPI")) {
        ASSERT_EQ(g_app.dpi, std::atoi(expected));
    }
    for (auto [page, id] : {std::pair{0, IDC_NAME_PAGE_LINE_1}, std::pair{0, IDC_NAME_PAGE_LINE_2},
                            std::pair{2, IDC_TIME_PAGE_LINE}}) {
        // The line's page has to be showing, as the visibility is checked first.
        SelectTab(page);
        HWND line = Page(id);
        ASSERT_TRUE(IsWindowVisible(line)) << id;
        RECT window, client;
        GetWindowRect(line, &window);
        GetClientRect(line, &client);
        EXPECT_EQ(window.bottom - window.top, 2) << id;
        EXPECT_EQ(client.bottom, 0) << id << ": a client row is left unpainted";
        // Only the length grows with the DPI: more than 300 at 96 and more than 450 at 144, while
        // the height stays 2.
        EXPECT_GT(window.right - window.left, MulDiv(300, g_app.dpi, 96)) << id;
    }
}

// The message boxes' layout at 144 DPI: the same checks of their rectangles.
TEST(MainWindowDpi, MessageBoxesAt144Dpi) {
    if (std::getenv("VISTARIUM_EXPECT_DPI")) GTEST_SKIP() << "already the child";
    // Those tests are run by this same program in the child process; just the DPI differs.
    EXPECT_EQ(RunAtDpi(144, L"MessageBoxTest.*"), 0u);
}

TEST(MainWindowDpi, PanesAndWindowsScaleAt144Dpi) {
    if (std::getenv("VISTARIUM_EXPECT_DPI")) GTEST_SKIP() << "already the child";
    EXPECT_EQ(RunAtDpi(144,
                       L"MainWindowTest.PanesAndWindowsScaleWithTheDpi:"
                       L"MainWindowTest.PageLinesAreTwoRowsOfEdgeAtEveryDpi"),
              0u);
}

// The histogram window stands on the screen beside the main window, above
// it, and covers neither the file list nor the information pane; after the
// main window moved over its place it goes beside it again.
// With no room beside the main window and no place of its own, the histogram
// window stands over the right end of the file list, below its titles, and
// covers neither the preview nor the information pane; it follows the list
// when the window changes size.
TEST_F(MainWindowTest, HistogramWindowWithoutRoomBesideStandsOverTheListsEnd) {
    // A window as wide as the screen leaves no room on either side.
    int screen_width = GetSystemMetrics(SM_CXSCREEN);
    Start("[Window]\r\nX=0\r\nY=0\r\nW=" + std::to_string(screen_width) +
          "\r\nH=700\r\nHistogram=1\r\nPreview=1\r\nImageData=1\r\n");
    HWND histogram = HistogramPane(&g_app);
    ASSERT_NE(histogram, nullptr);
    ASSERT_TRUE(IsWindowVisible(histogram));
    auto check = [&](const char* what) {
        RECT own, list, header, both;
        GetWindowRect(histogram, &own);
        GetWindowRect(g_app.file_list, &list);
        GetWindowRect(ListView_GetHeader(g_app.file_list), &header);
        EXPECT_LE(own.right, list.right) << what;
        // The right edge may stay up to 40 short of the list's, scaled, but may not stick out
        // beyond it.
        EXPECT_GE(own.right, list.right - MulDiv(40, g_app.dpi, 96)) << what;
        EXPECT_EQ(own.top, header.bottom) << what;
        // The two panes that must stay free. The file list is not among them, as it is the one
        // being covered here.
        for (HWND pane : {g_app.info_pane, ViewerPane(&g_app)}) {
            RECT r;
            GetWindowRect(pane, &r);
            EXPECT_FALSE(IntersectRect(&both, &own, &r)) << what;
        }
    };
    check("at start");
    // Even with 100 pixels free beside it the histogram does not fit, so it must follow the list's
    // new right end.
    SetWindowPos(g_app.main_window, nullptr, 0, 0, screen_width - 100, 760, SWP_NOZORDER);
    PumpPostedMessages();
    check("after the window grew shorter and taller");
}

TEST_F(MainWindowTest, HistogramWindowStandsBesideTheMainWindow) {
    Start("[Window]\r\nX=0\r\nY=0\r\nW=640\r\nH=600\r\nHistogram=1\r\nImageData=1\r\n");
    HWND histogram = HistogramPane(&g_app);
    ASSERT_NE(histogram, nullptr);
    ASSERT_TRUE(IsWindowVisible(histogram));
    // An owned window stays above its owner, so a click on the main window cannot hide the
    // histogram behind it.
    EXPECT_EQ(GetWindow(histogram, GW_OWNER), g_app.main_window);
    auto check = [&](const char* what) {
        RECT own, screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        GetWindowRect(histogram, &own);
        RECT inside, both;
        // The part inside the screen must equal the whole window, so that no edge is cut off.
        EXPECT_TRUE(IntersectRect(&inside, &own, &screen) && EqualRect(&inside, &own)) << what;
        for (HWND pane : {g_app.file_list, g_app.info_pane}) {
            RECT r;
            GetWindowRect(pane, &r);
            EXPECT_FALSE(IntersectRect(&both, &own, &r)) << what;
        }
    };
    check("at start");
    RECT main;
    GetWindowRect(g_app.main_window, &main);
    RECT own;
    GetWindowRect(histogram, &own);
    // The histogram joins the main window's right edge without a gap; at 640 wide and from the
    // left edge of the screen there is room for it.
    EXPECT_EQ(own.left, main.right);
    // The main window moved to the screen's right edge: the histogram goes left of it.
    SetWindowPos(g_app.main_window, nullptr, GetSystemMetrics(SM_CXSCREEN) - 640, 0, 640, 600,
                 SWP_NOZORDER);
    PumpPostedMessages();
    check("after a move");
    // Its place is kept in the settings.
    GetWindowRect(histogram, &own);
    CloseMainWindow();
    std::string text = ReadSettingsText();
    EXPECT_NE(text.find("HistogramX=" + std::to_string(own.left)), std::string::npos) << text;
}
