// Rating from the file list: the keys 0 to 5 and X as the message loop
// receives them, the photos rewritten and the Rating column following, the
// column's title and its sort (rejected last both ways), and a photo that
// cannot be rated left as it was with its reason shown.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/culling_commands_win.h"
#include "app/language_win.h"
#include "controls/file_list_win.h"
#include "controls/info_pane_win.h"
#include "metadata/photo_rating.h"
#include "rules/file_list_text.h"
#include "batch_test_support.h"
#include "main_window_harness.h"

namespace {

AppState& g_app = *GetAppState();

const std::string kStar = "\xE2\x98\x85";

// The fixture photo with a rating already written in.
FileBytes RatedPhoto(int rating) {
    std::vector<uint8_t> rated;
    RatingRefusal refusal = RatingRefusal::None;
    EXPECT_TRUE(RatePhotoBytes(FixturePhoto(), rating, &rated, &refusal));
    return rated;
}

std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row)
        texts.push_back(CellText(g_app.file_list, row, column));
    return texts;
}

// A key pressed in the file list, as the message loop gets it from the
// queue: true when the list's keys took it.
bool PressListKey(WPARAM key) {
    MSG message = {g_app.file_list, WM_KEYDOWN, key, 1, 0, {}};
    bool taken = TranslateListKey(&g_app, &message);
    PumpPostedMessages();
    return taken;
}

class RatingKeysTest : public ::testing::Test {
   protected:
    void SetUp() override {
        folder_ =
            StartOnFolder("rating-keys", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, FixturePhoto());
        WriteAll(folder_ + "b.jpg", RatedPhoto(2));
        WriteAll(folder_ + "d.jpg", RatedPhoto(kRatingRejected));
        ShowCurrentFolder();
        WaitForFileListDates(g_app.file_list);
    }
    void TearDown() override { CloseMainWindow(); }
    std::string folder_;
};

}  // namespace

TEST_F(RatingKeysTest, TitleAndCells) {
    EXPECT_EQ(ColumnTitle(g_app.file_list, kRatingColumn), "Rating");
    EXPECT_EQ(Column(kRatingColumn), (std::vector<std::string>{"", kStar + kStar, "", "Rejected"}));
    ApplyLanguage(&g_app, 4096);
    EXPECT_EQ(ColumnTitle(g_app.file_list, kRatingColumn), "Ocena");
    ApplyLanguage(&g_app, 0);
}

TEST_F(RatingKeysTest, KeysRateTheSelectedPhotos) {
    SelectNames({"a.jpg", "c.jpg"});
    ASSERT_TRUE(PressListKey('4'));
    EXPECT_EQ(ReadPhotoRating((folder_ + "a.jpg").c_str()), 4);
    EXPECT_EQ(ReadPhotoRating((folder_ + "c.jpg").c_str()), 4);
    EXPECT_EQ(ReadPhotoRating((folder_ + "b.jpg").c_str()), 2) << "not selected";
    EXPECT_EQ(Column(kRatingColumn)[0], kStar + kStar + kStar + kStar);
    EXPECT_EQ(Column(kRatingColumn)[2], kStar + kStar + kStar + kStar);
    // The selection stays for the next key.
    EXPECT_EQ(ListView_GetSelectedCount(g_app.file_list), 2u);
    ASSERT_TRUE(PressListKey('X'));
    EXPECT_EQ(ReadPhotoRating((folder_ + "a.jpg").c_str()), kRatingRejected);
    EXPECT_EQ(Column(kRatingColumn)[0], "Rejected");
    ASSERT_TRUE(PressListKey(VK_NUMPAD5));
    EXPECT_EQ(ReadPhotoRating((folder_ + "c.jpg").c_str()), 5);
    ASSERT_TRUE(PressListKey('0'));
    EXPECT_EQ(ReadPhotoRating((folder_ + "c.jpg").c_str()), 0);
    EXPECT_EQ(Column(kRatingColumn)[2], "");
    // Other keys go on to the list; without a selection a key changes nothing.
    EXPECT_FALSE(PressListKey('A'));
    EXPECT_FALSE(PressListKey('6'));
    FileBytes before = ReadAll(folder_ + "b.jpg");
    SelectNames({});
    EXPECT_TRUE(PressListKey('3'));
    EXPECT_EQ(ReadAll(folder_ + "b.jpg"), before);
    // A key meant for another window is not the list's.
    MSG elsewhere = {g_app.main_window, WM_KEYDOWN, '3', 1, 0, {}};
    EXPECT_FALSE(TranslateListKey(&g_app, &elsewhere));
}

