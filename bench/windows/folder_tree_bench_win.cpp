// Times the folder tree under Wine: opening an entry with many subfolders and
// a rebuild down to a deep selected path (Win32 benchmark, built by bench/folder_tree_bench.sh).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/folder_tree_win.h"

namespace {

FolderTree g_folders = {};

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    FolderTreeNotify(&g_folders, window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

void Report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %8.1f ms   min %8.1f ms   max %8.1f ms   (%zu runs)\n", what,
                times[times.size() / 2], times.front(), times.back(), times.size());
}

}  // namespace

// Arguments: drive letter of the prepared structure, its Linux folder (for DefineDosDevice), runs.
int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    wchar_t letter = argv[1][0];
    wchar_t device[3] = {letter, L':', 0};
    DefineDosDeviceW(0, device, argv[2]);
    int runs = _wtoi(argv[3]);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"BenchHost";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, L"BenchHost", L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                300, 700, nullptr, nullptr, instance, nullptr);
    if (host == nullptr) return 3;
    char root[4] = {static_cast<char>(letter), ':', '\\', 0};
    std::string many = std::string(root) + "many";
    std::string deep = std::string(root) + "deep\\l1\\l2\\l3\\l4";
    RECT place = {0, 0, 280, 680};

    std::vector<double> open_times, rebuild_times;
    size_t listed = 0;
    for (int run = 0; run < runs; ++run) {
        // Opening: the tree starts on the drive root; the entry is opened as by a click on its box.
        CreateFolderTree(&g_folders, instance, host, kFolderTreeControlId, &place, root);
        TreeEntry* entry = TreeFindPath(g_folders.tree, nullptr, many.c_str());
        if (entry == nullptr) return 4;
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        TreeSetExpanded(g_folders.tree, entry, true);
        UpdateWindow(TreeWindow(g_folders.tree));
        QueryPerformanceCounter(&t1);
        open_times.push_back(Milliseconds(t0, t1));
        listed = 0;
        for (TreeEntry* child = entry->first_child; child != nullptr; child = child->next) ++listed;

        // Rebuild (F5) with the selected path five levels deep.
        FolderTreeSetSelectedPath(&g_folders, deep.c_str());
        QueryPerformanceCounter(&t0);
        RebuildFolderTree(&g_folders);
        UpdateWindow(TreeWindow(g_folders.tree));
        QueryPerformanceCounter(&t1);
        rebuild_times.push_back(Milliseconds(t0, t1));
        TreeEntry* selected = TreeSelectedEntry(g_folders.tree);
        if (selected == nullptr || selected->path == nullptr || deep != selected->path) return 5;
        DestroyFolderTree(&g_folders);
    }
    std::printf("opened entry lists %zu subfolders\n", listed);
    Report("open an entry with 5000 subfolders", open_times);
    Report("rebuild, selected path five levels deep", rebuild_times);
    DestroyWindow(host);
    DefineDosDeviceW(DDD_REMOVE_DEFINITION, device, nullptr);
    return 0;
}
