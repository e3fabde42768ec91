// The full-screen viewer (Win32 user interface).
//
// A worker thread decodes: at the smallest scale of the decoder (1/8, 1/4,
// 1/2 or 1) whose picture still fills the window, or, zoomed in, still gives
// a photo pixel at least one screen pixel; turned upright; and for the fitted
// view also area-averaged to the window's size, so that painting is one copy.
// After the stepped photo it decodes the next and the previous one in the
// stepping direction. A step drops the requests still queued, so a burst of
// keys decodes only the photo it ends on. Zoomed out between fit and 100 %
// the picture is area-averaged to the zoom on the window's thread; zoomed in
// past one picture pixel a screen pixel it is enlarged by repeating pixels.
#include "controls/photo_viewer_win.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "codec/jpeg_stream.h"
#include "codec/orientation.h"
#include "codec/preview_frame.h"
#include "codec/preview_decoder.h"
#include "codec/resample.h"
#include "metadata/exif_orientation.h"

namespace {

// Runs a full-screen window with one or two panes whose photos are decoded by a worker thread.
// Refresh is the hub: it gives the panes the best cached pictures, queues requests for what is
// missing and invalidates the window. The worker takes a request, decodes it without holding the
// lock, adds the result to the cache and posts a message that leads back to Refresh. View state
// belongs to the window's thread, while queue, cache and decode records are guarded by the mutex.
// Finished decodes are constant and shared, so a pane can keep one the cache has dropped.
constexpr const wchar_t* kViewerClass = L"VistariumPhotoViewer";
// Carries no data: its handler calls Refresh, which looks in the cache for whatever has arrived.
constexpr UINT kDecodedMessage = WM_APP + 0x51;
// Counts decodes, not photos: one photo can be present at several scales or fitted sizes.
constexpr size_t kCachedPictures = 8;
// The upper limit in SetZoom, in screen pixels per photo pixel.
constexpr double kMostZoom = 16.0;

// Pixels of three bytes in rows of stride bytes. DrawPicture hands the rows to GDI, which expects
// them padded to a multiple of four. An empty bgr means there is no picture.
struct Picture {
    int width = 0;
    int height = 0;
    int64_t stride = 0;
    std::vector<uint8_t> bgr;  // top row first
};

// One decode of one photo.
struct Decoded {
    std::string path;
    // 1, 2, 4 or 8 when the viewer's own requests are decoded; it stays 0 if the photo's frame
    // could not be read.
    int divisor = 0;
    // The pane size asked for, not the size of the fitted picture, so that IsFittedFor can compare
    // it with a pane.
    int fit_width = 0;  // the window size it was fitted to, 0 when not
    int fit_height = 0;
    int photo_width = 0;  // the upright photo at full size
    int photo_height = 0;
    // Failures are cached like pictures, which keeps Refresh from requesting the same unreadable
    // photo again and again.
    bool failed = false;
    Picture picture;  // upright, at 1 / divisor
    Picture fitted;   // the picture fitted to fit_width x fit_height
};

// Comes in two kinds: for the fit view divisor is 0 and the pane size is given; for a zoomed view
// the divisor is given and both sizes are 0.
struct Request {
    std::string path;
    int divisor;  // 0: the scale that fills fit_width x fit_height
    int fit_width;
    int fit_height;
};

struct Pane {
    int index = -1;
    std::shared_ptr<const Decoded> image;
    // The picture area-averaged to the display scale, when below one.
    std::shared_ptr<const Decoded> scaled_from;
    // In screen pixels per pixel of the decoded picture, not of the photo, so it differs from zoom
    // when the divisor is above 1.
    double scaled_for = 0;
    Picture scaled;
};

}  // namespace

// The members before the mutex belong to the window's thread, apart from window and upright, which
// the worker reads as well; both are set before it starts.
struct PhotoViewer {
    HWND window = nullptr;
    HWND owner = nullptr;
    PhotoViewerHost host;
    bool upright = true;
    Pane panes[2];
    int pane_count = 1;
    int stepped = 0;  // the pane that steps: the second side by side
    int direction = 1;
    bool fit = true;
    double zoom = 1;  // screen pixels per photo pixel, when not fit
    // The photo point at the middle of the pane, as a fraction of the photo's width, so it still
    // holds when a picture of another scale replaces the present one. Both panes share it.
    double centre_x = 0.5;
    double centre_y = 0.5;
    bool facts = false;
    std::string facts_text;
    bool dragging = false;
    POINT drag_from = {};
    // When the current view was asked for; OnPaint measures step_to_paint_ms from here.
    ULONGLONG step_tick = 0;
    // False from a change of view until the stepped pane has been painted with the picture that
    // view wants.
    bool painted = false;
    double step_to_paint_ms = -1;
    // Shared with the worker.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> requests;
    std::vector<std::shared_ptr<const Decoded>> cache;  // the most recent last
    // Covers the time in which a request has left the queue but its result is not yet in the
    // cache.
    bool busy = false;
    bool stop = false;
    int64_t decodes = 0;
    std::vector<std::string> decoded_paths;
    std::thread worker;
};

