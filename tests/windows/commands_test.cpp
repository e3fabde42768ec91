// The main window's commands as the user gives them: every route reaches its
// operation, the panes and buttons follow, the choosers' results arrive, the
// quantization table opens its window and the context help shows its text.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/commands_win.h"
#include "app/control_ids.h"
#include "controls/context_help_win.h"
#include "app/main_window_panes_win.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "controls/folder_tree_win.h"
#include "controls/file_list_win.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "main_window_harness.h"
#include "platform/message_box_win.h"
#include "support/box_probe_win.h"
#include "support/dialog_driver_win.h"
#include "support/jpeg_bytes.h"
#include "support/test_paths.h"
#include "support/wine_drive_win.h"

namespace {

// Drives a real main window by sending it the messages that its controls, the keyboard and the
// system would send, then reads back the application state, the list cells, the window texts and
// the files on disk. The fixture starts a window on a folder with three small JPEGs, and the tests
// share one global state object, so they can't overlap within a process. A test first selects
// rows, because that sets the current file, and then sends a command. SendMessageW returns only
// once the command is done, so a command that opens something modal needs its helper beforehand:
// BoxProbe answers message boxes and DialogDriver answers the choosers.
AppState& g_app = *GetAppState();

// A small JPEG with an EXIF block (camera make) and quantization table 0
// holding 1 to 64 in natural order.
Bytes TestJpeg() {
    // The first byte gives the precision (high half, 0 for 8 bits) and the table number (low half,
    // 0). A JPEG stores the 64 values in zigzag order, so the loop looks up the natural place of
    // the j-th stored value and adds 1. For j = 2 the place is 8, the start of the second row, so
    // 9 is stored there.
    Bytes dqt = {0x00};
    for (int j = 0; j < 64; ++j) dqt.push_back(static_cast<uint8_t>(kNaturalOrder[j] + 1));
    // The frame is 16 pixels wide, which ImageButtonsTransformTheSelectedFile uses to check that
    // b.jpg was left alone. The EXIF block has a camera make but no date, so a date in a test must
    // come from the file's time.
    return Join({Soi(), Jfif(1, 2, 1, 72, 72),
                 ExifSegment(BuildTiff(false, {{0x010F, 2, {}, "Canon"}})), Segment(0xDB, dqt),
                 Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x00}), Eoi()});
}

// Replaces a file that already exists. ASSERT_NE leaves just this function: the test is marked as
// failed, but the caller goes on.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// True for a folder as well as for a file. Windows looks names up without regard to case, so a
// change from .jpg to .JPG is proved by the names in the list, not by this.
bool Exists(const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Reads the first column from top to bottom, so comparing the result with a list checks the order
// of the rows too.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row)
        names.push_back(CellText(g_app.file_list, row, 0));
    return names;
}

// Finds a control among the panel's direct children. The tests reach rename, time and settings
// controls through it without switching pages first.
HWND Page(int id) {
    return GetDlgItem(g_app.page_panel, id);
}

// A control's command to the page panel, as the control sends it.
void Command(int id, int code = BN_CLICKED, LPARAM lparam = 0) {
    // The low word carries the id and the high word the notification code. A zero lparam is
    // replaced by the control's own window, which is what a control passes, so a caller can't send
    // a literal zero through here.
    SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(id, code),
                 lparam ? lparam : reinterpret_cast<LPARAM>(Page(id)));
}

// Makes the given rows the whole selection. Index -1 addresses all rows, which clears the old
// selection, and then the rows are added one by one, so the window sees a series of changes: {0,
// 1} arrives as row 0 alone, then both. An empty list just deselects.
void SelectRows(std::initializer_list<int> rows) {
    ListView_SetItemState(g_app.file_list, -1, 0, LVIS_SELECTED);
    for (int row : rows) ListView_SetItemState(g_app.file_list, row, LVIS_SELECTED, LVIS_SELECTED);
}

