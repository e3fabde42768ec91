// The "TreeViewer" window: layout, painting, scroll bars, mouse, wheel,
// keyboard with type-ahead, and the delayed keyboard notification (Win32 user interface).
#include <windowsx.h>

#include <string>

#include "base/file_io.h"
#include "controls/tree_control_win.h"
#include "controls/tree_control_internal_win.h"
#include "platform/holders_win.h"

namespace {

// --- layout ----------------------------------------------------------------

int ClientWidth(const TreeControl* tree) {
    return tree->client.right - tree->client.left;
}
int ClientHeight(const TreeControl* tree) {
    return tree->client.bottom - tree->client.top;
}
// The glyphs (16 pixels high) stand in the middle of a taller row.
int GlyphTop(const TreeControl* tree) {
    return (tree->row_height - kTreeRowHeight) / 2;
}

// The box is the text extent plus 8 pixels, which leaves 4 on either side because PaintEntry
// centres the text; an entry without text gets a box 8 pixels wide. Setting left to 0 also marks
// the label as measured, so TreeLayout won't measure it again until left goes back to
// kTreeNotLaidOut. A change of text, boldness, font or row height needs that reset.
void MeasureLabel(TreeControl* tree, HDC dc, TreeEntry* entry) {
    SIZE size = {0, 0};
    if (entry->text != nullptr) {
        std::wstring text = Utf8ToWide(entry->text);
        SelectedObject font(dc, (entry->bold ? tree->bold_font : tree->font).Get());
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    }
    entry->label = {0, 0, size.cx + 8, tree->row_height};
}

// Sets both scroll bars from the content size and reads the (clamped) positions back.
// Returns true when a position changed.
bool UpdateScrollBars(TreeControl* tree) {
    int rows = tree->content_height / tree->row_height;
    // Showing or hiding one bar changes the client size, and so the pages.
    for (int pass = 0; pass < 3; ++pass) {
        // Rounded up, so a partly visible row counts: a client height of 100 with 16 pixel rows
        // gives 115 / 16 = 7. TreeRowsPerPage rounds the other way and gives 5 for the same
        // window.
        int page_rows = (ClientHeight(tree) + tree->row_height - 1) / tree->row_height;
        SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE, 0, tree->content_width,
                           static_cast<UINT>(ClientWidth(tree))};
        SetScrollInfo(tree->window, SB_HORZ, &info, TRUE);
        info = {sizeof info, SIF_RANGE | SIF_PAGE, 0, rows, static_cast<UINT>(page_rows)};
        SetScrollInfo(tree->window, SB_VERT, &info, TRUE);
        tree->page_x = ClientWidth(tree);
        tree->page_y = page_rows;
        RECT before = tree->client;
        GetClientRect(tree->window, &tree->client);
        // The pages are right once the client size stays the same after both bars are set. The
        // limit of three passes ends the loop even if the bars keep changing each other.
        if (EqualRect(&before, &tree->client)) break;
    }
    // Windows moves a position that no longer fits the new range, for instance after a collapse,
    // so the bars are the authority and the record copies them. The vertical bar counts rows, the
    // horizontal one pixels.
    int x = GetScrollPos(tree->window, SB_HORZ);
    int y = GetScrollPos(tree->window, SB_VERT) * tree->row_height;
    bool changed = x != tree->scroll_x || y != tree->scroll_y;
    tree->scroll_x = x;
    tree->scroll_y = y;
    return changed;
}

// position is in the bar's own unit: pixels for SB_HORZ, rows for SB_VERT. The system clamps it to
// the range, so callers may pass a value beyond the end. Reading it back gives the real position,
// and the window is invalidated only if that differs: scrolling down at the bottom costs no
// repaint.
void SetScrollPosition(TreeControl* tree, int bar, int position) {
    SCROLLINFO info = {sizeof info, SIF_POS, 0, 0, 0, position};
    SetScrollInfo(tree->window, bar, &info, TRUE);
    int x = GetScrollPos(tree->window, SB_HORZ);
    int y = GetScrollPos(tree->window, SB_VERT) * tree->row_height;
    if (x != tree->scroll_x || y != tree->scroll_y) {
        tree->scroll_x = x;
        tree->scroll_y = y;
        TreeInvalidateAll(tree);
    }
}

