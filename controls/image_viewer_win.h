// The preview pane: a child window of class "ImageViewerClass" that holds one
// decoded image as a device-independent bitmap and paints it shrunk to fit,
// centred, with halftone stretching (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/holders_win.h"

struct ImageViewer {
    HINSTANCE instance;
    HWND parent;                   // receives the click notifications
    HWND window;                   // null before creation and after destruction
    GdiObject<HBRUSH> background;  // button-face colour
    int32_t control_id;
    int32_t client_width;
    int32_t client_height;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } bitmap;         // all zero when there is no image
    uint8_t* pixels;  // owned (std::malloc); rows top row first
    int32_t image_width;
    int32_t image_height;
    bool upright;  // loaded photos are turned as their EXIF Orientation says
};

// Notification codes posted to the parent as WM_COMMAND with the control id.
constexpr int kViewerClicked = 1;
constexpr int kViewerDoubleClicked = 2;

// Registers the class and creates the visible child window; returns viewer.
ImageViewer* CreateImageViewer(ImageViewer* viewer, HINSTANCE instance, HWND parent, int id,
                               DWORD ex_style, int x, int y, int width, int height);
void DestroyImageViewer(ImageViewer* viewer);
void ShowImageViewer(ImageViewer* viewer, bool show);
HWND ViewerWindow(const ImageViewer* viewer);
// Decodes the file at the viewer's client size and shows it (turned upright
// when viewer->upright is set), or clears the viewer when it cannot be
// decoded (path null or empty included).
bool ViewerLoadFile(ImageViewer* viewer, const char* path);
// Takes ownership of pixels (std::malloc) and copies the header block (the
// caller keeps it). False without change when either is null.
bool ViewerSetImage(ImageViewer* viewer, uint8_t* pixels, const uint8_t* header);
void ViewerClear(ImageViewer* viewer, bool repaint);

// Where the image goes in the client area: shrunk to fit (never enlarged)
// and centred. Empty (0 x 0) without an image.
RECT ViewerImageRect(const ImageViewer* viewer);
// Paints the image and the margins into any device context of the client's size.
void ViewerPaintInto(const ImageViewer* viewer, HDC dc);

// Histogram of the shown image (portable counting); false without an image.
bool HistogramOfViewer(const ImageViewer* viewer, int32_t* red, int32_t* green, int32_t* blue,
                       int32_t* luminance);
