// Rename by pattern through its preview, the undo of the last batch, and the
// renames between names that differ only in case in a case-sensitive folder,
// through the real main window on real files; names and bytes checked on disk.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/language_win.h"
#include "base/file_io.h"
#include "operations/batch_journal_win.h"
#include "operations/batch_rename_win.h"
#include "operations/file_times_win.h"
#include "operations/pattern_rename_win.h"
#include "operations/rename_preview_win.h"
#include "support/dpi_run_win.h"
#include "support/jpeg_bytes.h"
#include "support/wine_drive_win.h"
#include "batch_test_support.h"
#include "main_window_harness.h"

namespace {

using Names = std::vector<std::string>;
using Contents = std::map<std::string, FileBytes>;

AppState& g_app = *GetAppState();

// What the preview showed, and the button the test pressed on it.
struct PreviewSeen {
    int press = IDOK;
    bool shown = false;
    std::string summary;
    std::vector<std::vector<std::string>> rows;  // old, new, note
    std::vector<std::string> unfit;  // texts the dialog cuts: cells, buttons, the summary
};
PreviewSeen* g_preview = nullptr;
// Called while the preview is open, before its button is pressed.
void (*g_while_preview)() = nullptr;

std::string Cell(HWND list, int row, int column) {
    wchar_t text[512] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return WideToUtf8(text);
}

BOOL CALLBACK FindPreview(HWND window, LPARAM result) {
    if (IsWindowVisible(window) && GetDlgItem(window, kPreviewList)) {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK PreviewTimer(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindPreview, reinterpret_cast<LPARAM>(&dialog));
    if (!g_preview || !dialog || g_preview->shown) return;
    g_preview->shown = true;
    HWND list = GetDlgItem(dialog, kPreviewList);
    int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row)
        g_preview->rows.push_back({Cell(list, row, 0), Cell(list, row, 1), Cell(list, row, 2)});
    wchar_t summary[256] = {};
    GetDlgItemTextW(dialog, kPreviewSummary, summary, 256);
    g_preview->summary = WideToUtf8(summary);
    // Every text shows whole: a cell inside its column with the list's
    // padding, the columns inside the list, a caption inside its control.
    RECT list_client;
    GetClientRect(list, &list_client);
    int columns = 0;
    for (int column = 0; column < 3; ++column) columns += ListView_GetColumnWidth(list, column);
    if (columns > list_client.right) g_preview->unfit.push_back("the columns");
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 3; ++column) {
            std::wstring text = Utf8ToWide(Cell(list, row, column).c_str());
            int needs = ListView_GetStringWidth(list, text.c_str()) + MulDiv(12, g_app.dpi, 96);
            if (needs > ListView_GetColumnWidth(list, column))
                g_preview->unfit.push_back(WideToUtf8(text.c_str()));
        }
    for (int id : {IDOK, IDCANCEL, kPreviewSummary}) {
        HWND control = GetDlgItem(dialog, id);
        wchar_t text[256] = {};
        GetWindowTextW(control, text, 256);
        RECT r;
        GetClientRect(control, &r);
        HDC dc = GetDC(control);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
        SIZE extent = {};
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        if (extent.cx + (id == kPreviewSummary ? 0 : MulDiv(6, g_app.dpi, 96)) > r.right)
            g_preview->unfit.push_back(WideToUtf8(text));
    }
    if (g_while_preview) g_while_preview();
    // The button's own command, as its click sends it.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(g_preview->press, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, g_preview->press)));
}

// Runs the pattern rename of the page with the preview answered by press.
PreviewSeen RenameThroughPreview(const wchar_t* pattern, const wchar_t* offset, int press) {
    PreviewSeen seen;
    seen.press = press;
    g_preview = &seen;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, PreviewTimer);
    SetDlgItemTextW(g_app.page_panel, IDC_PATTERN_FIELD, pattern);
    SetDlgItemTextW(g_app.page_panel, 208, offset);
    // The button's click, as the page sends it.
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_PATTERN_RENAME, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, IDC_PATTERN_RENAME)));
    KillTimer(nullptr, timer);
    g_preview = nullptr;
    return seen;
}

