// The batch and EXIF commands end to end through the main window: a page
// button's command reaches its operation, the label edit of the file list
// renames the edited row's file.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "app/control_ids.h"
#include "codec/jpeg_transform.h"
#include "controls/file_list_win.h"
#include "codec/jpeg_file.h"
#include "batch_test_support.h"
#include "main_window_harness.h"

namespace {

using Names = std::vector<std::string>;
// The reference stays valid from test to test: StartMainWindow assigns a fresh AppState into the
// same record and does not replace the record.
AppState& g_app = *GetAppState();

// A page button's click as the page panel receives it.
void Command(int id) {
    // The handler has finished when SendMessageW returns. The lParam carries the button's own
    // handle, as in a real BN_CLICKED.
    SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, id)));
    // Work that the command posted runs here, so that the checks after a Command see the list and
    // the buttons settled.
    PumpPostedMessages();
}

class MainWindowBatchTest : public ::testing::Test {
   protected:
    // Three files with identical contents; photo_ is kept so that a test can prove byte for byte
    // that a file was not touched.
    void SetUp() override {
        photo_ = FixturePhoto();
        folder_ = StartOnFolder("main-window-batch", {"a.jpg", "b.jpg", "c.jpg"}, photo_);
    }
    // DisarmPrompts comes first because a failed ASSERT can leave a test between arming and
    // disarming, with the prompts still tied to a PromptAnswers local that is gone.
    void TearDown() override {
        DisarmPrompts();
        CloseMainWindow();
    }
    FileBytes photo_;
    std::string folder_;
};

TEST_F(MainWindowBatchTest, RenamePageCommands) {
    SelectNames({"b.jpg"});
    Command(IDC_UPPER_CASE_EXTENSION);
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"a.jpg", "b.JPG", "c.jpg"}));
    // An empty list makes the next command act on all three files.
    SelectNames({});
    Command(IDC_UPPER_CASE_EXTENSION);
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"a.JPG", "b.JPG", "c.JPG"}));
    // Brings the extensions back to .jpg, which the renumbering below leaves as they are.
    Command(IDC_LOWER_CASE_EXTENSION);
    SetDlgItemTextW(g_app.page_panel, IDC_OFFSET_FIELD, L"7");
    // Numbers count up from the offset in list order and are padded to three digits: a, b and c
    // become 007, 008 and 009.
    Command(IDC_RENUMBER);
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"007.jpg", "008.jpg", "009.jpg"}));
    SetDlgItemTextW(g_app.page_panel, IDC_PREFIX_FIELD, L"x_");
    SelectNames({"008.jpg"});
    Command(IDC_PREFIX);
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"007.jpg", "009.jpg", "x_008.jpg"}));
}

TEST_F(MainWindowBatchTest, ImageAndTimePageCommands) {
    std::string source = folder_ + "expected-source.bin";
    std::string output = folder_ + "expected-output.bin";
    WriteAll(source, photo_);
    // The expected bytes come from calling the transform directly, so the test checks that the
    // button reaches the right operation with the right direction, not the rotation itself.
    JpegFile* file = CreateJpegFile();
    ASSERT_TRUE(TransformJpeg(file, source.c_str(), output.c_str(), kRotateRight));
    DestroyJpegFile(file);
    FileBytes rotated = ReadAll(output);
    DeleteFileW(Utf8ToWide(source.c_str()).c_str());
    DeleteFileW(Utf8ToWide(output.c_str()).c_str());

    SelectNames({"c.jpg"});
    Command(IDC_ROTATE_RIGHT);
    // The file that was not selected must keep its bytes.
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), photo_);
    EXPECT_EQ(ReadAll(folder_ + "c.jpg"), rotated);

    SetWriteTime(folder_ + "a.jpg", 127000000000000000ull);
    SelectNames({"a.jpg"});
    SetDlgItemTextW(g_app.page_panel, IDC_DAY_FIELD, L"1");
    Command(IDC_REPAIR_TIME);
    // One day is 24 x 3600 s of 10,000,000 ticks, 864,000,000,000 in all; the shift is added to
    // the stored instant.
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), 127000000000000000ull + 864000000000ull);
}

