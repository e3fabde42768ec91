// The information pane's readable values, the bytes of a value shown as its
// size and "Show on map", in the real main window with the messages a
// user's clicks produce.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/commands_win.h"
#include "app/info_pane_commands_win.h"
#include "app/list_commands_win.h"
#include "metadata/date_taken_shift.h"
#include "metadata/exif_parser.h"
#include "operations/metadata_batches_win.h"
#include "base/file_io.h"
#include "controls/file_list_win.h"
#include "rules/file_list_text.h"
#include "batch_test_support.h"
#include "support/dialog_driver_win.h"
#include "main_window_harness.h"
#include "support/jpeg_bytes.h"
#include "support/test_paths.h"

namespace {

// Drives the real main window over a scratch folder of generated JPEGs and checks what the user
// would then see: pane texts, menu states, opened pages, dialogs and bytes on disk. Each test
// selects rows, sends the messages a click would send, and reads the result back from controls or
// files. Browser and preview dialog are replaced by hooks that record into globals. Sent messages
// return once handled, so most results are read at once. A hook or prompt answer has to be in
// place before the click that needs it.
AppState& g_app = *GetAppState();

std::vector<std::string> g_opened;

// Takes the place of the browser through g_open_url; true reports the page as opened.
bool RecordUrl(const char* url) {
    g_opened.push_back(url);
    return true;
}

// A photo with an exposure time, 100 bytes of maker notes and, when asked,
// a GPS directory south of the equator and west of Greenwich.
Bytes Photo(bool with_gps) {
    // Exposure 1/160 is 0.00625 s, a value both display forms can state exactly. The camera and
    // date are the same with and without GPS, so the two photos count as one camera in the
    // reference photo tests.
    std::vector<TiffEntry> ifd0 = {{0x010F, 2, {}, "Canon"},
                                   {0x0132, 2, {}, "2008:07:31 10:38:11"},
                                   {0x829A, 5, {1, 160}},
                                   {0x927C, 7, {}, std::string(100, '\x07')}};
    // Degrees, minutes and seconds as fractions: 33 + 52/60 = 33.866667 and 70 + 30/60 = 70.5. The
    // letters S and W make both negative in the map address.
    std::vector<TiffEntry> gps = {{0x0001, 2, {}, "S"},
                                  {0x0002, 5, {33, 1, 52, 1, 0, 1}},
                                  {0x0003, 2, {}, "W"},
                                  {0x0004, 5, {70, 1, 30, 1, 0, 1}}};
    Bytes tiff = with_gps ? BuildTiff(true, ifd0, gps, 0x8825) : BuildTiff(true, ifd0);
    return Join({Soi(), ExifSegment(tiff), Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x00}), Eoi()});
}

// The binary mode keeps Windows from turning 0x0A bytes into line ends. A failed ASSERT here
// leaves this helper but not the calling test.
void WritePhoto(const std::string& path, const Bytes& bytes) {
    std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
}

