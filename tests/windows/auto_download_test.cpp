// Auto download end to end: a "card" folder mapped to drive R:, a download
// folder on drive S:, a volume arrival sent to a window that hands it on, and
// the copies checked file by file.
#include <gtest/gtest.h>

#include <windows.h>
// dbt.h needs the types of windows.h first.
#include <dbt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/download_command_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "controls/folder_tree_win.h"
#include "controls/progress_dialog_win.h"
#include "operations/auto_download_win.h"
#include "operations/download_ui_progress_win.h"
#include "rules/download_names.h"
#include "rules/import_record.h"
#include "base/texts.h"
#include "support/notify_window_win.h"
#include "support/process_window_win.h"
#include "support/test_paths.h"
#include "support/wine_drive_win.h"

namespace {

// A progress and prompt table that records what it is told and answers prompts.
struct FakeUi {
    // Texts in the order they were shown; after a completed arrival the last one is the summary of
    // new and already imported photos.
    std::vector<std::string> texts;
    std::vector<std::string> prompts;  // "text|caption"
    // By default a failed photo is passed over and the download goes on with the next one.
    int answer = IDIGNORE;
    bool cancel_in_scan = false;
    int cancel_after_copies = -1;  // cancel once this many copies have started
    int copies_started = 0;
    int opened = 0, closed = 0;
    // Runs before the answer is returned, so a test can remove the cause of a failure just before
    // a retry.
    std::function<void()> on_prompt;