// Compares exactly, case included. The -1 for a missing name must not go on to SelectRows, where
// the list view would take it as all rows.
int RowOf(const std::string& name) {
    std::vector<std::string> names = Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// Setting the text of a single-line edit field makes it send EN_CHANGE to its parent, so no
// Command call has to follow.
void SetText(int id, const wchar_t* text) {
    SetWindowTextW(Page(id), text);
}

// Longer texts are cut at 1023 characters, as the buffer also holds the closing zero.
std::string TextOf(HWND window) {
    wchar_t text[1024] = L"";
    GetWindowTextW(window, text, 1024);
    return WideToUtf8(text);
}

struct Displays {
    std::vector<HWND> windows;
};

// Returning TRUE keeps the enumeration going, so several windows of the class are gathered. A
// class name too long for the buffer is cut, which can't produce a false match with this shorter
// name.
BOOL CALLBACK CollectDisplay(HWND window, LPARAM user) {
    wchar_t name[32] = L"";
    GetClassNameW(window, name, 32);
    if (std::wstring(name) == L"DataDisplayClass")
        reinterpret_cast<Displays*>(user)->windows.push_back(window);
    return TRUE;
}

// Looks through the top-level windows of the calling thread, which is the one the commands run on.
// The order is that of the enumeration, not of creation, so callers sort or compare without
// relying on it.
std::vector<HWND> OpenDisplays() {
    Displays found;
    EnumThreadWindows(GetCurrentThreadId(), CollectDisplay, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM user) {
    reinterpret_cast<std::vector<std::string>*>(user)->push_back(TextOf(child));
    return TRUE;
}

// Gives the children's texts in enumeration order. The quantization test reads them as rows of
// eight, where index 7 ends the first row and index 63 is the last cell.
std::vector<std::string> CellTexts(HWND window) {
    std::vector<std::string> texts;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// The help popup's text when it is shown, "" when hidden.
std::string ShownHelp() {
    // The popup is a tooltip window, so its text is read by asking for its first tool. The size
    // field must be set before the call, and the text is copied into the buffer given here. An
    // empty result can mean either no visible popup or one without text.
    HWND popup = ContextHelpPopup(&g_app.context_help);
    if (!popup || !IsWindowVisible(popup)) return "";
    wchar_t text[1024] = L"";
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.lpszText = text;
    SendMessageW(popup, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool));
    return WideToUtf8(text);
}

// The result is in screen coordinates, which WM_CONTEXTMENU expects.
POINT CentreOf(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A right click at a screen point on a window of the main class.
void RightClick(HWND window, POINT point) {
    SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(point.x, point.y));
}

// Gives a test its own files and its own main window. The g_app object outlives both, so whatever
// a test leaves open has to be closed in TearDown before the next window starts.
class CommandsTest : public ::testing::Test {
   protected:
    void SetUp() override {
        dir_ = ScratchDir("commands");
        // The Windows form of the path ends in a backslash, so a file name can be appended to it
        // directly.
        folder_ = WindowsFolder(dir_);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WriteBytes(folder_ + name, TestJpeg());
        // The files must be written before this call: the window takes its folder from CurrentDir
        // and lists it while starting. The check after it makes sure that rows 0, 1 and 2 are a, b
        // and c, which many tests take for granted.
        ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder_ + "\r\n"));
        ASSERT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    }
    void TearDown() override {
        HideContextHelp(&g_app.context_help);
        // OpenDisplays has finished its enumeration before the first window is destroyed, so
        // destroying them can't disturb it. They are owned by the main window and would go with
        // it, so they are closed first, while their handles are still good.
        for (HWND window : OpenDisplays()) DestroyWindow(window);
        CloseMainWindow();
    }

    std::string dir_;
    std::string folder_;
};

}  // namespace

// Opens tables 0 and 2 of the same file and expects two separate windows, the second not replacing
// the first. Titles, cells, size, owner and position are checked.
TEST_F(CommandsTest, QuantizationTableOpensItsOwnWindowPerCommand) {
    SelectRows({0});
    ASSERT_EQ(std::string(g_app.current_file), folder_ + "a.jpg");
    EXPECT_TRUE(IsWindowEnabled(Page(IDC_SHOW_QUANT_TABLE)));
    // CB_SETCURSEL doesn't notify the parent, so the command has to read the box at the moment it
    // runs. The index is the table number: index 2 gives the title "Quantization table 2".
    SendMessageW(Page(IDC_QUANT_TABLE_BOX), CB_SETCURSEL, 0, 0);
    Command(IDC_SHOW_QUANT_TABLE);
    SendMessageW(Page(IDC_QUANT_TABLE_BOX), CB_SETCURSEL, 2, 0);
    Command(IDC_SHOW_QUANT_TABLE);
    std::vector<HWND> displays = OpenDisplays();
    ASSERT_EQ(displays.size(), 2u);
    std::vector<std::string> titles = {TextOf(displays[0]), TextOf(displays[1])};
    // Sorted because the enumeration may give the newer window first.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Quantization table 0 [a.jpg]",
                                                "Quantization table 2 [a.jpg]"}));
    for (HWND window : displays) {
        std::vector<std::string> cells = CellTexts(window);
        ASSERT_EQ(cells.size(), 64u);
        // The spaces around the digit keep the search to the table number in the title, so a 0
        // elsewhere, as in a file name, wouldn't match.
        bool table0 = TextOf(window).find(" 0 ") != std::string::npos;
        // Table 0 holds 1 to 64; the file has no table 2, which shows zeros.
        EXPECT_EQ(cells[0], table0 ? "1" : "0");
        EXPECT_EQ(cells[7], table0 ? "8" : "0");
        EXPECT_EQ(cells[63], table0 ? "64" : "0");
        RECT client;
        // The client area is measured, so the width of borders and the height of the title bar on
        // the machine play no part.
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, 408);
        EXPECT_EQ(client.bottom, 216);
        // Owned by the main window, so that it stays above it and goes with it.
        EXPECT_EQ(GetWindow(window, GW_OWNER), g_app.main_window);
    }
    // The second stands below and right of the first, not over it.
    RECT first, second;
    GetWindowRect(displays[0], &first);
    GetWindowRect(displays[1], &second);
    EXPECT_NE(first.left, second.left);
    EXPECT_NE(first.top, second.top);
    // Which of the two was opened first isn't known here, so the signs of the differences are
    // dropped and just the equal step in both directions is checked.
    EXPECT_EQ(std::abs(second.left - first.left), std::abs(second.top - first.top));
}

TEST_F(CommandsTest, QuantizationTableOfAFileGoneReportsTheError) {
    // The row is selected while the file still exists, so current_file names it and the button is
    // usable. Deleting it afterwards makes the command fail when it goes back to the file.
    SelectRows({1});
    DeleteFileW(Utf8ToWide((folder_ + "b.jpg").c_str()).c_str());
    BoxProbe probe;
    std::wstring caption;
    // The caption has to be taken while the box is open; after RunWithBoxProbe returns the window
    // is gone.
    probe.inspect = [&](HWND box) { caption = WindowTextOf(box); };
    RunWithBoxProbe(&probe, [] { Command(IDC_SHOW_QUANT_TABLE); });
    EXPECT_TRUE(probe.saw_box);
    EXPECT_EQ(caption, L"Error");
    EXPECT_TRUE(OpenDisplays().empty());
}