void SelectRow(int row) {
    // Index -1 addresses every row. Without clearing first, the new row would join the old
    // selection and commands would act on both.
    ListView_SetItemState(g_app.file_list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(g_app.file_list, row, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
}

// The value of the pane's row named parameter, or "-" when there is none.
std::string PaneValue(const std::string& parameter) {
    // The first matching row wins. A row with an empty value gives an empty string, so "-" still
    // tells a missing row apart.
    for (int row = 0; row < ListView_GetItemCount(g_app.info_pane); ++row)
        if (CellText(g_app.info_pane, row, 0) == parameter)
            return CellText(g_app.info_pane, row, 1);
    return "-";
}

int PaneRow(const std::string& parameter) {
    for (int row = 0; row < ListView_GetItemCount(g_app.info_pane); ++row)
        if (CellText(g_app.info_pane, row, 0) == parameter) return row;
    return -1;
}

// BM_CLICK makes the box toggle and notify its parent as a mouse click does; setting the check
// state directly would skip the handler.
void ClickSettingsBox(int id) {
    SendMessageW(GetDlgItem(g_app.page_panel, id), BM_CLICK, 0, 0);
}

std::string WindowTitle(HWND window) {
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return WideToUtf8(text);
}

class InfoPaneCommands : public ::testing::Test {
   protected:
    void SetUp() override {
        // The names fix the order of the rows: a-gps.jpg is row 0 and b-plain.jpg row 1, which the
        // tests rely on. The photos are written before the window starts, since it opens on this
        // folder.
        folder_ = WindowsFolder(ScratchDir("info-pane-commands"));
        WritePhoto(folder_ + "a-gps.jpg", Photo(true));
        WritePhoto(folder_ + "b-plain.jpg", Photo(false));
        g_opened.clear();
        g_open_url = RecordUrl;
        ASSERT_TRUE(
            StartMainWindow("[Window]\r\nMetaData=1\r\n[Dir]\r\nCurrentDir=" + folder_ + "\r\n"));
    }
    void TearDown() override {
        CloseMainWindow();
        HWND display = nullptr;
        // Value windows are looked up by class name, so one left open would be found by the next
        // test. FindWindowW gives one window at a time, hence the loop.
        while ((display = FindWindowW(L"DataDisplayClass", nullptr)) != nullptr)
            DestroyWindow(display);
    }
    std::string folder_;
};

}  // namespace

TEST_F(InfoPaneCommands, ReadableValuesBoxSwitchesThePaneTextsAndIsKept) {
    ASSERT_TRUE(g_app.readable_values);  // on by default
    EXPECT_EQ(IsDlgButtonChecked(g_app.page_panel, IDC_READABLE_VALUES_BOX), BST_CHECKED);
    SelectRow(0);
    EXPECT_EQ(PaneValue("Exposure time"), "1/160 s");
    EXPECT_EQ(PaneValue("Manufacturer notes"), "(100 bytes)");
    EXPECT_EQ(PaneValue("Latitude"),
              "33.866667\xC2\xB0 S (33\xC2\xB0 52\xE2\x80\xB2 0.00\xE2\x80\xB3 S)");

    ClickSettingsBox(IDC_READABLE_VALUES_BOX);
    EXPECT_FALSE(g_app.readable_values);
    EXPECT_EQ(PaneValue("Exposure time"), "0.00625s");
    // Ten characters cover three of the hundred bytes, enough to tell the byte list from the size
    // text.
    EXPECT_EQ(PaneValue("Manufacturer notes").substr(0, 10), "07, 07, 07");
    EXPECT_NE(PaneValue("Latitude"), "-");  // the GPS rows in both forms
    // The settings are read after closing. TearDown closes again, so CloseMainWindow has to bear a
    // second call.
    CloseMainWindow();
    EXPECT_NE(ReadSettingsText().find("ReadableValues=0\r\n"), std::string::npos);
}

TEST_F(InfoPaneCommands, DoubleClickShowsTheBytesOfAValueShownAsItsSize) {
    SelectRow(0);
    int row = PaneRow("Manufacturer notes");
    ASSERT_GE(row, 0);
    // The notification a list view sends its parent on a double click, built by hand because no
    // real mouse is involved.
    NMITEMACTIVATE click = {};
    click.hdr.hwndFrom = g_app.info_pane;
    click.hdr.idFrom = IDC_INFO_PANE;
    click.hdr.code = static_cast<UINT>(NM_DBLCLK);
    // The plain row goes first: once the maker notes have opened a window, a wrongly opened one
    // could no longer be told from it.
    click.iItem = PaneRow("Exposure time");  // a plain row opens nothing
    SendMessageW(g_app.info_container, WM_NOTIFY, IDC_INFO_PANE, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(FindWindowW(L"DataDisplayClass", nullptr), nullptr);
    click.iItem = row;
    SendMessageW(g_app.info_container, WM_NOTIFY, IDC_INFO_PANE, reinterpret_cast<LPARAM>(&click));
    HWND display = FindWindowW(L"DataDisplayClass", nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(WindowTitle(display), "Manufacturer notes: bytes 1 to 100 of 100");
    // 7 rows of 16 cells; the first holds the first byte.
    HWND first = FindWindowExW(display, nullptr, L"Edit", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WindowTitle(first), "7");
    int cells = 0;
    for (HWND cell = first; cell; cell = FindWindowExW(display, cell, L"Edit", nullptr)) ++cells;
    // 100 bytes need 7 rows, as 6 * 16 = 96 leaves 4 over. The last row has all its cells too, so
    // 112 are counted for 100 bytes.
    EXPECT_EQ(cells, 7 * 16);
}

TEST_F(InfoPaneCommands, ShowOnMapOpensTheOpenStreetMapPageOfAPhotoWithAPosition) {
    // The pane's menu offers the command only for a photo with a position.
    for (int row : {1, 0}) {
        SelectRow(row);
        HMENU menu = BuildContextMenu(&g_app, ContextMenuKind::InfoPane);
        UINT state = GetMenuState(menu, IDC_SHOW_ON_MAP, MF_BYCOMMAND);
        DestroyMenu(menu);
        // GetMenuState gives -1 for a missing entry. That has the grayed bit set, so row 1 would
        // pass below without this check.
        ASSERT_NE(state, static_cast<UINT>(-1)) << row;
        EXPECT_EQ((state & MF_GRAYED) != 0, row == 1) << row;
    }
    SelectRow(1);  // no GPS directory: nothing is opened
    // Sent straight to the window, past the grayed menu entry, so the handler's own check for a
    // position is tested.
    SendMessageW(g_app.main_window, WM_COMMAND, IDC_SHOW_ON_MAP, 0);
    EXPECT_TRUE(g_opened.empty());
    SelectRow(0);
    SendMessageW(g_app.main_window, WM_COMMAND, IDC_SHOW_ON_MAP, 0);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0],
              "https://www.openstreetmap.org/?mlat=-33.866667&mlon=-70.5#map=16/-33.866667/-70.5");
}

namespace {

std::string g_preview;

int AcceptPreview(const char* preview) {
    g_preview = preview;
    return IDOK;
}

// Plans a shift of 0 seconds just to have the present date parsed out; the file is not changed.
// "-" means it could not be read.
std::string DateTaken(const std::string& path) {
    std::vector<uint8_t> photo;
    bool opened = false;
    DateShiftPlan plan;
    if (!ReadPhotoBytes(path.c_str(), &photo, &opened)) return "-";
    PlanDateShift(photo.data(), photo.size(), 0, &plan);
    return plan.old_date;
}

}  // namespace

TEST_F(InfoPaneCommands, ShiftDateTakenPreviewsThenWritesTheOffsetOfThePageFields) {
    g_date_shift_answer = AcceptPreview;
    SelectRow(0);
    // The fields add up with their signs: -1 hour and +30 minutes is -30 minutes, so 10:38:11
    // becomes 10:08:11.
    SetWindowTextW(GetDlgItem(g_app.page_panel, IDC_HOUR_FIELD), L"-1");
    SetWindowTextW(GetDlgItem(g_app.page_panel, IDC_MINUTE_FIELD), L"30");
    SendMessageW(GetDlgItem(g_app.page_panel, IDC_SHIFT_DATE_TAKEN), BM_CLICK, 0, 0);
    // Unset before the checks, so no failing one can leave the hook in place for later tests.
    g_date_shift_answer = nullptr;
    EXPECT_NE(g_preview.find("a-gps.jpg:  2008:07:31 10:38:11  \xE2\x86\x92  2008:07:31 10:08:11"),
              std::string::npos)
        << g_preview;
    EXPECT_EQ(g_preview.find("b-plain.jpg"), std::string::npos);  // only the selected photo
    EXPECT_EQ(DateTaken(folder_ + "a-gps.jpg"), "2008:07:31 10:08:11");
    EXPECT_EQ(DateTaken(folder_ + "b-plain.jpg"), "2008:07:31 10:38:11");
    EXPECT_EQ(WindowTitle(GetDlgItem(g_app.page_panel, IDC_HOUR_FIELD)),
              "0");  // the offset is used up
    // The Date taken column reads the new date.
    WaitForFileListDates(g_app.file_list);
    EXPECT_EQ(CellText(g_app.file_list, 0, 0), "a-gps.jpg");
    EXPECT_EQ(CellText(g_app.file_list, 0, kDateTakenColumn), "2008-07-31   10:08:11");

    // The batch is in the undo journal: undone, the photo is byte for byte as it was.
    PromptAnswers answers;
    ArmPrompts(&answers);
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_UNDO_TIME_PAGE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, IDC_UNDO_TIME_PAGE)));
    DisarmPrompts();
    // Photo builds the same bytes on each call, so a fresh one serves as the original.
    Bytes original = Photo(true);
    EXPECT_EQ(ReadTestFile(folder_ + "a-gps.jpg"), std::string(original.begin(), original.end()));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Files restored: 1");
}

