// Copy to and Move to from the file list: Ctrl+1 to Ctrl+9 and
// Ctrl+Shift+1 to Ctrl+Shift+9 as the message loop receives them, the pair
// files going along under the photo's final name, a name held by another
// photo taking " (2)", the same bytes skipped and said so; and on a nearly
// full RAM disk no source is lost and no part file stays.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/culling_commands_win.h"
#include "base/file_io.h"
#include "controls/file_list_win.h"
#include "operations/copy_photos_win.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/missing_tool.h"
#include "support/test_paths.h"
#include "support/wine_drive_win.h"

namespace {

AppState& g_app = *GetAppState();

// A key pressed in the file list with Ctrl (and Shift) held, as the message
// loop gets it: the thread's key state says which are down.
bool PressListKey(WPARAM key, bool control, bool shift) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = control ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    MSG message = {g_app.file_list, WM_KEYDOWN, key, 1, 0, {}};
    bool taken = TranslateListKey(&g_app, &message);
    state[VK_CONTROL] = state[VK_SHIFT] = 0;
    SetKeyboardState(state);
    PumpPostedMessages();
    return taken;
}

FileBytes Other() {
    FileBytes other = FixturePhoto();
    other.back() ^= 0x01;  // another photo under the same name
    return other;
}

class CopyMoveTest : public ::testing::Test {
   protected:
    void SetUp() override {
        folder_ = StartOnFolder("copy-move", {"a.jpg", "b.jpg", "c.jpg"}, FixturePhoto());
        WriteAll(folder_ + "a.CR2", {'r', 'a', 'w'});
        ShowCurrentFolder();
        target_ = WindowsFolder(ScratchDir("copy-move-target"));
        snprintf(g_app.copy_targets[0], sizeof g_app.copy_targets[0], "%s", target_.c_str());
        snprintf(g_app.copy_targets[1], sizeof g_app.copy_targets[1], "%s", target_.c_str());
    }
    void TearDown() override {
        DisarmPrompts();
        CloseMainWindow();
    }
    std::string folder_, target_;
};

}  // namespace

TEST_F(CopyMoveTest, CopyTakesPairsAlongAndNumbersAHeldName) {
    WriteAll(target_ + "a.jpg", Other());
    WriteAll(target_ + "b.jpg", FixturePhoto());
    SelectNames({"a.jpg", "b.jpg"});
    PromptAnswers answers;
    answers.presses = {IDOK};
    ArmPrompts(&answers);
    ASSERT_TRUE(PressListKey('1', true, false));
    DisarmPrompts();
    // a.jpg's name is held by another photo: the copy and its RAW take " (2)".
    EXPECT_EQ(NamesOnDisk(target_),
              (std::vector<std::string>{"a (2).CR2", "a (2).jpg", "a.jpg", "b.jpg"}));
    EXPECT_EQ(ReadAll(target_ + "a (2).jpg"), FixturePhoto());
    EXPECT_EQ(ReadAll(target_ + "a (2).CR2"), (FileBytes{'r', 'a', 'w'}));
    EXPECT_EQ(ReadAll(target_ + "a.jpg"), Other());
    // b.jpg is there with the same bytes: skipped, and said so.
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(
        answers.seen[0].text,
        "These photos are in the folder already with the same bytes and were skipped:\nb.jpg");
    // A copy leaves the sources and the list as they were.
    EXPECT_EQ(NamesOnDisk(folder_), (std::vector<std::string>{"a.CR2", "a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    // Keys without Ctrl, or with Alt-less Shift alone, are not copies.
    EXPECT_FALSE(PressListKey('1', false, true));
}

TEST_F(CopyMoveTest, MoveRemovesTheSourcesAfterTheirCopiesAndSelectsTheNext) {
    SelectNames({"a.jpg"});
    ASSERT_TRUE(PressListKey('2', true, true));
    EXPECT_EQ(NamesOnDisk(target_), (std::vector<std::string>{"a.CR2", "a.jpg"}));
    EXPECT_EQ(ReadAll(target_ + "a.jpg"), FixturePhoto());
    EXPECT_EQ(NamesOnDisk(folder_), (std::vector<std::string>{"b.jpg", "c.jpg"}));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"b.jpg", "c.jpg"}));
    EXPECT_EQ(ListView_GetNextItem(g_app.file_list, -1, LVNI_SELECTED), 0);
}

