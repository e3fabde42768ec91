// Helpers of the batch operation tests.
#include "batch_test_support.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "app/app_state_win.h"
#include "app/commands_win.h"
#include "base/file_io.h"
#include "platform/message_box_win.h"
#include "controls/progress_dialog_win.h"
#include "operations/photo_rewrite_win.h"
#include "controls/file_list_win.h"
#include "main_window_harness.h"
#include "support/test_paths.h"

// Drives the real main window for the batch tests and reads the outcome back from disk and from
// the file list. A test starts on a scratch folder, selects rows, then runs an operation by button
// or directly. Message boxes hold up the calling code, so a thread timer, set by ArmPrompts, finds
// each box, records its text and presses the answer the test chose. The prompt, progress and
// new-file recorders write through file-level pointers into the test's own objects, so each must
// be stopped before those objects go out of scope.
FileBytes ReadAll(const std::string& path) {
    FileBytes bytes;
    std::FILE* in = OpenFileUtf8(path.c_str(), "rb");
    if (!in) return bytes;
    uint8_t piece[65536];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0)
        bytes.insert(bytes.end(), piece, piece + got);
    std::fclose(in);
    return bytes;
}

void WriteAll(const std::string& path, const FileBytes& bytes) {
    std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
    // ASSERT_NE leaves only this function; the caller carries on with the file missing.
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

FileBytes FixturePhoto() {
    std::string path =
        WindowsFolder(VISTARIUM_SOURCE_DIR) + "tests\\windows\\data\\batch_photo.jpg";
    FileBytes bytes = ReadAll(path);
    // A function that returns a value cannot use ASSERT, so a missing photo is reported here and
    // empty bytes are still returned.
    EXPECT_FALSE(bytes.empty()) << path;
    return bytes;
}

// The folder must end in a separator, since "*" is appended directly. Names sort by byte, capitals
// before small letters, so expected lists are written as "A.JPG", "c.jpg", "holiday.jpg".
std::vector<std::string> NamesOnDisk(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Utf8ToWide((folder + "*").c_str()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(WideToUtf8(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    HWND list = GetAppState()->file_list;
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
        names.push_back(CellText(list, row, 0));
    return names;
}

std::string StartOnFolder(const std::string& name, const std::vector<std::string>& files,
                          const FileBytes& bytes) {
    std::string folder = WindowsFolder(ScratchDir(name));
    for (const std::string& file : files) WriteAll(folder + file, bytes);
    // Batches over the whole folder run without the question of their own test.
    EXPECT_TRUE(
        StartMainWindow("[Window]\r\nConfirmAllFiles=0\r\n[Dir]\r\nCurrentDir=" + folder + "\r\n"));
    AppState* app = GetAppState();
    // A path longer than the field is cut to fit and still terminated.
    snprintf(app->current_folder, sizeof app->current_folder, "%s", folder.c_str());
    ShowCurrentFolder();
    return folder;
}

void ShowCurrentFolder() {
    AppState* app = GetAppState();
    FillFileList(app->file_list, app->current_folder, false, app->sort_column,
                 app->sort_descending);
    WaitForFileListDates(app->file_list);
    PumpPostedMessages();
}

void SelectNames(const std::vector<std::string>& names) {
    HWND list = GetAppState()->file_list;
    // Row -1 means every row, so the new selection replaces the old one and an empty list of names
    // leaves nothing selected. Names match by exact case, and one that is not listed is passed
    // over.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
        if (std::find(names.begin(), names.end(), CellText(list, row, 0)) != names.end())
            ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    PumpPostedMessages();
}

// Gives the two FILETIME halves as one number: high 1 and low 2 make 0x100000002. 0 means the file
// could not be queried.
uint64_t WriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(Utf8ToWide(path.c_str()).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

void SetWriteTime(const std::string& path, uint64_t time) {
    FILETIME value = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    HANDLE file = CreateFileW(Utf8ToWide(path.c_str()).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    // The null arguments leave the creation and access times as they are.
    SetFileTime(file, nullptr, nullptr, &value);
    CloseHandle(file);
}

DWORD Attributes(const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path.c_str()).c_str());
}

namespace {

PromptAnswers* g_answers = nullptr;
UINT_PTR g_prompt_timer = 0;
std::vector<ProgressRecord>* g_progress = nullptr;
std::vector<std::string>* g_copies = nullptr;

BOOL CALLBACK FindPrompt(HWND window, LPARAM result) {
    if (IsWindowVisible(window) && GetDlgItem(window, kMessageBoxTextId)) {
        *reinterpret_cast<HWND*>(result) = window;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

std::string TextOf(HWND window) {
    // Text beyond 1023 characters is cut off, which a long summary could reach.
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return WideToUtf8(text);
}

void CALLBACK PromptTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_answers) return;
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindPrompt, reinterpret_cast<LPARAM>(&box));
    // The click is only posted, so another tick may find the same box still open. The mark keeps
    // it from being recorded and answered twice; the next box is a new window without it.
    if (!box || GetPropW(box, L"VistariumTestAnswered")) return;
    SetPropW(box, L"VistariumTestAnswered", reinterpret_cast<HANDLE>(1));
    size_t index = g_answers->seen.size();
    g_answers->seen.push_back({TextOf(GetDlgItem(box, kMessageBoxTextId)), TextOf(box)});
    // The last answer repeats once they run out: with Retry and Ignore given, a third box takes
    // index min(2, 1) and gets Ignore again. Empty presses are handled first because size() - 1
    // would wrap around.
    int press = g_answers->presses.empty()
                    ? IDOK
                    : g_answers->presses[std::min(index, g_answers->presses.size() - 1)];
    HWND button = GetDlgItem(box, press);
    // The summary that ends a batch with skipped files closes with OK when
    // the test gave no answer for it.
    if (!button && GetDlgItem(box, kCopyListButton)) button = GetDlgItem(box, IDOK);
    EXPECT_NE(button, nullptr) << "no button " << press;
    if (button)
        PostMessageW(button, BM_CLICK, 0, 0);
    else
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);  // a failure, not a hang
}

void ProgressSeen(void*, ProgressDialog, int bar, int percent) {
    if (g_progress) g_progress->push_back({bar, percent});
}

void NewFileSeen(const DurableReplace& replace) {
    if (g_copies) g_copies->push_back(replace.new_path);
}

}  // namespace

// Call before the operation that may prompt, as that call does not return while a box is open. The
// answers must live until DisarmPrompts, which must also come before arming again, or the first
// timer's id is lost.
void ArmPrompts(PromptAnswers* answers) {
    g_answers = answers;
    g_prompt_timer = SetTimer(nullptr, 0, 20, PromptTimer);
}

void DisarmPrompts() {
    KillTimer(nullptr, g_prompt_timer);
    g_prompt_timer = 0;
    // KillTimer leaves a WM_TIMER that is already queued; the null pointer makes PromptTimer
    // ignore it.
    g_answers = nullptr;
}

void RecordProgress(std::vector<ProgressRecord>* records) {
    g_progress = records;
    SetProgressObserver(ProgressSeen, nullptr);
}

void StopRecordingProgress() {
    SetProgressObserver(nullptr, nullptr);
    g_progress = nullptr;
}

void RecordNewFiles(std::vector<std::string>* paths) {
    g_copies = paths;
    SetRewriteObserver(NewFileSeen);
}

void StopRecordingNewFiles() {
    SetRewriteObserver(nullptr);
    g_copies = nullptr;
}

// Every call refills the one static host from the current state, so an earlier pointer sees the
// new contents too.
const BatchHost* TestHost() {
    static BatchHost host;
    host = HostOf(GetAppState());
    return &host;
}

void PressButton(int id) {
    HWND panel = GetAppState()->page_panel;
    // Sent, not posted: the handler has finished, prompts included, when this returns.
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(panel, id)));
}

// True says only that the editor opened and was given the name and Return; whether the rename was
// accepted must be checked separately.
bool RenameSelectedRowByF2(const wchar_t* name) {
    HWND list = GetAppState()->file_list;
    SetFocus(list);
    SendMessageW(list, WM_KEYDOWN, VK_F2, 0);
    PumpPostedMessages();
    HWND editor = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0));
    if (editor == nullptr) return false;
    SetWindowTextW(editor, name);
    SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
    PumpPostedMessages();
    return true;
}
