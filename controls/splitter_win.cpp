// The splitter container "CustomRebar": layout, bar painting, hit test and
// bar dragging (Win32 user interface).
//
// The panes are siblings of the splitter window, not its children: the
// splitter lies below them in the z-order over the same rectangle, so only the
// bars between the panes show it and receive its mouse messages.
#include "controls/splitter_win.h"
#include "platform/holders_win.h"

#include <windowsx.h>

#include <cstdlib>
#include <new>

namespace {

// Keeps a row or column of pane windows and the draggable bars between them in step with one
// Splitter record. CreateSplitter hands the record to its window, whose procedure finds it again
// for each message and turns moves, resizes and mouse input into changes of it. LayoutPanes,
// PaintBars, SplitterBarAt and DragBar each walk the panes in order and derive positions from the
// stored sizes plus the bar width, so a change to that arithmetic in one must be matched in the
// others. Sizes are stored uncut and trimmed to the window only while a position is computed. The
// parent hears of moved panes through WM_COMMAND.
const wchar_t kSplitterClass[] = L"CustomRebar";

bool SideBySide(const Splitter* s) {
    return s->orientation == kSplitterSideBySide;
}
int Extent(const Splitter* s) {
    return SideBySide(s) ? s->width : s->height;
}

// Searches from the end; -1 when no pane is shown, which matches no index in LayoutPanes.
int LastShownPane(const Splitter* s) {
    for (int i = s->pane_count - 1; i >= 0; --i)
        if (s->panes[i].shown) return i;
    return -1;
}

// Moves a pane window to offset along the layout direction with extent size.
void MovePane(const Splitter* s, const SplitterPane& pane, int offset, int size) {
    // LayoutPanes passes a negative size once the stored sizes before a pane overrun the extent:
    // offset 358 in an extent of 300 gives -58, moved here as 0.
    if (size < 0) size = 0;
    if (SideBySide(s))
        MoveWindow(pane.window, s->x + offset, s->y, size, s->height, pane.repaint);
    else
        MoveWindow(pane.window, s->x, s->y + offset, s->width, size, pane.repaint);
}

// A posted notification is handled after the layout loop has ended, a sent one before Notify
// returns. The parent gets the control id in wparam and the pane's id in lparam.
void Notify(const Splitter* s, const SplitterPane& pane, bool post) {
    if (!s->parent) return;
    if (post)
        PostMessageW(s->parent, WM_COMMAND, static_cast<WPARAM>(s->control_id), pane.pane_id);
    else
        SendMessageW(s->parent, WM_COMMAND, static_cast<WPARAM>(s->control_id), pane.pane_id);
}

// The first pane with the id wins. The pointer leads into the array that AddPane reallocates, so
// it must not be kept across a call of AddPane.
SplitterPane* FindPane(const Splitter* s, int pane_id) {
    for (int i = 0; i < s->pane_count; ++i)
        if (s->panes[i].pane_id == pane_id) return &s->panes[i];
    return nullptr;
}

// Rectangle of the splitter's client area from along-coordinate a to b.
RECT BandRect(const Splitter* s, int a, int b) {
    RECT r;
    // Across the layout direction the band simply runs to kSplitterFill; GDI clips it to the
    // client area.
    if (SideBySide(s))
        r = {a, 0, b, kSplitterFill};
    else
        r = {0, a, kSplitterFill, b};
    return r;
}

// Windows does not hide the panes along with the splitter, because they are its siblings. Each
// pane keeps its own shown flag while the splitter is hidden and comes back according to it.
void ShowPaneWindows(const Splitter* s) {
    for (int i = 0; i < s->pane_count; ++i)
        ShowWindow(s->panes[i].window, s->panes[i].shown && s->visible ? SW_SHOW : SW_HIDE);
}

void SetHoverCursor(const Splitter* s) {
    SetCursor(s->hover ? s->resize_cursor : s->arrow_cursor);
}

// Mouse coordinate along the layout direction, cut to the parent's client extent.
int AlongCoordinate(const Splitter* s, LPARAM lparam) {
    // The signed macros matter during a drag: with the mouse captured, a pointer left of or above
    // the window gives a negative coordinate, which LOWORD would turn into a large positive one.
    int p = SideBySide(s) ? GET_X_LPARAM(lparam) : GET_Y_LPARAM(lparam);
    RECT client;
    if (s->parent && GetClientRect(s->parent, &client)) {
        int limit = SideBySide(s) ? client.right : client.bottom;
        if (p > limit) p = limit;
    }
    return p;
}

// Drags bar b (between panes b - 1 and b) to coordinate p.
void DragBar(Splitter* s, int b, int p) {
    SplitterPane& before = s->panes[b - 1];
    SplitterPane& after = s->panes[b];
    int extent = Extent(s);
    int d = p - s->last_position;
    // A drag leaves the pane before the bar at least its minimum plus one bar width. With size
    // 100, minimum 50, bar 4 and d = -60, 40 is below 54, so d becomes -46 and p moves forward by
    // 14 to where the bar really stops.
    if (d < 0 && before.size + d < before.minimum + s->bar) {
        int corrected = before.minimum + s->bar - before.size;
        p += corrected - d;
        d = corrected;
    }
    // The pane after the bar is limited by the extent it really has on screen:
    // the last pane is usually stored as kSplitterFill, which no drag could
    // bring down to its minimum.
    int offset = 0;
    for (int i = 0; i < b; ++i)
        if (s->panes[i].shown) offset += s->panes[i].size + s->bar;
    // With an extent of 400, a first pane of 100 and a bar of 4, offset is 104 and a kSplitterFill
    // pane counts as 296. A minimum of 50 then cuts a drag of 250 to 296 - 50 - 4 = 242.
    int after_visible = after.size;
    if (after_visible > extent - offset) after_visible = extent - offset;
    if (d >= 0 && after_visible - d < after.minimum + s->bar) {
        int corrected = after_visible - after.minimum - s->bar;
        p += corrected - d;
        d = corrected;
    }
    // Starts again from zero because this walk changes the size of the pane before the bar, and
    // the pane after it must be placed by the new size.
    offset = 0;
    for (int i = 0; i < s->pane_count; ++i) {
        SplitterPane& pane = s->panes[i];
        if (i == b - 1) {
            pane.size += d;
            if (pane.size > extent - s->bar - offset) pane.size = extent - s->bar - offset;
            MovePane(s, pane, offset, pane.size);
            Notify(s, pane, false);
        } else if (i == b) {
            // What the other pane gains is taken from the stored size, so a kSplitterFill pane
            // stays far larger than the window and goes on filling it; only shown_size is cut.
            pane.size -= d;
            int shown_size = pane.size;
            if (shown_size > extent - offset) shown_size = extent - offset;
            MovePane(s, pane, offset, shown_size);
            Notify(s, pane, false);
        }
        if (pane.shown) offset += pane.size + s->bar;
    }
    // Stores the corrected coordinate, not the pointer's. After a drag has hit a minimum, the next
    // move is measured from the bar's real place, so the bar does not drift away from the pointer.
    s->last_position = p;
    WindowDc dc(s->window);
    if (dc.Get()) PaintBars(s, dc.Get());
}

void OnMouseMove(Splitter* s, LPARAM lparam) {
    int p = AlongCoordinate(s, lparam);
    // DragBar indexes panes[b - 1] and panes[b], hence the range check. Without a drag the move
    // only refreshes hover_bar and hover, which the button press and WM_SETCURSOR read later.
    if (!s->dragging || s->drag_bar < 1 || s->drag_bar > s->pane_count - 1) {
        s->hover_bar = SplitterBarAt(s, p);
        s->hover = s->hover_bar != 0;
        SetHoverCursor(s);
        return;
    }
    DragBar(s, s->drag_bar, p);
}

void PaintWithOwnDc(const Splitter* s) {
    WindowDc dc(s->window);
    if (dc.Get()) PaintBars(s, dc.Get());
}

LRESULT CALLBACK SplitterProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The record arrives as the last argument of CreateWindowExW and goes into the window's extra
    // bytes, where every later message finds it.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* s = reinterpret_cast<Splitter*>(GetWindowLongPtrW(window, 0));
    // The window field is still null while CreateWindowExW runs, and DestroySplitter clears it
    // before destroying the window. Messages of both phases therefore get default handling and
    // never touch the panes.
    if (!s || s->window != window) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_MOVE:
            s->x = GET_X_LPARAM(lparam);
            s->y = GET_Y_LPARAM(lparam);
            LayoutPanes(s);
            PaintWithOwnDc(s);
            break;
        case WM_SIZE:
            s->width = LOWORD(lparam);
            s->height = HIWORD(lparam);
            LayoutPanes(s);
            PaintWithOwnDc(s);
            break;
        // The class has no background brush, so the default procedure called afterwards does not
        // erase the bars just painted.
        case WM_ERASEBKGND:
            PaintBars(s, reinterpret_cast<HDC>(wparam));
            break;
        case WM_SHOWWINDOW:
            s->visible = wparam != 0;
            ShowPaneWindows(s);
            break;
        // Returning TRUE ends the cursor's handling; the default procedure could otherwise replace
        // the resize cursor.
        case WM_SETCURSOR:
            SetHoverCursor(s);
            return TRUE;
        case WM_LBUTTONDOWN:
            if (s->hover) {
                s->last_position = SideBySide(s) ? GET_X_LPARAM(lparam) : GET_Y_LPARAM(lparam);
                // Hit testing pauses during a drag, so the bar under the pointer at the press
                // stays the one being moved.
                s->drag_bar = s->hover_bar;
                SetCapture(window);
                // Set after SetCapture, since a WM_CAPTURECHANGED reaching this window clears the
                // flag.
                s->dragging = 1;
            }
            break;
        case WM_LBUTTONUP:
            if (s->dragging) {
                s->dragging = 0;
                ReleaseCapture();
            }
            break;
        // Also ends the drag when another window takes the capture, with no button release seen
        // here. The sizes reached so far stay.
        case WM_CAPTURECHANGED:
            s->dragging = 0;
            break;
        case WM_MOUSEMOVE:
            if (s->pane_count > 0) OnMouseMove(s, lparam);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void RegisterSplitterClass(HINSTANCE instance) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_NOCLOSE;
    wc.lpfnWndProc = SplitterProc;
    wc.cbWndExtra = sizeof(Splitter*);
    wc.hInstance = instance;
    wc.lpszClassName = kSplitterClass;
    RegisterClassExW(&wc);  // fails harmlessly when the class exists already
}

}  // namespace