    // The lambdas capture nothing and reach this object through their first argument, the pointer
    // stored at the front of the table. The object must therefore stay at its address for as long
    // as the table is used, and the order of the entries must follow the fields of DownloadUi.
    DownloadUi Table() {
        return {this,
                [](void* u, HWND) { ++static_cast<FakeUi*>(u)->opened; },
                [](void* u, const char* text) {
                    auto* self = static_cast<FakeUi*>(u);
                    self->texts.push_back(text);
                    // Tells the two phases apart by the text: the scan shows folder paths such as
                    // "R:\", which hold a backslash, while a text without one is taken as the
                    // start of a copy. The closing summary holds none either and raises the count
                    // as well.
                    if (std::string(text).find('\\') == std::string::npos) ++self->copies_started;
                },
                [](void*, int) {},
                [](void* u) {
                    // With cancel_after_copies at 2, this turns true as soon as the second copy is
                    // announced and stays true, since the count never falls. At -1 the count is
                    // ignored.
                    auto* self = static_cast<FakeUi*>(u);
                    return self->cancel_in_scan ||
                           (self->cancel_after_copies >= 0 &&
                            self->copies_started >= self->cancel_after_copies);
                },
                [](void* u, HWND) { ++static_cast<FakeUi*>(u)->closed; },
                [](void* u, HWND, const char* text, const char* caption, UINT) {
                    auto* self = static_cast<FakeUi*>(u);
                    self->prompts.push_back(std::string(text) + "|" + caption);
                    if (self->on_prompt) self->on_prompt();
                    return self->answer;
                }};
    }
};

// Sets the last-write time of a file, given in UTC; false when the date is invalid or the file
// cannot be opened.
bool SetWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour,
                  WORD minute) {
    // The third field is the day of the week, which SystemTimeToFileTime ignores.
    SYSTEMTIME utc = {year, month, 0, day, hour, minute, 0, 0};
    FILETIME time;
    if (!SystemTimeToFileTime(&utc, &time)) return false;
    HANDLE file = CreateFileW(Utf8ToWide(path.c_str()).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The null arguments leave the creation and last-access times as they are.
    BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok;
}

// Names of the files directly in a folder, sorted to compare with other sorted lists. Folders are
// left out, hidden files and names with a leading dot are not, so left-over part files show up
// here. A folder that does not exist gives the same empty list as an empty one.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(Utf8ToWide((folder + "\\*").c_str()).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(WideToUtf8(data.cFileName));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// The marker for a file that cannot be opened keeps it distinct from an empty file, which gives
// "".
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

// True for folders as well as files.
bool Exists(const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each test gets a fresh card and download folder, a host window that passes WM_DEVICECHANGE to
// the code under test, and a recording table in place of the progress window. A test changes the
// card, the state or the fake, calls Arrive and then looks at the files, the prompts and the
// state.
class AutoDownloadTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // A run that ended without its tear-down may have left its RAM disk
        // mounted, and Wine hands out process ids again.
        RunUnixShell("umount /tmp/vistarium-store-" + UnixProcessTag() + " 2>/dev/null; true");
        // These are Linux paths. The same folders are seen as R: and S: once mapped, and tests use
        // the Linux side for what Win32 calls cannot do.
        card_unix = MakeUnixScratch("card");
        store_unix = MakeUnixScratch("store");
        ASSERT_FALSE(card_unix.empty());
        ASSERT_FALSE(store_unix.empty());
        // The download drive is a small RAM disk, so that a test can fill it.
        ram_disk = RunUnixShell("mount -t tmpfs -o size=64m tmpfs '" + store_unix + "'") == 0;
        // The drives are mapped after the mount, and files are made only after both: a mount
        // placed over a filled folder would hide its content.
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
            {"R:\\DCIM\\101CAMERA\\\xC4\x8C"
             "ebela.jpg",
             true},
            {"R:\\MISC\\a.jpg\\inside.txt", false},  // a folder named like an image
        };
        for (const auto& file : files) {
            std::string path = file.path;
            // For "R:\FIRST.JPG" the folder part is "R:". MakeFolder starts at the fourth
            // character, so it creates nothing there and just checks that the drive answers.
            ASSERT_TRUE(MakeFolder(path.substr(0, path.rfind('\\')))) << path;
            // The content holds the file's own path, so no two card files are alike and a copy can
            // be traced to its source.
            ASSERT_TRUE(MakeFile(path, std::string("bytes of ") + path)) << path;
            if (file.image) expected.push_back(path.substr(path.rfind('\\') + 1));
        }
        // FilesIn returns sorted names, so the list it is compared with must be sorted the same
        // way.
        std::sort(expected.begin(), expected.end());
        ASSERT_TRUE(SetFileAttributesW(L"R:\\DCIM\\100CAMERA\\HIDDEN.JPG", FILE_ATTRIBUTE_HIDDEN));
        // Noon UTC: the same local date in the zones the tests run in (the
        // folder is named after the local date of the first image).
        ASSERT_TRUE(SetWriteTime("R:\\FIRST.JPG", 2004, 12, 1, 12, 0));
        // A different date on a later photo shows that the subfolder's name does not come from it.
        ASSERT_TRUE(SetWriteTime("R:\\DCIM\\100CAMERA\\IMG_0001.JPG", 2007, 5, 6, 12, 0));
        ASSERT_TRUE(MakeFolder("S:\\Photos"));

        host = CreateNotifyWindow();
        ASSERT_NE(host, nullptr);
        state.instance = GetModuleHandleW(nullptr);
        state.main_window = host->window;
        state.auto_download = true;
        // The state holds these settings in character arrays, so a test changes one by copying
        // over it before the next arrival.
        std::strcpy(state.auto_download_folder, "S:\\Photos");
        std::strcpy(state.date_format, "%4y-%2m-%2d");
        std::strcpy(state.current_folder, "S:\\");
        // Runs for messages that reach the host window. A device change goes to the download code
        // first, then all messages go on to the folder tree, which needs its notifications to
        // follow the selection. The lambda refers to the fixture, so the window must be destroyed
        // before the fixture is.
        host->forward = [this](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
            if (message == WM_DEVICECHANGE) {
                ++device_messages;
                // A null table makes the download code show its own progress window.
                handled = AutoDownloadOnDeviceChange(&state, &folders, wparam, lparam, &result,
                                                     use_fake ? &table : nullptr);
            }
            FolderTreeNotify(&folders, window, message, wparam, lparam);
        };
        // Filled before any arrival can use it; it points at the fake beside it in the fixture.
        table = fake.Table();
        // The tree is created in the host window, so it comes after the window, and after forward
        // is set, because its notifications arrive there.
        ASSERT_TRUE(CreateFolderTree(&folders, state.instance, host->window, kFolderTreeControlId,
                                     nullptr, state.current_folder));
    }
    // Undoes SetUp in reverse: the tree before its host window, the drive letters before the
    // folders behind them.
    void TearDown() override {
        DestroyFolderTree(&folders);
        DestroyNotifyWindow(host);
        UnmapWineDrive('r');
        UnmapWineDrive('s');
        // The RAM disk must be unmounted before its folder is deleted, as a mount point cannot be
        // removed.
        if (ram_disk) RunUnixShell("umount '" + store_unix + "'");
        RunUnixShell("rm -rf '" + card_unix + "' '" + store_unix + "'");
    }
    // A volume arrival for the letters of mask, as the system broadcasts it.
    void Arrive(DWORD mask, DWORD type = DBT_DEVTYP_VOLUME) {
        // The fields are size, type, a reserved zero, the drive mask and flags. With another type
        // the mask must not be read as drive letters.
        DEV_BROADCAST_VOLUME volume = {sizeof volume, type, 0, mask, 0};
        // Cleared so that handled speaks of this arrival and not of an earlier one.
        handled = false;
        // SendMessageW returns after the window has handled the message, so the whole download is
        // finished when Arrive returns.
        SendMessageW(host->window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                     reinterpret_cast<LPARAM>(&volume));
    }

    // Leaves `bytes` free on the download drive (a filler file takes the rest).
    bool LeaveFree(long long bytes) {
        // An old filler goes first, then df gives the free bytes and fallocate takes all but the
        // wanted rest. With 1000000 bytes available and 20000 wanted, the filler gets 980000.
        // False when any of this fails, for example when less is available than wanted.
        return RunUnixShell("rm -f '" + store_unix + "/filler'; avail=$(df -B1 --output=avail '" +
                            store_unix + "' | tail -1); fallocate -l $((avail - " +
                            std::to_string(bytes) + ")) '" + store_unix + "/filler'") == 0;
    }
    // Gives the space back without touching the photos that have arrived.
    void FreeTheDisk() { RunUnixShell("rm -f '" + store_unix + "/filler'"); }

    std::string card_unix, store_unix;
    // False when the mount failed. The download folder is then an ordinary one: the tests that
    // need no full disk still run.
    bool ram_disk = false;
    std::vector<std::string> expected;
    NotifyWindow* host = nullptr;
    // The settings and current folder the download code reads and updates; tests edit it between
    // arrivals.
    AppState state;
    FolderTree folders = {};
    FakeUi fake;
    DownloadUi table;
    bool use_fake = true;
    bool handled = false;
    LRESULT result = 0;
    int device_messages = 0;
};

// Bit 0 stands for drive A, so R, the eighteenth letter, is bit 17 and T is bit 19.
constexpr DWORD kR = 1u << 17;
constexpr DWORD kT = 1u << 19;

TEST_F(AutoDownloadTest, ScanListsFolderImagesBeforeSubfoldersAndJpgBeforeJpeg) {
    std::vector<std::string> images;
    ASSERT_TRUE(ScanForImages(&table, "R:\\", &images));
    ASSERT_EQ(images.size(), expected.size());
    EXPECT_EQ(images[0], "R:\\FIRST.JPG");
    // Position in the list. A path that is missing gives the list's size, so it can never pass as
    // the smaller one below.
    auto at = [&](const char* path) {
        return std::find(images.begin(), images.end(), path) - images.begin();
    };
    EXPECT_LT(at("R:\\DCIM\\100CAMERA\\IMG_0001.JPG"), at("R:\\DCIM\\100CAMERA\\IMG_0002.jpeg"));
    EXPECT_LT(at("R:\\DCIM\\100CAMERA\\HIDDEN.JPG"), at("R:\\DCIM\\100CAMERA\\IMG_0002.jpeg"));
    EXPECT_EQ(fake.texts.front(), "R:\\");
}