TEST_F(CommandsTest, SelectionRuleKeepsTheFirstOfTwoAndIgnoresTheSameRowAgain) {
    SelectRows({0});
    ASSERT_EQ(std::string(g_app.current_file), folder_ + "a.jpg");
    // A second row added with Ctrl: two rows selected, current_file stays.
    ListView_SetItemState(g_app.file_list, 2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "a.jpg");
    // The same row selected alone again: nothing changes.
    ListView_DeleteAllItems(g_app.info_pane);
    // This first deselects both rows and then selects row 0, so the window passes through an empty
    // selection and must still recognise the file as the current one.
    SelectRows({0});
    EXPECT_EQ(ListView_GetItemCount(g_app.info_pane), 0);
    // Deselecting keeps the last file.
    SelectRows({});
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "a.jpg");
}

TEST_F(CommandsTest, FolderChosenInTheTreeShowsItAndDisablesTheImageCommands) {
    std::string other = folder_ + "other\\";
    CreateDirectoryW(Utf8ToWide(other.c_str()).c_str(), nullptr);
    WriteBytes(other + "z.jpg", TestJpeg());
    FolderTree* folders = g_app.folder_tree;
    ASSERT_NE(folders, nullptr);
    // A file is made current first, so that the cleared file name, the empty information pane and
    // the disabled buttons below are real changes and not the starting state.
    SelectRows({0});
    ASSERT_TRUE(IsWindowEnabled(Page(IDC_SAVE_EXIF)));
    TreeEntry* entry = TreeAddEntry(folders->tree, nullptr, other.c_str(), "other", 0, 1, -1, false,
                                    false, 0, false);
    ASSERT_NE(entry, nullptr);
    // The tree's message is sent by hand: the notification code is in the high word and the chosen
    // entry itself is in lparam.
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_FOLDER_TREE, kTreeNotifySelected),
                 reinterpret_cast<LPARAM>(entry));
    EXPECT_EQ(std::string(g_app.current_folder), other);
    EXPECT_EQ(std::string(g_app.current_file), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"z.jpg"}));
    EXPECT_EQ(TextOf(g_app.main_window), "Vistarium v1.2  [" + other + "]");
    EXPECT_EQ(ListView_GetItemCount(g_app.info_pane), 0);
    // These commands work on one image and need a current file. Exporting works on the list, so
    // its button stays enabled without one.
    for (int id : {IDC_SAVE_EXIF, IDC_COPY_EXIF, IDC_REPLACE_EXIF_FROM_FILE,
                   IDC_REPLACE_EXIF_FROM_CLIPBOARD, IDC_SHOW_QUANT_TABLE})
        EXPECT_FALSE(IsWindowEnabled(Page(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(Page(IDC_EXPORT_LIST)));
    EXPECT_EQ(std::string(folders->selected_path), other);

    // F5: the tree rebuilt on the folder, the list read again.
    WriteBytes(other + "y.jpg", TestJpeg());
    // The 1 in the high word and the zero lparam are what Windows sends for an accelerator key.
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_REFRESH, 1), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"y.jpg", "z.jpg"}));
    // A path longer than the current folder can hold leaves the folder shown.
    std::string long_path = "C:\\" + std::string(600, 'x') + "\\";
    TreeEntry* too_long = TreeAddEntry(folders->tree, nullptr, long_path.c_str(), "long", 0, 1, -1,
                                       false, false, 0, false);
    ASSERT_NE(too_long, nullptr);
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_FOLDER_TREE, kTreeNotifySelected),
                 reinterpret_cast<LPARAM>(too_long));
    EXPECT_EQ(std::string(g_app.current_folder), other);
    std::string without_slash = other.substr(0, other.size() - 1);
    // The tree may keep the folder with or without its closing backslash, so either spelling
    // counts as found.
    EXPECT_TRUE(TreeFindPath(folders->tree, nullptr, other.c_str()) ||
                TreeFindPath(folders->tree, nullptr, without_slash.c_str()));
}

TEST_F(CommandsTest, RefreshWithoutATreeReadsTheListAgain) {
    // The file is written after the window has listed the folder, so a fourth row shows that the
    // refresh read the disk again.
    WriteBytes(folder_ + "d.jpg", TestJpeg());
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_REFRESH, 1), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
}

TEST_F(CommandsTest, RenamePageButtonsReachTheirOperations) {
    // Field 210 holds the text for the prefix command: with "p_", a.jpg becomes p_a.jpg.
    SetText(210, L"p_");
    BoxProbe yes;
    yes.press = IDYES;
    RunWithBoxProbe(&yes, [] { Command(IDC_PREFIX); });  // no row selected: every file, once asked
    EXPECT_EQ(Names(), (std::vector<std::string>{"p_a.jpg", "p_b.jpg", "p_c.jpg"}));
    EXPECT_TRUE(Exists(folder_ + "p_a.jpg"));
    // Rows are looked up by name because a rename can change their order. With one row selected
    // the command asks nothing, so it runs without a probe.
    SelectRows({RowOf("p_b.jpg")});
    Command(IDC_UPPER_CASE_EXTENSION);
    EXPECT_TRUE(Exists(folder_ + "p_b.JPG"));
    // The exact comparison in RowOf is what tells JPG from jpg.
    EXPECT_NE(RowOf("p_b.JPG"), -1);
    SelectRows({});
    // Field 214 holds how many characters to cut from the front: 2 turns p_a.jpg back into a.jpg.
    SetText(214, L"2");
    RunWithBoxProbe(&yes, [] { Command(IDC_STRIP_FIRST); });
    EXPECT_TRUE(Exists(folder_ + "a.jpg"));
    EXPECT_TRUE(Exists(folder_ + "c.jpg"));
    EXPECT_EQ(TextOf(Page(IDC_STRIP_FIRST_FIELD)), "0");  // the field is set back
}

