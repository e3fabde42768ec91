// vistarium.exe started from a folder: its window and title, and the settings
// file written beside it on close, the same again on a second run.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/settings.h"
#include "rules/list_columns.h"
#include "app/shell_win.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "support/box_probe_win.h"
#include "support/process_window_win.h"
#include "support/test_paths.h"

namespace {

// Runs the built program in scratch folders and checks its window from outside, then the settings
// file it leaves behind. RunProgram carries most tests: it copies the program into the folder,
// starts it, hands its main window to a callback and closes it. A test usually writes
// vistarium.ini before that call and reads it afterwards, since the file is complete only once the
// program has ended. The last two tests start no program and call the start-up functions directly
// in the test process.
std::wstring BuiltProgram() {
    std::string path = std::string(VISTARIUM_BINARY_DIR) + "/vistarium.exe";
    // A path beginning with a slash is a Unix path; Wine shows the Unix root as drive Z:, so
    // /build becomes Z:/build.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    return Utf8ToWide(path.c_str());
}

// Copies vistarium.exe into folder, starts it there, waits for its main
// window, calls while_running with it, closes it and returns the exit code
// (or -1 when it did not come up or did not end).
int RunProgram(const std::string& folder, const std::function<void(HWND)>& while_running,
               int process_show = -1) {
    std::wstring program = Utf8ToWide((folder + "\\vistarium.exe").c_str());
    // FALSE allows overwriting, which the second run in the same folder needs.
    if (!CopyFileW(BuiltProgram().c_str(), program.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy vistarium.exe: " << GetLastError();
        return -1;
    }
    std::wstring directory = Utf8ToWide(folder.c_str());
    // The quotes keep a path with spaces together as one argument. CreateProcessW may write into
    // the command line, so it gets the string's own buffer and not a constant.
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // A negative value means that no show command is handed over. Zero is a real one, SW_HIDE, and
    // is passed on.
    if (process_show >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(process_show);
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &process)) {
        ADD_FAILURE() << "cannot start vistarium.exe: " << GetLastError();
        return -1;
    }
    HWND main_window = WaitForWindow(
        process.dwProcessId, [](HWND window) { return HasWindowClass(window, L"Vistarium"); },
        10000);
    // Stays -1 unless the process is seen to end, so a missing window and a timeout both reach the
    // TerminateProcess call below.
    int code = -1;
    if (main_window) {
        // Start-up has finished once the message loop waits for input and the title is set.
        WaitForInputIdle(process.hProcess, 10000);
        // Waits at most 200 x 50 ms = 10 seconds for a title, then goes on even if there is none.
        for (int i = 0; i < 200 && GetWindowTextLengthW(main_window) == 0; ++i) Sleep(50);
        // The window lives only until the close below, so the callback has to copy out whatever
        // the test wants to check later.
        if (while_running) while_running(main_window);
        // Posting returns at once, so a program that hangs while closing is caught by the 20
        // second wait and does not block the test.
        PostMessageW(main_window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) {
            DWORD exit_code = 0;
            GetExitCodeProcess(process.hProcess, &exit_code);
            code = static_cast<int>(exit_code);
        }
    } else {
        ADD_FAILURE() << "no main window";
    }
    // Ends a program that is still running, so that it does not outlive the test and keep its
    // copied file in use.
    if (code == -1) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Compares without regard to case, as Windows does with paths. Nothing is normalised, so a
// trailing backslash on one side makes the folders differ.
bool SameFolder(const std::wstring& a, const std::string& b) {
    return CompareStringOrdinal(a.c_str(), -1, Utf8ToWide(b.c_str()).c_str(), -1, TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

TEST(Startup, FirstRunWritesEveryKeyAndTheSecondRunTheSameBytes) {
    std::string folder = ScratchDir("startup-first");
    std::wstring title;
    // The title is copied out while the window exists and examined after the program has ended.
    ASSERT_EQ(RunProgram(folder, [&](HWND window) { title = WindowTextOf(window); }), 0);

    // The title names the folder the program was started from.
    const std::wstring prefix = L"Vistarium v1.2  [";
    ASSERT_EQ(title.compare(0, prefix.size(), prefix), 0) << WideToUtf8(title.c_str());
    ASSERT_EQ(title.back(), L']');
    // Cuts off the prefix and the closing bracket. The prefix has 17 characters, so a title of 22
    // leaves 22 - 17 - 1 = 4 for the folder.
    EXPECT_TRUE(SameFolder(title.substr(prefix.size(), title.size() - prefix.size() - 1), folder));

    std::string ini = folder + "\\vistarium.ini";
    std::string first = ReadTestFile(ini);
    ASSERT_FALSE(first.empty());
    // Sections and keys in their order.
    const char* expected[] = {"[Window]\r\n",
                              "X=",
                              "Y=",
                              "W=",
                              "H=",
                              "ShowCmd=1\r\n",
                              "Language=",
                              "Preview=1\r\n",
                              "ImageData=1\r\n",
                              "MetaData=1\r\n",
                              "Histogram=0\r\n",
                              "Upright=1\r\n",
                              "EdgeBlocks=0\r\n",
                              "Dpi=",
                              "[Dir]\r\n",
                              "CurrentDir=",
                              "[AutoDL]\r\n",
                              "IsAutoDownload=0\r\n",
                              "Dir=",
                              "DateFormat=%4y-%2m-%2d\r\n",
                              "NameFromDateTaken=0\r\n"};
    size_t at = 0;
    for (const char* piece : expected) {
        // Each search starts behind the previous match, which enforces the order but allows other
        // text in between. That leaves room for values that depend on the machine, such as those
        // after X= and Y=.
        size_t found = first.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " in\n" << first;
        at = found + std::strlen(piece);
    }
    // Either language passes, because the folder starts without a settings file and the test does
    // not fix which one is chosen.
    EXPECT_TRUE(first.find("Language=0\r\n") != std::string::npos ||
                first.find("Language=4096\r\n") != std::string::npos);

    Settings read;
    // The fallback folder "none" cannot equal the scratch folder, so the two comparisons below
    // pass only if the paths really came from the file.
    SettingsRead(&read, ini.c_str(), 0, "none");
    EXPECT_TRUE(SameFolder(Utf8ToWide(read.current_dir), folder));
    EXPECT_TRUE(SameFolder(Utf8ToWide(read.download_dir), folder));
    EXPECT_GT(read.width.value, 0);
    EXPECT_GT(read.height.value, 0);

    // A second start and close leaves the file as it was.
    ASSERT_EQ(RunProgram(folder, nullptr), 0);
    EXPECT_EQ(ReadTestFile(ini), first);
}

// Starts from a stored position left of the screen and a language value between two valid ones,
// then closes the window in a different state each time. Both the window as it came up and the
// file written on close are checked.
TEST(Startup, StoredPlacementAndLanguage) {
    struct Case {
        const char* name;
        int show;  // applied while running
        int written_show;
    };
    // A window closed while minimised is stored as normal, so the next start shows it; only the
    // maximised state is kept.
    const Case cases[] = {
        {"normal", SW_SHOWNORMAL, 1}, {"minimised", SW_MINIMIZE, 1}, {"maximised", SW_MAXIMIZE, 3}};
    for (const Case& c : cases) {
        std::string folder = ScratchDir(std::string("startup-") + c.name);
        std::string ini = folder + "\\vistarium.ini";
        WriteTestFile(
            ini,
            "[Window]\r\nX=-40\r\nY=30\r\nW=640\r\nH=480\r\nShowCmd=1\r\nLanguage=4097\r\n"
            "[AutoDL]\r\nDateFormat=%1d. %1m. %1y\r\n");
        RECT seen = {};
        ASSERT_EQ(RunProgram(folder,
                             [&](HWND window) {
                                 // Measured before ShowWindow, since minimising or maximising
                                 // changes the rectangle.
                                 GetWindowRect(window, &seen);
                                 ShowWindow(window, c.show);
                             }),
                  0)
            << c.name;
        EXPECT_EQ(seen.left, 0) << c.name;  // moved onto the work area
        EXPECT_EQ(seen.top, 30) << c.name;
        EXPECT_EQ(seen.right - seen.left, 640) << c.name;
        Settings read;
        SettingsRead(&read, ini.c_str(), 0, "none");
        EXPECT_EQ(read.x.value, 0) << c.name;  // clamped on writing
        EXPECT_EQ(read.y.value, 30) << c.name;
        // The stored size is that of the normal window even when it was closed minimised or
        // maximised, so 640 x 480 is expected in all three cases.
        EXPECT_EQ(read.width.value, 640) << c.name;
        EXPECT_EQ(read.height.value, 480) << c.name;
        EXPECT_EQ(read.show_cmd, c.written_show) << c.name;
        // The stored 4097 comes back as 4096.
        EXPECT_EQ(read.language, 4096) << c.name;
        EXPECT_STREQ(read.date_format, "%1d. %1m. %1y") << c.name;
    }
}

// Stored values that would keep the program from starting or from being
// seen are repaired on reading: the window comes up visible, on the work
// area, at a usable size, with its columns at least as wide as their
// headers, and the repaired values are written back.
TEST(Startup, SettingsThatWouldHideTheProgramAreRepaired) {
    struct Case {
        const char* name;
        const char* window;   // the [Window] keys
        const char* columns;  // the [List] Columns value, or null
    };
    const Case cases[] = {
        {"language -1", "Language=-1\r\n", nullptr},
        {"language 8192", "Language=8192\r\n", nullptr},
        {"hidden", "ShowCmd=0\r\n", nullptr},
        {"show 99", "ShowCmd=99\r\n", nullptr},
        {"huge", "X=2147483647\r\nY=2147483647\r\nW=2147483647\r\nH=2147483647\r\n", nullptr},
        {"negative size", "X=10\r\nY=10\r\nW=-300\r\nH=-200\r\n", nullptr},
        {"far away", "X=-30000\r\nY=90000\r\nW=700\r\nH=500\r\n", nullptr},
        {"columns of nothing", "", "0:0,1:0,2:0,"},
    };
    // The limits are taken from the machine the test runs on, so the test does not depend on a
    // particular screen size.
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is named after the case's index, as the case names contain spaces. The
        // subtraction works because c is a reference into the array, not a copy.
        std::string folder =
            ScratchDir(std::string("startup-repair-") + std::to_string(&c - cases));
        std::string ini = folder + "\\vistarium.ini";
        // The [List] section is added only for a case with columns; the last case has an empty
        // [Window] section instead.
        WriteTestFile(
            ini, std::string("[Window]\r\n") + c.window +
                     (c.columns ? std::string("[List]\r\nColumns=") + c.columns + "\r\n" : ""));
        bool visible = false;
        RECT seen = {};
        int widths[3] = {};
        ASSERT_EQ(RunProgram(folder,
                             [&](HWND window) {
                                 visible = IsWindowVisible(window) && !IsIconic(window);
                                 GetWindowRect(window, &seen);
                                 HWND list = nullptr;
                                 // The callback captures nothing, as a Windows callback must, so
                                 // the result travels through the LPARAM. The enumeration also
                                 // visits nested children, so the list is found at whatever depth
                                 // it sits, and FALSE stops the search there.
                                 EnumChildWindows(
                                     window,
                                     [](HWND child, LPARAM found) {
                                         if (GetDlgCtrlID(child) != IDC_FILE_LIST) return TRUE;
                                         *reinterpret_cast<HWND*>(found) = child;
                                         return FALSE;
                                     },
                                     reinterpret_cast<LPARAM>(&list));
                                 // This message carries only numbers, no pointers, so it can be
                                 // sent to a list in another process. If the list was not found
                                 // the widths stay 0 and fail the check below.
                                 for (int i = 0; i < 3 && list; ++i)
                                     widths[i] = static_cast<int>(
                                         SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
                             }),
                  0);
        EXPECT_TRUE(visible);
        EXPECT_GE(seen.left, work.left);
        EXPECT_GE(seen.top, work.top);
        EXPECT_LE(seen.right, work.right);
        EXPECT_LE(seen.bottom, work.bottom);
        EXPECT_GE(seen.right - seen.left, kSettingsMinWindowWidth);
        EXPECT_GE(seen.bottom - seen.top, kSettingsMinWindowHeight);
        for (int width : widths) EXPECT_GE(width, 30);
        Settings read;
        SettingsRead(&read, ini.c_str(), 0, "none");
        // This is expected in the cases without a Language key too, so the program's own default
        // on the test system has to be 0.
        EXPECT_EQ(read.language, 0);
        EXPECT_EQ(read.show_cmd, 1);
        // The file must hold the repaired width the window really had, not the stored one, so the
        // next start needs no repair.
        EXPECT_EQ(read.width.value, seen.right - seen.left);
        EXPECT_GE(read.x.value, work.left);
        EXPECT_LE(read.x.value + read.width.value, work.right);
        int order[3], column[3];
        // Splits the stored text into column order and widths. The zero widths written before the
        // run, as in 0:0, must have been replaced by at least 30.
        ParseListColumns(read.columns, 3, order, column);
        for (int width : column) EXPECT_GE(width, 30);
    }
}

TEST(Startup, ShowCommandOfTheProcessIsIgnored) {
    std::string folder = ScratchDir("startup-show");
    WriteTestFile(folder + "\\vistarium.ini", "[Window]\r\nShowCmd=1\r\n");
    // Both flags start with the wrong answer, so the test fails if the callback is never called.
    bool iconic = true;
    bool visible = false;
    // Windows lets the show command of the process override a program's first plain ShowWindow
    // call. Here it asks for minimised while the file says normal, and the file has to win.
    ASSERT_EQ(RunProgram(
                  folder,
                  [&](HWND window) {
                      iconic = IsIconic(window);
                      visible = IsWindowVisible(window);
                  },
                  SW_SHOWMINNOACTIVE),
              0);
    EXPECT_FALSE(iconic);
    EXPECT_TRUE(visible);
}

// Builds by hand the state that start-up would have reached, then lets FatalStartupError show its
// box and write the file, all within the test process.
TEST(Startup, FatalErrorWritesTheSettingsAndReports) {
    std::string folder = ScratchDir("startup-fatal");
    AppState state;
    state.instance = GetModuleHandleW(nullptr);
    std::snprintf(state.settings_path, sizeof state.settings_path, "%s\\vistarium.ini",
                  folder.c_str());
    WriteTestFile(state.settings_path, "[Window]\r\nX=5\r\nLanguage=4097\r\nPreview=1\r\n");
    // The file has no folder keys, so C:\start is taken for both folders and appears twice in the
    // expected text.
    SettingsRead(&state.settings, state.settings_path, 0, "C:\\start");
    std::strcpy(state.current_folder, state.settings.current_dir);
    std::strcpy(state.auto_download_folder, state.settings.download_dir);
    std::strcpy(state.date_format, state.settings.date_format);
    // Of the panel switches only preview is carried over from the settings; ImageData and MetaData
    // are not, and the expected file has 0 for both.
    state.preview = state.settings.preview;
    SetLanguageOffset(state.settings.language);

    BoxProbe probe;
    // Runs while the message box is open, because its texts and controls are gone once it closes.
    probe.inspect = [](HWND box) {
        EXPECT_EQ(WindowTextOf(box), L"Vistarium v1.2");
        EXPECT_EQ(WindowTextOf(GetDlgItem(box, 80)), L"Error: cannot register class!");
        EXPECT_NE(GetDlgItem(box, 81), nullptr);
        EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    };
    RunWithBoxProbe(&probe,
                    [&] { FatalStartupError(&state, nullptr, "Error: cannot register class!"); });
    // The language offset belongs to the whole process, so it is put back before other tests run.
    SetLanguageOffset(kEnglish);
    // The checks inside inspect count only if a box appeared; without this one they could be
    // skipped unnoticed.
    EXPECT_TRUE(probe.saw_box);
    // Compares the whole file, including the blank lines between sections. X=5 is kept, while Y, W
    // and H, absent from the file that was read, are not added.
    EXPECT_EQ(ReadTestFile(state.settings_path),
              "[Window]\r\nX=5\r\nLanguage=4096\r\nPreview=1\r\nImageData=0\r\nMetaData="
              "0\r\nHistogram=0\r\nUpright=1\r\nEdgeBlocks=0\r\nConfirmAllFiles="
              "1\r\nReadableValues=1\r\nDpi=96\r\n"
              "ListView=0\r\nThumbnailSize=1\r\n"
              "\r\n[Dir]\r\nCurrentDir=C:\\start\r\n"
              "\r\n[AutoDL]\r\nIsAutoDownload=0\r\nDir=C:\\start\r\nDateFormat=%4y-%2m-%2d\r\n"
              "NameFromDateTaken=0\r\n\r\n[Culling]\r\nConfirmDelete=1\r\nPairs=1\r\nFilter=0\r\n");
}

TEST(Startup, DefaultLanguageAndSettingsPath) {
    EXPECT_EQ(DefaultLanguageOffset(MAKELANGID(LANG_SLOVENIAN, SUBLANG_DEFAULT)), kSlovenian);
    EXPECT_EQ(DefaultLanguageOffset(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), kEnglish);
    EXPECT_EQ(DefaultLanguageOffset(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK)), kEnglish);
    // A language other than Slovenian falls back to English.
    EXPECT_EQ(DefaultLanguageOffset(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)), kEnglish);

    char path[1040];
    // A null module stands for the running program, here the test program itself, so the expected
    // folder is taken from GetModuleFileNameW with null as well.
    ASSERT_TRUE(BuildSettingsPath(nullptr, path, sizeof path));
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::string program = WideToUtf8(module);
    // The + 1 keeps the last backslash, so the file name can be appended directly.
    std::string folder = program.substr(0, program.find_last_of('\\') + 1);
    EXPECT_EQ(std::string(path), folder + "vistarium.ini");
    // Eight bytes cannot hold even the 13 characters of vistarium.ini, so the call must report
    // failure instead of giving a shortened path.
    char small[8];
    EXPECT_FALSE(BuildSettingsPath(nullptr, small, sizeof small));
}