Splitter* CreateSplitter(HWND parent, HINSTANCE instance, int control_id, int x, int y, int width,
                         int height, int orientation) {
    // The braces zero the record: panes starts null, so the first realloc in AddPane allocates,
    // and visible starts at 0 to match a window made without WS_VISIBLE.
    auto* s = new (std::nothrow) Splitter{};
    if (!s) return nullptr;
    s->parent = parent;
    s->instance = instance;
    s->control_id = control_id;
    s->x = x;
    s->y = y;
    s->width = width;
    s->height = height;
    s->orientation = orientation;
    s->bar = kSplitterBar;
    s->arrow_cursor = LoadCursorW(nullptr, IDC_ARROW);
    s->resize_cursor =
        LoadCursorW(nullptr, orientation == kSplitterSideBySide ? IDC_SIZEWE : IDC_SIZENS);
    RegisterSplitterClass(instance);
    s->window = CreateWindowExW(
        0, kSplitterClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, width, height,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)), instance, s);
    if (!s->window) {
        delete s;
        return nullptr;
    }
    return s;
}

// The pane windows are children of the parent and are left alone; only the splitter's window, the
// pane array and the record go.
void DestroySplitter(Splitter* s) {
    if (!s) return;
    if (s->window) {
        HWND window = s->window;
        s->window = nullptr;
        DestroyWindow(window);
    }
    // The array comes from realloc, so it takes free, while the record itself comes from new.
    std::free(s->panes);
    s->panes = nullptr;
    s->pane_count = 0;
    delete s;
}