TEST_F(CommandsTest, ABatchOnTheWholeFolderAsksOnceUnlessTurnedOff) {
    SetText(210, L"p_");
    BoxProbe no;
    no.press = IDNO;
    std::wstring text, caption;
    // Text and caption are copied while the box is open. The answer No is pressed after that, and
    // the names must then be unchanged.
    no.inspect = [&](HWND box) {
        text = WindowTextOf(GetDlgItem(box, kMessageBoxTextId));
        caption = WindowTextOf(box);
    };
    // Command 209 is the prefix button, as the names after the second use below show.
    RunWithBoxProbe(&no, [] { Command(209); });
    EXPECT_TRUE(no.saw_box);
    EXPECT_EQ(text, L"Apply to all 3 files of this folder?");
    EXPECT_EQ(caption, L"Prompt");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    // One selected file: no question (a question would hold the command up).
    SelectRows({RowOf("b.jpg")});
    Command(205);
    EXPECT_TRUE(Exists(folder_ + "b.JPG"));
    // The Settings page's box turns the question off, and the setting is kept.
    SelectRows({});
    EXPECT_EQ(IsDlgButtonChecked(g_app.page_panel, 822), BST_CHECKED);
    // BM_CLICK changes the tick and also notifies the parent, as a mouse click does, so no
    // separate Command call is needed.
    SendMessageW(Page(822), BM_CLICK, 0, 0);
    EXPECT_FALSE(g_app.confirm_all_files);
    // The prefix field still holds "p_" from the start of the test. No probe runs here, so a
    // question would block the call.
    Command(209);
    EXPECT_EQ(Names(), (std::vector<std::string>{"p_a.jpg", "p_b.JPG", "p_c.jpg"}));
    // The settings are written when the window closes, so it must be closed before they are read.
    // TearDown then calls CloseMainWindow a second time.
    CloseMainWindow();
    EXPECT_NE(ReadSettingsText().find("ConfirmAllFiles=0"), std::string::npos);
}

TEST_F(CommandsTest, TimePageSetsTheChosenTime) {
    SelectRows({RowOf("b.jpg")});
    // The third field of SYSTEMTIME is the day of the week and the fourth the day, so {2004, 12,
    // 0, 1} is 1 December. The time of day here is midnight, so 10:20:30 in the result can come
    // only from the other picker.
    SYSTEMTIME day = {2004, 12, 0, 1, 0, 0, 0, 0};
    SYSTEMTIME hour = {2004, 12, 0, 1, 10, 20, 30, 0};
    SendMessageW(Page(IDC_DATE_PICKER), DTM_SETSYSTEMTIME, GDT_VALID,
                 reinterpret_cast<LPARAM>(&day));
    SendMessageW(Page(IDC_TIME_PICKER), DTM_SETSYSTEMTIME, GDT_VALID,
                 reinterpret_cast<LPARAM>(&hour));
    Command(IDC_SET_TIME);
    EXPECT_EQ(CellText(g_app.file_list, RowOf("b.jpg"), 2), "2004-12-01   10:20:30");
    // The file that wasn't selected must not have received the chosen time.
    EXPECT_NE(CellText(g_app.file_list, RowOf("a.jpg"), 2), "2004-12-01   10:20:30");
}

