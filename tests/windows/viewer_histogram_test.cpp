// The image viewer and the histogram window under Wine: fitting and centring,
// the painted pixels (top row at the top, margins in the button-face colour),
// click notifications, the histogram's bars and its close-to-hide.
// Windows test group: controls (its suites run in one process under Wine)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/histogram_window_win.h"
#include "controls/image_viewer_win.h"
#include "codec/jpeg_file.h"
#include "codec/preview_decoder.h"
#include "metadata/photo_transform.h"
#include "support/test_paths.h"

namespace {

std::vector<std::pair<int, int>> g_commands;  // (id, code) posted to the test's parent window

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) g_commands.emplace_back(LOWORD(wparam), HIWORD(wparam));
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND MakeParent() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ViewerTestParent";
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"ViewerTestParent", L"parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           0, 0, 800, 600, nullptr, nullptr, wc.hInstance, nullptr);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A memory DC over a top-down 32-bit DIB whose pixels the test reads.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int width = 0;
    Canvas(int w, int h) : width(w) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        std::memset(bits, 0x5A, static_cast<size_t>(w) * h * 4);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    COLORREF At(int x, int y) const {
        uint32_t v = bits[y * width + x];
        return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
};

// A colour image, top half red and bottom half blue, in the preview layout.
void SetTwoColourImage(ImageViewer* viewer, int width, int height) {
    uint8_t* header = NewPreviewHeader();
    SetPreviewImage(header, width, height, 3);
    int64_t stride = PreviewStride(width, 3);
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride * height), 1));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels + y * stride + 3 * x;
            if (y < height / 2)
                p[2] = 255;
            else
                p[0] = 255;
        }
    ASSERT_TRUE(ViewerSetImage(viewer, pixels, header));
    std::free(header);
}

}  // namespace

TEST(ImageViewer, FitsCentresAndPaintsTheTopRowAtTheTop) {
    HWND parent = MakeParent();
    ASSERT_NE(parent, nullptr);
    ImageViewer viewer;
    CreateImageViewer(&viewer, GetModuleHandleW(nullptr), parent, 233, 0, 0, 0, 400, 300);
    ASSERT_NE(ViewerWindow(&viewer), nullptr);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    {
        Canvas empty(400, 300);
        ViewerPaintInto(&viewer, empty.dc);
        EXPECT_EQ(empty.At(0, 0), face);
        EXPECT_EQ(empty.At(399, 299), face);
    }
    SetTwoColourImage(&viewer, 750, 500);  // a 3000 x 2000 photo decoded at a quarter
    RECT r = ViewerImageRect(&viewer);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 17);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 266);
    Canvas canvas(400, 300);
    ViewerPaintInto(&viewer, canvas.dc);
    EXPECT_EQ(canvas.At(200, 16), face);
    EXPECT_EQ(canvas.At(200, 30), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(200, 270), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(200, 283), face);

    // Smaller than the pane: shown at its own size, centred, not enlarged.
    SetTwoColourImage(&viewer, 640, 480);
    viewer.client_width = 700;
    viewer.client_height = 500;
    r = ViewerImageRect(&viewer);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 670);
    EXPECT_EQ(r.bottom, 490);

    // Resizing keeps the image and fits it anew.
    SetWindowPos(ViewerWindow(&viewer), nullptr, 0, 0, 200, 300, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(viewer.client_width, 200);
    EXPECT_EQ(viewer.image_width, 640);
    r = ViewerImageRect(&viewer);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 150);

    ViewerClear(&viewer, true);
    EXPECT_EQ(viewer.pixels, nullptr);
    EXPECT_EQ(viewer.image_width, 0);
    EXPECT_FALSE(ViewerSetImage(&viewer, nullptr, nullptr));
    DestroyImageViewer(&viewer);
    EXPECT_EQ(ViewerWindow(&viewer), nullptr);
    DestroyWindow(parent);
}