TEST_F(InfoPaneCommands, ReferencePhotoFindsThePhotosOfItsCamera) {
    int64_t seconds = 0;
    std::vector<std::string> same;
    ASSERT_TRUE(ReferencePhotoShift(folder_ + "a-gps.jpg", "2008:07:31 12:00:00",
                                    {folder_ + "a-gps.jpg", folder_ + "b-plain.jpg"}, &seconds,
                                    &same));
    // From 10:38:11 to 12:00:00 is 1:21:49, or 4909 seconds.
    EXPECT_EQ(seconds, 3600 + 21 * 60 + 49);
    EXPECT_EQ(same.size(), 2u);
    WritePhoto(folder_ + "c-other.jpg",
               Join({Soi(),
                     ExifSegment(BuildTiff(
                         true, {{0x010F, 2, {}, "Nikon"}, {0x0132, 2, {}, "2008:07:31 10:38:11"}})),
                     Eoi()}));
    ASSERT_TRUE(ReferencePhotoShift(folder_ + "c-other.jpg", "2008:07:31 10:38:10",
                                    {folder_ + "a-gps.jpg", folder_ + "c-other.jpg"}, &seconds,
                                    &same));
    EXPECT_EQ(seconds, -1);
    // The list held two paths from the first call; one now shows that it is replaced, not added
    // to.
    EXPECT_EQ(same, (std::vector<std::string>{folder_ + "c-other.jpg"}));
}