TEST_F(CommandsTest, CopyToClipboardEnablesReplaceFromClipboard) {
    // The clipboard is shared by the whole desktop and may hold EXIF data from an earlier test,
    // which would leave the button enabled. It is emptied first, and the activation message then
    // makes the window look at it again.
    if (OpenClipboard(g_app.main_window)) {
        EmptyClipboard();
        CloseClipboard();
    }
    SendMessageW(g_app.main_window, WM_ACTIVATE, WA_ACTIVE, 0);
    // A current file is needed as well, so that the button's disabled state below is due to the
    // clipboard alone.
    SelectRows({0});
    EXPECT_FALSE(IsWindowEnabled(Page(IDC_REPLACE_EXIF_FROM_CLIPBOARD)));
    Command(IDC_COPY_EXIF);
    EXPECT_TRUE(g_app.clipboard_has_exif);
    EXPECT_TRUE(IsWindowEnabled(Page(IDC_REPLACE_EXIF_FROM_CLIPBOARD)));
    EXPECT_TRUE(IsClipboardFormatAvailable(g_app.exif_clipboard_format));
    // Activation reads the clipboard again.
    SendMessageW(g_app.main_window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(IsWindowEnabled(Page(IDC_REPLACE_EXIF_FROM_CLIPBOARD)));
}

TEST_F(CommandsTest, SaveToFileOffersTheFirstNameTheSecondTime) {
    SelectRows({0});
    std::string photo = g_app.current_file;
    // The name is typed without an extension; the file expected on disk is first.xif, so the
    // extension must be added on the way.
    std::wstring typed = Utf8ToWide((folder_ + "first").c_str());
    DialogDriver driver;
    std::wstring title, proposed;
    // The driver must be waiting before the command is sent, as the dialog is modal and holds
    // Command until it closes. The callback writes to local variables by reference, so they are
    // read after FinishDialogDriver.
    StartDialogDriver(&driver, [&](HWND dialog) {
        title = WindowTextOf(dialog);
        proposed = FileDialogName(dialog);
        CompleteFileDialog(dialog, typed.c_str());
    });
    Command(IDC_SAVE_EXIF);
    ASSERT_TRUE(FinishDialogDriver(&driver));
    EXPECT_EQ(title, L"Save EXIF data");
    // The first time: the photo's base name with ".xif".
    std::string base = photo.substr(photo.rfind('\\') + 1);
    EXPECT_EQ(proposed, Utf8ToWide((base.substr(0, base.rfind('.')) + ".xif").c_str()));
    EXPECT_TRUE(Exists(folder_ + "first.xif"));
    std::wstring offered;
    StartDialogDriver(&driver, [&](HWND dialog) {
        offered = FileDialogName(dialog);
        // The second dialog is cancelled because just its proposed name matters; nothing more is
        // saved.
        PressDialogButton(dialog, IDCANCEL);
    });
    Command(IDC_SAVE_EXIF);
    ASSERT_TRUE(FinishDialogDriver(&driver));
    EXPECT_EQ(offered, L"first.xif");
}

TEST_F(CommandsTest, ExportWithTheHtmlFilterWritesAnHtmFile) {
    std::wstring typed = Utf8ToWide((folder_ + "list").c_str());
    DialogDriver driver;
    // File types in the dialog count from 1, so 2 is the second filter, the HTML one.
    StartDialogDriver(&driver, [&](HWND dialog) { CompleteFileDialog(dialog, typed.c_str(), 2); });
    Command(IDC_EXPORT_LIST);
    ASSERT_TRUE(FinishDialogDriver(&driver));
    EXPECT_TRUE(Exists(folder_ + "list.htm"));
}

TEST_F(CommandsTest, ExportFileTypesChooseUtf8AndTheCsvSeparator) {
    // One export: the type number picked in the dialog, the file it must create and the bytes that
    // file must begin with.
    struct Case {
        int file_type;
        const char* written;
        const char* starts;
    };
    // EF BB BF is the UTF-8 byte order mark, expected for types 5 and 7 but not for JSON or SQL.
    // Types 9 and 3 both write list.sql and differ in the character set they name. The order
    // matters too: the check after the loop expects the type of the last entry.
    const Case cases[] = {
        {5, "list.csv", "\xEF\xBB\xBFName;Width;"},   {6, "list.json", "[{\r\n  \"SourceFile\": "},
        {7, "list.txt", "\xEF\xBB\xBFName\tWidth\t"}, {9, "list.sql", "SET NAMES utf8mb4;\r\n"},
        {3, "list.sql", "SET NAMES latin1;\r\n"},
    };
    for (const Case& c : cases) {
        std::wstring typed = Utf8ToWide((folder_ + "list").c_str());
        // Removes the output of an earlier case, since list.sql is written twice and an old file
        // could pass for the new one.
        DeleteFileW(Utf8ToWide((folder_ + c.written).c_str()).c_str());
        DialogDriver driver;
        StartDialogDriver(
            &driver, [&](HWND dialog) { CompleteFileDialog(dialog, typed.c_str(), c.file_type); });
        Command(256);
        ASSERT_TRUE(FinishDialogDriver(&driver));
        std::string written = ReadTestFile(folder_ + c.written);
        EXPECT_TRUE(written.starts_with(c.starts)) << c.file_type << ": " << written.substr(0, 40);
        EXPECT_EQ(g_app.export_file_type, c.file_type);
    }
    // The dialog offers the last file type again.
    int offered = 0;
    DialogDriver driver;
    StartDialogDriver(&driver, [&](HWND dialog) {
        offered = FileDialogFileType(dialog);
        PressDialogButton(dialog, IDCANCEL);
    });
    Command(256);
    ASSERT_TRUE(FinishDialogDriver(&driver));
    // The last case exported with type 3, and the cancelled dialog must start from it.
    EXPECT_EQ(offered, 3);
}

TEST_F(CommandsTest, SettingsPageKeepsTheDownloadOptions) {
    // BM_SETCHECK changes the tick without telling the parent, so the click notification is sent
    // separately. The handler then takes the new value from the box.
    SendMessageW(Page(IDC_AUTO_DOWNLOAD_BOX), BM_SETCHECK, BST_CHECKED, 0);
    Command(IDC_AUTO_DOWNLOAD_BOX);
    EXPECT_TRUE(g_app.auto_download);
    SendMessageW(Page(IDC_AUTO_DOWNLOAD_BOX), BM_SETCHECK, BST_UNCHECKED, 0);
    Command(IDC_AUTO_DOWNLOAD_BOX);
    EXPECT_FALSE(g_app.auto_download);

    SetText(260, L"%4y.%2m");  // the field reports the change itself
    EXPECT_STREQ(g_app.date_format, "%4y.%2m");

    // The box beside the format, clicked as a user does: the subfolder from the date taken.
    EXPECT_EQ(TextOf(Page(720)), "Name the subfolder from the date taken");
    EXPECT_FALSE(g_app.download_name_from_date_taken);
    SendMessageW(Page(720), BM_CLICK, 0, 0);
    EXPECT_TRUE(g_app.download_name_from_date_taken);
    SendMessageW(Page(720), BM_CLICK, 0, 0);
    EXPECT_FALSE(g_app.download_name_from_date_taken);

    // The folder is created before the browser opens so that it can be chosen there. It is given
    // without a closing backslash, and both the state and the field must end up with one.
    std::string chosen = folder_ + "Download";
    CreateDirectoryW(Utf8ToWide(chosen.c_str()).c_str(), nullptr);
    std::wstring wide = Utf8ToWide(chosen.c_str());
    DialogDriver driver;
    StartDialogDriver(&driver, [&](HWND dialog) { CompleteFolderBrowser(dialog, wide.c_str()); });
    Command(IDC_BROWSE_DOWNLOAD_FOLDER);
    ASSERT_TRUE(FinishDialogDriver(&driver));
    EXPECT_EQ(std::string(g_app.auto_download_folder), chosen + "\\");
    EXPECT_EQ(TextOf(Page(IDC_DOWNLOAD_FOLDER_FIELD)), chosen + "\\");
}

TEST_F(CommandsTest, ClosingTheHistogramWindowUnticksItsBox) {
    // Box and flag are set by hand, so the test starts from the ticked state without opening a
    // histogram window.
    SendMessageW(Page(IDC_HISTOGRAM_BOX), BM_SETCHECK, BST_CHECKED, 0);
    g_app.histogram = true;
    // Code 1 is the histogram window's report and lparam carries the new state: 0 clears the flag
    // and the tick, 1 sets both again.
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_HISTOGRAM_WINDOW, 1), 0);
    EXPECT_FALSE(g_app.histogram);
    EXPECT_EQ(SendMessageW(Page(IDC_HISTOGRAM_BOX), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_HISTOGRAM_WINDOW, 1), 1);
    EXPECT_TRUE(g_app.histogram);
    EXPECT_EQ(SendMessageW(Page(IDC_HISTOGRAM_BOX), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Another code does nothing.
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_HISTOGRAM_WINDOW, 0), 0);
    EXPECT_TRUE(g_app.histogram);
}

