// Filling the file list from a folder of 2,000 camera photos with the
// "Date taken" column against the same fill without it (the column narrowed
// to nothing, which the fill does not read), interleaved rounds. Runs under
// Wine: wine date_column_bench.exe PHOTO [count]; PHOTO is copied count times.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "controls/file_list_win.h"
#include "rules/file_list_text.h"

namespace {

// The counter's zero point is arbitrary, so only the difference of two calls means anything.
double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// An empty result stands for every failure: a file that cannot be opened, is empty, is 1 GiB or
// larger, or is read only in part. The caller needs just one test.
std::vector<char> ReadWhole(const wchar_t* path) {
    std::vector<char> bytes;
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size;
    // The upper bound also keeps the size within the DWORD that ReadFile takes.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 30)) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
            got != bytes.size())
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: date_column_bench PHOTO [count]\n");
        return 2;
    }
    int count = argc > 2 ? std::atoi(argv[2]) : 2000;
    std::vector<char> photo = ReadWhole(Utf8ToWide(argv[1]).c_str());
    if (photo.empty()) {
        std::fprintf(stderr, "cannot read the photo\n");
        return 1;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The count is part of the name, so runs with different counts do not share a folder and the
    // row check at the end is not upset by another run's files.
    std::wstring folder =
        std::wstring(temp) + L"vistarium-bench-dates-" + std::to_wstring(count) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
        wchar_t name[64];
        // Since 7919 is prime, the numbers 0 to count - 1 each come up once, in scrambled order,
        // unless count is a multiple of 7919. With 2,000 files, i = 0, 1, 2 gives 0, 1919, 1838.
        swprintf(name, 64, L"IMG_%05d.jpg", (i * 7919) % count);
        std::wstring path = folder + name;
        // The folder is not deleted at the end, so a later run with the same count finds its files
        // here and skips the writing.
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        // A failed create needs no test of its own: WriteFile then fails on the invalid handle and
        // ok becomes false.
        bool ok =
            WriteFile(file, photo.data(), static_cast<DWORD>(photo.size()), &written, nullptr) &&
            written == photo.size();
        CloseHandle(file);
        if (!ok) {
            std::fprintf(stderr, "cannot write the folder\n");
            return 1;
        }
    }
    // The list view class must be registered before the list window below can be created.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    // The list is a child window and needs this parent; destroying the parent at the end destroys
    // the list too.
    HWND top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                               nullptr, nullptr, nullptr);
    HWND list = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
        WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS, 0, 0, 800,
        600, top, nullptr, nullptr, nullptr);
    SetUpFileList(list, GetModuleHandleW(nullptr), "");
    std::string utf8_folder = WideToUtf8(folder.c_str());

    // Each round: the fill without the column; the fill with it (until it
    // returns, the rows shown); the wait until every date is in; the fill
    // sorted by the column, which reads the dates before it returns.
    double with = 1e9, without = 1e9, all_dates = 1e9, sorted = 1e9;
    for (int round = 0; round < 7; ++round) {
        // Both width changes stand outside the timed spans, so their cost counts for neither fill.
        ListView_SetColumnWidth(list, kDateTakenColumn, 0);
        double t0 = Seconds();
        FillFileList(list, utf8_folder.c_str(), false, 1, false);
        double t1 = Seconds();
        ListView_SetColumnWidth(list, kDateTakenColumn, 100);
        double t2 = Seconds();
        FillFileList(list, utf8_folder.c_str(), false, 1, false);
        double t3 = Seconds();
        // Waiting here also keeps date reading left over from the second fill out of the sorted
        // fill timed next.
        WaitForFileListDates(list);
        double t4 = Seconds();
        FillFileList(list, utf8_folder.c_str(), false, kDateTakenColumn, false);
        double t5 = Seconds();
        // Each figure keeps its own fastest round, so a printed ratio may join two rounds. The
        // wait is counted from t2 and so includes the fill: with t2 = 1.00, t3 = 1.05, t4 = 1.30
        // and t5 = 1.65 s, the fill took 50 ms, all dates 300 ms and the sorted fill 350 ms.
        without = std::min(without, t1 - t0);
        with = std::min(with, t3 - t2);
        all_dates = std::min(all_dates, t4 - t2);
        sorted = std::min(sorted, t5 - t4);
    }
    int rows = ListView_GetItemCount(list);
    // Printed so that the reader can see whether dates really reached the list; the rows are those
    // of the last, sorted fill.
    std::string first = CellText(list, 0, kDateTakenColumn);
    std::printf("rows %d, first date taken \"%s\", photo %zu bytes\n", rows, first.c_str(),
                photo.size());
    std::printf("fill without the column          %8.1f ms\n", without * 1000);
    std::printf("fill with the column             %8.1f ms  (%.2fx; target <= 1.5x)\n", with * 1000,
                with / without);
    std::printf("  until every date is in         %8.1f ms  (%.2fx)\n", all_dates * 1000,
                all_dates / without);
    std::printf("fill sorted by the column        %8.1f ms  (%.2fx)\n", sorted * 1000,
                sorted / without);
    DestroyWindow(top);
    // Only the row count decides the exit code; a ratio above the printed target does not fail the
    // run.
    return rows == count ? 0 : 1;
}
