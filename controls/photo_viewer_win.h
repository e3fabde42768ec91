// The full-screen viewer: one photo, or two side by side at the same zoom and
// pan, on a black window over the monitor that holds its owner, upright,
// fitted or zoomed around the cursor, panned by dragging (Win32 user
// interface). It knows its photos only through its host, which also answers
// its keys: the app keeps the table of keys and their commands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct PhotoViewer;

// What the viewer asks of its owner. Every function is called on the
// window's thread.
struct PhotoViewerHost {
    void* user = nullptr;
    int (*count)(void* user) = nullptr;                    // photos to step through
    std::string (*path)(void* user, int index) = nullptr;  // UTF-8 path of one, "" when none
    // The photo shown (the one stepped, the second side by side) changed.
    void (*shown)(void* user, int index) = nullptr;
    // A key the viewer was given; true when the host ran a command for it.
    bool (*key)(void* user, PhotoViewer* viewer, UINT key, bool control, bool shift) = nullptr;
    // The line of facts of a photo (without its position).
    std::string (*facts)(void* user, int index) = nullptr;
    // The viewer is closed: the last call, user may be freed.
    void (*closed)(void* user) = nullptr;
};

// Opens the viewer on photo index (and, with second >= 0, photo second beside
// it) over the monitor of owner. Null when the window cannot be made.
PhotoViewer* OpenPhotoViewer(HINSTANCE instance, HWND owner, const PhotoViewerHost& host, int index,
                             int second, bool upright);
// Closes the window and frees the viewer (its worker stopped).
void ClosePhotoViewer(PhotoViewer* viewer);
HWND PhotoViewerWindow(const PhotoViewer* viewer);
// The user of its host.
void* PhotoViewerUser(const PhotoViewer* viewer);

// Steps by delta photos (clamped to the ends); side by side it replaces the
// second photo. GoTo shows photo index in its place.
void PhotoViewerStep(PhotoViewer* viewer, int delta);
void PhotoViewerGoTo(PhotoViewer* viewer, int index);
// Zooms by factor around a point of the window's client area (both photos
// side by side); 100 % shows one photo pixel on one screen pixel; fit shows
// the whole photo (never larger than 100 %).
void PhotoViewerZoomBy(PhotoViewer* viewer, double factor, int x, int y);
void PhotoViewerActualSize(PhotoViewer* viewer);
void PhotoViewerFit(PhotoViewer* viewer);
// Moves the view by dx, dy screen pixels (as a drag does).
void PhotoViewerPan(PhotoViewer* viewer, int dx, int dy);
void PhotoViewerToggleFacts(PhotoViewer* viewer);
// Reads the shown photos again (after a command rewrote them).
void PhotoViewerReload(PhotoViewer* viewer);

// What the viewer shows, for its host and for tests.
struct PhotoViewerView {
    int index = -1;  // the photo stepped
    int first = -1;  // the photo on the left side by side (== index alone)
    bool side_by_side = false;
    bool fit = true;
    double zoom = 0;                        // screen pixels per photo pixel of the stepped photo
    double centre_x = 0.5, centre_y = 0.5;  // the view's centre in the photo, 0 to 1
    bool facts = false;
    int divisor = 0;       // the decode scale of the stepped photo's picture (0 none yet)
    bool painted = false;  // the stepped photo painted at its full quality
    int64_t decodes = 0;   // decodes the worker has made
    std::vector<std::string> decoded;  // the paths it decoded, in order
    double step_to_paint_ms = -1;      // from the last step to its photo painted
    std::string facts_text;            // the line as painted
};
PhotoViewerView PhotoViewerState(const PhotoViewer* viewer);
// Serves messages until the stepped photo is painted at full quality and the
// worker is idle, for at most timeout_ms; false when it was not.
bool PhotoViewerWaitPainted(PhotoViewer* viewer, DWORD timeout_ms);