// --- painting --------------------------------------------------------------

// Black dotted lines, one pixel in every two, aligned to content coordinates
// so that the dots stay put while scrolling.
void DottedHorizontal(HDC dc, const TreeControl* tree, int x1, int x2, int y) {
    if (y < 0 || y >= ClientHeight(tree)) return;
    if (x1 < 0) x1 = 0;
    if (x2 > ClientWidth(tree)) x2 = ClientWidth(tree);
    for (int x = x1; x < x2; ++x)
        if (((x + tree->scroll_x) & 1) == 0) SetPixelV(dc, x, y, RGB(0, 0, 0));
}

// Clipping before the loop matters here: a connector can span thousands of rows between two
// siblings, yet at most one client height of pixels is visited. With scroll_y at 16 the dots fall
// on even y, as they do unscrolled.
void DottedVertical(HDC dc, const TreeControl* tree, int x, int y1, int y2) {
    if (x < 0 || x >= ClientWidth(tree)) return;
    if (y1 < 0) y1 = 0;
    if (y2 > ClientHeight(tree)) y2 = ClientHeight(tree);
    for (int y = y1; y < y2; ++y)
        if (((y + tree->scroll_y) & 1) == 0) SetPixelV(dc, x, y, RGB(0, 0, 0));
}

// LineTo leaves out the end point, so a stroke from x0 - 14 to x0 - 9 colours five pixels, x0 - 14
// to x0 - 10.
void Stroke(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// Relies on the rows and label boxes set by TreeLayout. It is called for rows outside the window
// too, because their connector may still cross it.
void PaintEntry(TreeControl* tree, HDC dc, TreeEntry* entry) {
    int row_top = entry->row * tree->row_height - tree->scroll_y;
    int y = row_top + GlyphTop(tree);
    int x0 = entry->level * kTreeIndent - tree->scroll_x;
    int height = ClientHeight(tree);
    // The vertical connector runs up to the previous sibling, so it may cross
    // the window although this row itself lies below it.
    int line_top = y;
    // The line starts at the middle of the previous sibling's glyphs, or 4 pixels lower at the
    // bottom edge of its expand box. For a sibling in row 2, unscrolled with 16 pixel rows, that
    // is 32 + 8 = 40, or 44 with a box.
    if (entry->prev != nullptr && entry->prev->row != kTreeNotLaidOut)
        line_top = entry->prev->row * tree->row_height - tree->scroll_y + GlyphTop(tree) + 8 +
                   (entry->prev->expandable ? 4 : 0);
    DottedVertical(dc, tree, x0 - 12, line_top, y + 8);
    if (row_top >= height || row_top + tree->row_height <= 0) return;
    DottedHorizontal(dc, tree, x0 - 12, x0, y + 8);

    bool selected = entry == tree->selected;
    if (tree->images != nullptr)
        ImageList_Draw(tree->images, selected ? entry->selected_image : entry->image, dc, x0, y,
                       ILD_TRANSPARENT);

    // The 18 is the 16 pixel image area plus a gap of 2; OnImageOrLabel and the width sum in
    // TreeLayout use the same offset and must change with it.
    RECT box = {x0 + 18 + entry->label.left, row_top + entry->label.top,
                x0 + 18 + entry->label.right, row_top + entry->label.bottom};
    FillRect(dc, &box, selected ? tree->selection_brush.Get() : tree->background_brush.Get());
    if (entry->text != nullptr) {
        std::wstring text = Utf8ToWide(entry->text);
        SelectedObject font(dc, (entry->bold ? tree->bold_font : tree->font).Get());
        COLORREF color = selected ? RGB(255, 255, 255)
                                  : (entry->text_color == kTreeDefaultColor
                                         ? tree->text_color
                                         : static_cast<COLORREF>(entry->text_color));
        SetTextColor(dc, color);
        SetBkMode(dc, TRANSPARENT);
        // DT_NOPREFIX keeps an ampersand in a label visible instead of turning it into an
        // underline.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    if (selected && tree->focused) DrawFocusRect(dc, &box);

    // Drawn last so that the filled box covers the dotted lines meeting in its centre. Rectangle
    // excludes its right and bottom edges, giving 9 by 9 pixels around (x0 - 12, y + 8). The
    // vertical stroke turns the minus into a plus while collapsed.
    if (entry->expandable) {
        SelectedObject brush(dc, tree->background_brush.Get());
        SelectedObject pen(dc, GetStockObject(BLACK_PEN));
        Rectangle(dc, x0 - 16, y + 4, x0 - 7, y + 13);
        Stroke(dc, x0 - 14, y + 8, x0 - 9, y + 8);
        if (!entry->expanded) Stroke(dc, x0 - 12, y + 6, x0 - 12, y + 11);
    }
}

void Paint(TreeControl* tree, HDC target, const RECT& dirty) {
    // Must come before the size is read, since setting the scroll bars can change the client area.
    TreeLayout(tree);
    int width = ClientWidth(tree);
    int height = ClientHeight(tree);
    if (width <= 0 || height <= 0) return;
    // Drawn off screen and copied, so that rows never flicker while they move.
    MemoryDc dc(CreateCompatibleDC(target));
    // Made compatible with target, not with the memory DC: a new memory DC holds a monochrome
    // bitmap, and the copy would lose its colours.
    GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(target, width, height));
    // Declared last so that it is destroyed first, before the bitmap and the DC it refers to.
    SelectedObject selected(dc.Get(), bitmap.Get());
    RECT all = {0, 0, width, height};
    FillRect(dc.Get(), &all, tree->background_brush.Get());
    for (TreeEntry* entry = tree->first; entry != nullptr; entry = TreeNextVisible(entry))
        PaintEntry(tree, dc.Get(), entry);
    BitBlt(target, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top,
           dc.Get(), dirty.left, dirty.top, SRCCOPY);
}

// --- hit testing -------------------------------------------------------------

TreeEntry* EntryAtRow(TreeControl* tree, int row) {
    if (row < 0) return nullptr;
    TreeLayout(tree);
    for (TreeEntry* entry = tree->first; entry != nullptr; entry = TreeNextVisible(entry))
        if (entry->row == row) return entry;
    return nullptr;
}

// Takes content coordinates, with scrolling already added. The target is 15 by 15 pixels, larger
// than the drawn box: at level 1 it covers x 1 to 15, while the box covers 4 to 12. At level 0 it
// lies left of the content, so those entries are toggled by double click or arrow keys.
bool OnExpandBox(const TreeControl* tree, const TreeEntry* entry, int x, int y) {
    int left = entry->level * kTreeIndent - 19;
    int right = entry->level * kTreeIndent - 4;
    int top = entry->row * tree->row_height + GlyphTop(tree);
    return entry->expandable && x >= left && x < right && y >= top + 1 && y < top + 16;
}

bool OnImageOrLabel(const TreeEntry* entry, int x) {
    int x0 = entry->level * kTreeIndent;
    if (x >= x0 && x < x0 + 16) return true;
    return entry->label.left != kTreeNotLaidOut && x >= x0 + 18 + entry->label.left &&
           x < x0 + 18 + entry->label.right;
}

void OnLeftButton(TreeControl* tree, LPARAM lparam, bool double_click) {
    if (!double_click) SetFocus(tree->window);
    int x = GET_X_LPARAM(lparam) + tree->scroll_x;
    int y = GET_Y_LPARAM(lparam) + tree->scroll_y;
    // Division truncates towards zero, so without the test a y of -5 would count as row 0.
    TreeEntry* entry = EntryAtRow(tree, y >= 0 ? y / tree->row_height : -1);
    if (entry == nullptr) return;
    // Has to precede the box test, because the probe may be what makes the entry expandable.
    TreeRunProbe(tree, entry);
    // Tested before double_click, so two quick clicks on the box toggle twice. A click on the box
    // itself doesn't take the path that selects the entry.
    if (OnExpandBox(tree, entry, x, y)) {
        TreeSetExpanded(tree, entry, !entry->expanded);
    } else if (double_click) {
        if (OnImageOrLabel(entry, x)) TreeSetExpanded(tree, entry, !entry->expanded);
    } else {
        TreeSelect(tree, entry);
        // Drops a pending keyboard report, which would otherwise notify the parent again about the
        // selection reported here.
        tree->notify_countdown = 0;
        TreeNotify(tree, kTreeNotifySelected, entry);
    }
}

// --- keyboard ------------------------------------------------------------------

TreeEntry* TypeAheadSearch(TreeControl* tree) {
    tree->typeahead_countdown = kTreeTypeAheadTicks;
    for (TreeEntry* entry = tree->first; entry != nullptr; entry = TreeNextPreorder(entry))
        if (TreeTextStartsWith(entry->text, tree->typeahead, tree->typeahead_length)) return entry;
    return nullptr;
}

// The character a key adds to the type-ahead buffer, or 0 for keys that type
// nothing (Shift, Ctrl, function keys...), which must not spoil the search.
char TypeAheadCharacter(WPARAM key) {
    // The virtual key codes of digits and letters equal their ASCII codes, so letters arrive in
    // upper case whatever the Shift state.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == VK_SPACE)
        return static_cast<char>(key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<char>('0' + (key - VK_NUMPAD0));
    // The mapping flags dead keys in its top bit; the mask removes it, leaving the plain
    // character.
    UINT mapped = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_CHAR) & 0x7FFF;
    if (mapped >= 0x21 && mapped < 0x7F) return static_cast<char>(mapped);
    return 0;
}

TreeEntry* LastVisible(TreeControl* tree) {
    TreeEntry* last = tree->first;
    for (TreeEntry* entry = last; entry != nullptr; entry = TreeNextVisible(entry)) last = entry;
    return last;
}

// Without a selection, movement starts from the first entry. Arrow and page moves stop at either
// end of the tree, so target stays non-null there; only a failed search can make it null.
void OnKeyDown(TreeControl* tree, WPARAM key) {
    TreeEntry* start = tree->selected != nullptr ? tree->selected : tree->first;
    if (start == nullptr) return;
    TreeRunProbe(tree, start);
    TreeEntry* target = start;
    int page = TreeRowsPerPage(tree);
    switch (key) {
        case VK_UP:
        case VK_PRIOR:
            for (int i = key == VK_UP ? 1 : page; i > 0 && TreePreviousVisible(target) != nullptr;
                 --i)
                target = TreePreviousVisible(target);
            break;
        case VK_DOWN:
        case VK_NEXT:
            for (int i = key == VK_DOWN ? 1 : page; i > 0 && TreeNextVisible(target) != nullptr;
                 --i)
                target = TreeNextVisible(target);
            break;
        case VK_HOME:
            target = tree->first;
            break;
        case VK_END:
            target = LastVisible(tree);
            break;
        case VK_LEFT:
            // Left and Right only toggle the current entry and return, so they don't start the
            // delayed selection report below.
            if ((start->first_child != nullptr || start->expandable) && start->expanded)
                TreeSetExpanded(tree, start, false);
            return;
        case VK_RIGHT:
            if ((start->first_child != nullptr || start->expandable) && !start->expanded)
                TreeSetExpanded(tree, start, true);
            return;
        case VK_BACK:
            if (tree->typeahead_length > 0) tree->typeahead[--tree->typeahead_length] = '\0';
            target = TypeAheadSearch(tree);
            break;
        default: {
            char c = TypeAheadCharacter(key);
            if (c == 0) return;
            // A full buffer ignores further characters but is still searched. The array has one
            // extra byte for the terminator.
            if (tree->typeahead_length < kTreeTypeAheadCapacity) {
                tree->typeahead[tree->typeahead_length++] = c;
                tree->typeahead[tree->typeahead_length] = '\0';
            }
            target = TypeAheadSearch(tree);
            break;
        }
    }
    // With no match or no movement, a report already counting down is left to run.
    if (target == nullptr || target == tree->selected) return;
    tree->notify_countdown = 0;
    TreeSelect(tree, target);
    TreeScrollIntoView(tree, target);
    // Restarted by each move, so holding an arrow key reports only the entry where it comes to
    // rest, 4 ticks of 50 ms or about 200 ms later.
    tree->notify_countdown = kTreeKeyNotifyTicks;
}

void OnTimer(TreeControl* tree) {
    // Zero means idle, so the counter is decremented only while positive. The selection may have
    // been cleared since the key press, hence the null test.
    if (tree->notify_countdown > 0 && --tree->notify_countdown == 0 && tree->selected != nullptr)
        TreeNotify(tree, kTreeNotifySelected, tree->selected);
    if (tree->typeahead_countdown > 0 && --tree->typeahead_countdown == 0) {
        tree->typeahead_length = 0;
        tree->typeahead[0] = '\0';
    }
}

// --- scrolling -----------------------------------------------------------------

void OnScroll(TreeControl* tree, int bar, WPARAM wparam) {
    SCROLLINFO info = {sizeof info, SIF_ALL};
    GetScrollInfo(tree->window, bar, &info);
    int unit_page = bar == SB_HORZ ? tree->page_x : tree->page_y;
    int position = info.nPos;
    switch (LOWORD(wparam)) {
        case SB_LINEUP:
            position -= 1;
            break;
        case SB_LINEDOWN:
            position += 1;
            break;
        case SB_PAGEUP:
            position -= unit_page;
            break;
        case SB_PAGEDOWN:
            position += unit_page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // Taken from GetScrollInfo because the message itself carries only 16 bits of the
            // position, too few for a long list.
            position = info.nTrackPos;
            break;
        default:
            return;
    }
    SetScrollPosition(tree, bar, position);
}

void OnWheel(TreeControl* tree, WPARAM wparam) {
    int delta = GET_WHEEL_DELTA_WPARAM(wparam);
    // Three rows per wheel notch: a delta of 120 gives 3 and moves up. Multiplying first lets a
    // finer wheel's delta of 40 still give one row.
    int rows = delta * 3 / WHEEL_DELTA;
    TreeScrollToRow(tree, TreeFirstVisibleRow(tree) - rows);
}

}  // namespace