void ClickUndo(int button) {
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, button)));
}

Contents ContentsOf(const std::string& folder) {
    Contents contents;
    for (const std::string& name : NamesOnDisk(folder)) contents[name] = ReadAll(folder + name);
    return contents;
}

// The fixture photo with the file's own name after its end, so that each
// file's bytes tell which one it is; all share one date taken.
FileBytes PhotoNamed(const std::string& name) {
    FileBytes bytes = FixturePhoto();
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
}

class PatternRenameTest : public ::testing::Test {
   protected:
    void TearDown() override {
        DisarmPrompts();
        CloseMainWindow();
        if (!unix_folder_.empty()) RunUnixShell("rm -rf '" + unix_folder_ + "'");
    }
    void Start(const Names& photos) {
        folder_ = StartOnFolder("pattern-rename", {}, {});
        for (const std::string& name : photos) WriteAll(folder_ + name, PhotoNamed(name));
        ShowCurrentFolder();
    }
    // A folder on the Linux side, where names differing only in case can stand side by side.
    void StartCaseSensitive(const std::string& script) {
        unix_folder_ = MakeUnixScratch("case-rename");
        ASSERT_FALSE(unix_folder_.empty());
        ASSERT_EQ(RunUnixShell("cd '" + unix_folder_ + "' && " + script), 0);
        folder_ = WindowsFolder(WindowsPathOfUnix(unix_folder_));
        ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder_ + "\r\n"));
        snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder_.c_str());
        ShowCurrentFolder();
    }

    std::string folder_;
    std::string unix_folder_;
};

TEST_F(PatternRenameTest, PreviewShowsEveryNameAndResolvesABurstAndATakenName) {
    Start({"c.jpg", "a.JPG", "b.jpg", "20040630_233000.jpg"});
    Contents before = ContentsOf(folder_);
    SelectNames({"c.jpg", "a.JPG", "b.jpg"});

    PreviewSeen cancelled = RenameThroughPreview(L"%Y%m%d_%H%M%S", L"1", IDCANCEL);
    ASSERT_TRUE(cancelled.shown);
    EXPECT_EQ(ContentsOf(folder_), before);

    PreviewSeen seen = RenameThroughPreview(L"%Y%m%d_%H%M%S", L"1", IDOK);
    ASSERT_TRUE(seen.shown);
    // One second for all three: the counter order is the names', the
    // extension keeps its case, and the plain name is another file's.
    const std::vector<std::vector<std::string>> expected = {
        {"a.JPG", "20040630_233000 (2).JPG", "name held by another file: number added"},
        {"b.jpg", "20040630_233000 (3).jpg", "same name as another photo: number added"},
        {"c.jpg", "20040630_233000 (4).jpg", "same name as another photo: number added"},
    };
    EXPECT_EQ(seen.rows, expected);
    EXPECT_EQ(seen.summary, "Photos to rename: 3    Names given a number: 3");
    Contents after = ContentsOf(folder_);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& row : expected) EXPECT_EQ(after[row[1]], before[row[0]]) << row[1];
    EXPECT_EQ(ListNames().size(), 4u);

    // Undo from the Time page's button: the last batch, whatever page it came from.
    PromptAnswers answers;
    ArmPrompts(&answers);
    ClickUndo(IDC_UNDO_TIME_PAGE);
    DisarmPrompts();
    EXPECT_EQ(ContentsOf(folder_), before);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Files restored: 3");
    Names listed = ListNames();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, NamesOnDisk(folder_));

    // The journal is used up.
    PromptAnswers again;
    ArmPrompts(&again);
    ClickUndo(IDC_UNDO_NAME_PAGE);
    DisarmPrompts();
    ASSERT_EQ(again.seen.size(), 1u);
    EXPECT_EQ(again.seen[0].text, "There is no batch to undo.");
}