TEST_F(AutoDownloadTest, ArrivalCopiesEveryImageIntoTheDatedSubfolder) {
    use_fake = false;  // the real progress window
    Arrive(kR | kT);   // only the lowest letter is scanned
    ASSERT_TRUE(handled);
    EXPECT_EQ(result, TRUE);
    // The write time of FIRST.JPG, 2004-12-01, put through "%4y-%2m-%2d".
    std::string target = "S:\\Photos\\2004-12-01";
    // Equal lists also show what stayed behind: the .jpgx, .jpe and .txt files. The import record
    // is not among them because it lies in S:\Photos, one level up.
    EXPECT_EQ(FilesIn(target), expected);
    EXPECT_EQ(ReadAll(target + "\\IMG_0002.jpeg"), "bytes of R:\\DCIM\\100CAMERA\\IMG_0002.jpeg");
    EXPECT_EQ(ReadAll(target + "\\\xC4\x8C"
                               "ebela.jpg"),
              "bytes of R:\\DCIM\\101CAMERA\\\xC4\x8C"
              "ebela.jpg");
    // The copy keeps the last-write time.
    WIN32_FILE_ATTRIBUTE_DATA source, copy;
    ASSERT_TRUE(
        GetFileAttributesExW(L"R:\\DCIM\\100CAMERA\\IMG_0001.JPG", GetFileExInfoStandard, &source));
    ASSERT_TRUE(GetFileAttributesExW(Utf8ToWide((target + "\\IMG_0001.JPG").c_str()).c_str(),
                                     GetFileExInfoStandard, &copy));
    EXPECT_EQ(CompareFileTime(&source.ftLastWriteTime, &copy.ftLastWriteTime), 0);
    // Nothing on the card changed.
    EXPECT_TRUE(Exists("R:\\DCIM\\100CAMERA\\IMG_0001.JPG"));
    // Three images and three other files, as set up: the download left no file of its own on the
    // card.
    EXPECT_EQ(FilesIn("R:\\DCIM\\100CAMERA").size(), 6u);
    // The tree and the current folder show the new subfolder; the window is usable again.
    EXPECT_STREQ(state.current_folder, target.c_str());
    // Fatal when nothing is selected, because the next line reads through the pointer.
    ASSERT_NE(TreeSelectedEntry(folders.tree), nullptr);
    EXPECT_STREQ(TreeSelectedEntry(folders.tree)->path, target.c_str());
    EXPECT_TRUE(IsWindowEnabled(host->window));
    // The title names the folder the list now shows.
    wchar_t title[1024] = L"";
    GetWindowTextW(host->window, title, 1024);
    EXPECT_EQ(WideToUtf8(title), std::string(LoadText(kTextProductTitle)) + "  [" + target + "]");
}

TEST_F(AutoDownloadTest, SecondConnectionCopiesNothingPromptsNothingAndOverwritesNothing) {
    Arrive(kR);
    ASSERT_TRUE(fake.prompts.empty());
    std::string target = "S:\\Photos\\2004-12-01";
    std::string count = std::to_string(expected.size());
    EXPECT_EQ(fake.texts.back(), count + " new photos, 0 already imported");
    // With different bytes under the same name, the second arrival can recognise the photo by the
    // record alone; a comparison with the file would take it as new.
    ASSERT_TRUE(MakeFile(target + "\\FIRST.JPG", "changed in the download folder"));
    fake.texts.clear();
    Arrive(kR);
    EXPECT_TRUE(fake.prompts.empty());
    EXPECT_EQ(fake.texts.back(), "0 new photos, " + count + " already imported");
    EXPECT_EQ(ReadAll(target + "\\FIRST.JPG"), "changed in the download folder");
    EXPECT_EQ(FilesIn(target), expected);
    // The progress window opens and closes once per arrival, even when there is nothing to copy.
    EXPECT_EQ(fake.opened, 2);
    EXPECT_EQ(fake.closed, 2);
    // One line per photo, named as on the card without its drive.
    std::string record = ReadAll(std::string("S:\\Photos\\") + kImportRecordName);
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), static_cast<long>(expected.size()));
    // The fields are separated by tabs; the last one is the date taken, with "-" for a photo that
    // has none.
    EXPECT_NE(record.find("\tDCIM\\100CAMERA\\IMG_0002.jpeg\t-\r\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("R:"), std::string::npos);
}

TEST_F(AutoDownloadTest, WithoutTheRecordTheSamePhotosUnderTheirNamesCountAsImported) {
    Arrive(kR);
    std::string record_path = std::string("S:\\Photos\\") + kImportRecordName;
    std::string record = ReadAll(record_path);
    // Without the record, what remains to recognise the photos is their names and bytes in the
    // download folder.
    ASSERT_TRUE(DeleteFileW(Utf8ToWide(record_path.c_str()).c_str()));
    // Emptied so that the last text checked below can only come from the second arrival.
    fake.texts.clear();
    Arrive(kR);
    EXPECT_TRUE(fake.prompts.empty());
    EXPECT_EQ(FilesIn("S:\\Photos\\2004-12-01"), expected);
    EXPECT_EQ(fake.texts.back(),
              "0 new photos, " + std::to_string(expected.size()) + " already imported");
    EXPECT_EQ(ReadAll(record_path).size(), record.size());  // written again, one line per photo
}

TEST_F(AutoDownloadTest, ACardWithOneNewPhotoCopiesOneWhereverTheOthersWent) {
    Arrive(kR);
    ASSERT_TRUE(MakeFile("R:\\DCIM\\100CAMERA\\IMG_0003.JPG", "a new photo"));
    std::strcpy(state.date_format,
                "%4y-%2m");  // another subfolder: the photos are known by their bytes
    fake.texts.clear();
    Arrive(kR);
    EXPECT_TRUE(fake.prompts.empty());
    // The new subfolder holds the new photo alone; the others are not copied again although they
    // stand elsewhere.
    EXPECT_EQ(FilesIn("S:\\Photos\\2004-12"), std::vector<std::string>{"IMG_0003.JPG"});
    EXPECT_EQ(fake.texts.back(),
              "1 new photos, " + std::to_string(expected.size()) + " already imported");
}

TEST_F(AutoDownloadTest, SameNamedPhotosFromTwoCardFoldersBothArrive) {
    // The content SetUp gave to this photo, used below to make a true duplicate in another card
    // folder.
    std::string first = "bytes of R:\\DCIM\\100CAMERA\\IMG_0001.JPG";
    ASSERT_TRUE(MakeFolder("R:\\DCIM\\101CAMERA"));
    ASSERT_TRUE(MakeFile("R:\\DCIM\\101CAMERA\\IMG_0001.JPG", "another photo of the same name"));
    ASSERT_TRUE(MakeFolder("R:\\DCIM\\102CAMERA"));
    ASSERT_TRUE(
        MakeFile("R:\\DCIM\\102CAMERA\\IMG_0001.JPG", first));  // the same photo twice on the card
    // An earlier card left a different photo under the first numbered name.
    std::string target = "S:\\Photos\\2004-12-01";
    ASSERT_TRUE(MakeFolder(target));
    // Takes the name "IMG_0001 (2).JPG", so the second photo of that name has to go on to "(3)"
    // instead of overwriting it.
    ASSERT_TRUE(MakeFile(target + "\\IMG_0001 (2).JPG", "from an earlier card"));
    Arrive(kR);
    EXPECT_TRUE(fake.prompts.empty());
    std::vector<std::string> names = expected;
    names.push_back("IMG_0001 (2).JPG");
    names.push_back("IMG_0001 (3).JPG");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FilesIn(target), names);
    EXPECT_EQ(ReadAll(target + "\\IMG_0001 (2).JPG"), "from an earlier card");
    // The card's folders come in the file system's order: either photo may be first.
    std::vector<std::string> arrived = {ReadAll(target + "\\IMG_0001.JPG"),
                                        ReadAll(target + "\\IMG_0001 (3).JPG")};
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived, (std::vector<std::string>{"another photo of the same name", first}));
    // The card now has seven images: the five of SetUp, one different photo of the same name and
    // one duplicate. That gives 6 new and 1 already imported.
    EXPECT_EQ(fake.texts.back(),
              std::to_string(expected.size() + 1) + " new photos, 1 already imported");
}

