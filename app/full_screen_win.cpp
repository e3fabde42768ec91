// The full-screen viewer of the file list (Win32 user interface).
#include "app/full_screen_win.h"

#include <commctrl.h>

#include <string>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/main_window_events_win.h"
#include "controls/file_list_win.h"
#include "controls/photo_viewer_win.h"
#include "metadata/photo_facts.h"

namespace {

// What the viewer's host functions need: the app and the last line of facts.
struct Session {
    AppState* app;
    PageCommand run_command;
    // No row has index -1, so the first request for facts reads the file.
    int facts_index = -1;
    std::string facts;
};

// Asked of the list each time, so the viewer follows a list that has grown or shrunk.
int Count(void* user) {
    return ListView_GetItemCount(static_cast<Session*>(user)->app->file_list);
}

// An index outside the list gives an empty path instead of reaching the row lookup.
std::string PathOfRow(void* user, int index) {
    AppState* app = static_cast<Session*>(user)->app;
    if (index < 0 || index >= ListView_GetItemCount(app->file_list)) return "";
    return FileListRowPath(app, index);
}

// The list's selection follows the photo shown: that row alone, focused and
// scrolled into view.
void Shown(void* user, int index) {
    AppState* app = static_cast<Session*>(user)->app;
    HWND list = app->file_list;
    // Index -1 addresses all rows. Clearing must come before selecting, or it would take the new
    // row's selection away too.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, index, FALSE);
}

// Keeps the line of the last index, so repeated requests for the same photo do not read its file
// again.
std::string Facts(void* user, int index) {
    auto* session = static_cast<Session*>(user);
    if (index != session->facts_index) {
        PhotoFacts facts;
        ReadPhotoFacts(PathOfRow(user, index).c_str(), session->app->upright, &facts);
        session->facts = PhotoFactsLine(facts);
        session->facts_index = index;
    }
    return session->facts;
}

// The session belongs to the viewer once it has opened, and this callback ends its life.
void Closed(void* user) {
    delete static_cast<Session*>(user);
}

// Both the key and the Ctrl state must match the entry: R alone is not handled, Ctrl+R rotates.
// The Shift state is ignored.
bool Key(void* user, PhotoViewer* viewer, UINT key, bool control, bool) {
    AppState* app = static_cast<Session*>(user)->app;
    for (int i = 0; i < kFullScreenKeyCount; ++i) {
        const FullScreenKey& entry = kFullScreenKeys[i];
        if (entry.key == key && entry.control == control) {
            // The entry may be Close, which frees the session, so nothing may use user or viewer
            // after this call.
            entry.run(app, viewer);
            return true;
        }
    }
    return false;
}

// The cursor's place in the viewer, or its centre when the cursor is outside.
POINT ZoomPoint(PhotoViewer* viewer) {
    HWND window = PhotoViewerWindow(viewer);
    RECT client = {};
    GetClientRect(window, &client);
    POINT point = {};
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    // GetCursorPos gives screen coordinates, hence the conversion before this test. In a 1920 by
    // 1080 window a cursor outside gives the point 960, 540.
    if (!PtInRect(&client, point)) point = {client.right / 2, client.bottom / 2};
    return point;
}

void Next(AppState*, PhotoViewer* viewer) {
    PhotoViewerStep(viewer, 1);
}
void Previous(AppState*, PhotoViewer* viewer) {
    PhotoViewerStep(viewer, -1);
}
void First(AppState*, PhotoViewer* viewer) {
    PhotoViewerGoTo(viewer, 0);
}
void Last(AppState* app, PhotoViewer* viewer) {
    PhotoViewerGoTo(viewer, ListView_GetItemCount(app->file_list) - 1);
}
void ZoomIn(AppState*, PhotoViewer* viewer) {
    POINT point = ZoomPoint(viewer);
    // 1.25 and the 0.8 of ZoomOut multiply to 1, so a step in and a step out cancel each other.
    PhotoViewerZoomBy(viewer, 1.25, point.x, point.y);
}
void ZoomOut(AppState*, PhotoViewer* viewer) {
    POINT point = ZoomPoint(viewer);
    PhotoViewerZoomBy(viewer, 0.8, point.x, point.y);
}
void ActualSize(AppState*, PhotoViewer* viewer) {
    PhotoViewerActualSize(viewer);
}
void Fit(AppState*, PhotoViewer* viewer) {
    PhotoViewerFit(viewer);
}
void ToggleFacts(AppState*, PhotoViewer* viewer) {
    PhotoViewerToggleFacts(viewer);
}
void Close(AppState* app, PhotoViewer*) {
    CloseFullScreen(app);
}

// The Image page's command on the photo shown (the one selected row), then
// the photo read again.
void RunImageCommand(AppState* app, PhotoViewer* viewer, int id) {
    auto* session = static_cast<Session*>(PhotoViewerUser(viewer));
    if (session && session->run_command) session->run_command(app, id);
    // The command may have closed the viewer; full_screen then no longer equals it, and the
    // pointer must not be used.
    if (app->full_screen == viewer) PhotoViewerReload(viewer);
}
void RotateRight(AppState* app, PhotoViewer* viewer) {
    RunImageCommand(app, viewer, IDC_ROTATE_RIGHT);
}
void RotateLeft(AppState* app, PhotoViewer* viewer) {
    RunImageCommand(app, viewer, IDC_ROTATE_LEFT);
}
void MirrorX(AppState* app, PhotoViewer* viewer) {
    RunImageCommand(app, viewer, IDC_MIRROR_X);
}
void Upright(AppState* app, PhotoViewer* viewer) {
    RunImageCommand(app, viewer, IDC_ROTATE_UPRIGHT);
}

// Falls back from the focused row to the first selected one, then to row 0; the result is -1 only
// for an empty list.
int FocusedRow(HWND list) {
    int row = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (row < 0) row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (row < 0 && ListView_GetItemCount(list) > 0) row = 0;
    return row;
}

}  // namespace

