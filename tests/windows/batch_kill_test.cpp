// The main window's batches killed by their process id at many moments of
// the batch (a pattern rename, a renumber, the undo of the last batch and a
// file-time batch), then the next start: the interrupted batch is offered to
// be finished or put back, either choice leaves every photo once under its
// old or its new name (or time) and none under a temporary name, a
// read-only photo read-only again, and the undo afterwards reverses the
// right batch.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "operations/batch_journal_win.h"
#include "operations/batch_rename_win.h"
#include "operations/file_times_win.h"
#include "operations/pattern_rename_win.h"
#include "operations/rename_preview_win.h"
#include "rules/undo_journal.h"
#include "support/test_paths.h"
#include "batch_test_support.h"
#include "main_window_harness.h"

namespace {

AppState& g_app = *GetAppState();

constexpr int kPhotos = 60;
constexpr int kKills = 5;
constexpr uint64_t kOldTime = 130000000000000000ull;  // 2012
constexpr uint64_t kNewTime = 132000000000000000ull;  // 2019

std::string PhotoName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%03d.jpg", i + 1);
    return name;
}

// The fixture photo with its number after its end: the bytes tell which photo a file is.
FileBytes Photo(int i) {
    FileBytes bytes = FixturePhoto();
    std::string tag = "photo " + std::to_string(i);
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    return bytes;
}

// photo number -> name, checked to hold each photo exactly once.
std::map<int, std::string> NamesOfPhotos(const std::string& folder) {
    std::map<int, std::string> names;
    FileBytes plain = FixturePhoto();
    for (const std::string& name : NamesOnDisk(folder)) {
        FileBytes bytes = ReadAll(folder + name);
        std::string tag(
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), plain.size())),
            bytes.end());
        EXPECT_EQ(tag.rfind("photo ", 0), 0u) << name;
        int photo = std::atoi(tag.c_str() + 6);
        EXPECT_TRUE(names.emplace(photo, name).second) << "photo " << photo << " twice";
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kPhotos));
    return names;
}

std::string JournalBeside(const char* name) {
    std::string settings = SettingsPath();
    return settings.substr(0, settings.rfind('\\') + 1) + name;
}

bool BatchInterrupted() {
    UndoJournal journal;
    return ReadBatchJournal(JournalBeside("vistarium-batch.txt"), &journal) && !journal.complete;
}

void ForgetJournals() {
    DeleteFileW(Utf8ToWide(JournalBeside("vistarium-batch.txt").c_str()).c_str());
    DeleteFileW(Utf8ToWide(JournalBeside("vistarium-undo.txt").c_str()).c_str());
}

void StartOn(const std::string& folder) {
    ASSERT_TRUE(
        StartMainWindow("[Window]\r\nConfirmAllFiles=0\r\n[Dir]\r\nCurrentDir=" + folder + "\r\n"));
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder.c_str());
    ShowCurrentFolder();
    SelectNames({});
}

