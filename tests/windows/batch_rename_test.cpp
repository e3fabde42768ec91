// The batch renames and the label edit on real files in a scratch folder,
// through the real main window's file list; names are checked on disk.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "app/control_ids.h"
#include "rules/batch_names.h"
#include "operations/batch_rename_win.h"
#include "platform/message_box_win.h"
#include "controls/file_list_win.h"
#include "batch_test_support.h"
#include "main_window_harness.h"

namespace {

using Names = std::vector<std::string>;

AppState& g_app = *GetAppState();
const FileBytes kBytes = {0xFF, 0xD8, 0xFF, 0xD9};

class BatchRenameTest : public ::testing::Test {
   protected:
    void TearDown() override {
        DisarmPrompts();
        CloseMainWindow();
    }
    void Start(const Names& files) { folder_ = StartOnFolder("batch-rename", files, kBytes); }
    Names OnDisk() const { return NamesOnDisk(folder_); }

    std::string folder_;
};

TEST_F(BatchRenameTest, ExtensionCaseWithAndWithoutSelection) {
    Start({"a.jpg", "b.jpg", "c.jpeg"});
    SelectNames({"b.jpg"});
    EXPECT_TRUE(ChangeExtensionCase(TestHost(), true));
    EXPECT_EQ(OnDisk(), (Names{"a.jpg", "b.JPG", "c.jpeg"}));
    EXPECT_EQ(ListNames(), (Names{"a.jpg", "b.JPG", "c.jpeg"}));  // refreshed in place
    SelectNames({});
    EXPECT_TRUE(ChangeExtensionCase(TestHost(), true));
    EXPECT_EQ(OnDisk(), (Names{"a.JPG", "b.JPG", "c.JPEG"}));
    PressButton(IDC_LOWER_CASE_EXTENSION);
    EXPECT_EQ(OnDisk(), (Names{"a.jpg", "b.jpg", "c.jpeg"}));
    EXPECT_TRUE(IsWindowEnabled(g_app.main_window));
}

TEST_F(BatchRenameTest, RenumberFollowsTheNamesAndKeepsEachExtension) {
    Start({"b.JPG", "a.jpg", "C.jpeg"});
    SelectNames({});
    SetDlgItemTextW(g_app.page_panel, IDC_OFFSET_FIELD, L"9");
    PressButton(IDC_RENUMBER);
    EXPECT_EQ(OnDisk(), (Names{"009.jpg", "010.JPG", "011.jpeg"}));
    wchar_t field[16];
    GetDlgItemTextW(g_app.page_panel, IDC_OFFSET_FIELD, field, 16);
    EXPECT_STREQ(field, L"1");
    // Already numbered so: every file onto its own name, no prompt.
    PromptAnswers answers;
    ArmPrompts(&answers);
    EXPECT_TRUE(RenumberFiles(TestHost(), 9));
    DisarmPrompts();
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(OnDisk(), (Names{"009.jpg", "010.JPG", "011.jpeg"}));
}

struct WidthCase {
    int count;
    const char* first;
    const char* last;
};

void RenumberAndCheckWidths(const std::vector<WidthCase>& cases) {
    for (const WidthCase& c : cases) {
        Names files;
        char name[32];
        for (int i = 0; i < c.count; ++i) {
            std::snprintf(name, sizeof name, "img_%05d.jpg", c.count - i);
            files.push_back(name);
        }
        std::string folder = StartOnFolder("batch-rename", files, kBytes);
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(RenumberFiles(TestHost(), 1));
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Names names = NamesOnDisk(folder);
        ASSERT_EQ(names.size(), static_cast<size_t>(c.count));
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
        std::printf("renumber of %d files: %.2f s\n", c.count, seconds);
        CloseMainWindow();
    }
}

TEST_F(BatchRenameTest, RenumberWidthsAt999And1000Files) {
    RenumberAndCheckWidths({{999, "001.jpg", "999.jpg"}, {1000, "0001.jpg", "1000.jpg"}});
}

// Wine looks a new name up by reading the whole folder, so making and renaming
// 10,000 files in one folder takes minutes there: run on request only.
TEST_F(BatchRenameTest, RenumberWidthAt10000Files) {
    if (!std::getenv("VISTARIUM_SLOW_TESTS")) GTEST_SKIP() << "set VISTARIUM_SLOW_TESTS to run";
    RenumberAndCheckWidths({{10000, "00001.jpg", "10000.jpg"}});
}

TEST_F(BatchRenameTest, CollisionPromptsRetryIgnoreAndAbort) {
    Start({"002.jpg", "a.jpg", "b.jpg", "c.jpg"});
    SelectNames({"a.jpg", "b.jpg"});
    // a.jpg would become 002.jpg, which another file holds: Retry fails again, then Ignore.
    PromptAnswers answers{{IDRETRY, IDIGNORE}, {}};
    ArmPrompts(&answers);
    EXPECT_TRUE(RenumberFiles(TestHost(), 2));
    DisarmPrompts();
    ASSERT_EQ(answers.seen.size(), 3u);
    EXPECT_EQ(answers.seen[0].text.rfind("Cannot rename file\n\na.jpg\n", 0), 0u)
        << answers.seen[0].text;
    EXPECT_EQ(answers.seen[0].caption, folder_ + "a.jpg");
    EXPECT_EQ(answers.seen[2].text.rfind(
                  "Left as they were: 1 of 2 files\n\na.jpg - Cannot rename file: ", 0),
              0u)
        << answers.seen[2].text;
    EXPECT_EQ(OnDisk(), (Names{"002.jpg", "003.jpg", "a.jpg", "c.jpg"}));
    EXPECT_EQ(ReadAll(folder_ + "002.jpg"), kBytes);

    // Abort: the next file is not touched.
    SelectNames({"a.jpg", "c.jpg"});
    PromptAnswers abort{{IDABORT}, {}};
    ArmPrompts(&abort);
    EXPECT_TRUE(RenumberFiles(TestHost(), 2));
    DisarmPrompts();
    EXPECT_EQ(abort.seen.size(), 2u);  // the prompt, then the summary
    EXPECT_EQ(OnDisk(), (Names{"002.jpg", "003.jpg", "a.jpg", "c.jpg"}));
    EXPECT_TRUE(IsWindowEnabled(g_app.main_window));
}

// Each prompt says why in the system's words, so that a taken name and a
// vanished file read differently; the summary lists both, and its button
// puts the list on the clipboard.
TEST_F(BatchRenameTest, PromptsGiveTheReasonAndTheSummaryCopiesTheList) {
    Start({"002.jpg", "a.jpg", "b.jpg"});
    SelectNames({"a.jpg", "b.jpg"});
    DeleteFileW(
        Utf8ToWide((folder_ + "b.jpg").c_str()).c_str());  // gone before the batch reaches it
    PromptAnswers answers{{IDIGNORE, kCopyListButton}, {}};
    ArmPrompts(&answers);
    EXPECT_TRUE(RenumberFiles(TestHost(), 2));  // a.jpg -> 002.jpg, held; b.jpg gone
    DisarmPrompts();
    ASSERT_EQ(answers.seen.size(), 2u);
    const std::string taken = answers.seen[0].text;
    EXPECT_EQ(taken.rfind("Cannot rename file\n\na.jpg\n", 0), 0u) << taken;
    std::string taken_reason = taken.substr(taken.rfind('\n') + 1);
    EXPECT_FALSE(taken_reason.empty());
    const std::string& summary = answers.seen[1].text;
    const std::string head =
        "Left as they were: 2 of 2 files\n\na.jpg - Cannot rename file: " + taken_reason +
        "\nb.jpg - Cannot rename file: ";
    ASSERT_EQ(summary.rfind(head, 0), 0u) << summary;
    std::string gone_reason = summary.substr(head.size());
    EXPECT_FALSE(gone_reason.empty());
    EXPECT_NE(gone_reason, taken_reason);
    // The copied list, with the lines ended as text on the clipboard is.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::string copied;
    if (data) {
        copied = WideToUtf8(static_cast<const wchar_t*>(GlobalLock(data)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    std::string expected;
    for (char c : summary) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    EXPECT_EQ(copied, expected);
}

TEST_F(BatchRenameTest, PrefixSuffixAndStrip) {
    Start({"IMG_1234.JPG", "IMG_77.jpg", "x.jpg"});
    SelectNames({"IMG_1234.JPG", "IMG_77.jpg"});
    EXPECT_FALSE(AddPrefixSuffix(TestHost(), "", nullptr));
    SetDlgItemTextW(g_app.page_panel, IDC_PREFIX_FIELD, L"");
    PressButton(IDC_PREFIX);
    EXPECT_EQ(OnDisk(), (Names{"IMG_1234.JPG", "IMG_77.jpg", "x.jpg"}));

    SetDlgItemTextW(g_app.page_panel, IDC_SUFFIX_FIELD, L"_\x010d");  // "_č"
    PressButton(IDC_SUFFIX);
    EXPECT_EQ(OnDisk(), (Names{"IMG_1234_\xc4\x8d.JPG", "IMG_77_\xc4\x8d.jpg", "x.jpg"}));

    SetDlgItemTextW(g_app.page_panel, IDC_STRIP_FIRST_FIELD, L"4");
    PressButton(IDC_STRIP_FIRST);
    EXPECT_EQ(OnDisk(), (Names{"1234_\xc4\x8d.JPG", "77_\xc4\x8d.jpg", "x.jpg"}));
    wchar_t field[16];
    GetDlgItemTextW(g_app.page_panel, IDC_STRIP_FIRST_FIELD, field, 16);
    EXPECT_STREQ(field, L"0");

    // Stripping more than the names have: the first gets ".JPG", the others
    // collide with it or with each other and are left as they are.
    SelectNames({});
    SetDlgItemTextW(g_app.page_panel, IDC_STRIP_LAST_FIELD, L"40");
    PromptAnswers answers{{IDIGNORE}, {}};
    ArmPrompts(&answers);
    PressButton(IDC_STRIP_LAST);
    DisarmPrompts();
    Names names = OnDisk();
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(answers.seen.size(), 3u);  // ".jpg" and ".JPG" name one file; the summary
    EXPECT_EQ(
        std::count_if(names.begin(), names.end(),
                      [](const std::string& name) { return SameNameIgnoringCase(name, ".jpg"); }),
        1);
}

TEST_F(BatchRenameTest, PrefixCannotMoveFilesOutOfTheFolder) {
    Start({"a.jpg"});
    PromptAnswers answers{{IDIGNORE}, {}};
    ArmPrompts(&answers);
    EXPECT_TRUE(AddPrefixSuffix(TestHost(), "..\\", nullptr));
    DisarmPrompts();
    EXPECT_EQ(answers.seen.size(), 2u);  // the prompt, then the summary
    EXPECT_EQ(OnDisk(), (Names{"a.jpg"}));
}

// The end of a label edit as the list view gives it: the typed text stays
// when the rename accepts it.
bool EditLabel(const char* text, int row) {
    std::wstring wide = Utf8ToWide(text);
    NMLVDISPINFOW edit = {};
    edit.hdr.hwndFrom = g_app.file_list;
    edit.hdr.idFrom = IDC_FILE_LIST;
    edit.hdr.code = LVN_ENDLABELEDITW;
    edit.item.iItem = row;
    edit.item.pszText = wide.data();
    bool accepted = SendMessageW(g_app.main_window, WM_NOTIFY, IDC_FILE_LIST,
                                 reinterpret_cast<LPARAM>(&edit)) == TRUE;
    if (accepted) SetCell(g_app.file_list, row, 0, text);
    PumpPostedMessages();
    return accepted;
}

int RowOf(const std::string& name) {
    for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row)
        if (CellText(g_app.file_list, row, 0) == name) return row;
    return -1;
}

TEST_F(BatchRenameTest, LabelEditRenamesTheEditedRowsFile) {
    Start({"a.jpg", "b.jpg", "c.jpg"});
    SelectNames({"a.jpg"});
    std::string current = g_app.current_file;
    ASSERT_EQ(current, folder_ + "a.jpg");
    // current_file stays a.jpg (a Ctrl-click on b.jpg would leave it so); the
    // edit of row b renames b.
    int row = RowOf("b.jpg");
    EXPECT_TRUE(EditLabel("holiday", row));
    PumpPostedMessages();
    EXPECT_EQ(OnDisk(), (Names{"a.jpg", "c.jpg", "holiday.jpg"}));
    EXPECT_EQ(CellText(g_app.file_list, row, 0), "holiday.jpg");
    EXPECT_EQ(std::string(g_app.current_file), current);

    // The current file's own row: current_file follows it; a case-only
    // change is made on disk.
    EXPECT_TRUE(EditLabel("A.JPG", RowOf("a.jpg")));
    EXPECT_EQ(OnDisk(), (Names{"A.JPG", "c.jpg", "holiday.jpg"}));
    EXPECT_EQ(std::string(g_app.current_file), folder_ + "A.JPG");

    // Another extension is asked about: No keeps the name, Yes renames.
    PromptAnswers no{{IDNO}, {}};
    ArmPrompts(&no);
    EXPECT_FALSE(EditLabel("c.png", RowOf("c.jpg")));
    DisarmPrompts();
    ASSERT_EQ(no.seen.size(), 1u);
    EXPECT_EQ(no.seen[0].text, "Are you sure you want to change the extension?");
    EXPECT_EQ(no.seen[0].caption, "Warning");
    PromptAnswers yes{{IDYES}, {}};
    ArmPrompts(&yes);
    EXPECT_TRUE(EditLabel("c.png", RowOf("c.jpg")));
    DisarmPrompts();
    EXPECT_EQ(OnDisk(), (Names{"A.JPG", "c.png", "holiday.jpg"}));

    // Onto another file, or out of the folder: refused with OK only.
    for (const char* text : {"holiday.jpg", "..\\up.jpg"}) {
        PromptAnswers refused{{IDOK}, {}};
        ArmPrompts(&refused);
        EXPECT_FALSE(EditLabel(text, RowOf("A.JPG")));
        DisarmPrompts();
        ASSERT_EQ(refused.seen.size(), 1u) << text;
        EXPECT_EQ(refused.seen[0].text, "Cannot rename file");
        EXPECT_EQ(refused.seen[0].caption, folder_ + "A.JPG");
    }
    EXPECT_EQ(OnDisk(), (Names{"A.JPG", "c.png", "holiday.jpg"}));
    std::string renamed;
    EXPECT_FALSE(RenameByLabelEdit(TestHost(), nullptr, 0, &renamed));
}

}  // namespace
