// Auto download end to end: a "card" folder mapped to drive R:, a download
// folder on drive S:, a volume arrival sent to a window that hands it on, and
// the copies checked file by file.
#include <gtest/gtest.h>

#include <windows.h>
// dbt.h needs the types of windows.h first.
#include <dbt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "app/download_command_win.h"
#include "operations/auto_download_win.h"
#include "controls/folder_tree_win.h"
#include "support/notify_window_win.h"
#include "support/wine_drive_win.h"

namespace {

// A progress and prompt table that records what it is told and answers prompts.
struct FakeUi {
    std::vector<std::string> texts;
    std::vector<std::string> prompts;  // "text|caption"
    int answer = IDIGNORE;
    bool cancel_in_scan = false;
    int cancel_after_copies = -1;  // cancel once this many copies have started
    int copies_started = 0;
    int opened = 0, closed = 0;

    DownloadUi Table() {
        return {this,
                [](void* u, HWND) { ++static_cast<FakeUi*>(u)->opened; },
                [](void* u, const char* text) {
                    auto* self = static_cast<FakeUi*>(u);
                    self->texts.push_back(text);
                    if (std::string(text).find('\\') == std::string::npos) ++self->copies_started;
                },
                [](void*, int) {},
                [](void* u) {
                    auto* self = static_cast<FakeUi*>(u);
                    return self->cancel_in_scan ||
                           (self->cancel_after_copies >= 0 && self->copies_started >= self->cancel_after_copies);
                },
                [](void* u, HWND) { ++static_cast<FakeUi*>(u)->closed; },
                [](void* u, HWND, const char* text, const char* caption, UINT) {
                    auto* self = static_cast<FakeUi*>(u);
                    self->prompts.push_back(std::string(text) + "|" + caption);
                    return self->answer;
                }};
    }
};

bool SetWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    SYSTEMTIME utc = {year, month, 0, day, hour, minute, 0, 0};
    FILETIME time;
    if (!SystemTimeToFileTime(&utc, &time)) return false;
    HANDLE file = CreateFileW(Utf8ToWide(path.c_str()).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(Utf8ToWide((folder + "\\*").c_str()).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(WideToUtf8(data.cFileName));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::string& path) {
    std::FILE* file = OpenFileUtf8(path.c_str(), "rb");
    if (file == nullptr) return "<missing>";
    std::string bytes;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class AutoDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        card_unix = MakeUnixScratch("card");
        store_unix = MakeUnixScratch("store");
        ASSERT_FALSE(card_unix.empty());
        ASSERT_FALSE(store_unix.empty());
        ASSERT_TRUE(MapWineDrive('r', card_unix));
        ASSERT_TRUE(MapWineDrive('s', store_unix));
        // Files of the card, with the bytes each should carry over.
        const struct {
            const char* path;
            bool image;
        } files[] = {
            {"R:\\FIRST.JPG", true},
            {"R:\\DCIM\\100CAMERA\\IMG_0001.JPG", true},
            {"R:\\DCIM\\100CAMERA\\IMG_0002.jpeg", true},
            {"R:\\DCIM\\100CAMERA\\x.jpgx", false},
            {"R:\\DCIM\\100CAMERA\\x.jpe", false},
            {"R:\\DCIM\\100CAMERA\\notes.txt", false},
            {"R:\\DCIM\\100CAMERA\\HIDDEN.JPG", true},
            {"R:\\DCIM\\101CAMERA\\\xC4\x8C" "ebela.jpg", true},
            {"R:\\MISC\\a.jpg\\inside.txt", false},  // a folder named like an image
        };
        for (const auto& file : files) {
            std::string path = file.path;
            ASSERT_TRUE(MakeFolder(path.substr(0, path.rfind('\\')))) << path;
            ASSERT_TRUE(MakeFile(path, std::string("bytes of ") + path)) << path;
            if (file.image) expected.push_back(path.substr(path.rfind('\\') + 1));
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_TRUE(SetFileAttributesW(L"R:\\DCIM\\100CAMERA\\HIDDEN.JPG", FILE_ATTRIBUTE_HIDDEN));
        // Noon UTC: the same local date in the zones the tests run in (the
        // folder is named after the local date of the first image).
        ASSERT_TRUE(SetWriteTime("R:\\FIRST.JPG", 2004, 12, 1, 12, 0));
        ASSERT_TRUE(SetWriteTime("R:\\DCIM\\100CAMERA\\IMG_0001.JPG", 2007, 5, 6, 12, 0));
        ASSERT_TRUE(MakeFolder("S:\\Photos"));

        host = CreateNotifyWindow();
        ASSERT_NE(host, nullptr);
        state.instance = GetModuleHandleW(nullptr);
        state.main_window = host->window;
        state.auto_download = true;
        std::strcpy(state.auto_download_folder, "S:\\Photos");
        std::strcpy(state.date_format, "%4y-%2m-%2d");
        std::strcpy(state.current_folder, "S:\\");
        host->forward = [this](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
            if (message == WM_DEVICECHANGE) {
                ++device_messages;
                handled = AutoDownloadOnDeviceChange(&state, &folders, wparam, lparam, &result,
                                                     use_fake ? &table : nullptr);
            }
            FolderTreeNotify(&folders, window, message, wparam, lparam);
        };
        table = fake.Table();
        ASSERT_TRUE(CreateFolderTree(&folders, state.instance, host->window, kFolderTreeControlId, nullptr,
                                     state.current_folder));
    }
    void TearDown() override {
        DestroyFolderTree(&folders);
        DestroyNotifyWindow(host);
        UnmapWineDrive('r');
        UnmapWineDrive('s');
        RunUnixShell("rm -rf '" + card_unix + "' '" + store_unix + "'");
    }
    // A volume arrival for the letters of mask, as the system broadcasts it.
    void Arrive(DWORD mask, DWORD type = DBT_DEVTYP_VOLUME) {
        DEV_BROADCAST_VOLUME volume = {sizeof volume, type, 0, mask, 0};
        handled = false;
        SendMessageW(host->window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    }

    std::string card_unix, store_unix;
    std::vector<std::string> expected;
    NotifyWindow* host = nullptr;
    AppState state;
    FolderTree folders = {};
    FakeUi fake;
    DownloadUi table;
    bool use_fake = true;
    bool handled = false;
    LRESULT result = 0;
    int device_messages = 0;
};

constexpr DWORD kR = 1u << 17;
constexpr DWORD kT = 1u << 19;

TEST_F(AutoDownloadTest, ScanListsFolderImagesBeforeSubfoldersAndJpgBeforeJpeg) {
    std::vector<std::string> images;
    ASSERT_TRUE(ScanForImages(&table, "R:\\", &images));
    ASSERT_EQ(images.size(), expected.size());
    EXPECT_EQ(images[0], "R:\\FIRST.JPG");
    auto at = [&](const char* path) { return std::find(images.begin(), images.end(), path) - images.begin(); };
    EXPECT_LT(at("R:\\DCIM\\100CAMERA\\IMG_0001.JPG"), at("R:\\DCIM\\100CAMERA\\IMG_0002.jpeg"));
    EXPECT_LT(at("R:\\DCIM\\100CAMERA\\HIDDEN.JPG"), at("R:\\DCIM\\100CAMERA\\IMG_0002.jpeg"));
    EXPECT_EQ(fake.texts.front(), "R:\\");
}

TEST_F(AutoDownloadTest, ArrivalCopiesEveryImageIntoTheDatedSubfolder) {
    use_fake = false;  // the real progress window
    Arrive(kR | kT);   // only the lowest letter is scanned
    ASSERT_TRUE(handled);
    EXPECT_EQ(result, TRUE);
    std::string target = "S:\\Photos\\2004-12-01";
    EXPECT_EQ(FilesIn(target), expected);
    EXPECT_EQ(ReadAll(target + "\\IMG_0002.jpeg"), "bytes of R:\\DCIM\\100CAMERA\\IMG_0002.jpeg");
    EXPECT_EQ(ReadAll(target + "\\\xC4\x8C" "ebela.jpg"), "bytes of R:\\DCIM\\101CAMERA\\\xC4\x8C" "ebela.jpg");
    // The copy keeps the last-write time.
    WIN32_FILE_ATTRIBUTE_DATA source, copy;
    ASSERT_TRUE(GetFileAttributesExW(L"R:\\DCIM\\100CAMERA\\IMG_0001.JPG", GetFileExInfoStandard, &source));
    ASSERT_TRUE(GetFileAttributesExW(Utf8ToWide((target + "\\IMG_0001.JPG").c_str()).c_str(), GetFileExInfoStandard,
                                     &copy));
    EXPECT_EQ(CompareFileTime(&source.ftLastWriteTime, &copy.ftLastWriteTime), 0);
    // Nothing on the card changed.
    EXPECT_TRUE(Exists("R:\\DCIM\\100CAMERA\\IMG_0001.JPG"));
    EXPECT_EQ(FilesIn("R:\\DCIM\\100CAMERA").size(), 6u);
    // The tree and the current folder show the new subfolder; the window is usable again.
    EXPECT_STREQ(state.current_folder, target.c_str());
    ASSERT_NE(TreeSelectedEntry(folders.tree), nullptr);
    EXPECT_STREQ(TreeSelectedEntry(folders.tree)->path, target.c_str());
    EXPECT_TRUE(IsWindowEnabled(host->window));
}

TEST_F(AutoDownloadTest, SecondConnectionTheSameDayPromptsForEveryImageAndOverwritesNothing) {
    Arrive(kR);
    ASSERT_TRUE(fake.prompts.empty());
    std::string target = "S:\\Photos\\2004-12-01";
    ASSERT_TRUE(MakeFile(target + "\\FIRST.JPG", "changed in the download folder"));
    fake.texts.clear();
    Arrive(kR);
    ASSERT_EQ(fake.prompts.size(), expected.size());
    EXPECT_EQ(fake.prompts[0], "Cannot write file|R:\\FIRST.JPG");
    EXPECT_EQ(ReadAll(target + "\\FIRST.JPG"), "changed in the download folder");
    EXPECT_EQ(FilesIn(target), expected);
    EXPECT_EQ(fake.opened, 2);
    EXPECT_EQ(fake.closed, 2);
}

TEST_F(AutoDownloadTest, AbortEndsTheCopyAfterTheCurrentImage) {
    Arrive(kR);
    fake.answer = IDABORT;
    Arrive(kR);
    EXPECT_EQ(fake.prompts.size(), 1u);
}

TEST_F(AutoDownloadTest, FormatWithoutVariableReusesOneNameAndEmptyNameUsesTheFolderItself) {
    std::strcpy(state.date_format, "Card");
    Arrive(kR);
    EXPECT_EQ(FilesIn("S:\\Photos\\Card"), expected);
    std::strcpy(state.date_format, "%3q");
    Arrive(kR);
    EXPECT_EQ(FilesIn("S:\\Photos"), expected);
    EXPECT_STREQ(state.current_folder, "S:\\Photos\\");
}

TEST_F(AutoDownloadTest, CancelDuringTheScanCreatesNothing) {
    fake.cancel_in_scan = true;
    Arrive(kR);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(Exists("S:\\Photos\\2004-12-01"));
    EXPECT_STREQ(state.current_folder, "S:\\");
    EXPECT_EQ(fake.closed, 1);
}

TEST_F(AutoDownloadTest, CancelDuringTheCopyKeepsWhatWasCopied) {
    fake.cancel_after_copies = 2;
    Arrive(kR);
    std::string target = "S:\\Photos\\2004-12-01";
    EXPECT_EQ(FilesIn(target).size(), 2u);
    EXPECT_STREQ(state.current_folder, target.c_str());
}

TEST_F(AutoDownloadTest, FolderCreationFailureShowsThePathAndCopiesNothing) {
    ASSERT_TRUE(MakeFile("S:\\Photos\\2004-12-01", "a file in the way"));
    Arrive(kR);
    ASSERT_EQ(fake.prompts.size(), 1u);
    EXPECT_EQ(fake.prompts[0], "Cannot create directory|S:\\Photos\\2004-12-01");
    EXPECT_EQ(ReadAll("S:\\Photos\\2004-12-01"), "a file in the way");
    EXPECT_STREQ(state.current_folder, "S:\\");
}

TEST_F(AutoDownloadTest, NothingHappensWhenOffOrForOtherDevices) {
    state.auto_download = false;
    Arrive(kR);
    EXPECT_FALSE(handled);
    state.auto_download = true;
    Arrive(kR, DBT_DEVTYP_PORT);
    EXPECT_FALSE(handled);
    Arrive(0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(fake.opened, 0);
    EXPECT_FALSE(Exists("S:\\Photos\\2004-12-01"));
}

TEST(CreateDirectoryPath, CreatesMissingFoldersAndFailsOnAFile) {
    std::string root = MakeUnixScratch("mkpath");
    ASSERT_FALSE(root.empty());
    std::string base = WindowsPathOfUnix(root);
    EXPECT_GT(CreateDirectoryPath((base + "\\a\\b\\c").c_str()), 0);
    EXPECT_TRUE(Exists(base + "\\a\\b\\c"));
    EXPECT_GT(CreateDirectoryPath((base + "\\a\\b\\c").c_str()), 0);  // all there already
    ASSERT_TRUE(MakeFile(base + "\\f", "x"));
    EXPECT_EQ(CreateDirectoryPath((base + "\\f\\g").c_str()), 0);
    EXPECT_EQ(CreateDirectoryPath(""), 0);
    RunUnixShell("rm -rf '" + root + "'");
}

}  // namespace