TEST_F(CommandsTest, F2EditsTheLabelOfOneSelectedRowAndTheEditRenames) {
    // With two rows selected it would be unclear which name to edit, so F2 must open no edit
    // field.
    SelectRows({0, 1});
    SendMessageW(g_app.file_list, WM_KEYDOWN, VK_F2, 0);
    EXPECT_EQ(ListView_GetEditControl(g_app.file_list), nullptr);
    SelectRows({1});
    SendMessageW(g_app.file_list, WM_KEYDOWN, VK_F2, 0);
    HWND edit = ListView_GetEditControl(g_app.file_list);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(TextOf(edit), "b.jpg");
    SetWindowTextW(edit, L"renamed.jpg");
    // Enter ends the label edit. SendMessageW doesn't run messages that were posted meanwhile, so
    // they are pumped before the result is checked.
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    PumpPostedMessages();
    EXPECT_TRUE(Exists(folder_ + "renamed.jpg"));
    EXPECT_FALSE(Exists(folder_ + "b.jpg"));
    EXPECT_NE(RowOf("renamed.jpg"), -1);
}

TEST_F(CommandsTest, DeviceArrivalWithAutoDownloadOffOnlyPassesThrough) {
    g_app.auto_download = false;
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    // Bit 0 of the mask stands for drive A, so Q is bit 16.
    volume.dbcv_unitmask = 1u << ('Q' - 'A');
    std::string before = g_app.current_folder;
    LRESULT answer = SendMessageW(g_app.main_window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                                  reinterpret_cast<LPARAM>(&volume));
    // Passing through means giving the same answer as the default window procedure gives to the
    // same message.
    EXPECT_EQ(answer, DefWindowProcW(g_app.main_window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                                     reinterpret_cast<LPARAM>(&volume)));
    EXPECT_EQ(std::string(g_app.current_folder), before);
}

TEST_F(CommandsTest, EveryCommandIdHasItsRouteAndCode) {
    // An id and notification code, and whether a route must exist for the pair.
    struct Case {
        int id;
        int code;
        bool routed;
    };
    // Code 0 is BN_CLICKED and 0x300 is EN_CHANGE. The id alone isn't enough: the viewer has a
    // route for code 2 but none for 1, and the folder tree one for 100 but none for 101. Labels
    // and the read-back folder field have none.
    const Case cases[] = {
        {IDC_FOLDER_TREE, 100, true},
        {IDC_FOLDER_TREE, 101, false},
        {IDC_LOWER_CASE_EXTENSION, 0, true},
        {IDC_UPPER_CASE_EXTENSION, 0, true},
        {IDC_RENUMBER, 0, true},
        {IDC_PREFIX, 0, true},
        {IDC_SUFFIX, 0, true},
        {IDC_STRIP_FIRST, 0, true},
        {IDC_STRIP_LAST, 0, true},
        {IDC_REPAIR_TIME, 0, true},
        {IDC_SET_CURRENT_TIME, 0, true},
        {IDC_SET_TIME, 0, true},
        {IDC_SAVE_EXIF, 0, true},
        {IDC_COPY_EXIF, 0, true},
        {IDC_REPLACE_EXIF_FROM_FILE, 0, true},
        {IDC_REPLACE_EXIF_FROM_CLIPBOARD, 0, true},
        {IDC_VIEWER, 2, true},
        {IDC_VIEWER, 1, false},
        {IDC_REFRESH, 1, true},
        {IDC_MIRROR_X, 0, true},
        {IDC_MIRROR_Y, 0, true},
        {IDC_ROTATE_RIGHT, 0, true},
        {IDC_ROTATE_HALF, 0, true},
        {IDC_ROTATE_LEFT, 0, true},
        {IDC_SHOW_QUANT_TABLE, 0, true},
        {IDC_EXPORT_LIST, 0, true},
        {IDC_AUTO_DOWNLOAD_BOX, 0, true},
        {IDC_BROWSE_DOWNLOAD_FOLDER, 0, true},
        {IDC_DATE_FORMAT_FIELD, 0x300, true},
        {IDC_EMAIL_LINK, 0, true},
        {IDC_WEB_LINK, 0, true},
        {IDC_OFFSET_LABEL, 0, false},
        {IDC_DOWNLOAD_FOLDER_FIELD, 0, false},
        {1, 0, false},
    };
    // Just the lookup is called and no command runs, so dialogs and links in the table need no
    // helper.
    for (const Case& c : cases)
        EXPECT_EQ(FindCommandRoute(ControlMessage::Command, c.id, c.code) != nullptr, c.routed)
            << c.id << " " << c.code;
}

