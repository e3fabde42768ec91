// Filling the file list from a folder of 10,000 JPEG files, sorted by a
// column, against the enumeration alone and against the old way of one open
// per file; the list's repaints during the fill; and a column click's
// re-sort. Runs under Wine: wine fill_file_list_bench.exe [count].
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/file_io.h"
#include "controls/file_list_win.h"

namespace {

double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Both enumerations, and with open one open per file for its size and
// last-write time (what the fill did before it took them from the entries).
int EnumerateAndOpen(const std::wstring& folder, bool open) {
    int files = 0;
    for (const wchar_t* pattern : {L"*.jpg", L"*.jpeg"}) {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + pattern).c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (!open) {
                ++files;
                continue;
            }
            HANDLE file = CreateFileW((folder + found.cFileName).c_str(), 0, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            BY_HANDLE_FILE_INFORMATION info;
            if (file != INVALID_HANDLE_VALUE) {
                if (GetFileInformationByHandle(file, &info)) ++files;
                CloseHandle(file);
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    return files;
}

WNDPROC g_list_proc = nullptr;
int g_list_paints = 0;

LRESULT CALLBACK CountingListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) ++g_list_paints;
    return CallWindowProcW(g_list_proc, window, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder =
        std::wstring(temp) + L"vistarium-bench-list-" + std::to_wstring(count) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    static const unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
    // A folder made before (by an earlier run, or from the Linux side, which
    // is much faster for a hundred thousand files) is used as it is.
    bool made = EnumerateAndOpen(folder, false) == count;
    for (int i = 0; i < count && !made; ++i) {
        wchar_t name[64];
        // Names in scrambled order, sizes of a few different texts.
        swprintf(name, 64, L"IMG_%05d.%ls", (i * 7919) % count, i % 10 == 0 ? L"jpeg" : L"jpg");
        std::wstring path = folder + name;
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        for (int k = 0; k <= i % 5; ++k) WriteFile(file, kJpeg, sizeof kJpeg, &written, nullptr);
        CloseHandle(file);
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HWND top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                               nullptr, nullptr, nullptr);
    HWND list = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
        WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS, 0, 0, 800,
        600, top, nullptr, nullptr, nullptr);
    SetUpFileList(list, GetModuleHandleW(nullptr), "");
    g_list_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingListProc)));
    std::string utf8_folder = WideToUtf8(folder.c_str());

    double enumerate = 1e9, floor = 1e9, fill = 1e9, resort = 1e9, refresh = 1e9;
    bool followed = true;
    int files = 0;
    int paints = 0;
    for (int round = 0; round < 3; ++round) {
        double e0 = Seconds();
        EnumerateAndOpen(folder, false);
        enumerate = std::min(enumerate, Seconds() - e0);
        // The old way takes minutes for a hundred thousand files: measured
        // on smaller folders only.
        double t0 = Seconds();
        files = EnumerateAndOpen(folder, count <= 20000);
        double t1 = Seconds();
        g_list_paints = 0;
        FillFileList(list, utf8_folder.c_str(), false, 1, false);
        double t2 = Seconds();
        paints = g_list_paints;
        SortFileList(list, 0, true);
        double t3 = Seconds();
        // F5 with every row selected after another program renamed one
        // file: the refresh follows it by its size and times.
        ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
        std::wstring from = folder + L"IMG_00000.jpeg", to = folder + L"renamed.jpeg";
        MoveFileW(from.c_str(), to.c_str());
        double r0 = Seconds();
        FillFileList(list, utf8_folder.c_str(), true, 1, false);
        double r1 = Seconds();
        followed = followed && ListView_GetSelectedCount(list) == static_cast<UINT>(files);
        MoveFileW(to.c_str(), from.c_str());
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        refresh = std::min(refresh, r1 - r0);
        floor = std::min(floor, t1 - t0);
        fill = std::min(fill, t2 - t1);
        resort = std::min(resort, t3 - t2);
    }
    int rows = ListView_GetItemCount(list);
    std::printf("files %d, rows %d\n", files, rows);
    std::printf("enumeration alone         %8.1f ms\n", enumerate * 1000);
    if (count <= 20000)
        std::printf("enumerate + open per file %8.1f ms  (the fill's old floor)\n", floor * 1000);
    std::printf("FillFileList by size      %8.1f ms  (%.2fx the enumeration", fill * 1000,
                fill / enumerate);
    if (count <= 20000) std::printf(", %.3fx the old floor", fill / floor);
    std::printf("; target <= 1000 ms for 10,000 files)\n");
    std::printf("list repaints during the fill: %d (one every %.0f ms)\n", paints,
                paints > 0 ? fill * 1000 / paints : 0.0);
    std::printf("re-sort by name, desc     %8.1f ms  (%.2fx the fill)\n", resort * 1000,
                resort / fill);
    std::printf("F5, all selected, 1 renamed %6.1f ms  (%.2fx the fill; the renamed row %s)\n",
                refresh * 1000, refresh / fill, followed ? "followed" : "NOT followed");
    DestroyWindow(top);
    return rows == files && followed ? 0 : 1;
}
