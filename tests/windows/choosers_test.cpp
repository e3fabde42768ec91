// The file chooser and the folder browser, completed and cancelled as a user
// would from a second thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/text_ids.h"
#include "platform/choosers_win.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "main_window_harness.h"
#include "support/box_probe_win.h"
#include "support/dialog_driver_win.h"
#include "support/test_paths.h"

namespace {

// Runs the real file chooser and folder browser and checks what they leave in the caller's
// buffers. Both calls block until their dialog closes, so each test first starts a driver thread
// that waits to cancel or complete the dialog, then makes the call, then finishes the driver.
// Values the driver picks up, such as a title or an offered name, are checked after it has
// finished. The small helper here makes a file for the open dialog to find.
void Touch(const std::string& path) {
    std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("x", out);
    std::fclose(out);
}

}  // namespace

TEST(ChooseFile, FilterTextIsRewrittenIntoTheDialogsList) {
    char filter[128];
    // A copy of the text, because the chooser rewrites the filter in place.
    std::snprintf(filter, sizeof filter, "%s", LoadText(kTextExportFilter));
    // Measured before the call: afterwards strlen would stop at the first of the new terminators.
    const size_t length = std::strlen(filter);
    char name[64] = "";
    DialogDriver driver;
    StartDialogDriver(&driver, [](HWND dialog) { PressDialogButton(dialog, IDCANCEL); });
    EXPECT_FALSE(ChooseFile(nullptr, name, sizeof name, filter, 498, false));
    ASSERT_TRUE(FinishDialogDriver(&driver));
    // Every "|" became a terminator: the pairs follow one another.
    EXPECT_STREQ(filter, "Tab-separated text (*.txt)");
    // Steps over the description and its terminator to the pattern paired with it.
    EXPECT_STREQ(filter + std::strlen("Tab-separated text (*.txt)") + 1, "*.txt");
    for (size_t i = 0; i < length; ++i) EXPECT_NE(filter[i], '|') << i;
    // The last character has become a terminator too; with the string's own it makes the double
    // zero that ends the dialog's list.
    EXPECT_EQ(filter[length - 1], '\0');
    EXPECT_STREQ(name, "");
}

TEST(ChooseFile, SaveTakesTheChosenFiltersExtensionAndTheTitle) {
    std::string folder = WindowsFolder(ScratchDir("choose-save"));
    struct Case {
        int filter_index;
        const char* extension;
    };
    for (const Case& c : {Case{2, ".htm"}, Case{3, ".sql"}, Case{1, ".txt"}}) {
        char name[1023] = "";
        // Typed without an extension, so the one in the result must come from the chosen filter.
        // Filters count from 1.
        std::wstring typed = Utf8ToWide((folder + "list").c_str());
        std::wstring title;
        DialogDriver driver;
        StartDialogDriver(&driver, [&](HWND dialog) {
            title = WindowTextOf(dialog);
            CompleteFileDialog(dialog, typed.c_str(), c.filter_index);
        });
        bool chosen = ChooseFile(nullptr, name, sizeof name, LoadText(kTextExportFilter),
                                 kTextExportTitle, false);
        // Checked before title is read, as the driver fills it from its own thread.
        ASSERT_TRUE(FinishDialogDriver(&driver));
        EXPECT_TRUE(chosen) << c.extension;
        EXPECT_EQ(std::string(name), folder + "list" + c.extension);
        EXPECT_EQ(title, L"Export");
    }
}

TEST(ChooseFile, OpenOffersThePreviousNameAndKeepsItWhenCancelled) {
    std::string folder = WindowsFolder(ScratchDir("choose-open"));
    Touch(folder + "block.xif");
    char name[511];
    std::snprintf(name, sizeof name, "%s", (folder + "block.xif").c_str());
    std::wstring offered;
    DialogDriver driver;
    StartDialogDriver(&driver, [&](HWND dialog) {
        offered = FileDialogName(dialog);
        PressDialogButton(dialog, IDCANCEL);
    });
    EXPECT_FALSE(ChooseFile(nullptr, name, sizeof name, LoadText(kTextExifFilter),
                            kTextLoadExifTitle, true));
    ASSERT_TRUE(FinishDialogDriver(&driver));
    // The dialog is offered the bare name, though the buffer holds the full path.
    EXPECT_EQ(offered, L"block.xif");
    EXPECT_EQ(std::string(name), folder + "block.xif");

    std::wstring typed = Utf8ToWide((folder + "block.xif").c_str());
    // Emptied so that the path checked below can only come from the dialog. The driver may be used
    // again since its first run has finished.
    name[0] = '\0';
    StartDialogDriver(&driver, [&](HWND dialog) { CompleteFileDialog(dialog, typed.c_str()); });
    EXPECT_TRUE(ChooseFile(nullptr, name, sizeof name, LoadText(kTextExifFilter),
                           kTextLoadExifTitle, true));
    ASSERT_TRUE(FinishDialogDriver(&driver));
    EXPECT_EQ(std::string(name), folder + "block.xif");
}

TEST(BrowseForFolder, ChosenFolderEndsWithABackslashCancelLeavesTheBuffer) {
    std::string folder = WindowsFolder(ScratchDir("browse"));
    std::string chosen_folder = folder + "Photos";
    CreateDirectoryW(Utf8ToWide(chosen_folder.c_str()).c_str(), nullptr);
    char path[512] = "D:\\Old\\";
    DialogDriver driver;
    StartDialogDriver(&driver, [](HWND dialog) { PressDialogButton(dialog, IDCANCEL); });
    EXPECT_FALSE(BrowseForFolder(nullptr, path, sizeof path));
    ASSERT_TRUE(FinishDialogDriver(&driver));
    // A cancel must keep the old folder, which the caller may go on using.
    EXPECT_STREQ(path, "D:\\Old\\");

    std::wstring wide = Utf8ToWide(chosen_folder.c_str());
    StartDialogDriver(&driver, [&](HWND dialog) { CompleteFolderBrowser(dialog, wide.c_str()); });
    EXPECT_TRUE(BrowseForFolder(nullptr, path, sizeof path));
    ASSERT_TRUE(FinishDialogDriver(&driver));
    // The backslash is added to the chosen folder, so a file name can be appended directly.
    EXPECT_EQ(std::string(path), chosen_folder + "\\");
}