// A RAM disk of its own as the target, nearly full: each photo's copy fails
// or is whole; a failed move keeps its source; no part file is left.
TEST_F(CopyMoveTest, NearlyFullDiskLosesNoSource) {
    std::string unix_disk = MakeUnixScratch("copy-full");
    ASSERT_FALSE(unix_disk.empty());
    FileBytes big(600 * 1024, 0x5A);
    FileBytes photo = FixturePhoto();
    photo.insert(photo.end() - 2, big.begin(), big.end());  // before its EOI
    if (RunUnixShell("mount -t tmpfs -o size=1m tmpfs '" + unix_disk + "'") != 0)
        MISSING_TOOL("a RAM disk (root)");
    std::string disk = WindowsPathOfUnix(unix_disk) + "\\";
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WriteAll(folder_ + name, photo);
    ShowCurrentFolder();
    snprintf(g_app.copy_targets[0], sizeof g_app.copy_targets[0], "%s", disk.c_str());
    PromptAnswers answers;
    answers.presses = {IDOK};
    ArmPrompts(&answers);
    SelectNames({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(PressListKey('1', true, true));  // move to target 1
    DisarmPrompts();
    // The first fits with its RAW, the others do not: their sources stay,
    // byte for byte, and nothing of them is on the disk, no part file either.
    EXPECT_EQ(NamesOnDisk(disk), (std::vector<std::string>{"a.CR2", "a.jpg"}));
    EXPECT_EQ(ReadAll(disk + "a.jpg"), photo);
    EXPECT_EQ(NamesOnDisk(folder_), (std::vector<std::string>{"b.jpg", "c.jpg"}));
    for (const char* name : {"b.jpg", "c.jpg"}) EXPECT_EQ(ReadAll(folder_ + name), photo) << name;
    EXPECT_EQ(answers.seen.size(), 2u) << "each failed copy is named";
    RunUnixShell("umount '" + unix_disk + "'");
}

namespace {

constexpr int kKillPhotos = 16;

std::string KillPhotoName(int i) {
    return "IMG_" + std::to_string(1000 + i) + ".jpg";
}

// The fixture photo made long (bytes before its EOI), so that a copy takes a while.
FileBytes LongPhoto() {
    FileBytes photo = FixturePhoto();
    FileBytes filler(3 << 20, 0x33);
    photo.insert(photo.end() - 2, filler.begin(), filler.end());
    return photo;
}

}  // namespace

// The child of the kill test: moves every photo of its folder to its target.
TEST(CopyMoveChild, MoveEveryPhotoToTheTarget) {
    const char* folder = std::getenv("VISTARIUM_MOVE_FOLDER");
    const char* target = std::getenv("VISTARIUM_MOVE_TARGET");
    if (!folder || !target) GTEST_SKIP() << "runs only as the child of the kill test";
    ASSERT_TRUE(StartMainWindow(std::string("[Dir]\r\nCurrentDir=") + folder + "\r\n"));
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder);
    snprintf(g_app.copy_targets[0], sizeof g_app.copy_targets[0], "%s", target);
    ShowCurrentFolder();
    std::vector<std::string> all;
    for (int i = 0; i < kKillPhotos; ++i) all.push_back(KillPhotoName(i));
    SelectNames(all);
    PressListKey('1', true, true);
    CloseMainWindow();
}

// A move of sixteen long photos killed by its process id at several moments:
// every photo is whole in its folder or in the target, never lost; at most
// the copy in hand is left as a part file, which the next copy there removes.
TEST(CopyMoveKill, KilledMoveLosesNoPhoto) {
    FileBytes photo = LongPhoto();
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    for (DWORD moment : {250u, 400u, 550u, 700u, 900u}) {
        SCOPED_TRACE("killed after " + std::to_string(moment) + " ms");
        std::string folder = WindowsFolder(ScratchDir("move-kill-" + std::to_string(moment)));
        std::string target =
            WindowsFolder(ScratchDir("move-kill-target-" + std::to_string(moment)));
        for (int i = 0; i < kKillPhotos; ++i) WriteAll(folder + KillPhotoName(i), photo);
        SetEnvironmentVariableW(L"VISTARIUM_MOVE_FOLDER", Utf8ToWide(folder.c_str()).c_str());
        SetEnvironmentVariableW(L"VISTARIUM_MOVE_TARGET", Utf8ToWide(target.c_str()).c_str());
        std::wstring line = L"\"" + std::wstring(program) +
                            L"\" --gtest_filter=CopyMoveChild.MoveEveryPhotoToTheTarget";
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION child = {};
        BOOL started = CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
        SetEnvironmentVariableW(L"VISTARIUM_MOVE_FOLDER", nullptr);
        SetEnvironmentVariableW(L"VISTARIUM_MOVE_TARGET", nullptr);
        ASSERT_TRUE(started);
        CloseHandle(child.hThread);
        if (WaitForSingleObject(child.hProcess, moment) != WAIT_OBJECT_0) {
            // By its id, as a user's task manager does.
            HANDLE victim = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child.dwProcessId);
            ASSERT_NE(victim, nullptr);
            TerminateProcess(victim, 9);
            WaitForSingleObject(victim, 10000);
            CloseHandle(victim);
        }
        CloseHandle(child.hProcess);
        size_t moved = 0, part_files = 0;
        for (const std::string& name : NamesOnDisk(target)) {
            if (name.find(".vistarium-part") != std::string::npos) {
                ++part_files;
                continue;
            }
            EXPECT_EQ(ReadAll(target + name), photo) << name << " is not whole in the target";
            ++moved;
        }
        for (int i = 0; i < kKillPhotos; ++i) {
            std::string name = KillPhotoName(i);
            bool here = !ReadAll(folder + name).empty();
            bool there = !ReadAll(target + name).empty();
            EXPECT_TRUE(here || there) << name << " is lost";
            if (here) {
                EXPECT_EQ(ReadAll(folder + name), photo) << name;
            }
        }
        EXPECT_LE(part_files, 1u);
        // The next copy to that folder clears what the kill left.
        ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder + "\r\n"));
        snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder.c_str());
        ShowCurrentFolder();
        CopyPhotosToFolder(nullptr, {}, target, CopyMode::Copy, true);
        CloseMainWindow();
        for (const std::string& name : NamesOnDisk(target))
            EXPECT_EQ(name.find(".vistarium-part"), std::string::npos) << name;
        EXPECT_LE(moved, static_cast<size_t>(kKillPhotos));
    }
}
