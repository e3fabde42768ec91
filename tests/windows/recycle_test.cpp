// Delete to the Recycle Bin under Wine, where the Recycle Bin is the
// desktop's trash ($XDG_DATA_HOME/Trash): Del in the file list sends the
// selected photos and their pair files there after one question, byte for
// byte and with what restores them; the next photo is selected and shown;
// "Delete rejected" lists what it sends; and on a drive without a Recycle
// Bin (a RAM disk) nothing is deleted outright without the shell's question.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/commands_win.h"
#include "app/control_ids.h"
#include "app/culling_commands_win.h"
#include "base/file_io.h"
#include "controls/file_list_win.h"
#include "metadata/photo_rating.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "platform/message_box_win.h"
#include "support/test_paths.h"
#include "support/wine_drive_win.h"

namespace {

AppState& g_app = *GetAppState();

// The Linux folder of the desktop's trash.
std::string UnixTrash() {
    char value[1024] = "";
    if (GetEnvironmentVariableA("XDG_DATA_HOME", value, sizeof value) && value[0])
        return std::string(value) + "/Trash";
    GetEnvironmentVariableA("HOME", value, sizeof value);
    return std::string(value) + "/.local/share/Trash";
}

// A file of the trash: its bytes and where it came from.
struct Trashed {
    std::string windows_path;  // of the file in the trash
    std::string info_path;
    std::string original;  // the Linux path of its Path= line
};

// The trashed file whose original path ends with "/folder_name/name".
bool FindTrashed(const std::string& folder_name, const std::string& name, Trashed* found) {
    std::string info = WindowsPathOfUnix(UnixTrash() + "/info");
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Utf8ToWide((info + "\\*.trashinfo").c_str()).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    do {
        std::string info_name = WideToUtf8(entry.cFileName);
        FileBytes text = ReadAll(info + "\\" + info_name);
        std::string content(text.begin(), text.end());
        size_t path = content.find("\nPath=");
        if (path == std::string::npos) continue;
        std::string original = content.substr(path + 6, content.find('\n', path + 6) - path - 6);
        std::string tail = "/" + folder_name + "/" + name;
        if (original.size() < tail.size() ||
            original.compare(original.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        found->info_path = info + "\\" + info_name;
        found->windows_path = WindowsPathOfUnix(
            UnixTrash() + "/files/" +
            info_name.substr(0, info_name.size() - std::string(".trashinfo").size()));
        found->original = original;
        ok = true;
    } while (!ok && FindNextFileW(find, &entry));
    FindClose(find);
    return ok;
}

std::string FolderName(const std::string& folder) {
    std::string trimmed = folder.substr(0, folder.size() - 1);
    return trimmed.substr(trimmed.rfind('\\') + 1);
}

bool PressListKey(WPARAM key) {
    MSG message = {g_app.file_list, WM_KEYDOWN, key, 1, 0, {}};
    bool taken = TranslateListKey(&g_app, &message);
    PumpPostedMessages();
    return taken;
}

int SelectedRow() {
    return ListView_GetNextItem(g_app.file_list, -1, LVNI_SELECTED);
}

FileBytes RatedPhoto(int rating) {
    std::vector<uint8_t> rated;
    RatingRefusal refusal = RatingRefusal::None;
    EXPECT_TRUE(RatePhotoBytes(FixturePhoto(), rating, &rated, &refusal));
    return rated;
}

// The shell's own questions (a dialog that is not one of the program's
// boxes): recorded and answered with press, so that no case can wait on one.
struct ShellQuestions {
    int press = IDNO;
    std::vector<std::string> texts;
};
ShellQuestions* g_shell = nullptr;
UINT_PTR g_shell_timer = 0;

BOOL CALLBACK CollectText(HWND child, LPARAM texts) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, L"Static") == 0) {
        wchar_t text[1024] = {};
        GetWindowTextW(child, text, 1024);
        if (text[0]) *reinterpret_cast<std::string*>(texts) += WideToUtf8(text) + "\n";
    }
    return TRUE;
}

BOOL CALLBACK AnswerShellDialog(HWND window, LPARAM) {
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    if (!IsWindowVisible(window) || lstrcmpW(cls, L"#32770") != 0 ||
        GetDlgItem(window, kMessageBoxTextId) || GetPropW(window, L"VistariumTestAnswered"))
        return TRUE;
    SetPropW(window, L"VistariumTestAnswered", reinterpret_cast<HANDLE>(1));
    std::string texts;
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
    if (g_shell) g_shell->texts.push_back(texts);
    int press = g_shell ? g_shell->press : IDNO;
    if (HWND button = GetDlgItem(window, press))
        PostMessageW(button, BM_CLICK, 0, 0);
    else
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
    return TRUE;
}