// In both languages, at the DPI of the process, the dialog shows every old
// and new name and every note whole: long camera names, a taken name, a
// burst and a photo without a date taken.
TEST_F(PatternRenameTest, PreviewTextsFitInBothLanguages) {
    Start({"IMG_20220601_100000.jpg", "DSC_0001.JPG", "20040630_233000.jpg"});
    if (ExpectedDpi() != 0) {
        ASSERT_EQ(g_app.dpi, ExpectedDpi());
    }
    Bytes undated =
        Join({Soi(), Jfif(1, 2, 1, 72, 72), Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x00}), Eoi()});
    WriteAll(folder_ + "scan.jpg", FileBytes(undated.begin(), undated.end()));
    ShowCurrentFolder();
    for (int language : {0, 4096}) {
        ApplyLanguage(&g_app, language);
        SelectNames({});
        PromptAnswers answers{{IDYES}, {}};
        ArmPrompts(&answers);
        PreviewSeen seen = RenameThroughPreview(L"%Y%m%d_%H%M%S", L"1", IDCANCEL);
        DisarmPrompts();
        ASSERT_TRUE(seen.shown) << language;
        EXPECT_EQ(seen.unfit, std::vector<std::string>{}) << language;
    }
    ApplyLanguage(&g_app, 0);
}

TEST(PatternRenameDpi, PreviewTextsFitAt144Dpi) {
    if (IsDpiChild()) GTEST_SKIP() << "already the child";
    EXPECT_EQ(RunAtDpi(144, L"PatternRenameTest.PreviewTextsFitInBothLanguages"), 0u);
}

TEST_F(PatternRenameTest, CounterAndOldNameAndANameThatCannotBeUsed) {
    Start({"x.jpg", "y.jpg"});
    SelectNames({});
    PromptAnswers answers;
    ArmPrompts(&answers);
    PreviewSeen refused = RenameThroughPreview(L"%Y/%n", L"1", IDOK);
    DisarmPrompts();
    EXPECT_FALSE(refused.shown);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text,
              "The pattern gives a name that cannot be used:\n\"2004/001.jpg\"");

    PreviewSeen seen = RenameThroughPreview(L"%f_%n", L"7", IDOK);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"x_007.jpg", "y_008.jpg"}));
    EXPECT_EQ(ReadAll(folder_ + "y_008.jpg"), PhotoNamed("y.jpg"));
}

TEST_F(PatternRenameTest, AFileHeldOpenRollsTheWholeRenameBack) {
    Start({"a.jpg", "b.jpg", "c.jpg"});
    Contents before = ContentsOf(folder_);
    SelectNames({});
    // Another program holds b.jpg without sharing: it cannot be renamed.
    HANDLE held = CreateFileW(Utf8ToWide((folder_ + "b.jpg").c_str()).c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    PromptAnswers answers;
    ArmPrompts(&answers);
    PreviewSeen seen = RenameThroughPreview(L"x_%f", L"1", IDOK);
    DisarmPrompts();
    CloseHandle(held);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(ContentsOf(folder_), before);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text,
              "Cannot rename file\n" + folder_ + "b.jpg\n" + folder_ +
                  "x_b.jpg\n\nNothing was renamed: every file has its old name.");
    Names listed = ListNames();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, NamesOnDisk(folder_));
}

// A folder put in a photo's place while the preview is open is not renamed
// as if it were the photo: the batch stops before that move and every file
// keeps its name, the folder its contents.
std::string g_swapped;