TEST_F(MainWindowBatchTest, ExifPageClipboardCommands) {
    SelectNames({"a.jpg"});
    Command(IDC_COPY_EXIF);
    EXPECT_TRUE(g_app.clipboard_has_exif);
    // The button needs both EXIF data on the clipboard and a selected file; a.jpg is still
    // selected here.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(g_app.page_panel, IDC_REPLACE_EXIF_FROM_CLIPBOARD)));
    SelectNames({"b.jpg"});
    // Queues Yes as the answer to the confirmation; the second, empty member collects the prompts
    // that appeared.
    PromptAnswers yes{{IDYES}, {}};
    ArmPrompts(&yes);
    Command(IDC_REPLACE_EXIF_FROM_CLIPBOARD);
    DisarmPrompts();
    // Exactly one question for one file.
    EXPECT_EQ(yes.seen.size(), 1u);
    // The block came back with the clipboard's zero byte.
    FileBytes b = ReadAll(folder_ + "b.jpg");
    // Both files began as the same photo, so b.jpg can only have grown by being rewritten with the
    // clipboard's block.
    EXPECT_GT(b.size(), photo_.size());
}

TEST_F(MainWindowBatchTest, LabelEditOfTheListRenamesTheRow) {
    SelectNames({"a.jpg"});
    // F2 with one selected row opens the editor on it.
    ASSERT_TRUE(RenameSelectedRowByF2(L"holiday"));
    // The typed text had no extension; the file keeps its own.
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"b.jpg", "c.jpg", "holiday.jpg"}));
    // The renamed row stays first although its name now sorts after b.jpg and c.jpg: a label edit
    // does not sort the list again.
    EXPECT_EQ(ListNames()[0], "holiday.jpg");
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "holiday.jpg");
}

}  // namespace

namespace {

// Walks the selected rows from -1 until the list returns -1. The names are sorted, so a comparison
// says which files are selected but not in which rows.
std::vector<std::string> SelectedNames() {
    std::vector<std::string> names;
    for (int row = ListView_GetNextItem(g_app.file_list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(g_app.file_list, row, LVNI_SELECTED))
        names.push_back(CellText(g_app.file_list, row, 0));
    std::sort(names.begin(), names.end());
    return names;
}

// Focus is separate from selection: at most one row has it, and "" means that none does.
std::string FocusedName() {
    int row = ListView_GetNextItem(g_app.file_list, -1, LVNI_FOCUSED);
    return row < 0 ? "" : CellText(g_app.file_list, row, 0);
}

// Selects names[0] first (the current file), then adds the others as a
// Ctrl-click does, leaving the focus on the last.
void ChooseFiles(const std::vector<std::string>& names) {
    // The first name becomes the current file, so names must not be empty.
    SelectNames({names[0]});
    for (size_t i = 1; i < names.size(); ++i) {
        // A name that the list does not show is passed over silently. Setting the focus on a row
        // takes it from the row before, while the earlier selections stay.
        for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row)
            if (CellText(g_app.file_list, row, 0) == names[i])
                ListView_SetItemState(g_app.file_list, row, LVIS_SELECTED | LVIS_FOCUSED,
                                      LVIS_SELECTED | LVIS_FOCUSED);
    }
    PumpPostedMessages();
}

class SelectionFollowsFilesTest : public ::testing::Test {
   protected:
    // Six copies of one photo: all have the same size, so just the names and times tell them
    // apart.
    void SetUp() override {
        folder_ =
            StartOnFolder("selection-follows",
                          {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}, FixturePhoto());
    }
    void TearDown() override {
        DisarmPrompts();
        CloseMainWindow();
    }
    std::string folder_;
};

TEST_F(SelectionFollowsFilesTest, RenamesKeepTheSameFilesSelectedUnderTheirNewNames) {
    ChooseFiles({"b.jpg", "d.jpg"});
    ASSERT_EQ(std::string(g_app.current_file), folder_ + "b.jpg");
    // The prefixed names sort last: the rows move, the selection goes with them.
    SetDlgItemTextW(g_app.page_panel, 210, L"z_");
    Command(209);
    // b.jpg moves from row 1 to row 4 and d.jpg from row 3 to row 5, so a selection kept by row
    // number would end up on other files.
    EXPECT_EQ(ListNames(), (Names{"a.jpg", "c.jpg", "e.jpg", "f.jpg", "z_b.jpg", "z_d.jpg"}));
    EXPECT_EQ(SelectedNames(), (Names{"z_b.jpg", "z_d.jpg"}));
    EXPECT_EQ(FocusedName(), "z_d.jpg");
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "z_b.jpg");
    // The next batch touches exactly those files.
    SetDlgItemTextW(g_app.page_panel, 212, L"_beach");
    // Nothing is selected again in between: this command works on the selection that the first one
    // left. The suffix goes before the extension.
    Command(211);
    EXPECT_EQ(SelectedNames(), (Names{"z_b_beach.jpg", "z_d_beach.jpg"}));
    EXPECT_EQ(NamesOnDisk(folder_),
              (Names{"a.jpg", "c.jpg", "e.jpg", "f.jpg", "z_b_beach.jpg", "z_d_beach.jpg"}));
    // Renumbering puts them first.
    SetDlgItemTextW(g_app.page_panel, 208, L"1");
    Command(206);
    EXPECT_EQ(SelectedNames(), (Names{"001.jpg", "002.jpg"}));
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "001.jpg");
}

