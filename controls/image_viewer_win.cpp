// The preview pane window (Win32 user interface).
#include "controls/image_viewer_win.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "codec/histogram.h"
#include "codec/orientation.h"
#include "codec/preview_decoder.h"
#include "metadata/exif_orientation.h"

namespace {

// Holds one decoded image and paints it with its margins into a child window. Loading reads the
// photo's orientation first, decodes for the pane's size, turns the pixels if needed and hands the
// buffer to the viewer, which frees it when the image is replaced or cleared. Scaling and painting
// rely on a client size kept in the record and updated by WM_SIZE. The window finds its record
// through its extra bytes, and clicks are posted to the parent as WM_COMMAND.
const wchar_t kViewerClass[] = L"ImageViewerClass";

ImageViewer* ViewerOf(HWND window) {
    return reinterpret_cast<ImageViewer*>(GetWindowLongPtrW(window, 0));
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    ImageViewer* viewer = ViewerOf(window);
    // Also taken for the messages sent during creation, before the address is stored.
    if (viewer == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // painting covers every pixel
        case WM_SIZE: {
            RECT client;
            GetClientRect(window, &client);
            viewer->client_width = client.right;
            viewer->client_height = client.bottom;
            // The image is centred, so any change of size moves it, and the whole area has to be
            // painted anew.
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (HDC dc = BeginPaint(window, &paint)) ViewerPaintInto(viewer, dc);
            EndPaint(window, &paint);
            return 0;
        }
        // A double click begins with an ordinary button press, so the parent gets kViewerClicked
        // before kViewerDoubleClicked.
        case WM_LBUTTONDOWN:
            PostMessageW(viewer->parent, WM_COMMAND, MAKEWPARAM(viewer->control_id, kViewerClicked),
                         reinterpret_cast<LPARAM>(window));
            break;
        case WM_LBUTTONDBLCLK:
            PostMessageW(viewer->parent, WM_COMMAND,
                         MAKEWPARAM(viewer->control_id, kViewerDoubleClicked),
                         reinterpret_cast<LPARAM>(window));
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// UpdateWindow paints at once instead of waiting for the message loop, so the change is on the
// screen when the caller goes on.
void Repaint(ImageViewer* viewer) {
    if (viewer->window != nullptr) {
        InvalidateRect(viewer->window, nullptr, FALSE);
        UpdateWindow(viewer->window);
    }
}

}  // namespace

// The record is overwritten without freeing pixels, so it must not hold an image on entry. upright
// is reset to false too and has to be set after this call. A failed creation shows as a null
// window in the returned record.
ImageViewer* CreateImageViewer(ImageViewer* viewer, HINSTANCE instance, HWND parent, int id,
                               DWORD ex_style, int x, int y, int width, int height) {
    *viewer = ImageViewer{};
    viewer->instance = instance;
    viewer->parent = parent;
    viewer->control_id = id;
    // The outer size stands in for the client size until a WM_SIZE reaches the record.
    viewer->client_width = width;
    viewer->client_height = height;
    viewer->background.Reset(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    WNDCLASSW wc{};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK.
    wc.style = CS_NOCLOSE | CS_DBLCLKS;
    wc.lpfnWndProc = ViewerProc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // the record's address (a 64-bit pointer needs 8 bytes)
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kViewerClass;
    RegisterClassW(&wc);  // fails harmlessly when the class exists
    viewer->window = CreateWindowExW(
        ex_style, kViewerClass, L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (viewer->window != nullptr)
        SetWindowLongPtrW(viewer->window, 0, reinterpret_cast<LONG_PTR>(viewer));
    return viewer;
}

void DestroyImageViewer(ImageViewer* viewer) {
    if (viewer->window != nullptr) {
        // Cut before destruction, so the last messages do not reach a record that is being taken
        // down.
        SetWindowLongPtrW(viewer->window, 0, 0);
        DestroyWindow(viewer->window);
    }
    viewer->window = nullptr;
    ViewerClear(viewer, false);
    viewer->background.Reset();
}

void ShowImageViewer(ImageViewer* viewer, bool show) {
    if (viewer->window != nullptr) ShowWindow(viewer->window, show ? SW_SHOW : SW_HIDE);
}

HWND ViewerWindow(const ImageViewer* viewer) {
    return viewer->window;
}

namespace {

// Turns decoded pixels in place of the old buffer and fixes the header's size.
void TurnDecodedImage(TransformFlags turn, uint8_t* header, uint8_t** pixels) {
    BITMAPINFOHEADER info;
    // Copied out and back in, because the byte block need not be aligned for a BITMAPINFOHEADER.
    std::memcpy(&info, header, sizeof info);
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* turned = TransformPixels(*pixels, info.biWidth, info.biHeight, info.biBitCount / 8,
                                      turn, &width, &height);
    // The header has not been touched yet, so the old pixels and their size still agree.
    if (turned == nullptr) return;  // short of memory: shown as stored
    std::free(*pixels);
    *pixels = turned;
    info.biWidth = width;
    info.biHeight = height;
    // Zero is allowed for uncompressed bitmaps and is kept. Otherwise rows are padded to four
    // bytes: 101 pixels at 24 bits are 303 bytes, rounded up to 304.
    if (info.biSizeImage != 0)
        info.biSizeImage = static_cast<DWORD>(((width * (info.biBitCount / 8) + 3) & ~3) * height);
    std::memcpy(header, &info, sizeof info);
}

}  // namespace

bool ViewerLoadFile(ImageViewer* viewer, const char* path) {
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    // Checked first, so that neither the orientation reader nor the decoder gets a null or empty
    // path.
    bool named = path != nullptr && path[0] != '\0';
    TransformFlags turn =
        named && viewer->upright ? UprightFlags(ReadPhotoOrientation(path)) : TransformFlags{};
    // A photo that will be transposed is decoded for the exchanged pane.
    int32_t target_width = turn.transpose ? viewer->client_height : viewer->client_width;
    // For a pane of 300 x 200, a photo to be transposed is decoded for 200 x 300 and fits the pane
    // once turned.
    int32_t target_height = turn.transpose ? viewer->client_width : viewer->client_height;
    if (named && DecodePreview(path, target_width, target_height, &header, &pixels)) {
        if (!IsIdentity(turn)) TurnDecodedImage(turn, header, &pixels);
        // The viewer owns the pixels from here on, which is why the header alone is freed below.
        ViewerSetImage(viewer, pixels, header);
        std::free(header);  // the viewer keeps its own copy
        return true;
    }
    // Freeing null does nothing, so this works whether or not the failed decode left buffers
    // behind.
    std::free(header);
    std::free(pixels);
    ViewerClear(viewer, true);
    return false;
}

bool ViewerSetImage(ImageViewer* viewer, uint8_t* pixels, const uint8_t* header) {
    // On false the caller still owns pixels.
    if (pixels == nullptr || header == nullptr) return false;
    // Frees the previous buffer, so pixels must not be the one the viewer already holds. No
    // repaint here, which spares a flash of the empty pane between two images.
    ViewerClear(viewer, false);
    std::memcpy(&viewer->bitmap.header, header, sizeof viewer->bitmap.header);
    const BITMAPINFOHEADER& h = viewer->bitmap.header;
    DWORD colors = h.biClrUsed;
    // In a bitmap header, zero colours used means the full palette for its depth: 256 entries at 8
    // bits. At 24 bits the count stays 0 and no table is copied.
    if (colors == 0 && h.biBitCount <= 8) colors = 1u << h.biBitCount;
    // Keeps the copy within the record's 256 entries.
    if (colors > 256) colors = 256;
    std::memcpy(viewer->bitmap.colors, header + sizeof(BITMAPINFOHEADER), colors * sizeof(RGBQUAD));
    viewer->pixels = pixels;
    viewer->image_width = h.biWidth;
    viewer->image_height = h.biHeight;
    Repaint(viewer);
    return true;
}

void ViewerClear(ImageViewer* viewer, bool repaint) {
    std::free(viewer->pixels);
    viewer->pixels = nullptr;
    // Together with the zero sizes below this marks the viewer as empty, and ViewerImageRect then
    // gives an empty rectangle.
    std::memset(&viewer->bitmap, 0, sizeof viewer->bitmap);
    viewer->image_width = viewer->image_height = 0;
    if (repaint) Repaint(viewer);
}

RECT ViewerImageRect(const ImageViewer* viewer) {
    int w = 0;
    int h = 0;
    if (viewer->pixels != nullptr && viewer->image_width > 0 && viewer->image_height > 0) {
        float scale_x =
            static_cast<float>(viewer->client_width) / static_cast<float>(viewer->image_width);
        float scale_y =
            static_cast<float>(viewer->client_height) / static_cast<float>(viewer->image_height);
        // The smaller factor lets both sides fit. A 1600 x 900 image in a 400 x 300 pane has
        // factors 0.25 and 0.33; with 0.25 it becomes 400 x 225, placed at y = 37.
        float scale = scale_x < scale_y ? scale_x : scale_y;
        if (scale > 1.0f) scale = 1.0f;  // shrink to fit, never enlarge
        w = static_cast<int>(static_cast<float>(viewer->image_width) * scale);
        h = static_cast<int>(static_cast<float>(viewer->image_height) * scale);
    }
    // Without an image this is an empty rectangle in the middle of the pane.
    int x0 = (viewer->client_width - w) >> 1;
    int y0 = (viewer->client_height - h) >> 1;
    return RECT{x0, y0, x0 + w, y0 + h};
}

void ViewerPaintInto(const ImageViewer* viewer, HDC dc) {
    RECT image = ViewerImageRect(viewer);
    const int cw = viewer->client_width;
    const int ch = viewer->client_height;
    if (image.right > image.left && image.bottom > image.top) {
        // The rows are stored top row first: paint them through a top-down
        // copy of the header (negative height) with a plain source rectangle.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[256];
        } top_down;
        // The stored header keeps its positive height; the sign is changed in the copy alone.
        std::memcpy(&top_down, &viewer->bitmap, sizeof top_down);
        top_down.header.biHeight = -viewer->image_height;
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);  // required after choosing HALFTONE
        StretchDIBits(dc, image.left, image.top, image.right - image.left, image.bottom - image.top,
                      0, 0, viewer->image_width, viewer->image_height, viewer->pixels,
                      reinterpret_cast<const BITMAPINFO*>(&top_down), DIB_RGB_COLORS, SRCCOPY);
    }
    // The system brush steps in when the viewer's own could not be created.
    HBRUSH brush = viewer->background ? viewer->background.Get() : GetSysColorBrush(COLOR_BTNFACE);
    // The left and right margins take the full height, the other two just the image's width, so no
    // pixel is filled twice. With an empty image rectangle, left and right meet in the middle and
    // cover the whole pane.
    RECT left{0, 0, image.left, ch};
    RECT right{image.right, 0, cw, ch};
    RECT top{image.left, 0, image.right, image.top};
    RECT bottom{image.left, image.bottom, image.right, ch};
    for (const RECT& r : {left, right, top, bottom})
        if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, brush);
}

bool HistogramOfViewer(const ImageViewer* viewer, int32_t* red, int32_t* green, int32_t* blue,
                       int32_t* luminance) {
    // Bytes per pixel come from the header, which is all zero without an image, as are the sizes
    // and the pixel pointer.
    return ComputeHistogram(viewer->image_width, viewer->image_height,
                            viewer->bitmap.header.biBitCount / 8, viewer->pixels, red, green, blue,
                            luminance);
}