TEST_F(PatternRenameTest, AFolderInAPhotosPlaceIsNotRenamed) {
    Start({"a.jpg", "b.jpg", "c.jpg"});
    SelectNames({});
    g_swapped = folder_ + "b.jpg";
    g_while_preview = [] {
        std::wstring path = Utf8ToWide(g_swapped.c_str());
        DeleteFileW(path.c_str());
        CreateDirectoryW(path.c_str(), nullptr);
        WriteAll(g_swapped + "\\inside.txt", FileBytes{'x'});
    };
    PromptAnswers answers;
    ArmPrompts(&answers);
    PreviewSeen seen = RenameThroughPreview(L"x_%f", L"1", IDOK);
    DisarmPrompts();
    g_while_preview = nullptr;
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"a.jpg", "c.jpg"}));
    EXPECT_TRUE(Attributes(folder_ + "b.jpg") & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(ReadAll(folder_ + "b.jpg\\inside.txt"), FileBytes{'x'});
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), PhotoNamed("a.jpg"));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text.rfind("Cannot rename file\n" + folder_ + "b.jpg\n", 0), 0u)
        << answers.seen[0].text;
}

TEST_F(PatternRenameTest, UndoOfAPartRenameRestoresASwapAndLeavesAChangedFileAlone) {
    Start({"a.jpg", "b.jpg", "c.jpg"});
    Contents before = ContentsOf(folder_);
    SelectNames({});
    EXPECT_TRUE(AddPrefixSuffix(TestHost(), "x_", nullptr));
    ASSERT_EQ(NamesOnDisk(folder_), (Names{"x_a.jpg", "x_b.jpg", "x_c.jpg"}));
    // Changed since the batch: left where it is.
    WriteAll(folder_ + "x_c.jpg", PhotoNamed("edited"));
    PromptAnswers answers;
    ArmPrompts(&answers);
    ClickUndo(IDC_UNDO_NAME_PAGE);
    DisarmPrompts();
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"a.jpg", "b.jpg", "x_c.jpg"}));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text,
              "Files restored: 2\n\nLeft alone, changed or moved since the batch:\n" + folder_ +
                  "x_c.jpg");
}

TEST_F(PatternRenameTest, UndoOfATimeBatchRestoresTheTimesOfUntouchedFiles) {
    Start({"a.jpg", "b.jpg"});
    const uint64_t kOld = 127000000001234567ull;  // 2003, with sub-second ticks
    SetWriteTime(folder_ + "a.jpg", kOld);
    SetWriteTime(folder_ + "b.jpg", kOld);
    SelectNames({});
    SYSTEMTIME local = {2021, 7, 0, 1, 12, 0, 0, 0};
    EXPECT_TRUE(SetFileTimes(TestHost(), local));
    uint64_t set = WriteTime(folder_ + "a.jpg");
    ASSERT_NE(set, kOld);
    SetWriteTime(folder_ + "b.jpg", set + 10000000);  // touched since
    PromptAnswers answers;
    ArmPrompts(&answers);
    ClickUndo(IDC_UNDO_TIME_PAGE);
    DisarmPrompts();
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), kOld);
    EXPECT_EQ(WriteTime(folder_ + "b.jpg"), set + 10000000);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_NE(answers.seen[0].text.find(folder_ + "b.jpg"), std::string::npos);
}