TEST_F(RatingKeysTest, SortsRejectedLastBothWays) {
    WriteAll(folder_ + "a.jpg", RatedPhoto(5));
    WriteAll(folder_ + "e.jpg", RatedPhoto(1));
    ShowCurrentFolder();
    ClickColumn(kRatingColumn);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"c.jpg", "e.jpg", "b.jpg", "a.jpg", "d.jpg"}));
    ClickColumn(kRatingColumn);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a.jpg", "b.jpg", "e.jpg", "c.jpg", "d.jpg"}));
    // A refill sorted by the column reads the ratings before it sorts.
    WriteAll(folder_ + "f.jpg", RatedPhoto(3));
    FillFileList(g_app.file_list, g_app.current_folder, false, g_app.sort_column,
                 g_app.sort_descending);
    EXPECT_EQ(ListNames(),
              (std::vector<std::string>{"a.jpg", "f.jpg", "b.jpg", "e.jpg", "c.jpg", "d.jpg"}));
}

TEST_F(RatingKeysTest, DamagedPacketIsNamedAndThePhotoKept) {
    FileBytes damaged = RatedPhoto(1);
    std::string text(damaged.begin(), damaged.end());
    size_t at = text.find("<rdf:RDF");
    ASSERT_NE(at, std::string::npos);
    damaged[at + 1] = 'Q';  // "<Qdf:RDF" no longer matches its end tag
    WriteAll(folder_ + "a.jpg", damaged);
    SelectNames({"a.jpg"});
    PromptAnswers answers;
    answers.presses = {IDOK};
    ArmPrompts(&answers);
    PressListKey('3');
    DisarmPrompts();
    ASSERT_EQ(answers.seen.size(), 2u);  // the message, then the batch's summary
    EXPECT_EQ(answers.seen[1].text.rfind("Left as they were: 1 of 1 files\n\na.jpg - ", 0), 0u)
        << answers.seen[1].text;
    EXPECT_NE(answers.seen[0].text.find("XMP data is damaged"), std::string::npos)
        << answers.seen[0].text;
    EXPECT_NE(answers.seen[0].caption.find("a.jpg"), std::string::npos);
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), damaged);
    EXPECT_EQ(NamesOnDisk(folder_), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
}

TEST_F(RatingKeysTest, RawPairGetsTheRatingInItsSidecar) {
    WriteAll(folder_ + "c.NEF", {'r', 'a', 'w'});
    SelectNames({"c.jpg"});
    ASSERT_TRUE(PressListKey('5'));
    FileBytes sidecar = ReadAll(folder_ + "c.xmp");
    EXPECT_EQ(XmpPacketRating(std::string(sidecar.begin(), sidecar.end())), 5);
    ASSERT_TRUE(PressListKey('X'));
    sidecar = ReadAll(folder_ + "c.xmp");
    EXPECT_EQ(XmpPacketRating(std::string(sidecar.begin(), sidecar.end())), kRatingRejected);
    EXPECT_EQ(ReadAll(folder_ + "c.NEF"), (FileBytes{'r', 'a', 'w'}));
    // The Pair column shows what the folder holds beside each photo.
    ShowCurrentFolder();
    EXPECT_EQ(ColumnTitle(g_app.file_list, kPairColumn), "Pair");
    EXPECT_EQ(Column(kPairColumn), (std::vector<std::string>{"", "", "RAW + XMP", ""}));
    // A photo without a RAW pair gets no sidecar.
    SelectNames({"a.jpg"});
    ASSERT_TRUE(PressListKey('1'));
    EXPECT_EQ(NamesOnDisk(folder_),
              (std::vector<std::string>{"a.jpg", "b.jpg", "c.NEF", "c.jpg", "c.xmp", "d.jpg"}));
}

