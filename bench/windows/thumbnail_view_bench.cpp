// The thumbnail view of a folder under Wine: the time from the start of the
// fill to the first screenful of thumbnails and to every thumbnail of the
// folder (up to what the cache holds), and the working set at the end.
// Usage: wine thumbnail_view_bench.exe FOLDER [CELL]
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "controls/file_list_win.h"
#include "controls/thumbnail_view_win.h"

namespace {

// The counter's zero point is arbitrary, so only differences between two calls mean anything.
double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Stays null until CreateWindowExW returns, so notifications the list sends while being created
// fail the comparison in OwnerProc and get default handling.
HWND g_list = nullptr;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        if (header->hwndFrom == g_list && header->code == LVN_GETDISPINFOW &&
            AnswerThumbnailDispInfo(g_list, reinterpret_cast<NMLVDISPINFOW*>(lparam)))
            return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Empties the queue without blocking, so the measuring loop goes on to collect thumbnails even
// when no message is waiting.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

double WorkingSetMb() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: thumbnail_view_bench FOLDER [CELL]\n");
        return 2;
    }
    int cell = argc > 2 ? std::atoi(argv[2]) : 160;
    // Registers the list view class, which must exist before the WC_LISTVIEWW window is created.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW owner_class = {};
    owner_class.lpfnWndProc = OwnerProc;
    owner_class.hInstance = instance;
    owner_class.lpszClassName = L"ThumbnailBenchOwner";
    RegisterClassW(&owner_class);
    HWND owner = CreateWindowExW(0, L"ThumbnailBenchOwner", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 0, 0, 1260, 780, nullptr, nullptr, instance, nullptr);
    // As a child of the owner, the list sends its WM_NOTIFY messages to OwnerProc, which answers
    // the thumbnail requests.
    g_list = CreateWindowExW(0, WC_LISTVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS |
                                 LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE,
                             0, 0, 1000, 560, owner, nullptr, instance, nullptr);
    SetUpFileList(g_list, instance, nullptr);
    ShowFileListThumbnails(g_list, true, cell, true);
    // The clock starts after the window and the thumbnail mode are set up, so their cost is left
    // out of the listing time.
    double start = Seconds();
    FillFileList(g_list, argv[1], false, -1, false);
    double listed = Seconds();
    int rows = ListView_GetItemCount(g_list);
    UpdateWindow(g_list);
    // The cells on the screen: the rows whose place meets the client area.
    RECT client = {};
    GetClientRect(g_list, &client);
    std::vector<int> visible;
    for (int row = 0; row < rows; ++row) {
        RECT cell_rect = {};
        RECT meet = {};
        // IntersectRect is false for an empty overlap, so a cell cut by the edge counts as visible
        // while one that only touches it does not.
        if (ListView_GetItemRect(g_list, row, &cell_rect, LVIR_BOUNDS) &&
            IntersectRect(&meet, &cell_rect, &client))
            visible.push_back(row);
    }
    int per_page = static_cast<int>(visible.size());
    // Stops at the first visible cell without pixels, which keeps the repeated checks short while
    // thumbnails are still being made. With no visible rows it is true at once.
    auto screen_made = [&] {
        std::vector<uint8_t> pixels;
        int size = 0;
        for (int row : visible)
            if (!ThumbnailCellPixels(g_list, row, &pixels, &size)) return false;
        return true;
    };
    double first_screen = -1;
    double all = -1;
    ThumbnailCounts counts;
    // The 120 seconds run from the start of the fill, while the printed thumbnail times count from
    // the end of the listing.
    while (Seconds() - start < 120) {
        Pump();
        CollectThumbnails(g_list);
        counts = CountThumbnails(g_list);
        // Stamped once, on the first pass that finds every visible cell ready; the later passes
        // skip the check.
        if (first_screen < 0 && screen_made()) first_screen = Seconds();
        // The target is capped by the cache: 500 rows with a capacity of 300 finish at 300.
        // Damaged photos count towards it, so one unreadable file does not hold the loop until the
        // time limit.
        if (counts.pending == 0 &&
            counts.made + counts.damaged >= std::min(rows, counts.capacity)) {
            all = Seconds();
            break;
        }
        Sleep(1);
    }
    std::printf(
        "%d photos, cell %d, %u cores: listed %.0f ms; first screen (%d cells) %.0f ms after the "
        "list; "
        "all %lld made %.0f ms after the list (cache %d of %d); working set %.0f MB\n",
        rows, cell, std::thread::hardware_concurrency(), (listed - start) * 1000, per_page,
        (first_screen - listed) * 1000, static_cast<long long>(counts.made), (all - listed) * 1000,
        counts.cached, counts.capacity, WorkingSetMb());
    // Comes before DestroyWindow, because destroying the owner also destroys the child list and
    // would leave g_list an invalid handle.
    ReleaseFileList(g_list);
    DestroyWindow(owner);
    // all keeps its -1 when the time limit ends the loop, so an unfinished run exits with 1.
    return all > 0 ? 0 : 1;
}