int TreeFirstVisibleRow(const TreeControl* tree) {
    return tree->scroll_y / tree->row_height;
}

// Serves as the largest distance from the first visible row that TreeScrollIntoView accepts. With
// a height of 100 and 16 pixel rows it is 85 / 16 = 5, and the row at that distance ends at pixel
// 96.
int TreeRowsPerPage(const TreeControl* tree) {
    return (ClientHeight(tree) - 15) / tree->row_height;
}

void TreeLayout(TreeControl* tree) {
    // Setting a scroll bar can send WM_SIZE at once, which calls back into this function;
    // in_layout turns that nested call into a no-op. The flag is cleared only at the end, so an
    // early return added in between would block later layouts.
    if (tree->window == nullptr || tree->in_layout) return;
    tree->in_layout = true;
    GetClientRect(tree->window, &tree->client);
    WindowDc dc(tree->window);
    int row = 0;
    int width = 0;
    for (TreeEntry* entry = tree->first; entry != nullptr; entry = TreeNextVisible(entry), ++row) {
        entry->row = row;
        if (entry->label.left == kTreeNotLaidOut) MeasureLabel(tree, dc.Get(), entry);
        int right = entry->level * kTreeIndent + 18 + entry->label.right;
        if (right > width) width = right;
    }
    tree->content_width = width;
    tree->content_height = row * tree->row_height;
    if (UpdateScrollBars(tree)) InvalidateRect(tree->window, nullptr, FALSE);
    // Entries in view learn now whether they have children (their expand box).
    int first = TreeFirstVisibleRow(tree);
    // page_y already counts a partly visible row, so the range reaches past the bottom edge. The
    // probe runs while the list is being walked and must not add or delete entries.
    int last = first + tree->page_y;
    for (TreeEntry* entry = tree->first; entry != nullptr && entry->row <= last;
         entry = TreeNextVisible(entry))
        if (entry->row >= first) TreeRunProbe(tree, entry);
    tree->in_layout = false;
}