// Several keys may share a function, such as the main and the numeric keypad's digits. Key takes
// the first entry that matches, so a second entry with the same key and Ctrl state would never
// run.
const FullScreenKey kFullScreenKeys[] = {
    {VK_RIGHT, false, Next},
    {VK_NEXT, false, Next},
    {VK_LEFT, false, Previous},
    {VK_PRIOR, false, Previous},
    {VK_HOME, false, First},
    {VK_END, false, Last},
    {VK_ADD, false, ZoomIn},
    {VK_OEM_PLUS, false, ZoomIn},
    {VK_SUBTRACT, false, ZoomOut},
    {VK_OEM_MINUS, false, ZoomOut},
    {'1', false, ActualSize},
    {VK_NUMPAD1, false, ActualSize},
    {'0', false, Fit},
    {VK_NUMPAD0, false, Fit},
    {'I', false, ToggleFacts},
    {VK_ESCAPE, false, Close},
    {VK_F11, false, Close},
    {VK_RETURN, false, Close},
    {'R', true, RotateRight},
    {'L', true, RotateLeft},
    {'M', true, MirrorX},
    {'U', true, Upright},
};
// Follows the table by itself when entries are added or removed.
const int kFullScreenKeyCount = sizeof kFullScreenKeys / sizeof kFullScreenKeys[0];

// A negative first means the focused row, and a negative second means one photo instead of two
// side by side. Returns false without touching the selection when a viewer is already open or a
// row is outside the list.
bool OpenFullScreen(AppState* app, int first, int second, PageCommand run_command) {
    if (app->full_screen || !app->file_list) return false;
    int count = ListView_GetItemCount(app->file_list);
    if (first < 0) first = FocusedRow(app->file_list);
    if (first < 0 || first >= count || second >= count) return false;
    auto* session = new Session{app, run_command};
    PhotoViewerHost host;
    host.user = session;
    host.count = Count;
    host.path = PathOfRow;
    host.shown = Shown;
    host.key = Key;
    host.facts = Facts;
    host.closed = Closed;
    // The panes wait behind the viewer: set before the selection moves.
    app->full_screen = reinterpret_cast<PhotoViewer*>(1);
    // Shown leaves a single row selected, so the other photo of a pair is added afterwards. For
    // rows 2 and 5, both end up selected with the focus on 5.
    Shown(session, second >= 0 ? second : first);
    if (second >= 0) ListView_SetItemState(app->file_list, first, LVIS_SELECTED, LVIS_SELECTED);
    PhotoViewer* viewer =
        OpenPhotoViewer(app->instance, app->main_window, host, first, second, app->upright);
    app->full_screen = viewer;
    if (!viewer) {
        // No viewer took the session over, so it is freed here; full_screen is already null again,
        // which lets a later call try anew.
        delete session;
        return false;
    }
    return true;
}

// Space and F11 open the focused photo, while C compares and needs exactly two selected rows. When
// false is returned, the key's character stays in the queue for the list.
bool FullScreenKeyOnList(AppState* app, UINT key, PageCommand run_command) {
    bool opened = false;
    HWND list = app->file_list;
    if (key == VK_F11 || key == VK_SPACE) {
        opened = OpenFullScreen(app, -1, -1, run_command);
    } else if (key == 'C' && ListView_GetSelectedCount(list) == 2) {
        int first = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        // The search starts after first, so it finds the lower of the two rows.
        int second = ListView_GetNextItem(list, first, LVNI_SELECTED);
        opened = OpenFullScreen(app, first, second, run_command);
    }
    if (opened) {
        // The key's character is not the list's to search with.
        MSG message;
        // TranslateMessage posts WM_CHAR to the queue separately from the key-down, so it can
        // still be waiting here; the loop needs no body because PM_REMOVE does the work.
        while (PeekMessageW(&message, list, WM_CHAR, WM_CHAR, PM_REMOVE)) {
        }
    }
    return opened;
}

// Brings the main window back to the photo last shown: its path becomes current_file and its row
// is scrolled into view. A call with no viewer open does nothing.
void CloseFullScreen(AppState* app) {
    PhotoViewer* viewer = app->full_screen;
    if (!viewer) return;
    // Read now, because the viewer cannot be asked once it is closed.
    PhotoViewerView view = PhotoViewerState(viewer);
    // The host record is the viewer's user; freed once the viewer is gone.
    app->full_screen = nullptr;
    // full_screen is already null here, so a nested call of CloseFullScreen during the closing
    // returns at once.
    ClosePhotoViewer(viewer);
    HWND list = app->file_list;
    // The list may have become shorter while the viewer was open; an index no longer in it leaves
    // current_file and the selection alone.
    if (view.index >= 0 && view.index < ListView_GetItemCount(list)) {
        std::string path = FileListRowPath(app, view.index);
        snprintf(app->current_file, sizeof app->current_file, "%s", path.c_str());
        // After a comparison both rows stay selected, so a following command still reaches the two
        // photos.
        if (!view.side_by_side) {
            ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
            ListView_SetItemState(list, view.index, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
        }
        ListView_EnsureVisible(list, view.index, FALSE);
        // Needs the new current_file, and full_screen cleared, since the panes wait while it is
        // set.
        ShowCurrentFileInPanes(app);
    }
    SetForegroundWindow(app->main_window);
    // Gives the keyboard back to the list, so its keys work again straight away.
    SetFocus(list);
}
