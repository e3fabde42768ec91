// RAW+JPEG pairs through the renames of the Name page and F2: the RAW and
// sidecar files take their photo's new name, the undo gives every one its
// old name back, a name held only for a RAW file renames nothing, and a
// rename that changes only the photo's extension leaves the pair alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "batch_test_support.h"
#include "main_window_harness.h"

namespace {

AppState& g_app = *GetAppState();

using Names = std::vector<std::string>;

void ClickUndo() {
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_UNDO_NAME_PAGE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, IDC_UNDO_NAME_PAGE)));
    PumpPostedMessages();
}

class PairRenameTest : public ::testing::Test {
   protected:
    void SetUp() override {
        folder_ = StartOnFolder("pair-rename", {"IMG_1.jpg", "IMG_2.jpg"}, FixturePhoto());
        WriteAll(folder_ + "IMG_1.CR2", {'r', 'a', 'w'});
        WriteAll(folder_ + "IMG_1.xmp", {'<', 'x', '/', '>'});
        ShowCurrentFolder();
    }
    void TearDown() override {
        DisarmPrompts();
        CloseMainWindow();
    }
    std::string folder_;
};

}  // namespace

TEST_F(PairRenameTest, PrefixTakesThePairsAlongAndUndoBringsThemBack) {
    SelectNames({"IMG_1.jpg"});
    SetDlgItemTextW(g_app.page_panel, IDC_PREFIX_FIELD, L"rome_");
    PressButton(IDC_PREFIX);
    EXPECT_EQ(NamesOnDisk(folder_),
              (Names{"IMG_2.jpg", "rome_IMG_1.CR2", "rome_IMG_1.jpg", "rome_IMG_1.xmp"}));
    EXPECT_EQ(ReadAll(folder_ + "rome_IMG_1.CR2"), (FileBytes{'r', 'a', 'w'}));
    PromptAnswers answers;
    answers.presses = {IDOK};
    ArmPrompts(&answers);
    ClickUndo();
    DisarmPrompts();
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"IMG_1.CR2", "IMG_1.jpg", "IMG_1.xmp", "IMG_2.jpg"}));
    // Only the photo's extension changes: the pair keeps its names.
    SelectNames({"IMG_1.jpg"});
    PressButton(IDC_UPPER_CASE_EXTENSION);
    EXPECT_EQ(NamesOnDisk(folder_), (Names{"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp", "IMG_2.jpg"}));
}

TEST_F(PairRenameTest, AClashOnlyOnTheRawNameRenamesNothing) {
    WriteAll(folder_ + "rome_IMG_1.cr2", {'o', 't', 'h', 'e', 'r'});
    SelectNames({"IMG_1.jpg", "IMG_2.jpg"});
    SetDlgItemTextW(g_app.page_panel, IDC_PREFIX_FIELD, L"rome_");
    PromptAnswers answers;
    answers.presses = {IDOK};
    ArmPrompts(&answers);
    PressButton(IDC_PREFIX);
    DisarmPrompts();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_NE(answers.seen[0].text.find("pair file"), std::string::npos) << answers.seen[0].text;
    EXPECT_NE(answers.seen[0].text.find("rome_IMG_1.CR2"), std::string::npos)
        << answers.seen[0].text;
    EXPECT_EQ(NamesOnDisk(folder_),
              (Names{"IMG_1.CR2", "IMG_1.jpg", "IMG_1.xmp", "IMG_2.jpg", "rome_IMG_1.cr2"}));
}

TEST_F(PairRenameTest, F2TakesThePairsAlong) {
    SelectNames({"IMG_1.jpg"});
    ASSERT_TRUE(RenameSelectedRowByF2(L"harbour.jpg"));
    PumpPostedMessages();
    EXPECT_EQ(NamesOnDisk(folder_),
              (Names{"IMG_2.jpg", "harbour.CR2", "harbour.jpg", "harbour.xmp"}));
}