TEST_F(AutoDownloadTest, NearlyFullDiskLeavesNoPartFileAndTheSecondRunCompletesIt) {
    if (!ram_disk) {
        ASSERT_EQ(std::getenv("CI"), nullptr) << "no RAM disk";  // under CI the fault case must run
        GTEST_SKIP() << "no RAM disk (mount needs root)";
    }
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    // Ten names in the end: the five small files of SetUp and five real photos, large enough to
    // fill the little space left.
    std::vector<std::string> names = expected;
    const char* photos[] = {"Canon_PowerShot_S40.jpg", "Konica_Minolta_DiMAGE_Z3.jpg",
                            "Samsung_Digimax_i50_MP3.jpg", "Nikon_D70.jpg",
                            "Reconyx_HC500_Hyperfire.jpg"};
    ASSERT_TRUE(MakeFolder("R:\\DCIM\\103CANON"));
    for (const char* photo : photos) {
        ASSERT_TRUE(MakeFile(std::string("R:\\DCIM\\103CANON\\") + photo,
                             ReadTestFile(corpus + "/cameras/" + photo)));
        names.push_back(photo);
    }
    std::sort(names.begin(), names.end());
    std::string target = "S:\\Photos\\2004-12-01";
    // Each photo in the download folder must be its card photo, byte for byte.
    auto source_of = [](const std::string& name) {
        // Looks through the card folders in turn. It relies on the names in this test being
        // different in all of them.
        for (const char* folder :
             {"R:\\", "R:\\DCIM\\100CAMERA\\", "R:\\DCIM\\101CAMERA\\", "R:\\DCIM\\103CANON\\"})
            if (Exists(folder + name)) return folder + name;
        return std::string();
    };
    for (long long free_space : {0LL, 20000LL, 60000LL, 150000LL}) {
        // Removes the photos and the record together, so that each round starts as a first import.
        RunUnixShell("rm -rf '" + store_unix + "/Photos'");
        ASSERT_TRUE(MakeFolder("S:\\Photos"));
        // Done last before the arrival, because it measures the free space at that moment.
        ASSERT_TRUE(LeaveFree(free_space));
        fake.prompts.clear();
        Arrive(kR);
        std::vector<std::string> present = FilesIn(target);
        size_t photos_present = 0;
        for (const std::string& name : present) {
            // The record is no photo and must not be counted or looked up on the card.
            if (name == kImportRecordName) continue;
            ++photos_present;
            // A part file left behind has no photo of that name on the card, so it stops the test
            // here.
            ASSERT_FALSE(source_of(name).empty())
                << "a stray file " << name << " with " << free_space << " free";
            // Compared inside EXPECT_TRUE, as EXPECT_EQ would print both photos in full when they
            // differ.
            EXPECT_TRUE(ReadAll(target + "\\" + name) == ReadAll(source_of(name)))
                << name << " differs with " << free_space << " free";
        }
        // Every photo that did not arrive was reported, and only those.
        // (and the import record, once at most, when its line did not fit either).
        size_t photo_prompts = 0, record_prompts = 0;
        for (const std::string& prompt : fake.prompts) {
            bool photo =
                prompt.rfind("Cannot write the photo's copy in the download folder:\n" + target,
                             0) == 0;
            bool record = prompt.rfind("The import record cannot be written", 0) == 0;
            EXPECT_TRUE(photo || record) << prompt;
            photo_prompts += photo;
            record_prompts += record;
        }
        EXPECT_LE(record_prompts, 1u);
        // Arrived and reported photos must add up to the ten on the card: with 7 present there
        // must be 3 prompts, so no loss stays silent.
        EXPECT_EQ(photo_prompts, names.size() - photos_present) << free_space;
        if (free_space == 0) {
            EXPECT_EQ(photos_present, 0u);
        }
        if (free_space == 150000) {
            // At least 6 of the 10: one photo that does not fit must not keep the smaller ones
            // from arriving.
            EXPECT_GT(photos_present, names.size() / 2);
        }
        FreeTheDisk();
        fake.prompts.clear();
        // The photos already present are recognised and those that failed are copied, now without
        // a prompt. A failed photo must therefore not have been recorded as imported.
        Arrive(kR);
        EXPECT_TRUE(fake.prompts.empty()) << free_space;
        EXPECT_EQ(FilesIn(target), names) << free_space;
        for (const std::string& name : names)
            EXPECT_TRUE(ReadAll(target + "\\" + name) == ReadAll(source_of(name)))
                << name << " differs";
    }
}