TEST_F(CommandsTest, RightClickShowsTheHelpOfTheControlUnderIt) {
    POINT renumber = CentreOf(Page(IDC_RENUMBER));
    RightClick(g_app.page_panel, renumber);
    EXPECT_EQ(ShownHelp(),
              "Rename files to the sequence of numbers, starting at the specified offset");
    RECT popup;
    GetWindowRect(ContextHelpPopup(&g_app.context_help), &popup);
    // At the point, give or take the popup's border.
    EXPECT_NEAR(popup.left, renumber.x, 2);
    EXPECT_NEAR(popup.top, renumber.y, 2);

    // A label with its own id has no text; empty panel space finds no control.
    HideContextHelp(&g_app.context_help);
    // Called directly because the return value matters here: true means that a control was found
    // at the point, even though it has no text to show.
    EXPECT_TRUE(ShowContextHelp(
        &g_app.context_help, g_app.page_panel, WM_CONTEXTMENU, 0,
        MAKELPARAM(CentreOf(Page(IDC_OFFSET_LABEL)).x, CentreOf(Page(IDC_OFFSET_LABEL)).y), -1, -1,
        -1, -1));
    EXPECT_EQ(ShownHelp(), "");
    RECT panel;
    GetWindowRect(g_app.page_panel, &panel);
    // Takes the height of the offset row and a place 5 pixels inside the panel's right edge, which
    // lies in the panel but past the row's controls.
    POINT offset_row = CentreOf(Page(IDC_OFFSET_FIELD));
    EXPECT_FALSE(ShowContextHelp(&g_app.context_help, g_app.page_panel, WM_CONTEXTMENU, 0,
                                 MAKELPARAM(panel.right - 5, offset_row.y), -1, -1, -1, -1));
    EXPECT_EQ(ShownHelp(), "");

    // The information pane explains itself.
    POINT info = CentreOf(g_app.info_pane);
    // The message goes to the container, and the pane is found as the control under the point.
    RightClick(g_app.info_container, info);
    EXPECT_EQ(ShownHelp(), "JPEG image data and EXIF metadata");
    // The next use of a control ends the popup.
    Command(IDC_AUTO_DOWNLOAD_BOX);
    EXPECT_EQ(ShownHelp(), "");
}

TEST_F(CommandsTest, F1ShowsTheHelpOfTheFocusAtTheMousePosition) {
    // F1 arrives as WM_HELP with this structure. The control comes from its id and handle, while
    // the popup is placed at MousePos in screen coordinates, wherever the control itself stands.
    HELPINFO help = {};
    help.cbSize = sizeof help;
    help.iContextType = HELPINFO_WINDOW;
    help.iCtrlId = IDC_LANGUAGE_BOX;
    help.hItemHandle = Page(IDC_LANGUAGE_BOX);
    help.MousePos = {300, 200};
    SendMessageW(g_app.page_panel, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    EXPECT_EQ(ShownHelp(), "Select the language of the user interface");
    RECT popup;
    GetWindowRect(ContextHelpPopup(&g_app.context_help), &popup);
    EXPECT_NEAR(popup.left, 300, 2);
    EXPECT_NEAR(popup.top, 200, 2);
}

// Uses a small window of its own instead of the fixture: from g_app it needs just the help state,
// not a running main window.
TEST(ContextHelp, LabelWithoutIdAndStandardIdsTakeTheirSubstitutes) {
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    // A label with id -1 can't have a text of its own. It gets the help of the control after it,
    // so the Go button must be created directly after the label.
    HWND label =
        CreateWindowExW(0, L"STATIC", L"Name", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), nullptr, nullptr);
    CreateWindowExW(0, L"BUTTON", L"Go", WS_CHILD | WS_VISIBLE, 100, 0, 100, 20, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_UPPER_CASE_EXTENSION)),
                    nullptr, nullptr);
    CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE, 200, 0, 100, 20, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
    POINT on_label = CentreOf(label);
    EXPECT_TRUE(ShowContextHelp(&g_app.context_help, parent, WM_CONTEXTMENU, 0,
                                MAKELPARAM(on_label.x, on_label.y), -1, -1, -1, -1));
    EXPECT_EQ(ShownHelp(), "Changes extension of the selected files to upper case");
    POINT on_ok = CentreOf(GetDlgItem(parent, IDOK));
    // The first of the four closing arguments names the id whose text stands in for OK. Here it is
    // 204, and the help shown is that of the lower case command; -1, as in the call above, names
    // none.
    EXPECT_TRUE(ShowContextHelp(&g_app.context_help, parent, WM_CONTEXTMENU, 0,
                                MAKELPARAM(on_ok.x, on_ok.y), 204, -1, -1, -1));
    EXPECT_EQ(ShownHelp(), "Changes extension of the selected files to lower case");
    // Messages other than the help ones are declined, so the caller can go on handling them.
    EXPECT_FALSE(
        ShowContextHelp(&g_app.context_help, parent, WM_LBUTTONDOWN, 0, 0, -1, -1, -1, -1));
    HideContextHelp(&g_app.context_help);
    DestroyWindow(parent);
}

