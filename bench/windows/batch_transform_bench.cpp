// Rotate-right of many photos through BatchTransform under Wine: the batch
// with its safety copies, time restores and pumping (Win32 user interface
// bench). Usage: batch_transform_bench PHOTO COUNT FOLDER
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state_win.h"
#include "app/commands_win.h"
#include "base/file_io.h"
#include "operations/batch_transform_win.h"
#include "codec/jpeg_transform.h"
#include "controls/file_list_win.h"
#include "codec/jpeg_file.h"

// Copies one photo COUNT times into a folder, fills a list view from it and times a rotate-right
// by BatchTransform, then the same operation by TransformJpeg, file by file. No application is
// running, so the code sets the instance, windows and current folder in the shared AppState
// itself, before the fill and the batch that follow. The two times in seconds are printed on one
// line, the batch first.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: batch_transform_bench PHOTO COUNT FOLDER\n");
        return 2;
    }
    int count = std::atoi(argv[2]);
    std::string folder = argv[3];
    if (folder.back() != '\\') folder += '\\';
    std::wstring photo = Utf8ToWide(argv[1]);
    CreateDirectoryW(Utf8ToWide(folder.c_str()).c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo_%03d.jpg", i);
        // FALSE lets the copy overwrite, so a folder used before starts again from fresh copies of
        // the photo.
        CopyFileW(photo.c_str(), Utf8ToWide((folder + name).c_str()).c_str(), FALSE);
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    // The list view class must be registered before a window of that class is created below.
    InitCommonControlsEx(&controls);
    AppState* app = GetAppState();
    app->instance = GetModuleHandleW(nullptr);
    app->main_window = CreateWindowExW(0, L"STATIC", L"bench", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                       nullptr, nullptr, app->instance, nullptr);
    app->file_list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 800, 600,
                                     app->main_window, nullptr, app->instance, nullptr);
    for (int column = 0; column < 3; ++column) {
        LVCOLUMNW title = {};
        // Only the width is marked as valid, so the columns get no titles.
        title.mask = LVCF_WIDTH;
        title.cx = 100;
        SendMessageW(app->file_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&title));
    }
    snprintf(app->current_folder, sizeof app->current_folder, "%s", folder.c_str());
    FillFileList(app->file_list, app->current_folder, false, -1, false);
    // Copying the photos and filling the list stay outside the measured time.
    auto start = std::chrono::steady_clock::now();
    BatchHost host = HostOf(app);
    BatchTransform(&host, kRotateRight);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The same transforms bare, file to file, for the share of the batch itself.
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo_%03d.jpg", i);
        // The results share one name and overwrite each other, so the folder gains one file
        // however large the count.
        std::string out = folder + "bare.jpg";
        JpegFile* file = CreateJpegFile();
        TransformJpeg(file, (folder + name).c_str(), out.c_str(), kRotateRight);
        DestroyJpegFile(file);
    }
    double bare = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %.3f\n", seconds, bare);
    return 0;
}