// Ignores the redraw flag, unlike the two invalidate functions. UpdateWindow paints before
// returning, but only if something is invalid, so the order matters.
void TreeRepaint(TreeControl* tree) {
    if (tree->window == nullptr) return;
    TreeLayout(tree);
    InvalidateRect(tree->window, nullptr, FALSE);
    UpdateWindow(tree->window);
}

void TreeInvalidateAll(TreeControl* tree) {
    if (tree->redraw && tree->window != nullptr) InvalidateRect(tree->window, nullptr, FALSE);
}

// Accepts null, so the focus messages can pass the selection unchecked. An entry without a row has
// no rectangle to compute, and the whole window is invalidated instead.
void TreeInvalidateEntry(TreeControl* tree, const TreeEntry* entry) {
    if (entry == nullptr || !tree->redraw || tree->window == nullptr) return;
    if (entry->row == kTreeNotLaidOut) {
        InvalidateRect(tree->window, nullptr, FALSE);
        return;
    }
    int y = entry->row * tree->row_height - tree->scroll_y;
    RECT row = {0, y, ClientWidth(tree), y + tree->row_height};
    InvalidateRect(tree->window, &row, FALSE);
}

void TreeScrollToRow(TreeControl* tree, int first_row) {
    if (first_row < 0) first_row = 0;
    SetScrollPosition(tree, SB_VERT, first_row);
}