// The preview of a pattern rename, answered Rename by a timer of the modal loop.
BOOL CALLBACK FindPreview(HWND window, LPARAM result) {
    if (IsWindowVisible(window) && GetDlgItem(window, kPreviewList)) {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK PressRename(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindPreview, reinterpret_cast<LPARAM>(&dialog));
    if (dialog)
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void RenameByPatternThroughPreview(const char* pattern) {
    UINT_PTR timer = SetTimer(nullptr, 0, 20, PressRename);
    RenameByPattern(TestHost(), pattern, 1, nullptr);
    KillTimer(nullptr, timer);
}

// One batch of the kind, on every photo of the listed folder.
void RunBatchOfKind(const std::string& kind) {
    if (kind == "pattern") {
        RenameByPatternThroughPreview("x_%f");
    } else if (kind == "renumber") {
        RenumberFiles(TestHost(), 1);
    } else if (kind == "undo") {
        PromptAnswers answers{{IDOK}, {}};
        ArmPrompts(&answers);
        UndoLastBatchCommand(TestHost(), nullptr);
        DisarmPrompts();
    } else if (kind == "times") {
        FILETIME time = {static_cast<DWORD>(kNewTime), static_cast<DWORD>(kNewTime >> 32)};
        SetFileTimesToInstant(TestHost(), time);
    }
}

// The batch before the one that is killed, so that the undo has two to choose from.
void RunBatchBefore(const std::string& kind) {
    if (kind == "pattern") RenumberFiles(TestHost(), 1);
    if (kind == "renumber" || kind == "undo") AddPrefixSuffix(TestHost(), "a_", nullptr);
}

PROCESS_INFORMATION StartChild(const std::string& folder, const std::string& kind) {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    SetEnvironmentVariableW(L"VISTARIUM_KILL_FOLDER", Utf8ToWide(folder.c_str()).c_str());
    SetEnvironmentVariableW(L"VISTARIUM_KILL_KIND", Utf8ToWide(kind.c_str()).c_str());
    std::wstring line =
        L"\"" + std::wstring(program) + L"\" --gtest_filter=BatchKillChild.RunsOneBatch";
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION child = {};
    EXPECT_TRUE(CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &child));
    SetEnvironmentVariableW(L"VISTARIUM_KILL_FOLDER", nullptr);
    SetEnvironmentVariableW(L"VISTARIUM_KILL_KIND", nullptr);
    CloseHandle(child.hThread);
    return child;
}

// Waits for the child's batch journal, then waits `after` ms and kills the
// child by its id (after < 0: lets it end). Returns the milliseconds from
// the journal to the end, or -1 when it was killed.
long RunChild(HANDLE process, DWORD process_id, long after) {
    std::wstring journal = Utf8ToWide(JournalBeside("vistarium-batch.txt").c_str());
    DWORD start = GetTickCount();
    while (GetFileAttributesW(journal.c_str()) == INVALID_FILE_ATTRIBUTES &&
           WaitForSingleObject(process, 1) == WAIT_TIMEOUT && GetTickCount() - start < 30000) {
    }
    DWORD journal_at = GetTickCount();
    if (after < 0) {
        WaitForSingleObject(process, 60000);
        return static_cast<long>(GetTickCount() - journal_at);
    }
    if (WaitForSingleObject(process, static_cast<DWORD>(after)) == WAIT_OBJECT_0) return 0;
    HANDLE victim = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id);
    EXPECT_NE(victim, nullptr);
    if (victim) {
        TerminateProcess(victim, 9);
        WaitForSingleObject(victim, 10000);
        CloseHandle(victim);
    }
    return -1;
}

// The photos of one trial: a fresh folder, and the batch before done.
std::string PrepareTrial(const std::string& kind, int trial, std::map<int, std::string>* at_start,
                         std::map<int, std::string>* before) {
    ForgetJournals();
    std::string folder = WindowsFolder(ScratchDir("kill-" + kind + "-" + std::to_string(trial)));
    for (int i = 0; i < kPhotos; ++i) {
        WriteAll(folder + PhotoName(i), Photo(i));
        SetWriteTime(folder + PhotoName(i), kOldTime + static_cast<uint64_t>(i));
        if (i % 5 == 0)
            SetFileAttributesW(Utf8ToWide((folder + PhotoName(i)).c_str()).c_str(),
                               FILE_ATTRIBUTE_READONLY);
    }
    *at_start = NamesOfPhotos(folder);
    StartOn(folder);
    RunBatchBefore(kind);
    CloseMainWindow();
    *before = NamesOfPhotos(folder);
    return folder;
}

bool AllAtOldTimes(const std::string& folder, const std::map<int, std::string>& names,
                   bool* all_new) {
    int old_times = 0, new_times = 0;
    for (const auto& [photo, name] : names) {
        uint64_t time = WriteTime(folder + name);
        old_times += time == kOldTime + static_cast<uint64_t>(photo);
        new_times += time == kNewTime;
        bool read_only = Attributes(folder + name) & FILE_ATTRIBUTE_READONLY;
        EXPECT_EQ(read_only, photo % 5 == 0) << name;
    }
    EXPECT_EQ(old_times + new_times, kPhotos);
    *all_new = new_times == kPhotos;
    return old_times == kPhotos;
}