TEST_F(InfoPaneCommands, CopiesForSharingHaveNoPositionAndKeepThePhotos) {
    std::string out = WindowsFolder(ScratchDir("info-pane-share"));
    ListView_SetItemState(g_app.file_list, -1, LVIS_SELECTED, LVIS_SELECTED);  // both photos
    BatchHost host = HostOf(&g_app);
    EXPECT_EQ(CopyForSharing(&host, out, true), 2);
    for (const char* name : {"a-gps.jpg", "b-plain.jpg"}) {
        std::string copy = ReadTestFile(out + name), photo = ReadTestFile(folder_ + name);
        // The copy has to keep the photo's length although data is removed. This also stops an
        // empty copy from passing the checks below, which look for things absent.
        ASSERT_EQ(copy.size(), photo.size()) << name;
        JpegFile* file = CreateJpegFile();
        ReadJpegInfo(file, (out + name).c_str(), true);
        EXPECT_FALSE(file->gps.has_position) << name;
        bool maker_notes = false;
        // Maker notes are found by the reader's tag_index, not by their EXIF tag 0x927C. The
        // folder chooser test expects this same lookup to succeed when the notes are kept.
        for (int32_t i = 0; i < file->exif_entry_count; ++i)
            maker_notes |= file->exif_entries[i].tag_index == 46;
        EXPECT_FALSE(maker_notes) << name;
        DestroyJpegFile(file);
    }
    Bytes original = Photo(true);
    EXPECT_EQ(ReadTestFile(folder_ + "a-gps.jpg"), std::string(original.begin(), original.end()));
}

namespace {

void SetPicker(int id, const SYSTEMTIME& time) {
    SendMessageW(GetDlgItem(g_app.page_panel, id), DTM_SETSYSTEMTIME, GDT_VALID,
                 reinterpret_cast<LPARAM>(&time));
}

}  // namespace

