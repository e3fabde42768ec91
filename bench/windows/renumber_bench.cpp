// Renumbering of many files under Wine: the batch through a file list
// against the bare renames of the same files (Win32 user interface bench).
// Usage: renumber_bench [count] [folder]
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state_win.h"
#include "app/commands_win.h"
#include "base/file_io.h"
#include "operations/batch_rename_win.h"
#include "controls/file_list_win.h"

namespace {

// Times two ways of renaming the same set of small files: a plain MoveFileW loop, then
// RenumberFiles working on a file list filled from the folder. The folder is emptied and rebuilt
// between the two, so both start from the same names. The batch works through the shared AppState,
// so its windows, list columns and current folder are set up before the list is filled. Filling is
// timed apart from renumbering.
double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The folder must end in a backslash, because names are appended to it directly; the same holds
// for RemoveFiles.
void MakeFiles(const std::wstring& folder, int count) {
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
        wchar_t name[64];
        // Numbers run downwards, so files are created in the reverse of their name order: a count
        // of 3 makes img_00003, img_00002, img_00001.
        swprintf(name, 64, L"img_%05d.jpg", count - i);
        HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  0, nullptr);
        DWORD written;
        // The content is a JPEG start marker followed at once by the end marker, with no picture
        // between.
        WriteFile(file, "\xFF\xD8\xFF\xD9", 4, &written, nullptr);
        CloseHandle(file);
    }
}

// Deletes only the files directly inside. A subfolder is skipped and then keeps RemoveDirectoryW
// from succeeding; a folder that does not exist simply passes through.
void RemoveFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        // The search handle has to be closed first, since an open one can keep the folder from
        // being removed.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0, and then no files are made.
    int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string base = argc > 2 ? argv[2] : "C:\\users\\Public\\";
    std::wstring folder = Utf8ToWide((base + "vistarium-renumber-bench\\").c_str());
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    // Registers the list view class, without which creating the WC_LISTVIEWW window below would
    // fail.
    InitCommonControlsEx(&controls);

    // Clears what an interrupted earlier run may have left, so old names cannot collide with the
    // new ones.
    RemoveFiles(folder);
    MakeFiles(folder, count);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        wchar_t from[64];
        wchar_t to[64];
        swprintf(from, 64, L"img_%05d.jpg", i + 1);
        swprintf(to, 64, L"%05d.jpg", i + 1);
        MoveFileW((folder + from).c_str(), (folder + to).c_str());
    }
    double bare = Seconds(start);
    RemoveFiles(folder);

    MakeFiles(folder, count);
    AppState* app = GetAppState();
    app->instance = GetModuleHandleW(nullptr);
    app->main_window = CreateWindowExW(0, L"STATIC", L"bench", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                       nullptr, nullptr, app->instance, nullptr);
    app->file_list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 800, 600,
                                     app->main_window, nullptr, app->instance, nullptr);
    // Report view shows an item's further texts only in columns that exist, so three are inserted
    // before the fill; only their width is set.
    for (int column = 0; column < 3; ++column) {
        LVCOLUMNW title = {};
        title.mask = LVCF_WIDTH;
        title.cx = 100;
        SendMessageW(app->file_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&title));
    }
    snprintf(app->current_folder, sizeof app->current_folder, "%s",
             WideToUtf8(folder.c_str()).c_str());
    start = std::chrono::steady_clock::now();
    FillFileList(app->file_list, app->current_folder, false, -1, false);
    double fill = Seconds(start);
    // The clock starts before HostOf, so building the host counts towards the batch time.
    start = std::chrono::steady_clock::now();
    BatchHost host = HostOf(app);
    RenumberFiles(&host, 1);
    double batch = Seconds(start);
    RemoveFiles(folder);
    // The last figure is batch time over bare time: 2 s bare and 3 s batch print 1.50x. A bare
    // time of zero prints 0.00x instead of dividing.
    std::printf("files %d: bare renames %.2f s, list fill %.2f s, Renumerate %.2f s (%.2fx)\n",
                count, bare, fill, batch, bare > 0 ? batch / bare : 0.0);
    return 0;
}