TEST_F(CommandsTest, DeviceArrivalWithAutoDownloadOnCopiesAndShowsTheNewFolder) {
    // A Unix folder mapped as drive M plays the memory card. The image is put under DCIM, the
    // usual camera folder, before the arrival is announced.
    std::string card = MakeUnixScratch("commands-card");
    ASSERT_FALSE(card.empty());
    ASSERT_TRUE(MapWineDrive('m', card));
    ASSERT_TRUE(MakeFolder("M:\\DCIM"));
    // Data and size come from two separate calls. Both temporaries live until the end of the
    // statement, and TestJpeg gives the same bytes each time, so the length fits.
    std::string image(reinterpret_cast<const char*>(TestJpeg().data()), TestJpeg().size());
    ASSERT_TRUE(MakeFile("M:\\DCIM\\IMG_0001.JPG", image));
    // The time is taken as UTC. At noon the local date is still 1 December in zones less than
    // twelve hours away, so the subfolder name doesn't depend on the machine's zone.
    SYSTEMTIME taken = {2004, 12, 0, 1, 12, 0, 0, 0};
    FILETIME time;
    SystemTimeToFileTime(&taken, &time);
    // The right to write attributes is enough for SetFileTime; the content isn't opened for
    // writing.
    HANDLE file = CreateFileW(L"M:\\DCIM\\IMG_0001.JPG", FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);

    std::string store = folder_ + "store";
    CreateDirectoryW(Utf8ToWide(store.c_str()).c_str(), nullptr);
    SendMessageW(Page(IDC_AUTO_DOWNLOAD_BOX), BM_SETCHECK, BST_CHECKED, 0);
    Command(IDC_AUTO_DOWNLOAD_BOX);
    // The folder is put straight into the state, without the chooser and without a closing
    // backslash, so the download has to join the subfolder correctly by itself.
    std::snprintf(g_app.auto_download_folder, sizeof g_app.auto_download_folder, "%s",
                  store.c_str());
    SetText(260, L"%4y-%2m-%2d");

    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    // M is bit 12 and P is bit 15. Only M is mapped by this test, so a download from the wrong
    // letter would not find the image.
    volume.dbcv_unitmask = (1u << ('M' - 'A')) | (1u << ('P' - 'A'));  // the lowest letter counts
    LRESULT answer = SendMessageW(g_app.main_window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                                  reinterpret_cast<LPARAM>(&volume));
    EXPECT_EQ(answer, TRUE);
    // Searches for the part instead of comparing the whole, as the current folder may go on with a
    // closing backslash.
    EXPECT_NE(std::string(g_app.current_folder).find(store + "\\2004-12-01"), std::string::npos)
        << g_app.current_folder;
    EXPECT_EQ(Names(), (std::vector<std::string>{"IMG_0001.JPG"}));
    EXPECT_TRUE(Exists(store + "\\2004-12-01\\IMG_0001.JPG"));
    // The mapping is removed before the folder behind it, so drive M never points to a folder that
    // is gone.
    UnmapWineDrive('m');
    RunUnixShell("rm -rf '" + card + "'");
}

TEST_F(CommandsTest, ImageButtonsTransformTheSelectedFile) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string source = corpus + "\\orientation\\portrait_1.jpg";
    // The corpus path may contain forward slashes, while the rest of the test works with Windows
    // paths.
    for (char& c : source)
        if (c == '/') c = '\\';
    JpegFile* original = CreateJpegFile();
    ASSERT_TRUE(ReadJpegInfo(original, source.c_str(), false));
    // The size of the untouched source is the measure for the five results below.
    const int width = original->width, height = original->height;
    DestroyJpegFile(original);
    // A command and whether it exchanges width and height, which the two quarter turns do.
    struct Case {
        int id;
        bool swaps;
    };
    for (const Case& c :
         {Case{IDC_MIRROR_X, false}, Case{IDC_MIRROR_Y, false}, Case{IDC_ROTATE_RIGHT, true},
          Case{IDC_ROTATE_HALF, false}, Case{IDC_ROTATE_LEFT, true}}) {
        std::string target = folder_ + "a.jpg";
        // FALSE lets the copy overwrite a.jpg, so each case starts from the source and not from
        // the result of the case before.
        ASSERT_TRUE(CopyFileW(Utf8ToWide(source.c_str()).c_str(),
                              Utf8ToWide(target.c_str()).c_str(), FALSE));
        // CopyFileW carries the attributes over. A read-only source would give a read-only target,
        // which neither the command nor the next copy could replace.
        SetFileAttributesW(Utf8ToWide(target.c_str()).c_str(), FILE_ATTRIBUTE_NORMAL);
        SelectRows({RowOf("a.jpg")});
        Command(c.id);
        JpegFile* result = CreateJpegFile();
        ASSERT_TRUE(ReadJpegInfo(result, target.c_str(), false)) << c.id;
        // A mirrored side grows to whole MCUs (at most 16 pixels more).
        const int across = c.swaps ? height : width, down = c.swaps ? width : height;
        EXPECT_GE(result->width, across) << c.id;
        EXPECT_LT(result->width, across + 16) << c.id;
        EXPECT_GE(result->height, down) << c.id;
        EXPECT_LT(result->height, down + 16) << c.id;
        DestroyJpegFile(result);
        // Only the selected file is rewritten.
        JpegFile* other = CreateJpegFile();
        ASSERT_TRUE(ReadJpegInfo(other, (folder_ + "b.jpg").c_str(), false));
        EXPECT_EQ(other->width, 16);
        DestroyJpegFile(other);
    }
}