// The button with the pickers, as a user does it: the selected photo shows a
// clock whose true time the pickers hold; the photos of its camera move.
TEST_F(InfoPaneCommands, FromAReferencePhotoShiftsThePhotosOfItsCameraByThePickersTime) {
    WritePhoto(folder_ + "c-other.jpg",
               Join({Soi(),
                     ExifSegment(BuildTiff(
                         true, {{0x010F, 2, {}, "Nikon"}, {0x0132, 2, {}, "2008:07:31 10:38:11"}})),
                     Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x00}), Eoi()}));
    // The third photo was written after the window had listed the folder, so the list is filled
    // again. It sorts last and leaves b-plain.jpg at row 1.
    FillFileList(g_app.file_list, g_app.current_folder, false, g_app.sort_column,
                 g_app.sort_descending);
    std::string other = ReadTestFile(folder_ + "c-other.jpg");
    SelectRow(1);  // b-plain.jpg, a Canon
    ASSERT_EQ(std::string(g_app.current_file), folder_ + "b-plain.jpg");
    SYSTEMTIME day = {};
    day.wYear = 2008;
    day.wMonth = 8;
    day.wDay = 1;
    // The time picker gets the full date as well, because a SYSTEMTIME with month 0 is not valid.
    SYSTEMTIME clock = day;
    clock.wHour = 9;
    clock.wMinute = 0;
    clock.wSecond = 5;
    SetPicker(IDC_DATE_PICKER, day);
    SetPicker(IDC_TIME_PICKER, clock);
    // The text of an earlier test may still be here and would confuse the searches below.
    g_preview.clear();
    g_date_shift_answer = AcceptPreview;
    SendMessageW(GetDlgItem(g_app.page_panel, IDC_FROM_REFERENCE_PHOTO), BM_CLICK, 0, 0);
    g_date_shift_answer = nullptr;
    // Days, hours, minutes and seconds: 2008:07:31 10:38:11 plus 22:21:54 is 2008:08:01 09:00:05.
    EXPECT_NE(g_preview.find("+0:22:21:54"), std::string::npos) << g_preview;
    EXPECT_EQ(g_preview.find("c-other.jpg"), std::string::npos) << g_preview;
    EXPECT_EQ(DateTaken(folder_ + "b-plain.jpg"), "2008:08:01 09:00:05");
    EXPECT_EQ(DateTaken(folder_ + "a-gps.jpg"), "2008:08:01 09:00:05");
    EXPECT_EQ(ReadTestFile(folder_ + "c-other.jpg"), other);  // another camera
}

// "Copy for sharing...": the folder chooser, then copies without the
// position; the box beside the button also takes the maker notes.
TEST_F(InfoPaneCommands, CopyForSharingAsksForAFolderAndFollowsItsBox) {
    SelectRow(0);
    std::string photo = ReadTestFile(folder_ + "a-gps.jpg");
    // The order matters: the box starts clear and the second pass clicks it once to check it.
    for (bool personal : {false, true}) {
        std::string chosen = folder_ + (personal ? "shared-all" : "shared");
        CreateDirectoryW(Utf8ToWide(chosen.c_str()).c_str(), nullptr);
        if (personal)
            SendMessageW(GetDlgItem(g_app.page_panel, IDC_SHARE_PERSONAL_BOX), BM_CLICK, 0, 0);
        EXPECT_EQ(IsDlgButtonChecked(g_app.page_panel, IDC_SHARE_PERSONAL_BOX),
                  personal ? BST_CHECKED : BST_UNCHECKED);
        std::wstring wide = Utf8ToWide(chosen.c_str());
        DialogDriver driver;
        // Started before the click, which does not return until the chooser is closed. The
        // callback holds wide by reference, so the driver has to finish within this pass.
        StartDialogDriver(&driver,
                          [&](HWND dialog) { CompleteFolderBrowser(dialog, wide.c_str()); });
        PromptAnswers answers;
        ArmPrompts(&answers);
        SendMessageW(GetDlgItem(g_app.page_panel, IDC_COPY_FOR_SHARING), BM_CLICK, 0, 0);
        DisarmPrompts();
        ASSERT_TRUE(FinishDialogDriver(&driver));
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].text, "1 copies for sharing written");
        std::string copy = chosen + "\\a-gps.jpg";
        ASSERT_EQ(ReadTestFile(copy).size(), photo.size()) << copy;
        JpegFile* file = CreateJpegFile();
        ReadJpegInfo(file, copy.c_str(), true);
        EXPECT_FALSE(file->gps.has_position) << copy;
        bool maker_notes = false;
        for (int32_t i = 0; i < file->exif_entry_count; ++i)
            maker_notes |= file->exif_entries[i].tag_index == 46;
        // Clear box: the notes stay and just the position goes. Checked box: both go.
        EXPECT_EQ(maker_notes, !personal) << copy;
        DestroyJpegFile(file);
        EXPECT_EQ(ReadTestFile(folder_ + "a-gps.jpg"), photo);
    }
}