void CALLBACK ShellTimer(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), AnswerShellDialog, 0);
}

class RecycleTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // Wine keeps no trash where the folder above it is missing: it then
        // asks before deleting outright, which these cases do not want.
        MakeFolder(WindowsPathOfUnix(UnixTrash()));
        g_shell_timer = SetTimer(nullptr, 0, 20, ShellTimer);
    }
    void TearDown() override {
        KillTimer(nullptr, g_shell_timer);
        g_shell = nullptr;
        DisarmPrompts();
        CloseMainWindow();
        for (const Trashed& trashed : trashed_) {
            DeleteFileW(Utf8ToWide(trashed.windows_path.c_str()).c_str());
            DeleteFileW(Utf8ToWide(trashed.info_path.c_str()).c_str());
        }
    }
    std::vector<Trashed> trashed_;
};

}  // namespace

TEST_F(RecycleTest, DelSendsPhotosAndPairsToTheTrashAndSelectsTheNext) {
    std::string folder =
        StartOnFolder("recycle-del", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, FixturePhoto());
    WriteAll(folder + "b.CR2", {'r', 'a', 'w'});
    WriteAll(folder + "b.xmp", {'<', 'x', '/', '>'});
    ShowCurrentFolder();
    // The question names the count; No keeps everything.
    SelectNames({"b.jpg", "c.jpg"});
    PromptAnswers answers;
    answers.presses = {IDNO};
    ArmPrompts(&answers);
    ASSERT_TRUE(PressListKey(VK_DELETE));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Move 2 photos and their 2 pair files to the Recycle Bin?");
    EXPECT_EQ(NamesOnDisk(folder).size(), 6u);
    answers = {};
    answers.presses = {IDYES};
    ASSERT_TRUE(PressListKey(VK_DELETE));
    DisarmPrompts();
    EXPECT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(NamesOnDisk(folder), (std::vector<std::string>{"a.jpg", "d.jpg"}));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a.jpg", "d.jpg"}));
    // The photo after them is selected and shown.
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(std::string(g_app.current_file), folder + "d.jpg");
    // In the trash, byte for byte, with the path that restores them.
    for (const auto& [name, bytes] : {std::pair<std::string, FileBytes>{"b.jpg", FixturePhoto()},
                                      {"c.jpg", FixturePhoto()},
                                      {"b.CR2", FileBytes{'r', 'a', 'w'}},
                                      {"b.xmp", FileBytes{'<', 'x', '/', '>'}}}) {
        Trashed trashed;
        ASSERT_TRUE(FindTrashed(FolderName(folder), name, &trashed))
            << name << " in " << UnixTrash();
        trashed_.push_back(trashed);
        EXPECT_EQ(ReadAll(trashed.windows_path), bytes) << name;
    }
    // Restored as the desktop's trash restores: to its Path, its record gone.
    const Trashed& photo = trashed_[0];
    ASSERT_TRUE(MoveFileW(Utf8ToWide(photo.windows_path.c_str()).c_str(),
                          Utf8ToWide(WindowsPathOfUnix(photo.original).c_str()).c_str()));
    DeleteFileW(Utf8ToWide(photo.info_path.c_str()).c_str());
    EXPECT_EQ(ReadAll(folder + "b.jpg"), FixturePhoto());
    // Without a selection Del does nothing.
    ShowCurrentFolder();
    SelectNames({});
    ASSERT_TRUE(PressListKey(VK_DELETE));
    EXPECT_EQ(NamesOnDisk(folder), (std::vector<std::string>{"a.jpg", "b.jpg", "d.jpg"}));
}