void SetSplitterBar(Splitter* s, int bar) {
    if (!s || bar < 1 || bar == s->bar) return;
    s->bar = bar;
    // Stored sizes stay as they are and later panes shift: behind a first pane of 100, a bar going
    // from 4 to 8 moves the second pane from 104 to 108.
    LayoutPanes(s);
    if (s->window) InvalidateRect(s->window, nullptr, TRUE);
}

HWND SplitterWindow(const Splitter* s) {
    return s ? s->window : nullptr;
}

void PlaceSplitter(Splitter* s, int x, int y, int width, int height) {
    // All four fields are set before MoveWindow, because its WM_MOVE handler already lays the
    // panes out and needs the new width and height. The splitter must not be null.
    s->x = x;
    s->y = y;
    s->width = width;
    s->height = height;
    MoveWindow(s->window, x, y, width, height, FALSE);
    LayoutPanes(s);
}

void ShowSplitter(Splitter* s, bool show) {
    ShowWindow(s->window, show ? SW_SHOW : SW_HIDE);
    s->visible = show;
    // Repeats the WM_SHOWWINDOW handler's work, as ShowWindow sends no such message when the
    // window's state does not change.
    ShowPaneWindows(s);
}

bool AddPane(Splitter* s, HWND window, int pane_id, int size, int minimum, bool repaint) {
    auto* grown = static_cast<SplitterPane*>(
        std::realloc(s->panes, sizeof(SplitterPane) * (s->pane_count + 1)));
    // A failed realloc leaves the old array valid, so the splitter goes on with the panes it had.
    if (!grown) return false;
    s->panes = grown;
    int offset = 0;
    for (int i = 0; i < s->pane_count; ++i)
        if (s->panes[i].shown) offset += s->panes[i].size + s->bar;
    SplitterPane& pane = s->panes[s->pane_count];
    pane.window = window;
    pane.initial_size = size;
    pane.size = size;
    pane.minimum = minimum < 0 ? 0 : minimum;
    pane.pane_id = pane_id;
    // A pane starts hidden and takes no space in the layout until ShowPane is called for it.
    pane.shown = 0;
    pane.repaint = repaint;
    {
        WindowDc dc(s->window);
        RECT band = BandRect(s, offset - s->bar, kSplitterFill);
        if (dc.Get()) FillRect(dc.Get(), &band, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    }
    int remaining = Extent(s) - offset;
    MovePane(s, pane, offset, size < remaining ? size : remaining);
    Notify(s, pane, false);
    ShowWindow(window, SW_HIDE);
    // Sinks the splitter below its siblings; above them it would cover the panes and take their
    // mouse messages.
    SetWindowPos(s->window, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    // Counted only now, so a PaneSize call made by the parent while handling the notification
    // above does not find the new pane yet.
    ++s->pane_count;
    return true;
}

bool ShowPane(Splitter* s, int pane_id, bool show) {
    SplitterPane* pane = FindPane(s, pane_id);
    if (!pane) return false;
    // The stored size is untouched, so a pane shown again returns with the size it had. An unknown
    // id changes nothing and gives false.
    pane->shown = show;
    ShowWindow(pane->window, s->visible && show ? SW_SHOW : SW_HIDE);
    LayoutPanes(s);
    return true;
}

// Gives the stored size, which can exceed what is visible: 32767 for an undragged kSplitterFill
// pane. Null or an unknown id gives 0.
int PaneSize(const Splitter* s, int pane_id) {
    const SplitterPane* pane = s ? FindPane(s, pane_id) : nullptr;
    return pane ? pane->size : 0;
}

void LayoutPanes(Splitter* s) {
    int extent = Extent(s);
    int last = LastShownPane(s);
    int offset = 0;
    for (int i = 0; i < s->pane_count; ++i) {
        const SplitterPane& pane = s->panes[i];
        if (!pane.shown) continue;
        int size = pane.size;
        // A pane that is not the last shown leaves room for its bar: at extent 300 and bar 4, a
        // pane of 250 at offset 104 is cut to 192.
        if (i != last && offset + size > extent - s->bar) size = extent - offset - s->bar;
        if (i == last || offset + size > extent) size = extent - offset;
        MovePane(s, pane, offset, size);
        Notify(s, pane, true);
        offset += pane.size + s->bar;
    }
}

void PaintBars(const Splitter* s, HDC dc) {
    // Without a brush of its own the splitter paints with a passing one.
    GdiObject<HBRUSH> passing(s->bar_brush ? nullptr
                                           : CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    HBRUSH brush = s->bar_brush ? s->bar_brush : passing.Get();
    int extent = Extent(s);
    int offset = 0;
    bool painted = false;
    for (int i = 0; i + 1 < s->pane_count; ++i) {
        const SplitterPane& pane = s->panes[i];
        if (!pane.shown) continue;
        int size = pane.size;
        // The same cut as in LayoutPanes, so the bar after an oversized pane is painted at the far
        // end of the window instead of outside it.
        if (size > extent - s->bar - offset) size = extent - s->bar - offset;
        RECT bar = BandRect(s, offset + size, offset + size + s->bar);
        FillRect(dc, &bar, brush);
        offset += pane.size + s->bar;
        painted = true;
    }
    // With no bar to draw, as with no pane or just one, the whole client area gets the bar colour.
    if (!painted) {
        RECT all = {0, 0, s->width, s->height};
        FillRect(dc, &all, brush);
    }
}

int SplitterBarAt(const Splitter* s, int p) {
    // A bar belongs to a shown pane followed by a shown pane: a hidden pane
    // takes no space in the layout, so it yields no bar either.
    int extent = Extent(s);
    int offset = 0;
    for (int i = 0; i < s->pane_count; ++i) {
        const SplitterPane& pane = s->panes[i];
        if (!pane.shown) continue;
        int size = pane.size;
        if (size > extent - s->bar - offset) size = extent - s->bar - offset;
        // The start belongs to the bar, the end does not: a first pane of 100 and a bar of 4 give
        // bar 1 for p from 100 to 103 and 0 for 104.
        if (i + 1 < s->pane_count && s->panes[i + 1].shown && offset + size <= p &&
            p < offset + size + s->bar)
            return i + 1;
        offset += pane.size + s->bar;
    }
    return 0;
}