// The filter list of the Image page as the user picks an entry.
void PickFilter(int filter) {
    HWND box = GetDlgItem(g_app.page_panel, IDC_FILTER_LIST);
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(filter), 0);
    SendMessageW(g_app.page_panel, WM_COMMAND, MAKEWPARAM(IDC_FILTER_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
}

TEST_F(RatingKeysTest, FilterShowsTheMatchingPhotosAndBatchesWorkOnThem) {
    WriteAll(folder_ + "a.jpg", RatedPhoto(5));
    WriteAll(folder_ + "e.jpg", RatedPhoto(0));
    const struct {
        int filter;
        std::vector<std::string> shown;
    } cases[] = {
        {kFilterAll, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}},
        {kFilterAtLeast1 + 1, {"a.jpg", "b.jpg"}},  // at least two stars
        {kFilterFive, {"a.jpg"}},
        {kFilterRejected, {"d.jpg"}},
        {kFilterUnrated, {"c.jpg", "e.jpg"}},
    };
    for (const auto& c : cases) {
        PickFilter(c.filter);
        EXPECT_EQ(ListNames(), c.shown) << c.filter;
    }
    // A batch without a selection asks for and works on the photos shown.
    PickFilter(kFilterUnrated);
    SelectNames({});
    g_app.confirm_all_files = true;
    PromptAnswers answers;
    answers.presses = {IDYES};
    ArmPrompts(&answers);
    PressButton(IDC_UPPER_CASE_EXTENSION);
    DisarmPrompts();
    ASSERT_FALSE(answers.seen.empty());
    EXPECT_NE(answers.seen[0].text.find(" 2 "), std::string::npos) << answers.seen[0].text;
    EXPECT_EQ(NamesOnDisk(folder_),
              (std::vector<std::string>{"a.jpg", "b.jpg", "c.JPG", "d.jpg", "e.JPG"}));
    // The filter is kept for the next start.
    CloseMainWindow();
    EXPECT_NE(ReadSettingsText().find("Filter=7\r\n"), std::string::npos) << ReadSettingsText();
    ASSERT_TRUE(StartMainWindow(ReadSettingsText()));
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder_.c_str());
    ShowCurrentFolder();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"c.JPG", "e.JPG"}));
    EXPECT_EQ(SendDlgItemMessageW(g_app.page_panel, IDC_FILTER_LIST, CB_GETCURSEL, 0, 0),
              kFilterUnrated);
}

// A rating batch is journaled as a rename is: "Undo last batch" gives the
// photos their old ratings, and the column follows.
TEST_F(RatingKeysTest, UndoLastBatchGivesTheOldRatingsBack) {
    SelectNames({"a.jpg", "b.jpg"});
    ASSERT_TRUE(PressListKey('4'));
    ASSERT_EQ(ReadPhotoRating((folder_ + "b.jpg").c_str()), 4);
    PromptAnswers answers;
    answers.presses = {IDOK};
    ArmPrompts(&answers);
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_UNDO_NAME_PAGE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_app.page_panel, IDC_UNDO_NAME_PAGE)));
    PumpPostedMessages();
    DisarmPrompts();
    EXPECT_EQ(ReadPhotoRating((folder_ + "a.jpg").c_str()), kNoRating);
    EXPECT_EQ(ReadPhotoRating((folder_ + "b.jpg").c_str()), 2);
    WaitForFileListDates(g_app.file_list);
    EXPECT_EQ(Column(kRatingColumn)[0], "");
    EXPECT_EQ(Column(kRatingColumn)[1], kStar + kStar);
}

// The information pane ends with the photo's rating, as the list shows it.
TEST_F(RatingKeysTest, InformationPaneShowsTheRating) {
    const struct {
        const char* name;
        std::string value;  // "" for no row
    } cases[] = {{"b.jpg", kStar + kStar}, {"d.jpg", "Rejected"}, {"a.jpg", ""}};
    for (const auto& c : cases) {
        ASSERT_TRUE(FillInfoPane((folder_ + c.name).c_str(), g_app.info_pane, true, true,
                                 ExifTexts::Original, nullptr));
        int last = ListView_GetItemCount(g_app.info_pane) - 1;
        ASSERT_GE(last, 0);
        bool rated = CellText(g_app.info_pane, last, 0) == "Rating";
        EXPECT_EQ(rated, !c.value.empty()) << c.name;
        if (rated) {
            EXPECT_EQ(CellText(g_app.info_pane, last, 1), c.value) << c.name;
        }
    }
}