TEST_F(RecycleTest, DeleteRejectedListsThePhotosItSends) {
    std::string folder =
        StartOnFolder("recycle-rejected", {"a.jpg", "b.jpg", "c.jpg"}, FixturePhoto());
    WriteAll(folder + "a.jpg", RatedPhoto(kRatingRejected));
    WriteAll(folder + "c.jpg", RatedPhoto(kRatingRejected));
    WriteAll(folder + "b.jpg", RatedPhoto(4));
    ShowCurrentFolder();
    WaitForFileListDates(g_app.file_list);
    SelectNames({"b.jpg"});
    PromptAnswers answers;
    answers.presses = {IDYES};
    ArmPrompts(&answers);
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_DELETE_REJECTED, BN_CLICKED), 0);
    PumpPostedMessages();
    DisarmPrompts();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(
        answers.seen[0].text,
        "Move these 2 rejected photos and their pair files to the Recycle Bin?\n\na.jpg\nc.jpg");
    EXPECT_EQ(NamesOnDisk(folder), (std::vector<std::string>{"b.jpg"}));
    for (const char* name : {"a.jpg", "c.jpg"}) {
        Trashed trashed;
        ASSERT_TRUE(FindTrashed(FolderName(folder), name, &trashed)) << name;
        trashed_.push_back(trashed);
    }
    // None left: said so, nothing asked.
    answers = {};
    ArmPrompts(&answers);
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_DELETE_REJECTED, BN_CLICKED), 0);
    DisarmPrompts();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "No photo of this folder is rejected.");
}

// Where the Recycle Bin cannot take a photo (Wine without a trash: its
// folder is a file here, as on a drive without a Recycle Bin), the shell asks
// before deleting outright; No keeps the photo and the program says so, Yes
// deletes it. Run as a child process, whose trash is that one.
TEST(RecycleChild, NoRecycleBinAsksBeforeDeletingOutright) {
    const char* folder_text = std::getenv("VISTARIUM_NO_TRASH_FOLDER");
    if (!folder_text) GTEST_SKIP() << "runs only as the child of RecycleTest.NoRecycleBin";
    std::string folder = folder_text;
    ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder + "\r\n"));
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder.c_str());
    ShowCurrentFolder();
    ShellQuestions shell;
    g_shell = &shell;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, ShellTimer);
    PromptAnswers answers;
    answers.presses = {IDYES, IDOK};
    ArmPrompts(&answers);
    SelectNames({"a.jpg"});
    ASSERT_TRUE(PressListKey(VK_DELETE));
    EXPECT_EQ(shell.texts.size(), 1u) << "the shell asks before deleting outright";
    EXPECT_EQ(ReadAll(folder + "a.jpg"), FixturePhoto()) << "No keeps the photo";
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].text,
              "These photos were not moved to the Recycle Bin and are still there:\na.jpg");
    // Yes to the shell's question: then, and only then, it is deleted.
    shell.press = IDYES;
    answers = {};
    answers.presses = {IDYES};
    SelectNames({"a.jpg"});
    ASSERT_TRUE(PressListKey(VK_DELETE));
    DisarmPrompts();
    KillTimer(nullptr, timer);
    g_shell = nullptr;
    EXPECT_EQ(shell.texts.size(), 2u);
    EXPECT_EQ(NamesOnDisk(folder), (std::vector<std::string>{"b.jpg"}));
    CloseMainWindow();
}

TEST_F(RecycleTest, NoRecycleBinAsksBeforeDeletingOutright) {
    std::string folder = WindowsFolder(ScratchDir("recycle-none"));
    WriteAll(folder + "a.jpg", FixturePhoto());
    WriteAll(folder + "b.jpg", FixturePhoto());
    std::string data_home = MakeUnixScratch("recycle-none-data");
    ASSERT_FALSE(data_home.empty());
    WriteAll(WindowsPathOfUnix(data_home) + "\\Trash", {'x'});  // no folder for a trash
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(program) +
                        L"\" --gtest_filter=RecycleChild.NoRecycleBinAsksBeforeDeletingOutright";
    SetEnvironmentVariableW(L"VISTARIUM_NO_TRASH_FOLDER", Utf8ToWide(folder.c_str()).c_str());
    SetEnvironmentVariableW(L"XDG_DATA_HOME", Utf8ToWide(data_home.c_str()).c_str());
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION child = {};
    BOOL started = CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &child);
    SetEnvironmentVariableW(L"VISTARIUM_NO_TRASH_FOLDER", nullptr);
    ASSERT_TRUE(started);
    CloseHandle(child.hThread);
    bool ended = WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.hProcess, 99);
    DWORD code = 99;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    EXPECT_TRUE(ended) << "the child waited on a question";
    EXPECT_EQ(code, 0u) << "the child's checks failed";
    EXPECT_EQ(NamesOnDisk(folder), (std::vector<std::string>{"b.jpg"}));
}