TEST_F(AutoDownloadTest, APhotoHeldOpenIsCopiedOnRetryAndAbortEndsTheCopy) {
    // Share mode 0 makes any further attempt to open the file fail until this handle is closed,
    // even from the same process.
    HANDLE held = CreateFileW(L"R:\\DCIM\\100CAMERA\\IMG_0001.JPG", GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    fake.answer = IDABORT;
    Arrive(kR);
    // The step that failed and the file, with the system's reason.
    ASSERT_EQ(fake.prompts.size(), 1u);
    // rfind with position 0 looks at the start alone, so this tests that the prompt begins with
    // the text; the system's reason after it varies.
    EXPECT_EQ(fake.prompts[0].rfind(
                  "Cannot read the photo on the card (nothing is written to the card):\n"
                  "R:\\DCIM\\100CAMERA\\IMG_0001.JPG\n",
                  0),
              0u)
        << fake.prompts[0];
    // The last bar separates text and caption in the fake's record, and a Windows path cannot
    // contain one.
    EXPECT_EQ(fake.prompts[0].substr(fake.prompts[0].rfind('|')),
              "|R:\\DCIM\\100CAMERA\\IMG_0001.JPG");
    std::vector<std::string> before = FilesIn("S:\\Photos\\2004-12-01");
    EXPECT_EQ(std::count(before.begin(), before.end(), "IMG_0001.JPG"), 0);
    // Abort ends the copy, so at least the held photo is missing; the others depend on the order
    // in which the card was read.
    EXPECT_LT(before.size(), expected.size());
    fake.prompts.clear();
    fake.answer = IDRETRY;
    // Frees the photo while the prompt is up, so the retry succeeds. A second prompt would close
    // the handle twice, but a single one is expected.
    fake.on_prompt = [&] { CloseHandle(held); };
    Arrive(kR);
    EXPECT_EQ(fake.prompts.size(), 1u);
    EXPECT_EQ(FilesIn("S:\\Photos\\2004-12-01"), expected);
}

// The first photo of the card cannot be read: held open by another program,
// or named as a device (CON.JPG, AUX.JPG). It is asked about like any other
// and the rest arrive.
TEST_F(AutoDownloadTest, AnUnreadableFirstPhotoIsAskedAboutAndTheRestArrive) {
    HANDLE held =
        CreateFileW(L"R:\\FIRST.JPG", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    fake.answer = IDIGNORE;
    Arrive(kR);
    // Closed after the arrival, so the photo stays unreadable for the whole download.
    CloseHandle(held);
    ASSERT_EQ(fake.prompts.size(), 1u);
    EXPECT_EQ(fake.prompts[0].rfind("Cannot read the photo on the card", 0), 0u) << fake.prompts[0];
    EXPECT_EQ(fake.prompts[0].substr(fake.prompts[0].rfind('|')), "|R:\\FIRST.JPG");
    std::vector<std::string> rest = expected;
    rest.erase(std::find(rest.begin(), rest.end(), "FIRST.JPG"));
    EXPECT_EQ(FilesIn("S:\\Photos\\2004-12-01"), rest);  // named after its date all the same

    for (const char* device : {"CON.JPG", "AUX.JPG"}) {
        SCOPED_TRACE(device);
        // Made through the Linux shell because Win32 takes CON and AUX as devices even with an
        // extension. The star stands outside the quotes so that the shell expands it; the record
        // goes with the photos, making this a first import again.
        RunUnixShell("rm -rf '" + store_unix + "/Photos'/* '" + card_unix +
                     "/FIRST.JPG'; printf photo > '" + card_unix + "/" + device + "'");
        fake.prompts.clear();
        Arrive(kR);
        std::vector<std::string> others = rest;
        std::vector<std::string> folders;
        WIN32_FIND_DATAW data;
        // The subfolder is found by pattern: the device-named file was written just now, so its
        // date is not known in advance.
        HANDLE find = FindFirstFileW(L"S:\\Photos\\2*", &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        folders.push_back(WideToUtf8(data.cFileName));
        FindClose(find);
        std::vector<std::string> arrived = FilesIn("S:\\Photos\\" + folders[0]);
        // The device-named photo may arrive or be asked about; both are accepted, so its name is
        // taken out before the comparison.
        arrived.erase(std::remove(arrived.begin(), arrived.end(), device), arrived.end());
        EXPECT_EQ(arrived, others);
        EXPECT_LE(fake.prompts.size(), 1u);
        // Deleted from the Linux side as well, so the next device name finds a card without this
        // one.
        RunUnixShell("rm -f '" + card_unix + "/" + device + "'");
    }
}

// An import record that cannot be written is said, and nothing is copied:
// otherwise the card's next arrival would copy every photo again.
TEST_F(AutoDownloadTest, AnImportRecordThatCannotBeWrittenIsSaidAndNothingIsImportedTwice) {
    std::string record = std::string("S:\\Photos\\") + kImportRecordName;
    // A folder of that name cannot be opened as a file, so writing the record fails on both
    // arrivals.
    ASSERT_TRUE(MakeFolder(record));  // a folder in the record's place
    for (int arrival = 0; arrival < 2; ++arrival) {
        fake.prompts.clear();
        Arrive(kR);
        ASSERT_EQ(fake.prompts.size(), 1u);
        EXPECT_EQ(fake.prompts[0].rfind("The import record cannot be written", 0), 0u)
            << fake.prompts[0];
        EXPECT_NE(fake.prompts[0].find(record + "\n"), std::string::npos) << fake.prompts[0];
        // Holds whether the subfolder was never created or was created and left empty.
        EXPECT_TRUE(FilesIn("S:\\Photos\\2004-12-01").empty());
    }
}

// A card photo whose name leaves no room for the long temporary name of its
// copy (240 characters) arrives through the short one.
TEST_F(AutoDownloadTest, APhotoWithALongNameArrives) {
    // 236 letters and ".JPG" make 240 characters. With a leading dot and the 15 characters of
    // ".vistarium-part" the temporary name would have 256, one more than the 255 a file name may
    // have.
    std::string name = std::string(236, 'L') + ".JPG";
    ASSERT_TRUE(MakeFile("R:\\DCIM\\100CAMERA\\" + name, "a long name"));
    Arrive(kR);
    EXPECT_TRUE(fake.prompts.empty());
    std::vector<std::string> arrived = expected;
    arrived.push_back(name);
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(FilesIn("S:\\Photos\\2004-12-01"), arrived);
    EXPECT_EQ(ReadAll("S:\\Photos\\2004-12-01\\" + name), "a long name");
}

TEST_F(AutoDownloadTest, CopiesLookLikeTheirSourcesAndLeftOversOfACrashGo) {
    std::string target = "S:\\Photos\\2004-12-01";
    ASSERT_TRUE(MakeFolder(target));
    // The name a copy carries while it is being written: a dot, the photo's name and the ending.
    // FilesIn would list it, so the equality below shows that it is gone.
    ASSERT_TRUE(MakeFile(target + "\\.IMG_0001.JPG.vistarium-part", "cut short"));
    Arrive(kR);
    EXPECT_EQ(FilesIn(target), expected);
    // For a missing file the call returns a value with all bits set, so the check for a clear
    // hidden bit fails then too.
    DWORD copy = GetFileAttributesW(Utf8ToWide((target + "\\IMG_0001.JPG").c_str()).c_str());
    EXPECT_EQ(copy & FILE_ATTRIBUTE_HIDDEN, 0u);
    DWORD hidden = GetFileAttributesW(Utf8ToWide((target + "\\HIDDEN.JPG").c_str()).c_str());
    EXPECT_NE(hidden & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(AutoDownloadTest, SubfolderFromTheDateTakenWhenChosen) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    state.download_name_from_date_taken = true;
    Arrive(kR);  // the first image has no EXIF date: its file time names the folder
    EXPECT_STREQ(state.current_folder, "S:\\Photos\\2004-12-01");
    // Taken 2008-05-30 15:56:01.00 (its sub-seconds "00"), its file time 2004-12-01.
    ASSERT_TRUE(MakeFile("R:\\FIRST.JPG", ReadTestFile(corpus + "/cameras/Canon_40D.jpg")));
    // Set after the file is written, as writing gives it the current time. The two dates now
    // differ, so the folder's name tells which one was used.
    ASSERT_TRUE(SetWriteTime("R:\\FIRST.JPG", 2004, 12, 1, 23, 30));
    Arrive(kR);
    EXPECT_STREQ(state.current_folder, "S:\\Photos\\2008-05-30");
    // The other photos are known from the first arrival, so the new folder gets this one alone.
    EXPECT_EQ(FilesIn("S:\\Photos\\2008-05-30"), std::vector<std::string>{"FIRST.JPG"});
    std::string record = ReadAll(std::string("S:\\Photos\\") + kImportRecordName);
    EXPECT_NE(record.find("\tFIRST.JPG\t2008-05-30 15:56:01.000\r\n"), std::string::npos) << record;
    state.download_name_from_date_taken = false;
    // A different photo under the same name: its bytes make it new again, and with the option off
    // its file time must name the folder despite any date inside it.
    ASSERT_TRUE(MakeFile("R:\\FIRST.JPG", ReadTestFile(corpus + "/cameras/Nikon_D70.jpg")));
    ASSERT_TRUE(SetWriteTime("R:\\FIRST.JPG", 2004, 12, 1, 23, 30));
    Arrive(kR);
    EXPECT_STREQ(state.current_folder, "S:\\Photos\\2004-12-01");
}

TEST_F(AutoDownloadTest, FormatWithoutVariableReusesOneNameAndEmptyNameUsesTheFolderItself) {
    std::strcpy(state.date_format, "Card");
    Arrive(kR);
    EXPECT_EQ(FilesIn("S:\\Photos\\Card"), expected);
    // This format expands to an empty name, so the photos go straight into the download folder.
    std::strcpy(state.date_format, "%3q");
    std::strcpy(state.auto_download_folder,
                "S:\\Other");  // a folder that has no record of the card
    ASSERT_TRUE(MakeFolder("S:\\Other"));
    Arrive(kR);
    std::vector<std::string> names = expected;
    // With no subfolder between them, the import record stands beside the photos and appears in
    // the listing.
    names.push_back(kImportRecordName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FilesIn("S:\\Other"), names);
    EXPECT_STREQ(state.current_folder, "S:\\Other\\");
}

TEST_F(AutoDownloadTest, CancelDuringTheScanCreatesNothing) {
    fake.cancel_in_scan = true;
    Arrive(kR);
    // A cancelled arrival still counts as handled, and the progress window is closed again.
    EXPECT_TRUE(handled);
    EXPECT_FALSE(Exists("S:\\Photos\\2004-12-01"));
    EXPECT_STREQ(state.current_folder, "S:\\");
    EXPECT_EQ(fake.closed, 1);
}

TEST_F(AutoDownloadTest, CancelDuringTheCopyKeepsWhatWasCopied) {
    fake.cancel_after_copies = 2;
    Arrive(kR);
    std::string target = "S:\\Photos\\2004-12-01";
    // The second copy was announced before the cancel was seen, and it is finished rather than
    // dropped: two files, both kept.
    EXPECT_EQ(FilesIn(target).size(), 2u);
    EXPECT_STREQ(state.current_folder, target.c_str());
}

TEST_F(AutoDownloadTest, FolderCreationFailureShowsThePathAndCopiesNothing) {
    // A file with the subfolder's name makes the creation of the folder fail.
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
    // A volume message that names no drive at all.
    Arrive(0);
    EXPECT_FALSE(handled);
    // None of the three messages may even open the progress window.
    EXPECT_EQ(fake.opened, 0);
    EXPECT_FALSE(Exists("S:\\Photos\\2004-12-01"));
}

// The program killed by its process id in the middle of a download: no photo
// name ever holds a cut-short copy, and the next download completes the card
// and clears what the killed one left.

TEST_F(AutoDownloadTest, KilledMidDownloadLeavesNoCutShortPhotoAndTheNextRunCompletesIt) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    // Forty different photos of about half a megabyte: a real one with its index after its end.
    std::string photo = ReadTestFile(corpus + "/cameras/Reconyx_HC500_Hyperfire.jpg");
    ASSERT_FALSE(photo.empty());
    ASSERT_TRUE(MakeFolder("R:\\DCIM\\104BURST"));
    std::vector<std::string> names = expected;
    // The added index matters: forty equal files would count as one photo, and 39 of them would be
    // taken as already imported.
    for (int i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "BURST%03d.JPG", i);
        ASSERT_TRUE(
            MakeFile(std::string("R:\\DCIM\\104BURST\\") + name, photo + std::to_string(i)));
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    auto source_of = [](const std::string& name) {
        for (const char* folder :
             {"R:\\", "R:\\DCIM\\100CAMERA\\", "R:\\DCIM\\101CAMERA\\", "R:\\DCIM\\104BURST\\"})
            if (Exists(folder + name)) return folder + name;
        return std::string();
    };
    // The program beside its settings: auto download on, into S:\Photos.
    std::string program_folder = WindowsPathOfUnix(MakeUnixScratch("killed-download"));
    std::string built = std::string(VISTARIUM_BINARY_DIR) + "/vistarium.exe";
    // A build folder given as a Linux path is turned into its Z: form; a Windows path is used as
    // it is.
    if (built[0] == '/') built = WindowsPathOfUnix(built);
    std::wstring program = Utf8ToWide((program_folder + "\\vistarium.exe").c_str());
    ASSERT_TRUE(CopyFileW(Utf8ToWide(built.c_str()).c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(
        MakeFile(program_folder + "\\vistarium.ini",
                 "[Dir]\r\nCurrentDir=S:\\\r\n[AutoDL]\r\nIsAutoDownload=1\r\nDir=S:\\Photos\r\n"
                 "DateFormat=%4y-%2m-%2d\r\n"));
    std::string target = "S:\\Photos\\2004-12-01";
    // Killed once this many files stand in the download folder (a copy in
    // progress among them): early, midway and late in the card.
    const size_t kill_at_files[] = {1, 15, 30};
    // Only reported at the end, not required: whether a kill lands inside a copy depends on
    // timing.
    int mid_copy = 0;
    for (size_t kill_at : kill_at_files) {
        RunUnixShell("rm -rf '" + store_unix + "/Photos'");
        ASSERT_TRUE(MakeFolder("S:\\Photos"));
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION process = {};
        // CreateProcessW may write into its command line, so it gets the buffer of a string that
        // can be changed.
        std::wstring command = L"\"" + program + L"\"";
        ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, Utf8ToWide(program_folder.c_str()).c_str(), &startup,
                                   &process));
        HWND main_window = WaitForWindow(
            process.dwProcessId, [](HWND window) { return HasWindowClass(window, L"Vistarium"); },
            10000);
        ASSERT_NE(main_window, nullptr);
        // Waits until the program has started up and is ready for input, so the arrival does not
        // meet a half-built window.
        WaitForInputIdle(process.hProcess, 10000);
        // The arrival as the system sends it; the program downloads inside its handler.
        DEV_BROADCAST_VOLUME volume = {sizeof volume, DBT_DEVTYP_VOLUME, 0, kR, 0};
        DWORD_PTR answer = 0;
        // Gives up waiting after 20 ms while the program works on. A plain SendMessageW would
        // return when the download is over, with nothing left to interrupt.
        SendMessageTimeoutW(main_window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                            reinterpret_cast<LPARAM>(&volume), SMTO_NORMAL, 20, &answer);
        // Killed by its process id.
        for (int i = 0; i < 10000 && FilesIn(target).size() < kill_at; ++i) Sleep(1);
        HANDLE victim = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process.dwProcessId);
        ASSERT_NE(victim, nullptr);
        // Ends the process without letting it run any code of its own, so it cannot tidy up its
        // part file.
        ASSERT_TRUE(TerminateProcess(victim, 9));
        // Termination is not immediate: the wait makes sure the process has stopped writing before
        // its folder is examined.
        WaitForSingleObject(victim, 10000);
        CloseHandle(victim);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);

        size_t arrived = 0, left_over = 0;
        for (const std::string& name : FilesIn(target)) {
            // The ending is 15 characters long; the size is tested first because the subtraction
            // below would wrap around for a shorter name.
            if (name.size() > 15 && name[0] == '.' &&
                name.compare(name.size() - 15, 15, ".vistarium-part") == 0) {
                ++left_over;
                continue;
            }
            ASSERT_FALSE(source_of(name).empty())
                << "a stray file " << name << " killed at " << kill_at;
            EXPECT_TRUE(ReadAll(target + "\\" + name) == ReadAll(source_of(name)))
                << name << " cut short, killed at " << kill_at;
            ++arrived;
        }
        // If all 45 photos had arrived, the kill came too late and the round proved nothing.
        EXPECT_LT(arrived, names.size()) << "the download ended before the kill at " << kill_at;
        // Photos are copied one after another, so a kill can leave one unfinished copy at most.
        EXPECT_LE(left_over, 1u);
        // A copy in progress left behind: the kill came in the middle of its writes.
        mid_copy += left_over > 0;
        // The next download copies the rest, asks nothing and clears the left-over.
        fake.prompts.clear();
        // Runs in the test process with the fake table, on the folder and the record the killed
        // program left behind.
        Arrive(kR);
        EXPECT_TRUE(fake.prompts.empty());
        EXPECT_EQ(FilesIn(target), names) << "killed at " << kill_at;
        for (const std::string& name : names)
            EXPECT_TRUE(ReadAll(target + "\\" + name) == ReadAll(source_of(name)))
                << name << " differs";
    }
    if (mid_copy > 0)
        std::printf("download: %d of %zu kills landed while a copy was written\n", mid_copy,
                    std::size(kill_at_files));
    else
        std::printf("download: none of the %zu kills landed while a copy was written\n",
                    std::size(kill_at_files));
}

TEST(DownloadProgress, TheNameAndTheCountsFitTheDialogInBothLanguages) {
    // The label has one size, but the words differ in length between the languages.
    for (int language : {kEnglish, kSlovenian}) {
        SetLanguageOffset(language);
        DownloadProgressDialog progress;
        DownloadUi ui = ProgressDialogDownloadUi(&progress, GetModuleHandleW(nullptr));
        ui.open(ui.user, nullptr);
        ASSERT_NE(progress.dialog, nullptr);
        std::string text =
            "IMG_0001 (12).JPG\n" + FillCounts(LoadText(kTextImportCounts), 12345, 67890);
        ui.set_text(ui.user, text.c_str());
        HWND label = GetDlgItem(progress.dialog, kProgressTextId);
        RECT box;
        GetClientRect(label, &box);
        // The height the label's own font needs for the text, wrapped at the label's width.
        HDC dc = GetDC(label);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        std::wstring wide = Utf8ToWide(text.c_str());
        // DrawTextW with DT_CALCRECT draws nothing and sets this rectangle to the space needed. It
        // wraps at the given width but widens the rectangle for a word that is longer, which is
        // why the right edge is checked as well as the height.
        RECT need = {0, 0, box.right, 0};
        DrawTextW(dc, wide.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        // The label's font must be out of the device context before that is released, as the font
        // belongs to the label.
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        // A height of zero would mean that nothing was measured, and the check below would pass
        // without meaning.
        EXPECT_GT(need.bottom, 0);
        EXPECT_LE(need.bottom, box.bottom) << text;
        EXPECT_LE(need.right, box.right) << text;
        ui.close(ui.user, nullptr);
    }
    // The language is a setting of the whole process, and other tests compare English texts.
    SetLanguageOffset(kEnglish);
}

TEST(CreateDirectoryPath, CreatesMissingFoldersAndFailsOnAFile) {
    std::string root = MakeUnixScratch("mkpath");
    ASSERT_FALSE(root.empty());
    std::string base = WindowsPathOfUnix(root);
    // The result is positive on success and 0 on failure.
    EXPECT_GT(CreateDirectoryPath((base + "\\a\\b\\c").c_str()), 0);
    EXPECT_TRUE(Exists(base + "\\a\\b\\c"));
    EXPECT_GT(CreateDirectoryPath((base + "\\a\\b\\c").c_str()), 0);  // all there already
    ASSERT_TRUE(MakeFile(base + "\\f", "x"));
    // The parent is a file, so no folder can be made below it.
    EXPECT_EQ(CreateDirectoryPath((base + "\\f\\g").c_str()), 0);
    EXPECT_EQ(CreateDirectoryPath(""), 0);
    RunUnixShell("rm -rf '" + root + "'");
}

}  // namespace

// A RAW+JPEG card: each photo's RAW and sidecar files arrive beside it,
// verified the same way, under the photo's final name; a RAW without its
// JPEG is not a photo of the import.
TEST_F(AutoDownloadTest, RawJpegCardBringsThePairsUnderThePhotosFinalName) {
    ASSERT_TRUE(MakeFile("R:\\DCIM\\100CAMERA\\IMG_0001.CR2", "raw of IMG_0001"));
    ASSERT_TRUE(
        MakeFile("R:\\DCIM\\100CAMERA\\IMG_0001.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"));
    // Missing from the expected names below: without IMG_0009.JPG it must stay on the card.
    ASSERT_TRUE(MakeFile("R:\\DCIM\\100CAMERA\\IMG_0009.CR2", "raw alone"));
    std::string target = "S:\\Photos\\2004-12-01";
    ASSERT_TRUE(MakeFolder(target));
    // Takes the photo's own name with other bytes, so the photo becomes "IMG_0001 (2).JPG". The
    // names IMG_0001.CR2 and IMG_0001.xmp are still free, yet both files must take the "(2)" too,
    // or the pair would be separated.
    ASSERT_TRUE(MakeFile(target + "\\IMG_0001.JPG", "from an earlier card"));
    Arrive(kR);
    EXPECT_TRUE(fake.prompts.empty());
    std::vector<std::string> names = expected;
    // Taken out first because the list below names it again; otherwise it would be expected twice.
    names.erase(std::find(names.begin(), names.end(), "IMG_0001.JPG"));
    for (const char* name :
         {"IMG_0001.JPG", "IMG_0001 (2).JPG", "IMG_0001 (2).CR2", "IMG_0001 (2).xmp"})
        names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FilesIn(target), names);
    EXPECT_EQ(ReadAll(target + "\\IMG_0001 (2).CR2"), "raw of IMG_0001");
    EXPECT_EQ(ReadAll(target + "\\IMG_0001 (2).JPG"), "bytes of R:\\DCIM\\100CAMERA\\IMG_0001.JPG");
}