TEST(ImageViewer, LoadsFilesAndReportsClicks) {
    HWND parent = MakeParent();
    ImageViewer viewer;
    CreateImageViewer(&viewer, GetModuleHandleW(nullptr), parent, 233, WS_EX_CLIENTEDGE, 0, 0, 404,
                      304);
    RECT client;
    GetClientRect(ViewerWindow(&viewer), &client);
    SendMessageW(ViewerWindow(&viewer), WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    EXPECT_EQ(viewer.client_width, 400);
    std::string fixture =
        std::string(VISTARIUM_SOURCE_DIR) + "/tests/fixtures/preview/baseline.jpg";
    if (fixture[0] == '/') fixture = "Z:" + fixture;
    EXPECT_TRUE(ViewerLoadFile(&viewer, fixture.c_str()));
    EXPECT_EQ(viewer.image_width, 101);  // smaller than the pane: full size
    EXPECT_EQ(viewer.bitmap.header.biBitCount, 24);
    int32_t h[4][kHistogramBins];
    EXPECT_TRUE(HistogramOfViewer(&viewer, h[0], h[1], h[2], h[3]));
    int total = 0;
    for (int i = 0; i < kHistogramBins; ++i) total += h[HistogramRed][i];
    EXPECT_EQ(total, 101 * 37);

    std::string dir = ScratchDir("viewer");
    std::string text = dir + "\\text.jpg";
    std::FILE* f = std::fopen(text.c_str(), "wb");
    std::fputs("not an image", f);
    std::fclose(f);
    EXPECT_FALSE(ViewerLoadFile(&viewer, text.c_str()));
    EXPECT_EQ(viewer.pixels, nullptr);
    EXPECT_FALSE(ViewerLoadFile(&viewer, ""));
    EXPECT_FALSE(ViewerLoadFile(&viewer, nullptr));
    EXPECT_FALSE(HistogramOfViewer(&viewer, h[0], h[1], h[2], h[3]));

    g_commands.clear();
    SendMessageW(ViewerWindow(&viewer), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(ViewerWindow(&viewer), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    Pump();
    ASSERT_EQ(g_commands.size(), 2u);
    EXPECT_EQ(g_commands[0], std::make_pair(233, 1));
    EXPECT_EQ(g_commands[1], std::make_pair(233, 2));
    DestroyImageViewer(&viewer);
    DestroyWindow(parent);
}

// A photo stored sideways with Orientation 6 is shown upright: its painted
// pixels match those of the photo turned losslessly and stored upright, and
// it is shown as stored with the setting off.
TEST(ImageViewer, ShowsAnOrientationSixPhotoUpright) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    HWND parent = MakeParent();
    ImageViewer viewer;
    CreateImageViewer(&viewer, GetModuleHandleW(nullptr), parent, 233, 0, 0, 0, 400, 300);
    std::string sideways = corpus + "/orientation/portrait_6.jpg";
    std::string upright = ScratchDir("viewer-upright") + "\\upright.jpg";
    JpegFile* file = CreateJpegFile();
    // Trimmed, the turned photo is 448 x 600, its first column the second of the upright one.
    ASSERT_EQ(TransformPhoto(file, sideways.c_str(), upright.c_str(), kUprightOnly,
                             {true, EdgeBlocks::Trim}),
              PhotoResult::Turned);
    DestroyJpegFile(file);
    viewer.upright = true;
    ASSERT_TRUE(ViewerLoadFile(&viewer, upright.c_str()));
    EXPECT_EQ(viewer.image_width, 224);  // at one half
    EXPECT_EQ(viewer.image_height, 300);
    Canvas expected(400, 300);
    ViewerPaintInto(&viewer, expected.dc);

    ASSERT_TRUE(ViewerLoadFile(
        &viewer, sideways.c_str()));  // stored 600 x 450, decoded for a 300 x 400 pane
    EXPECT_EQ(viewer.image_width, 225);
    EXPECT_EQ(viewer.image_height, 300);
    Canvas shown(400, 300);
    ViewerPaintInto(&viewer, shown.dc);
    long long difference = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            COLORREF a = expected.At(x, y), b = shown.At(x, y);
            difference += std::abs(GetRValue(a) - GetRValue(b)) +
                          std::abs(GetGValue(a) - GetGValue(b)) +
                          std::abs(GetBValue(a) - GetBValue(b));
        }
    EXPECT_LT(static_cast<double>(difference) / (400 * 300 * 3), 2.0);

    viewer.upright = false;
    ASSERT_TRUE(ViewerLoadFile(&viewer, sideways.c_str()));
    EXPECT_EQ(viewer.image_width, 600);
    EXPECT_EQ(viewer.image_height, 450);
    DestroyImageViewer(&viewer);
    DestroyWindow(parent);
}

TEST(HistogramWindowTest, GraphsBarsAndCloseToHide) {
    HWND owner = MakeParent();
    HistogramWindow histogram;
    CreateHistogramWindow(&histogram, GetModuleHandleW(nullptr), owner, 255, "Histogram");
    ASSERT_NE(histogram.window, nullptr);
    EXPECT_FALSE(IsWindowVisible(histogram.window));
    RECT client;
    GetClientRect(histogram.window, &client);
    EXPECT_EQ(client.right, 264);
    EXPECT_EQ(client.bottom, 288);

    int32_t h[4][kHistogramBins] = {};
    h[HistogramRed][128] = 1000;
    h[HistogramLuminance][0] = 5000;
    SetHistogramData(&histogram, h[0], h[1], h[2], h[3]);
    EXPECT_EQ(histogram.graphs[0][128], 85333);
    EXPECT_EQ(histogram.maxima[1], 0);
    Canvas canvas(264, 288);
    HistogramPaintInto(&histogram, canvas.dc);
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(canvas.At(3, 3), RGB(0, 0, 0));      // frame of the red graph
    EXPECT_EQ(canvas.At(132, 5), RGB(255, 0, 0));  // bin 128: 63 rows high, rows 5 to 68
    EXPECT_EQ(canvas.At(132, 68), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(132, 4), white);
    EXPECT_EQ(canvas.At(133, 36), RGB(255, 0, 0));  // bin 129: 32 rows
    EXPECT_EQ(canvas.At(133, 35), white);
    EXPECT_EQ(canvas.At(132, 72 + 68), white);  // the green graph is empty: its frame only
    EXPECT_EQ(canvas.At(3, 72 + 3), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(4 + 2, 216 + 5), RGB(128, 128, 128));  // clipped blacks at the full 63
    EXPECT_EQ(canvas.At(4 + 3, 216 + 36), RGB(128, 128, 128));
    EXPECT_EQ(canvas.At(4 + 3, 216 + 35), white);

    SetHistogramTitle(&histogram,
                      "Histogram [\xC4\x8D"
                      "ebela.jpg]");
    wchar_t title[64] = {};
    GetWindowTextW(histogram.window, title, 64);
    EXPECT_STREQ(title,
                 L"Histogram [\x010D"
                 L"ebela.jpg]");

    ShowHistogramWindow(&histogram, true);
    EXPECT_TRUE(IsWindowVisible(histogram.window));
    EXPECT_TRUE(GetWindowLongW(histogram.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    g_commands.clear();
    SendMessageW(histogram.window, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_NE(histogram.window, nullptr);  // hidden, not destroyed
    EXPECT_FALSE(IsWindowVisible(histogram.window));
    EXPECT_EQ(histogram.visible, 0);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0], std::make_pair(255, 1));
    DestroyHistogramWindow(&histogram);
    EXPECT_EQ(histogram.window, nullptr);

    // A window made after the first is gone still erases its background in
    // the button-face colour (the class outlives the first window).
    HistogramWindow again;
    CreateHistogramWindow(&again, GetModuleHandleW(nullptr), owner, 255, "Histogram");
    ASSERT_NE(again.window, nullptr);
    Canvas background(264, 288);
    SendMessageW(again.window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(background.dc), 0);
    EXPECT_EQ(background.At(10, 10), GetSysColor(COLOR_BTNFACE));
    DestroyHistogramWindow(&again);
    DestroyWindow(owner);
}

// At any DPI the window and its graphs are the 96-DPI layout scaled: the
// client size, the frames and each bin's bar as wide and as high as scaled.
TEST(HistogramWindowTest, ScalesWithTheDpi) {
    HWND owner = MakeParent();
    HistogramWindow histogram;
    CreateHistogramWindow(&histogram, GetModuleHandleW(nullptr), owner, 255, "Histogram");
    ASSERT_NE(histogram.window, nullptr);
    int32_t h[4][kHistogramBins] = {};
    h[HistogramRed][128] = 1000;  // 63 rows high at 96 DPI, bin 129 32 rows
    h[HistogramLuminance][0] = 5000;
    SetHistogramData(&histogram, h[0], h[1], h[2], h[3]);
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), red = RGB(255, 0, 0);
    for (int dpi : {144, 120, 192, 96}) {
        SCOPED_TRACE(dpi);
        auto s = [dpi](int value) { return MulDiv(value, dpi, 96); };
        SetHistogramDpi(&histogram, dpi);
        RECT client;
        GetClientRect(histogram.window, &client);
        EXPECT_EQ(client.right, s(264));
        EXPECT_EQ(client.bottom, s(288));
        Canvas canvas(s(264), s(288));
        HistogramPaintInto(&histogram, canvas.dc);
        EXPECT_EQ(canvas.At(s(3), s(3)), black);  // the red graph's frame, both corners
        EXPECT_EQ(canvas.At(s(261) - 1, s(70) - 1), black);
        EXPECT_EQ(canvas.At(s(3), s(216 + 3)), black);  // the luminance graph's
        for (int x = s(132); x < s(133); ++x) {         // bin 128: every column of its bar
            EXPECT_EQ(canvas.At(x, s(5)), red) << x;
            EXPECT_EQ(canvas.At(x, s(69) - 1), red) << x;
            EXPECT_EQ(canvas.At(x, s(5) - 1), white) << x;
        }
        EXPECT_EQ(canvas.At(s(133), s(36)), red);  // bin 129
        EXPECT_EQ(canvas.At(s(133), s(36) - 1), white);
        EXPECT_EQ(canvas.At(s(6), s(216 + 5)), RGB(128, 128, 128));
    }
    DestroyHistogramWindow(&histogram);
    DestroyWindow(owner);
}