// The whole matrix of one kind: a run to its end to time the batch, then
// kills spread over it, each followed by a start that settles it.
void KillBatchAtManyMoments(const std::string& kind) {
    std::map<int, std::string> at_start, before;
    std::string folder = PrepareTrial(kind, 0, &at_start, &before);
    PROCESS_INFORMATION child = StartChild(folder, kind);
    long span = RunChild(child.hProcess, child.dwProcessId, -1);
    CloseHandle(child.hProcess);
    EXPECT_FALSE(BatchInterrupted());
    // What the batch does when it ends.
    std::map<int, std::string> after = NamesOfPhotos(folder);
    int mid_batch = 0;
    for (int trial = 1; trial <= kKills; ++trial) {
        SCOPED_TRACE(kind + " trial " + std::to_string(trial));
        folder = PrepareTrial(kind, trial, &at_start, &before);
        // Spread over the first two thirds: the span ends with the window closing.
        long moment = span * trial * 2 / (3 * (kKills + 1));
        child = StartChild(folder, kind);
        bool killed = RunChild(child.hProcess, child.dwProcessId, moment) < 0;
        CloseHandle(child.hProcess);
        bool mid = killed && BatchInterrupted();
        mid_batch += mid;
        NamesOfPhotos(folder);  // every photo there once, under whatever name

        // The next start: finish the odd trials, put the even ones back.
        bool finish = trial % 2 == 1;
        PromptAnswers answers{{finish ? IDYES : IDNO}, {}};
        ArmPrompts(&answers);
        StartOn(folder);
        DisarmPrompts();
        EXPECT_EQ(answers.seen.size(), mid ? 1u : 0u);
        if (!answers.seen.empty()) {
            EXPECT_EQ(answers.seen[0].caption, "Interrupted batch");
        }
        EXPECT_FALSE(BatchInterrupted());
        std::map<int, std::string> now = NamesOfPhotos(folder);
        for (const auto& [photo, name] : now)
            EXPECT_EQ(name.find("vistarium-rename"), std::string::npos) << name;
        bool changed = false;
        if (kind == "times") {
            bool all_new = false;
            bool all_old = AllAtOldTimes(folder, now, &all_new);
            EXPECT_TRUE(all_old || all_new);
            changed = all_new;
        } else {
            changed = now == after;
            EXPECT_TRUE(changed || now == before);
        }
        if (mid) {
            EXPECT_EQ(changed, finish);
        }

        // The undo reverses the interrupted batch when it was finished, else the one before.
        PromptAnswers undo_answers{{IDOK}, {}};
        ArmPrompts(&undo_answers);
        UndoLastBatchCommand(TestHost(), nullptr);
        DisarmPrompts();
        std::map<int, std::string> undone = NamesOfPhotos(folder);
        if (kind == "times") {
            bool all_new = false;
            EXPECT_TRUE(AllAtOldTimes(folder, undone, &all_new));
        } else if (kind == "undo") {
            EXPECT_EQ(undone, at_start);  // a finished undo leaves nothing more to undo
        } else {
            EXPECT_EQ(undone, changed ? before : at_start);
        }
        CloseMainWindow();
        std::printf("%s killed %ld ms into the batch: %s%s\n", kind.c_str(), moment,
                    mid      ? "mid-batch, "
                    : killed ? "outside the batch, "
                             : "ended, ",
                    changed ? "finished" : "put back");
    }
    std::printf("%s: %d of %d kills landed mid-batch\n", kind.c_str(), mid_batch, kKills);
    EXPECT_GE(mid_batch, 1);
    ForgetJournals();
}

}  // namespace

// The child of the kill tests: one batch of the kind it is told on every
// photo of the folder, in a main window of its own, until it is killed.
TEST(BatchKillChild, RunsOneBatch) {
    const char* folder = std::getenv("VISTARIUM_KILL_FOLDER");
    const char* kind = std::getenv("VISTARIUM_KILL_KIND");
    if (!folder || !kind) GTEST_SKIP() << "runs only as the child of the kill tests";
    StartOn(folder);
    RunBatchOfKind(kind);
    CloseMainWindow();
}

TEST(BatchKill, KilledPatternRename) {
    KillBatchAtManyMoments("pattern");
}

TEST(BatchKill, KilledRenumber) {
    KillBatchAtManyMoments("renumber");
}

TEST(BatchKill, KilledUndo) {
    KillBatchAtManyMoments("undo");
}

TEST(BatchKill, KilledTimeBatchKeepsReadOnlyPhotosReadOnly) {
    KillBatchAtManyMoments("times");
}

// A date-shift and a rating batch that a kill left before their first step:
// the next start names each by what it changes, and putting it back leaves
// the photos as they were.
TEST(InterruptedBatch, ThePromptNamesWhatTheBatchChanges) {
    struct Case {
        JournalKind kind;
        const char* words;
    };
    const Case cases[] = {
        {JournalKind::DateShifts, "A batch of date shifts was interrupted"},
        {JournalKind::Ratings, "A batch of ratings was interrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        ForgetJournals();
        std::string folder = WindowsFolder(ScratchDir("interrupted-" + std::string(c.words, 12)));
        UndoJournal plan;
        plan.kind = c.kind;
        for (int i = 0; i < 2; ++i) {
            WriteAll(folder + PhotoName(i), Photo(i));
            if (c.kind == JournalKind::DateShifts)
                plan.times.push_back({folder + PhotoName(i), 1000000000, 1000003600});
            else
                plan.ratings.push_back({folder + PhotoName(i), 0, 3});
        }
        BatchJournalWriter writer;
        ASSERT_TRUE(BeginBatchJournal(&writer, JournalBeside("vistarium-batch.txt"), plan));
        AbandonBatchJournal(&writer);

        PromptAnswers answers{{IDNO}, {}};
        ArmPrompts(&answers);
        ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder + "\r\n"));
        DisarmPrompts();
        CloseMainWindow();
        ASSERT_FALSE(answers.seen.empty());
        EXPECT_EQ(answers.seen[0].caption, "Interrupted batch");
        EXPECT_EQ(answers.seen[0].text.rfind(c.words, 0), 0u) << answers.seen[0].text;
        EXPECT_EQ(answers.seen[0].text.find("file times"), std::string::npos);
        EXPECT_FALSE(BatchInterrupted());
        for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadAll(folder + PhotoName(i)), Photo(i));
    }
    ForgetJournals();
}