void TreeScrollIntoView(TreeControl* tree, const TreeEntry* entry) {
    // The entry may have just become visible through opened ancestors, so rows are assigned before
    // they are compared.
    TreeLayout(tree);
    if (entry == nullptr || entry->row == kTreeNotLaidOut) return;
    int first = TreeFirstVisibleRow(tree);
    int page = TreeRowsPerPage(tree);
    if (entry->row < first)
        TreeScrollToRow(tree, entry->row);
    else if (entry->row - first > page)
        TreeScrollToRow(tree, entry->row - page);
}

LRESULT CALLBACK TreeWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The record arrives as the creation parameter and is stored in the window's extra bytes,
    // which the class must reserve. Messages sent before this one find no record and go to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* tree = static_cast<TreeControl*>(create->lpCreateParams);
        tree->window = window;
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(tree));
    }
    TreeControl* tree = TreeFromWindow(window);
    if (tree == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            Paint(tree, dc, ps.rcPaint);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            RECT all;
            GetClientRect(window, &all);
            Paint(tree, reinterpret_cast<HDC>(wparam), all);
            return 0;
        }
        case WM_ERASEBKGND:
            // Claims the background is erased: Paint fills the whole area itself, and a separate
            // erase would flicker.
            return 1;
        case WM_SIZE:
            TreeLayout(tree);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_HSCROLL:
            OnScroll(tree, SB_HORZ, wparam);
            return 0;
        case WM_VSCROLL:
            OnScroll(tree, SB_VERT, wparam);
            return 0;
        case WM_MOUSEWHEEL:
            OnWheel(tree, wparam);
            return 0;
        case WM_LBUTTONDOWN:
            OnLeftButton(tree, lparam, false);
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLeftButton(tree, lparam, true);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            SetFocus(window);
            return 0;
        case WM_GETDLGCODE:
            // Inside a dialog, this keeps the arrow keys and characters from being used for dialog
            // navigation.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            OnKeyDown(tree, wparam);
            return 0;
        case WM_TIMER:
            OnTimer(tree);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            tree->focused = message == WM_SETFOCUS;
            TreeInvalidateEntry(tree, tree->selected);
            return 0;
        case WM_NCDESTROY:
            // The record outlives the window here; the null handle makes later layout, repaint and
            // invalidate calls return without doing anything.
            tree->window = nullptr;
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}
