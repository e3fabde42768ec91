// The batch and EXIF commands end to end through the main window: a page
// button's command reaches its operation, the label edit of the file list
// renames the edited row's file.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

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
AppState& g_app = *GetAppState();

// A page button's click as the page panel receives it.
void Command(int id) {
    SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, id)));
    PumpPostedMessages();
}

class MainWindowBatchTest : public ::testing::Test {
   protected:
    void SetUp() override {
        photo_ = FixturePhoto();
        folder_ = StartOnFolder("main-window-batch", {"a.jpg", "b.jpg", "c.jpg"}, photo_);
    }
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
    SelectNames({});
    Command(IDC_UPPER_CASE_EXTENSION);
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"a.JPG", "b.JPG", "c.JPG"}));
    Command(IDC_LOWER_CASE_EXTENSION);
    SetDlgItemTextW(g_app.page_panel, IDC_OFFSET_FIELD, L"7");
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
    JpegFile* file = CreateJpegFile();
    ASSERT_TRUE(TransformJpeg(file, source.c_str(), output.c_str(), kRotateRight));
    DestroyJpegFile(file);
    FileBytes rotated = ReadAll(output);
    DeleteFileW(Utf8ToWide(source.c_str()).c_str());
    DeleteFileW(Utf8ToWide(output.c_str()).c_str());

    SelectNames({"c.jpg"});
    Command(IDC_ROTATE_RIGHT);
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), photo_);
    EXPECT_EQ(ReadAll(folder_ + "c.jpg"), rotated);

    SetWriteTime(folder_ + "a.jpg", 127000000000000000ull);
    SelectNames({"a.jpg"});
    SetDlgItemTextW(g_app.page_panel, IDC_DAY_FIELD, L"1");
    Command(IDC_REPAIR_TIME);
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), 127000000000000000ull + 864000000000ull);
}

TEST_F(MainWindowBatchTest, ExifPageClipboardCommands) {
    SelectNames({"a.jpg"});
    Command(IDC_COPY_EXIF);
    EXPECT_TRUE(g_app.clipboard_has_exif);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(g_app.page_panel, IDC_REPLACE_EXIF_FROM_CLIPBOARD)));
    SelectNames({"b.jpg"});
    PromptAnswers yes{{IDYES}, {}};
    ArmPrompts(&yes);
    Command(IDC_REPLACE_EXIF_FROM_CLIPBOARD);
    DisarmPrompts();
    EXPECT_EQ(yes.seen.size(), 1u);
    // The block came back with the clipboard's zero byte.
    FileBytes b = ReadAll(folder_ + "b.jpg");
    EXPECT_GT(b.size(), photo_.size());
}

TEST_F(MainWindowBatchTest, LabelEditOfTheListRenamesTheRow) {
    SelectNames({"a.jpg"});
    HWND list = g_app.file_list;
    SetFocus(list);
    // F2 with one selected row opens the editor on it.
    SendMessageW(list, WM_KEYDOWN, VK_F2, 0);
    PumpPostedMessages();
    HWND editor = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(editor, nullptr);
    SetWindowTextW(editor, L"holiday");
    SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
    PumpPostedMessages();
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"b.jpg", "c.jpg", "holiday.jpg"}));
    EXPECT_EQ(ListNames()[0], "holiday.jpg");
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "holiday.jpg");
}

}  // namespace