// What an interrupted run left where it wrote, away from the folder the next
// start opens: a rotate's new file in another folder a batch worked in, a
// download's partial copy in a dated folder, the new file of a journal's own
// replace. The next start clears them all, and leaves the photos alone.
TEST(LeftOversOfLastRun, AreClearedWhereverTheBatchesWrote) {
    ForgetJournals();
    std::string worked = WindowsFolder(ScratchDir("left-overs-worked"));
    std::string opened = WindowsFolder(ScratchDir("left-overs-opened"));
    std::string downloads = WindowsFolder(ScratchDir("left-overs-downloads"));
    for (int i = 0; i < 3; ++i) WriteAll(worked + PhotoName(i), Photo(i));
    WriteAll(opened + "x.jpg", Photo(9));
    // A batch in the first folder, then the program ends there.
    StartOn(worked);
    FILETIME time = {static_cast<DWORD>(kNewTime), static_cast<DWORD>(kNewTime >> 32)};
    SetFileTimesToInstant(TestHost(), time);
    CloseMainWindow();
    // What a kill in the middle of a rotate and of a download leaves.
    WriteAll(worked + ".p002.jpg.vistarium-new", Photo(1));
    CreateDirectoryW(Utf8ToWide((downloads + "2004-12-01").c_str()).c_str(), nullptr);
    WriteAll(downloads + "2004-12-01\\.IMG_0001.JPG.vistarium-part", FileBytes{1, 2, 3});
    WriteAll(downloads + "2004-12-01\\IMG_0002.JPG", Photo(7));
    WriteAll(JournalBeside(".vistarium-undo.txt.vistarium-new"), FileBytes{'x'});

    PromptAnswers answers{{IDNO}, {}};
    ArmPrompts(&answers);
    ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + opened +
                                "\r\n[AutoDL]\r\nDir=" + downloads + "\r\n"));
    DisarmPrompts();
    CloseMainWindow();
    EXPECT_TRUE(answers.seen.empty());  // the photos are there: nothing to ask
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) expected.push_back(PhotoName(i));
    EXPECT_EQ(NamesOnDisk(worked), expected);
    EXPECT_EQ(ReadAll(worked + PhotoName(1)), Photo(1));
    EXPECT_EQ(NamesOnDisk(downloads + "2004-12-01\\"), std::vector<std::string>{"IMG_0002.JPG"});
    EXPECT_EQ(GetFileAttributesW(
                  Utf8ToWide(JournalBeside(".vistarium-undo.txt.vistarium-new").c_str()).c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(Utf8ToWide(JournalBeside("vistarium-places.txt").c_str()).c_str()),
              INVALID_FILE_ATTRIBUTES);
    ForgetJournals();
}

// A photo whose name leaves no room for the long temporary name of a
// rewrite (250 characters) is rotated through the short one, and nothing
// else is left in its folder.
TEST(LongNames, APhotoWithALongNameIsRotated) {
    ForgetJournals();
    std::string folder = WindowsFolder(ScratchDir("long-name-rotate"));
    std::string name = std::string(246, 'r') + ".jpg";
    FileBytes photo = FixturePhoto();
    WriteAll(folder + name, photo);
    PromptAnswers answers{{IDOK}, {}};
    ArmPrompts(&answers);
    StartOn(folder);
    SelectNames({name});
    PressButton(250);  // rotate right
    CloseMainWindow();
    DisarmPrompts();
    EXPECT_TRUE(answers.seen.empty()) << (answers.seen.empty() ? "" : answers.seen[0].text);
    EXPECT_EQ(NamesOnDisk(folder), std::vector<std::string>{name});
    FileBytes now = ReadAll(folder + name);
    EXPECT_NE(now, photo);
    ASSERT_GE(now.size(), 2u);
    EXPECT_EQ(now[0], 0xFF);
    EXPECT_EQ(now[1], 0xD8);
    ForgetJournals();
}