TEST_F(PatternRenameTest, CaseOnlyRenamesBesideTheOtherCaseKeepEveryPhotoInTheList) {
    StartCaseSensitive(
        "printf one > IMG.JPG && printf two > IMG.jpg && printf three > Photo.JPG && "
        "printf four > photo.jpg");
    Names all = {"IMG.JPG", "IMG.jpg", "Photo.JPG", "photo.jpg"};
    ASSERT_EQ(NamesOnDisk(folder_), all);
    // Lower-case extension of IMG.JPG: IMG.jpg is another photo; Ignore.
    SelectNames({"IMG.JPG"});
    PromptAnswers answers{{IDIGNORE}, {}};
    ArmPrompts(&answers);
    EXPECT_TRUE(ChangeExtensionCase(TestHost(), false));
    DisarmPrompts();
    ASSERT_EQ(answers.seen.size(), 2u);  // the prompt, then the summary
    EXPECT_EQ(answers.seen[0].text.rfind("Cannot rename file\n\nIMG.JPG\n", 0), 0u)
        << answers.seen[0].text;
    EXPECT_EQ(answers.seen[1].text.rfind(
                  "Left as they were: 1 of 1 files\n\nIMG.JPG - Cannot rename file: ", 0),
              0u)
        << answers.seen[1].text;
    EXPECT_EQ(NamesOnDisk(folder_), all);
    EXPECT_EQ(ReadAll(folder_ + "IMG.JPG"), (FileBytes{'o', 'n', 'e'}));

    // F2: Photo.JPG -> photo.jpg while photo.jpg exists.
    SelectNames({"Photo.JPG"});
    PromptAnswers edit;
    ArmPrompts(&edit);
    ASSERT_TRUE(RenameSelectedRowByF2(L"photo.jpg"));
    DisarmPrompts();
    ASSERT_EQ(edit.seen.size(), 1u);
    EXPECT_EQ(edit.seen[0].text, "Cannot rename file");
    EXPECT_EQ(NamesOnDisk(folder_), all);
    Names listed = ListNames();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, all);

    // A case-only rename where nothing stands in the way still works.
    RunUnixShell("rm '" + unix_folder_ + "/photo.jpg'");
    ShowCurrentFolder();
    SelectNames({"Photo.JPG"});
    EXPECT_TRUE(ChangeExtensionCase(TestHost(), false));
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"IMG.JPG", "IMG.jpg", "Photo.jpg"}));
    EXPECT_EQ(ReadAll(folder_ + "Photo.jpg"), (FileBytes{'t', 'h', 'r', 'e', 'e'}));
}

// Names that differ in case outside ASCII clash as the file system says:
// a pattern rename gives a copy number instead of refusing the batch, and a
// case-only rename beside the other case is refused before anything moves.
TEST_F(PatternRenameTest, ACaseClashOutsideAsciiIsSeenBeforeAnythingMoves) {
    StartCaseSensitive(
        "printf one > '\xC4\x8C"
        "ebela.jpg' && printf two > '\xC4\x8D"
        "ebela_x.jpg' && "
        "printf three > '\xC4\x8C"
        "EBELA.jpg' && printf four > '\xC4\x8D"
        "ebela.jpg'");
    SelectNames(
        {"\xC4\x8C"
         "ebela.jpg"});
    PreviewSeen seen = RenameThroughPreview(L"%f_x", L"1", IDOK);
    ASSERT_TRUE(seen.shown);
    ASSERT_EQ(seen.rows.size(), 1u);
    EXPECT_EQ(seen.rows[0][1],
              "\xC4\x8C"
              "ebela_x (2).jpg");
    Names after = {
        "\xC4\x8C"
        "EBELA.jpg",
        "\xC4\x8C"
        "ebela_x (2).jpg",
        "\xC4\x8D"
        "ebela.jpg",
        "\xC4\x8D"
        "ebela_x.jpg"};
    EXPECT_EQ(NamesOnDisk(folder_), after);
    EXPECT_EQ(ReadAll(folder_ + "\xC4\x8C"
                                "ebela_x (2).jpg"),
              (FileBytes{'o', 'n', 'e'}));

    // F2: ČEBELA.jpg -> Čebela.jpg while čebela.jpg is there.
    ShowCurrentFolder();
    SelectNames(
        {"\xC4\x8C"
         "EBELA.jpg"});
    PromptAnswers edit;
    ArmPrompts(&edit);
    ASSERT_TRUE(RenameSelectedRowByF2(L"\u010Cebela.jpg"));
    DisarmPrompts();
    ASSERT_EQ(edit.seen.size(), 1u);
    EXPECT_EQ(edit.seen[0].text, "Cannot rename file");
    EXPECT_EQ(NamesOnDisk(folder_), after);  // nothing under a temporary name
}

}  // namespace
