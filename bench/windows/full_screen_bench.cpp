// Stepping through 24 MP photos in the full-screen viewer under Wine, against
// djpeg -scale 1/4 of the same photo run natively, interleaved: the time from
// a step (Right) to the next photo painted when it was prefetched, and from a
// jump (End) to a photo that was not.
// Usage: wine full_screen_bench.exe FOLDER UNIX_PHOTO [ROUNDS]
// FOLDER (Windows path) holds the photos photo-0.jpg ... photo-9.jpg.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "controls/photo_viewer_win.h"

namespace {

// Set once in main before a viewer opens, and ending in a backslash unless empty, so PathOf can
// append the file name directly.
std::string g_folder;
constexpr int kPhotos = 10;

int Count(void*) {
    return kPhotos;
}
std::string PathOf(void*, int index) {
    return g_folder + "photo-" + std::to_string(index) + ".jpg";
}

// Sorts its own copy, so the caller's order stays. An even count yields the upper middle value:
// the 14 peer times of 7 rounds give index 7, the eighth smallest. An empty list gives -1.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// djpeg -scale 1/4 of the photo run as a Linux process, timed by its shell:
// the milliseconds, or -1.
double PeerMs(const std::string& unix_photo) {
    // With the process id, the serial gives each call its own marker name, so a result left by an
    // earlier call is not read as this one's.
    static int serial = 0;
    std::string marker = "/tmp/vistarium-full-screen-bench-" +
                         std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    // The nanosecond difference divided by 1000 is written as microseconds. It goes to a .tmp name
    // first and is renamed when complete, so the polling below cannot open a half-written marker.
    std::string script = "s=$(date +%s%N); djpeg -scale 1/4 -outfile /dev/null '" + unix_photo +
                         "'; e=$(date +%s%N); echo $(( (e - s) / 1000 )) > " + marker +
                         ".tmp && mv " + marker + ".tmp " + marker;
    std::wstring line = L"Z:\\bin\\sh -c \"" + Utf8ToWide(script.c_str()) + L"\"";
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    // CreateProcessW may modify the command line, hence the writable buffer from line.data().
    if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // Closing the handles does not end the process. Completion is learnt from the marker file, not
    // from a process handle, which may be null here.
    if (process.hProcess) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    std::wstring path = L"Z:" + Utf8ToWide(marker.c_str());
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // Counts only the 2 ms sleeps, so the limit is 15,000 polls. The shell measures the time
    // itself, so the polling interval adds nothing to the result.
    for (int waited = 0; waited < 30000; waited += 2) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char text[32] = {};
            DWORD read = 0;
            ReadFile(file, text, sizeof text - 1, &read, nullptr);
            CloseHandle(file);
            // The handle was opened without delete sharing, so it has to be closed before the
            // marker can be deleted.
            DeleteFileW(path.c_str());
            // Microseconds to milliseconds: a marker holding 85000 returns 85.0.
            return std::atof(text) / 1000.0;
        }
        Sleep(2);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: full_screen_bench FOLDER UNIX_PHOTO [ROUNDS]\n");
        return 2;
    }
    g_folder = argv[1];
    if (!g_folder.empty() && g_folder.back() != '\\') g_folder += '\\';
    // At least 3 rounds; text that is not a number parses as 0 and so also gives 3.
    int rounds = argc > 3 ? std::max(3, std::atoi(argv[3])) : 7;
    WNDCLASSW owner_class = {};
    owner_class.lpfnWndProc = DefWindowProcW;
    owner_class.hInstance = GetModuleHandleW(nullptr);
    owner_class.lpszClassName = L"FullScreenBenchOwner";
    RegisterClassW(&owner_class);
    HWND owner = CreateWindowExW(0, L"FullScreenBenchOwner", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 0, 0, 800, 600, nullptr, nullptr, owner_class.hInstance, nullptr);
    std::vector<double> stepped, jumped, peer, step_ratio, jump_ratio;
    for (int round = 0; round < rounds + 1; ++round) {
        PhotoViewerHost host;
        host.count = Count;
        host.path = PathOf;
        PhotoViewer* viewer = OpenPhotoViewer(GetModuleHandleW(nullptr), owner, host, 0, -1, true);
        if (!viewer) return 1;
        PhotoViewerWaitPainted(viewer, 30000);  // photo 0 and its prefetched neighbour
        PhotoViewerStep(viewer, 1);
        // Has a pending paint handled at once instead of when the message queue runs empty.
        UpdateWindow(PhotoViewerWindow(viewer));
        PhotoViewerWaitPainted(viewer, 30000);
        // Must be read before the jump, because the jump's time is read from the same field.
        double step_ms = PhotoViewerState(viewer).step_to_paint_ms;
        double peer_step = PeerMs(argv[2]);
        PhotoViewerGoTo(viewer, kPhotos - 1);
        PhotoViewerWaitPainted(viewer, 30000);
        double jump_ms = PhotoViewerState(viewer).step_to_paint_ms;
        double peer_jump = PeerMs(argv[2]);
        ClosePhotoViewer(viewer);
        if (round == 0) continue;  // the warm-up round
        stepped.push_back(step_ms);
        jumped.push_back(jump_ms);
        peer.push_back(peer_step);
        peer.push_back(peer_jump);
        // djpeg runs right after each viewer action, so a ratio compares neighbouring runs: 50 ms
        // against 200 ms gives 0.25. A failed run enters as -1 instead of being divided by.
        step_ratio.push_back(peer_step > 0 ? step_ms / peer_step : -1);
        jump_ratio.push_back(peer_jump > 0 ? jump_ms / peer_jump : -1);
    }
    std::printf(
        "24 MP photos, %d rounds: Right to the prefetched next photo painted %.1f ms, End to a "
        "photo not "
        "prefetched %.0f ms; djpeg -scale 1/4 %.0f ms; ratios %.3f and %.2f\n",
        rounds, Median(stepped), Median(jumped), Median(peer), Median(step_ratio),
        Median(jump_ratio));
    DestroyWindow(owner);
    return 0;
}