namespace {

// Null until OpenPhotoViewer has stored the address and again once ClosePhotoViewer has cleared
// it.
PhotoViewer* ViewerOf(HWND window) {
    return reinterpret_cast<PhotoViewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The decoded rows as upright blue-green-red.
bool UprightPicture(const uint8_t* header, const uint8_t* pixels, int orientation, Picture* out) {
    DibHeader dib;
    std::memcpy(&dib, header, sizeof dib);
    // Three channels are copied as they are; anything else is read as one grey byte per pixel and
    // spread over three below.
    int channels = dib.bit_count / 8;
    int64_t stride = PreviewStride(dib.width, channels);
    Picture colour;
    colour.width = dib.width;
    colour.height = dib.height;
    colour.stride = PreviewStride(dib.width, 3);
    if (channels == 3) {
        // Copies whole rows, padding included, since source and target have the same stride here.
        colour.bgr.assign(pixels, pixels + stride * dib.height);
    } else {
        colour.bgr.resize(static_cast<size_t>(colour.stride * dib.height));
        for (int y = 0; y < dib.height; ++y)
            for (int x = 0; x < dib.width; ++x) {
                uint8_t v = pixels[stride * y + x];
                uint8_t* p = &colour.bgr[static_cast<size_t>(colour.stride * y + 3 * x)];
                p[0] = p[1] = p[2] = v;
            }
    }
    TransformFlags flags = UprightFlags(orientation);
    if (IsIdentity(flags)) {
        *out = std::move(colour);
        return true;
    }
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* turned =
        TransformPixels(colour.bgr.data(), colour.width, colour.height, 3, flags, &width, &height);
    if (!turned) return false;
    out->width = width;
    out->height = height;
    out->stride = PreviewStride(width, 3);
    // TransformPixels returns a buffer of its own, so it is copied into the vector and then freed.
    out->bgr.assign(turned, turned + out->stride * height);
    std::free(turned);
    return true;
}

// The frame size of a photo; false when it has no frame the decoder reads.
bool FrameSize(const char* path, int* width, int* height) {
    std::FILE* file = OpenFileUtf8(path, "rb");
    if (!file) return false;
    // The reader's block buffer is large: on the heap.
    auto* source = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
    PreviewFrame frame;
    bool found = false;
    if (source) {
        JpegStreamBegin(source, file);
        found = ReadPreviewFrame(source, &frame) == PreviewDecoded;
        // The stream is ended before the file it reads from is closed.
        JpegStreamEnd(source);
        std::free(source);
    }
    std::fclose(file);
    *width = frame.width;
    *height = frame.height;
    return found && frame.width > 0 && frame.height > 0;
}

// Runs on the worker without the lock, so it works from its arguments alone and not from the
// viewer. It returns a result in every case; trouble shows in failed.
std::shared_ptr<const Decoded> Decode(const Request& request, bool upright) {
    auto decoded = std::make_shared<Decoded>();
    decoded->path = request.path;
    decoded->fit_width = request.fit_width;
    decoded->fit_height = request.fit_height;
    int width = 0;
    int height = 0;
    if (!FrameSize(request.path.c_str(), &width, &height)) {
        decoded->failed = true;
        return decoded;
    }
    int orientation = upright ? ReadPhotoOrientation(request.path.c_str()) : 1;
    // The EXIF orientations 5 to 8 exchange width and height.
    bool turned = orientation >= 5;
    decoded->photo_width = turned ? height : width;
    decoded->photo_height = turned ? width : height;
    int divisor = request.divisor;
    if (divisor == 0) {
        // The smallest scale whose picture still covers the fitted photo.
        int fitted_width = 0;
        int fitted_height = 0;
        FitInBox(decoded->photo_width, decoded->photo_height, request.fit_width, request.fit_height,
                 false, &fitted_width, &fitted_height);
        divisor = 1;
        // A 6000 x 4000 photo in a 1920 x 1080 pane is fitted to 1620 x 1080. Half size, 3000 x
        // 2000, still covers that, while a quarter, 1500 x 1000, does not, so the divisor is 2.
        while (divisor < 8 && decoded->photo_width / (divisor * 2) >= fitted_width &&
               decoded->photo_height / (divisor * 2) >= fitted_height)
            divisor *= 2;
    }
    decoded->divisor = divisor;
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    bool damaged = false;
    PreviewStatus status =
        DecodeOwnPreview(request.path.c_str(), -1, -1, divisor, &header, &pixels, &damaged);
    if (status != PreviewDecoded || !header || !pixels ||
        !UprightPicture(header, pixels, orientation, &decoded->picture))
        decoded->failed = true;
    // Freed on success and failure alike: UprightPicture has made its own copy by now.
    std::free(header);
    std::free(pixels);
    // Zoomed requests carry no pane size and get no fitted picture.
    if (!decoded->failed && request.fit_width > 0) {
        int fitted_width = 0;
        int fitted_height = 0;
        FitInBox(decoded->photo_width, decoded->photo_height, request.fit_width, request.fit_height,
                 false, &fitted_width, &fitted_height);
        Picture& fitted = decoded->fitted;
        fitted.width = fitted_width;
        fitted.height = fitted_height;
        fitted.stride = PreviewStride(fitted_width, 3);
        fitted.bgr.resize(static_cast<size_t>(fitted.stride * fitted_height));
        const Picture& picture = decoded->picture;
        if (!ResamplePixels(picture.bgr.data(), picture.width, picture.height, picture.stride, 3,
                            fitted.bgr.data(), fitted_width, fitted_height, fitted.stride))
            fitted = Picture{};
    }
    return decoded;
}

}  // namespace

namespace {

void Work(PhotoViewer* viewer) {
    for (;;) {
        Request request;
        bool upright = true;
        {
            std::unique_lock<std::mutex> lock(viewer->mutex);
            // The condition is tested under the lock, so neither a spurious wake-up nor a
            // notification sent before the wait causes harm.
            viewer->wake.wait(lock, [&] { return viewer->stop || !viewer->requests.empty(); });
            // Requests still queued are abandoned.
            if (viewer->stop) return;
            request = std::move(viewer->requests.front());
            viewer->requests.pop_front();
            // Set under the same lock as the removal, so PhotoViewerWaitPainted cannot find the
            // queue empty and the worker idle while a request is in hand.
            viewer->busy = true;
            upright = viewer->upright;
        }
        // Done outside the lock, so the window's thread can go on reading the cache and queueing
        // during a long decode.
        std::shared_ptr<const Decoded> decoded = Decode(request, upright);
        HWND window = nullptr;
        {
            std::lock_guard<std::mutex> lock(viewer->mutex);
            viewer->busy = false;
            ++viewer->decodes;
            viewer->decoded_paths.push_back(request.path);
            viewer->cache.push_back(decoded);
            // Drops the decode that finished longest ago, whether or not it was used since. A pane
            // showing it keeps it alive through its own pointer.
            if (viewer->cache.size() > kCachedPictures) viewer->cache.erase(viewer->cache.begin());
            window = viewer->window;
        }
        // Posting hands the rest to the window's thread; the worker itself does not touch the
        // panes.
        if (window) PostMessageW(window, kDecodedMessage, 0, 0);
    }
}

// The pane rectangles of the client area: the whole, or its two halves.
RECT PaneRect(const PhotoViewer* viewer, int pane) {
    RECT client = {};
    GetClientRect(viewer->window, &client);
    if (viewer->pane_count == 1) return client;
    // For a client area 1920 wide the halves are 0 to 959 and 961 to 1920, right edges excluded,
    // which leaves a black line two pixels wide.
    int middle = (client.left + client.right) / 2;
    RECT half = client;
    if (pane == 0)
        half.right = middle - 1;
    else
        half.left = middle + 1;
    return half;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// The fit zoom of an image in a pane: the whole photo, at most 100 %.
double FitZoom(const Decoded& image, const RECT& pane) {
    // The photo size is 0 when its frame could not be read; this avoids dividing by it.
    if (image.photo_width <= 0 || image.photo_height <= 0) return 1;
    double zoom = std::min(static_cast<double>(Width(pane)) / image.photo_width,
                           static_cast<double>(Height(pane)) / image.photo_height);
    return std::min(zoom, 1.0);
}

// The divisor the zoom needs: one picture pixel at most one screen pixel.
int NeededDivisor(double zoom) {
    // At zoom 0.3 the divisor becomes 2, since 0.3 * 2 is within 1 but 0.3 * 4 is not. The small
    // tolerance keeps a zoom that rounding left just above 0.5 at divisor 2.
    int divisor = 1;
    while (divisor < 8 && zoom * divisor * 2 <= 1.0 + 1e-9) divisor *= 2;
    return divisor;
}

bool IsFittedFor(const Decoded& image, const RECT& pane) {
    return image.fit_width == Width(pane) && image.fit_height == Height(pane) &&
           !image.fitted.bgr.empty();
}

// The best picture of the cache for a pane as the view stands: fitted to its
// size in the fit view, else the one of the needed scale or finer; failing
// that any picture of the photo. *good is set when it is the one wanted.
std::shared_ptr<const Decoded> BestCached(PhotoViewer* viewer, const std::string& path,
                                          const RECT& pane, bool* good) {
    std::lock_guard<std::mutex> lock(viewer->mutex);
    std::shared_ptr<const Decoded> any;
    *good = false;
    // Newest first, so a later decode wins over an older one that would also do.
    for (auto it = viewer->cache.rbegin(); it != viewer->cache.rend(); ++it) {
        const std::shared_ptr<const Decoded>& image = *it;
        if (image->path != path) continue;
        // Counts as the wanted result, because asking again would not improve it.
        if (image->failed) {
            *good = true;
            return image;
        }
        // A smaller divisor means a finer picture, so one decoded for a closer zoom also serves
        // after zooming out.
        bool wanted =
            viewer->fit ? IsFittedFor(*image, pane) : image->divisor <= NeededDivisor(viewer->zoom);
        if (wanted) {
            *good = true;
            return image;
        }
        // The finest of the unsuitable ones, to be shown until the right one is ready.
        if (!any || image->divisor < any->divisor) any = image;
    }
    return any;
}

void QueueRequest(PhotoViewer* viewer, const Request& request, bool front) {
    {
        std::lock_guard<std::mutex> lock(viewer->mutex);
        // Refresh runs often with nothing changed, so a request already waiting is not queued a
        // second time.
        for (const Request& queued : viewer->requests)
            if (queued.path == request.path && queued.divisor == request.divisor &&
                queued.fit_width == request.fit_width && queued.fit_height == request.fit_height)
                return;
        // Front is for photos on the screen, back for neighbours decoded ahead.
        if (front)
            viewer->requests.push_front(request);
        else
            viewer->requests.push_back(request);
    }
    viewer->wake.notify_one();
}

// Used for photos decoded ahead. A failed one counts as cached, so that it is not queued on every
// Refresh.
bool IsCachedFit(PhotoViewer* viewer, const std::string& path, const RECT& pane) {
    std::lock_guard<std::mutex> lock(viewer->mutex);
    for (const auto& image : viewer->cache)
        if (image->path == path && (image->failed || IsFittedFor(*image, pane))) return true;
    return false;
}

std::string PathOf(PhotoViewer* viewer, int index) {
    if (!viewer->host.path || index < 0) return "";
    return viewer->host.path(viewer->host.user, index);
}

// Without a count callback the list counts as empty, and stepping does nothing.
int CountOf(PhotoViewer* viewer) {
    return viewer->host.count ? viewer->host.count(viewer->host.user) : 0;
}

// Gives each pane the best picture there is and asks the worker for what is
// missing; once the stepped photo has its picture, for the next and the
// previous photo in the stepping direction.
void Refresh(PhotoViewer* viewer) {
    // Photos are decoded ahead only once every pane has its wanted picture, so that this work does
    // not delay what is on the screen.
    bool all_good = true;
    for (int p = 0; p < viewer->pane_count; ++p) {
        Pane& pane = viewer->panes[p];
        std::string path = PathOf(viewer, pane.index);
        if (path.empty()) {
            pane.image.reset();
            continue;
        }
        RECT rect = PaneRect(viewer, p);
        bool good = false;
        std::shared_ptr<const Decoded> best = BestCached(viewer, path, rect, &good);
        // If nothing is cached, the pane keeps what it has. That is still the same photo, because
        // ShowIndex clears the image when the index changes.
        if (best) pane.image = best;
        if (!good) {
            all_good = false;
            Request request = viewer->fit ? Request{path, 0, Width(rect), Height(rect)}
                                          : Request{path, NeededDivisor(viewer->zoom), 0, 0};
            QueueRequest(viewer, request, true);
        }
    }
    if (all_good && viewer->fit) {
        Pane& pane = viewer->panes[viewer->stepped];
        RECT rect = PaneRect(viewer, viewer->stepped);
        int count = CountOf(viewer);
        // The photo next in the stepping direction is queued first and so decoded first.
        for (int delta : {viewer->direction, -viewer->direction}) {
            int index = pane.index + delta;
            if (index < 0 || index >= count) continue;
            std::string path = PathOf(viewer, index);
            if (!path.empty() && !IsCachedFit(viewer, path, rect))
                QueueRequest(viewer, {path, 0, Width(rect), Height(rect)}, false);
        }
    }
    InvalidateRect(viewer->window, nullptr, FALSE);
}

void DrawPicture(HDC dc, const Picture& picture, int x, int y, int width, int height, int source_x,
                 int source_y, int source_width, int source_height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    // A negative height tells GDI that the top row comes first.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // This mode does not average, so enlarged pixels stay sharp squares. Shrinking is done by
    // ResamplePixels beforehand.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, x, y, width, height, source_x, source_y, source_width, source_height,
                  picture.bgr.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// The zoom of a pane's photo as the view stands.
double ZoomOf(const PhotoViewer* viewer, const Decoded& image, const RECT& rect) {
    return viewer->fit ? FitZoom(image, rect) : viewer->zoom;
}

void PaintPane(PhotoViewer* viewer, HDC dc, int p) {
    Pane& pane = viewer->panes[p];
    RECT rect = PaneRect(viewer, p);
    // Leaves the black that OnPaint has filled in.
    if (!pane.image || pane.image->failed) return;
    const Decoded& image = *pane.image;
    // The usual case of the fit view: the worker has done the scaling, and the picture is copied
    // 1:1 to the middle of the pane.
    if (viewer->fit && IsFittedFor(image, rect)) {
        const Picture& fitted = image.fitted;
        int x = rect.left + (Width(rect) - fitted.width) / 2;
        int y = rect.top + (Height(rect) - fitted.height) / 2;
        DrawPicture(dc, fitted, x, y, fitted.width, fitted.height, 0, 0, fitted.width,
                    fitted.height);
        return;
    }
    double zoom = ZoomOf(viewer, image, rect);
    const Picture* source = &image.picture;
    // Screen pixels per picture pixel.
    double scale = zoom * image.photo_width / std::max(1, image.picture.width);
    // A 6000 wide photo decoded at half size is 3000 wide; at zoom 0.25 the scale is 0.25 * 6000 /
    // 3000 = 0.5. Values a hair below 1 are drawn directly, without averaging.
    if (scale < 0.999) {
        // The averaged picture is kept until image or scale changes, so panning does not resample.
        // Holding scaled_from keeps that decode alive, so a new one cannot turn up at its address
        // and pass for it.
        if (pane.scaled_from != pane.image || std::fabs(pane.scaled_for - scale) > 1e-9) {
            Picture& scaled = pane.scaled;
            scaled.width = std::max(1, static_cast<int>(std::lround(image.picture.width * scale)));
            scaled.height =
                std::max(1, static_cast<int>(std::lround(image.picture.height * scale)));
            scaled.stride = PreviewStride(scaled.width, 3);
            scaled.bgr.assign(static_cast<size_t>(scaled.stride * scaled.height), 0);
            ResamplePixels(image.picture.bgr.data(), image.picture.width, image.picture.height,
                           image.picture.stride, 3, scaled.bgr.data(), scaled.width, scaled.height,
                           scaled.stride);
            pane.scaled_from = pane.image;
            pane.scaled_for = scale;
        }
        source = &pane.scaled;
        // The averaged picture already has screen size.
        scale = 1.0;
    }
    // The source's top left corner on the screen, the centre of the view
    // at the pane's centre.
    double origin_x = (rect.left + rect.right) / 2.0 - viewer->centre_x * source->width * scale;
    double origin_y = (rect.top + rect.bottom) / 2.0 - viewer->centre_y * source->height * scale;
    // From here on the visible part of the source is found. Rounding down at the start and up at
    // the end takes in pixels that are partly visible.
    int first_x = std::max(0, static_cast<int>(std::floor((rect.left - origin_x) / scale)));
    int first_y = std::max(0, static_cast<int>(std::floor((rect.top - origin_y) / scale)));
    int last_x =
        std::min(source->width, static_cast<int>(std::ceil((rect.right - origin_x) / scale)));
    int last_y =
        std::min(source->height, static_cast<int>(std::ceil((rect.bottom - origin_y) / scale)));
    if (last_x <= first_x || last_y <= first_y) return;
    int x = static_cast<int>(std::lround(origin_x + first_x * scale));
    int y = static_cast<int>(std::lround(origin_y + first_y * scale));
    // The far edge is rounded from the source position like the near one, so the drawn width
    // matches the pixels taken.
    int right = static_cast<int>(std::lround(origin_x + last_x * scale));
    int bottom = static_cast<int>(std::lround(origin_y + last_y * scale));
    // Partly visible pixels reach past the pane when enlarged and would otherwise spill over into
    // the other half.
    HRGN clip = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
    SelectClipRgn(dc, clip);
    DrawPicture(dc, *source, x, y, right - x, bottom - y, first_x, first_y, last_x - first_x,
                last_y - first_y);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
}

std::string FactsOf(PhotoViewer* viewer, int p) {
    const Pane& pane = viewer->panes[p];
    std::string text = viewer->host.facts ? viewer->host.facts(viewer->host.user, pane.index) : "";
    if (!text.empty()) text += "   ";
    // Indexes count from 0 and the text from 1: index 4 of 120 photos reads "5 / 120".
    return text + std::to_string(pane.index + 1) + " / " + std::to_string(CountOf(viewer));
}

void OnPaint(PhotoViewer* viewer) {
    PAINTSTRUCT paint;
    HDC window_dc = BeginPaint(viewer->window, &paint);
    RECT client = {};
    GetClientRect(viewer->window, &client);
    // Everything is drawn into a bitmap in memory and copied to the window in one go, so the black
    // fill does not flicker.
    HDC dc = CreateCompatibleDC(window_dc);
    HBITMAP bitmap = CreateCompatibleBitmap(window_dc, Width(client), Height(client));
    HGDIOBJ old = SelectObject(dc, bitmap);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Rebuilt on every paint with one line per pane; PhotoViewerState reports it.
    viewer->facts_text.clear();
    for (int p = 0; p < viewer->pane_count; ++p) {
        PaintPane(viewer, dc, p);
        if (viewer->facts) {
            RECT rect = PaneRect(viewer, p);
            std::string line = FactsOf(viewer, p);
            if (!viewer->facts_text.empty()) viewer->facts_text += "\n";
            viewer->facts_text += line;
            std::wstring wide = Utf8ToWide(line.c_str());
            // A line of 11 points at the screen's DPI.
            HFONT line_font =
                CreateFontW(-MulDiv(11, GetDeviceCaps(window_dc, LOGPIXELSY), 72), 0, 0, 0,
                            FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
            HGDIOBJ font =
                SelectObject(dc, line_font ? line_font : GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, RGB(0, 0, 0));
            SetTextColor(dc, RGB(230, 230, 230));
            RECT line_rect = rect;
            line_rect.left += 8;
            line_rect.bottom -= 8;
            DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &line_rect,
                      DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            // The old font goes back first, since a font must not be deleted while it is selected.
            SelectObject(dc, font);
            if (line_font) DeleteObject(line_font);
        }
    }
    BitBlt(window_dc, 0, 0, Width(client), Height(client), dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EndPaint(viewer->window, &paint);
    // The stepped photo painted at the quality its view wants.
    const Pane& pane = viewer->panes[viewer->stepped];
    RECT rect = PaneRect(viewer, viewer->stepped);
    bool good = pane.image && (pane.image->failed ||
                               (viewer->fit ? IsFittedFor(*pane.image, rect)
                                            : pane.image->divisor <= NeededDivisor(viewer->zoom)));
    // Just the first good paint after a change of view is timed, so the figure includes the wait
    // for the decode.
    if (good && !viewer->painted) {
        viewer->painted = true;
        viewer->step_to_paint_ms = static_cast<double>(GetTickCount64() - viewer->step_tick);
    }
}

// The photo point under client point (x, y) of pane p, 0 to 1.
void PointInPhoto(const PhotoViewer* viewer, int p, int x, int y, double zoom, double* px,
                  double* py) {
    const Pane& pane = viewer->panes[p];
    RECT rect = PaneRect(viewer, p);
    // Without an image a size of 1 stands in and keeps the division defined.
    double width = pane.image ? pane.image->photo_width : 1;
    double height = pane.image ? pane.image->photo_height : 1;
    *px = viewer->centre_x + (x - (rect.left + rect.right) / 2.0) / (zoom * std::max(1.0, width));
    *py = viewer->centre_y + (y - (rect.top + rect.bottom) / 2.0) / (zoom * std::max(1.0, height));
}

int PaneAt(const PhotoViewer* viewer, int x) {
    if (viewer->pane_count == 1) return 0;
    RECT right = PaneRect(viewer, 1);
    // The dividing line counts as part of the left pane.
    return x >= right.left ? 1 : 0;
}

void SetZoom(PhotoViewer* viewer, double zoom, int p, int x, int y) {
    const Pane& pane = viewer->panes[p];
    if (!pane.image || pane.image->failed) return;
    RECT rect = PaneRect(viewer, p);
    double before = ZoomOf(viewer, *pane.image, rect);
    double fit = FitZoom(*pane.image, rect);
    // Zooming out stops at the fit zoom, which is at most 1, so a photo cannot get smaller than
    // the fit view shows it.
    zoom = std::clamp(zoom, std::min(fit, 1.0), kMostZoom);
    double px = 0, py = 0;
    // Must come before zoom and centre change, as it uses the old view. With a photo 4000 wide,
    // zoom 0.5, centre 0.5 and the cursor 200 right of the middle, px is 0.6; at zoom 1 the new
    // centre is 0.6 - 200 / 4000 = 0.55.
    PointInPhoto(viewer, p, x, y, before, &px, &py);
    viewer->fit = false;
    viewer->zoom = zoom;
    // The same photo point stays under the cursor.
    viewer->centre_x = px - (x - (rect.left + rect.right) / 2.0) / (zoom * pane.image->photo_width);
    viewer->centre_y =
        py - (y - (rect.top + rect.bottom) / 2.0) / (zoom * pane.image->photo_height);
    // Near the photo's edges this limit takes precedence over keeping the point under the cursor.
    viewer->centre_x = std::clamp(viewer->centre_x, 0.0, 1.0);
    viewer->centre_y = std::clamp(viewer->centre_y, 0.0, 1.0);
    // Zooming out all the way returns to the fit view, which uses the worker's fitted picture. A
    // photo that fits at 100 % stays in the zoomed mode.
    if (std::fabs(zoom - fit) < 1e-9 && fit < 1.0) PhotoViewerFit(viewer);
    viewer->painted = false;
    viewer->step_tick = GetTickCount64();
    Refresh(viewer);
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    PhotoViewer* viewer = ViewerOf(window);
    if (!viewer) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_PAINT:
            OnPaint(viewer);
            return 0;
        case WM_ERASEBKGND:
            // OnPaint covers the whole client area, so erasing first would just flicker.
            return 1;
        case kDecodedMessage:
            Refresh(viewer);
            return 0;
        case WM_KEYDOWN:
        // System keys are included so that the host also gets F10 and combinations with Alt; what
        // it does not take goes on to default processing.
        case WM_SYSKEYDOWN: {
            bool control = GetKeyState(VK_CONTROL) < 0;
            bool shift = GetKeyState(VK_SHIFT) < 0;
            // The host may close the viewer: nothing of it is used afterwards.
            if (viewer->host.key && viewer->host.key(viewer->host.user, viewer,
                                                     static_cast<UINT>(wparam), control, shift))
                return 0;
            break;
        }
        case WM_MOUSEWHEEL: {
            POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            // Wheel messages give screen coordinates, unlike the button and move messages.
            ScreenToClient(window, &point);
            double notches = GET_WHEEL_DELTA_WPARAM(wparam) / static_cast<double>(WHEEL_DELTA);
            // A notch changes the zoom by a factor of 1.25, so two notches back give 0.64. Wheels
            // that report parts of a notch work as well.
            PhotoViewerZoomBy(viewer, std::pow(1.25, notches), point.x, point.y);
            return 0;
        }
        case WM_LBUTTONDOWN:
            viewer->dragging = true;
            viewer->drag_from = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            // With the capture, a drag goes on when the cursor leaves the window.
            SetCapture(window);
            return 0;
        case WM_MOUSEMOVE:
            if (viewer->dragging) {
                POINT now = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
                PhotoViewerPan(viewer, now.x - viewer->drag_from.x, now.y - viewer->drag_from.y);
                // The next move is measured from here, so that every step pans by its own
                // distance.
                viewer->drag_from = now;
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (viewer->dragging) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this
                // procedure straight away.
                viewer->dragging = false;
                if (message == WM_LBUTTONUP) ReleaseCapture();
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterViewerClass(HINSTANCE instance) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    // The class stays registered after a viewer closes, and registering it a second time would
    // fail.
    if (GetClassInfoExW(instance, kViewerClass, &existing)) return true;
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = ViewerProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = kViewerClass;
    return RegisterClassExW(&window_class) != 0;
}

void ShowIndex(PhotoViewer* viewer, int pane, int index) {
    Pane& target = viewer->panes[pane];
    target.index = index;
    // The old photo must not stand under the new index, so the pane stays black until Refresh
    // finds a picture.
    target.image.reset();
    target.scaled_from.reset();
    viewer->painted = false;
    viewer->step_tick = GetTickCount64();
    {
        // Requests not yet begun are of photos passed over.
        std::lock_guard<std::mutex> lock(viewer->mutex);
        viewer->requests.clear();
    }
    if (viewer->host.shown) viewer->host.shown(viewer->host.user, index);
    Refresh(viewer);
}

}  // namespace

PhotoViewer* OpenPhotoViewer(HINSTANCE instance, HWND owner, const PhotoViewerHost& host, int index,
                             int second, bool upright) {
    if (!RegisterViewerClass(instance)) return nullptr;
    auto* viewer = new (std::nothrow) PhotoViewer;
    if (!viewer) return nullptr;
    viewer->owner = owner;
    viewer->host = host;
    viewer->upright = upright;
    // A negative second means a single pane. Side by side, the first photo stays put and the
    // second one steps.
    viewer->pane_count = second >= 0 ? 2 : 1;
    viewer->stepped = second >= 0 ? 1 : 0;
    viewer->panes[0].index = index;
    if (second >= 0) viewer->panes[1].index = second;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    // Used when the monitor cannot be queried.
    RECT area = {0, 0, 1024, 768};
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor))
        area = monitor.rcMonitor;
    viewer->window = CreateWindowExW(0, kViewerClass, L"", WS_POPUP, area.left, area.top,
                                     Width(area), Height(area), owner, nullptr, instance, nullptr);
    if (!viewer->window) {
        delete viewer;
        return nullptr;
    }
    // From here on messages reach the viewer; those sent during creation went to default
    // processing.
    SetWindowLongPtrW(viewer->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(viewer));
    try {
        // Started after the window exists, because the worker posts its results there. The
        // constructor throws when no thread can be made.
        viewer->worker = std::thread(Work, viewer);
    } catch (...) {
        DestroyWindow(viewer->window);
        delete viewer;
        return nullptr;
    }
    ShowWindow(viewer->window, SW_SHOW);
    SetForegroundWindow(viewer->window);
    SetFocus(viewer->window);
    viewer->step_tick = GetTickCount64();
    Refresh(viewer);
    return viewer;
}

void ClosePhotoViewer(PhotoViewer* viewer) {
    if (!viewer) return;
    {
        std::lock_guard<std::mutex> lock(viewer->mutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and
        // starting to wait.
        viewer->stop = true;
        viewer->requests.clear();
    }
    viewer->wake.notify_all();
    // Waits for a decode in progress to finish. The viewer must not be deleted earlier, as the
    // worker still writes to it.
    if (viewer->worker.joinable()) viewer->worker.join();
    SetWindowLongPtrW(viewer->window, GWLP_USERDATA, 0);
    DestroyWindow(viewer->window);
    // Copied because the viewer is gone when closed is called; the host can therefore drop its
    // pointer or open another viewer from there.
    PhotoViewerHost host = viewer->host;
    delete viewer;
    if (host.closed) host.closed(host.user);
}

HWND PhotoViewerWindow(const PhotoViewer* viewer) {
    return viewer ? viewer->window : nullptr;
}

void* PhotoViewerUser(const PhotoViewer* viewer) {
    return viewer ? viewer->host.user : nullptr;
}

void PhotoViewerStep(PhotoViewer* viewer, int delta) {
    int count = CountOf(viewer);
    if (count <= 0 || delta == 0) return;
    viewer->direction = delta > 0 ? 1 : -1;
    // Steps past either end stop at the first or last photo, and if that is already shown nothing
    // is reloaded.
    int index = std::clamp(viewer->panes[viewer->stepped].index + delta, 0, count - 1);
    if (index == viewer->panes[viewer->stepped].index) return;
    ShowIndex(viewer, viewer->stepped, index);
}

void PhotoViewerGoTo(PhotoViewer* viewer, int index) {
    int count = CountOf(viewer);
    if (count <= 0) return;
    index = std::clamp(index, 0, count - 1);
    int now = viewer->panes[viewer->stepped].index;
    if (index == now) return;
    // Sets which neighbour is decoded ahead first, as in a single step.
    viewer->direction = index > now ? 1 : -1;
    ShowIndex(viewer, viewer->stepped, index);
}

void PhotoViewerZoomBy(PhotoViewer* viewer, double factor, int x, int y) {
    int p = PaneAt(viewer, x);
    const Pane& pane = viewer->panes[p];
    if (!pane.image || pane.image->failed) return;
    RECT rect = PaneRect(viewer, p);
    // In the fit view the factor applies to the zoom the photo is shown at, not to the stored one.
    SetZoom(viewer, ZoomOf(viewer, *pane.image, rect) * factor, p, x, y);
}

void PhotoViewerActualSize(PhotoViewer* viewer) {
    RECT rect = PaneRect(viewer, viewer->stepped);
    viewer->fit = false;
    SetZoom(viewer, 1.0, viewer->stepped, (rect.left + rect.right) / 2,
            (rect.top + rect.bottom) / 2);
    // SetZoom returns early when the pane has no picture yet, so the mode is set here again and
    // holds for the photo once it arrives.
    viewer->fit = false;
    viewer->zoom = 1.0;
    Refresh(viewer);
}

void PhotoViewerFit(PhotoViewer* viewer) {
    viewer->fit = true;
    viewer->centre_x = viewer->centre_y = 0.5;
    viewer->painted = false;
    viewer->step_tick = GetTickCount64();
    Refresh(viewer);
}

void PhotoViewerPan(PhotoViewer* viewer, int dx, int dy) {
    const Pane& pane = viewer->panes[viewer->stepped];
    if (!pane.image || pane.image->failed) return;
    RECT rect = PaneRect(viewer, viewer->stepped);
    double zoom = ZoomOf(viewer, *pane.image, rect);
    // The centre moves against the drag: 100 pixels to the right at zoom 1 on a photo 4000 wide
    // take it from 0.5 to 0.475.
    viewer->centre_x =
        std::clamp(viewer->centre_x - dx / (zoom * pane.image->photo_width), 0.0, 1.0);
    viewer->centre_y =
        std::clamp(viewer->centre_y - dy / (zoom * pane.image->photo_height), 0.0, 1.0);
    // Panning does not change the scale needed, so a repaint is enough and nothing is requested.
    InvalidateRect(viewer->window, nullptr, FALSE);
}

void PhotoViewerToggleFacts(PhotoViewer* viewer) {
    viewer->facts = !viewer->facts;
    InvalidateRect(viewer->window, nullptr, FALSE);
}

void PhotoViewerReload(PhotoViewer* viewer) {
    {
        std::lock_guard<std::mutex> lock(viewer->mutex);
        // With the cache empty, Refresh has the files read and decoded again.
        viewer->cache.clear();
        viewer->requests.clear();
    }
    for (int p = 0; p < viewer->pane_count; ++p) {
        viewer->panes[p].image.reset();
        viewer->panes[p].scaled_from.reset();
    }
    viewer->painted = false;
    viewer->step_tick = GetTickCount64();
    Refresh(viewer);
}

PhotoViewerView PhotoViewerState(const PhotoViewer* viewer) {
    PhotoViewerView view;
    if (!viewer) return view;
    const Pane& pane = viewer->panes[viewer->stepped];
    view.index = pane.index;
    view.first = viewer->panes[0].index;
    view.side_by_side = viewer->pane_count == 2;
    view.fit = viewer->fit;
    view.zoom = viewer->zoom;
    // The stored zoom does not apply in the fit view, so the one in effect is computed from the
    // pane.
    if (viewer->fit && pane.image)
        view.zoom = FitZoom(*pane.image, PaneRect(viewer, viewer->stepped));
    view.centre_x = viewer->centre_x;
    view.centre_y = viewer->centre_y;
    view.facts = viewer->facts;
    view.divisor = pane.image ? pane.image->divisor : 0;
    view.painted = viewer->painted;
    view.step_to_paint_ms = viewer->step_to_paint_ms;
    view.facts_text = viewer->facts_text;
    // Locking changes the mutex, which is not declared mutable, hence the cast. The lock covers
    // just the decode records that the worker writes.
    auto* shared = const_cast<PhotoViewer*>(viewer);
    std::lock_guard<std::mutex> lock(shared->mutex);
    view.decodes = viewer->decodes;
    view.decoded = viewer->decoded_paths;
    return view;
}

// To be called on the window's thread. It pumps messages itself, since the worker's results arrive
// as a posted message that has to be dispatched before anything new is painted.
bool PhotoViewerWaitPainted(PhotoViewer* viewer, DWORD timeout_ms) {
    ULONGLONG end = GetTickCount64() + timeout_ms;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Carries out a pending paint now, so that painted can turn true in this round.
        UpdateWindow(viewer->window);
        bool idle = false;
        {
            std::lock_guard<std::mutex> lock(viewer->mutex);
            idle = viewer->requests.empty() && !viewer->busy;
        }
        // Also waits for the neighbours decoded ahead, so the decode counts have settled when this
        // returns true.
        if (viewer->painted && idle) return true;
        Sleep(2);
    }
    return false;
}