TEST_F(SelectionFollowsFilesTest, RotateTimesAndF5KeepTheSelection) {
    ChooseFiles({"c.jpg", "e.jpg"});
    Command(250);
    EXPECT_EQ(SelectedNames(), (Names{"c.jpg", "e.jpg"}));
    Command(222);
    EXPECT_EQ(SelectedNames(), (Names{"c.jpg", "e.jpg"}));
    // F5, with a file added behind the program's back before the selected ones.
    WriteAll(folder_ + "0.jpg", FixturePhoto());
    // A high word of 1 with a zero lParam is how an accelerator key sends a command, as opposed to
    // a control's click.
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(238, 1), 0);
    EXPECT_EQ(ListNames(), (Names{"0.jpg", "a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}));
    // The new 0.jpg pushes every old row down by one; by row number the selection would now be
    // b.jpg and d.jpg.
    EXPECT_EQ(SelectedNames(), (Names{"c.jpg", "e.jpg"}));
    EXPECT_EQ(FocusedName(), "e.jpg");
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "c.jpg");
}

}  // namespace

namespace {

// Creation and last-write times of a file.
void SetTimes(const std::string& path, uint64_t time) {
    // Low half first. The last access time is passed as null and stays as it is; creation and last
    // write get the same value.
    FILETIME value = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    HANDLE file = CreateFileW(Utf8ToWide(path.c_str()).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // A fatal failure in a helper returns from the helper alone; the calling test runs on with the
    // failure recorded.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    SetFileTime(file, &value, nullptr, &value);
    CloseHandle(file);
}

// Goes round the program, so the list still shows the old name until F5. A rename keeps size and
// times, and MoveFileW fails if the new name is taken.
void RenameOutside(const std::string& folder, const char* from, const char* to) {
    ASSERT_TRUE(MoveFileW(Utf8ToWide((folder + from).c_str()).c_str(),
                          Utf8ToWide((folder + to).c_str()).c_str()))
        << from;
}

constexpr uint64_t kFirstTime = 130000000000000000ull;  // 2012, whole seconds apart below

}  // namespace

// Another program renames photos while the list shows them; F5 keeps the
// selection, the focus and the current file on the same photos, found by
// the same size and times under their new names, and drops them where that
// is not certain (two new entries alike, or a new entry that differs).
TEST_F(SelectionFollowsFilesTest, F5FollowsFilesRenamedByAnotherProgram) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything and get the
        // folder as their argument.
        void (*outside)(const std::string& folder);
        Names selected;
        std::string focused;
        std::string current;  // "" when it keeps its old name
    };
    const Case cases[] = {
        {"one selected file renamed",
         [](const std::string& f) { RenameOutside(f, "b.jpg", "zz.jpg"); },
         {"d.jpg", "zz.jpg"},
         "d.jpg",
         "zz.jpg"},
        {"the current and the focused file renamed",
         [](const std::string& f) {
             RenameOutside(f, "b.jpg", "y.jpg");
             // Sizes are equal, so the times decide: y.jpg has the second that b.jpg was given,
             // 0.jpg the third second of d.jpg.
             RenameOutside(f, "d.jpg", "0.jpg");
         },
         {"0.jpg", "y.jpg"},
         "0.jpg",
         "y.jpg"},
        {"a copy with the same size and times beside the new name",
         [](const std::string& f) {
             RenameOutside(f, "b.jpg", "y.jpg");
             ASSERT_TRUE(CopyFileW(Utf8ToWide((f + "y.jpg").c_str()).c_str(),
                                   Utf8ToWide((f + "x.jpg").c_str()).c_str(), TRUE));
             // One second after kFirstTime is the time b.jpg was given. A copy gets a creation
             // time of its own, so both times are set to make x.jpg a true double of y.jpg.
             SetTimes(f + "x.jpg", kFirstTime + 10000000ull);
         },
         {"d.jpg"},
         "d.jpg",
         ""},
        {"written again after the rename",
         [](const std::string& f) {
             RenameOutside(f, "b.jpg", "y.jpg");
             // 99 seconds on, far from the 0 to 5 seconds of the six files, so y.jpg matches none
             // of them.
             SetTimes(f + "y.jpg", kFirstTime + 990000000ull);
         },
         {"d.jpg"},
         "d.jpg",
         ""},
        {"two renamed selected files of the same size and times",
         [](const std::string& f) {
             // Gives d.jpg the time of b.jpg, so that y.jpg and z.jpg are alike and neither can be
             // assigned with certainty.
             SetTimes(f + "d.jpg", kFirstTime + 10000000ull);
             RenameOutside(f, "b.jpg", "y.jpg");
             RenameOutside(f, "d.jpg", "z.jpg");
         },
         {},
         "",
         ""},
        {"a new file of another size under a new name",
         [](const std::string& f) {
             DeleteFileW(Utf8ToWide((f + "b.jpg").c_str()).c_str());
             FileBytes other = FixturePhoto();
             // One more byte at the end: the times match those of b.jpg, and the size alone tells
             // the new file apart.
             other.push_back(0);
             WriteAll(f + "y.jpg", other);
             SetTimes(f + "y.jpg", kFirstTime + 10000000ull);
         },
         {"d.jpg"},
         "d.jpg",
         ""},
    };
    const Names files = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window stays open through all the cases, so each one clears away the names that the
        // last one left.
        for (const std::string& name : NamesOnDisk(folder_))
            DeleteFileW(Utf8ToWide((folder_ + name).c_str()).c_str());
        for (size_t i = 0; i < files.size(); ++i) {
            WriteAll(folder_ + files[i], FixturePhoto());
            // Set after the contents, since writing moves the time. File i gets i seconds: a.jpg
            // 0, b.jpg 1, up to f.jpg 5.
            SetTimes(folder_ + files[i], kFirstTime + i * 10000000ull);
        }
        // The list has to take in the fresh names, sizes and times before the outside change,
        // because F5 compares against them.
        ShowCurrentFolder();
        ChooseFiles({"b.jpg", "d.jpg"});
        ASSERT_EQ(std::string(g_app.current_file), folder_ + "b.jpg");
        c.outside(folder_);
        SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_REFRESH, 1), 0);
        PumpPostedMessages();
        EXPECT_EQ(SelectedNames(), c.selected);
        EXPECT_EQ(FocusedName(), c.focused);
        // An empty current expects the old path of b.jpg, even though that file no longer exists.
        EXPECT_EQ(std::string(g_app.current_file),
                  folder_ + (c.current.empty() ? "b.jpg" : c.current));
    }
}
