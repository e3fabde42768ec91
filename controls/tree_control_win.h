// The "TreeViewer" control: an owner-painted tree whose entries live in linked
// lists, with scroll bars, wheel, mouse and keyboard navigation (Win32 user interface).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "platform/holders_win.h"

// High words of the WM_COMMAND notifications sent to the parent window; the
// message's lParam is the TreeEntry concerned.
constexpr int kTreeNotifySelected = 100;
constexpr int kTreeNotifyExpanded = 101;
constexpr int kTreeNotifyCollapsed = 102;

constexpr int kTreeRowHeight = 16;  // at 96 DPI; TreeSetDpi scales it
constexpr int kTreeIndent = 20;
constexpr int kTreeTimerMs = 50;
constexpr int kTreeKeyNotifyTicks = 4;   // quiet ticks before a keyboard selection is reported
constexpr int kTreeTypeAheadTicks = 20;  // ticks before the type-ahead buffer is emptied
constexpr int kTreeTypeAheadCapacity = 255;
constexpr int32_t kTreeNotLaidOut = INT32_MIN;  // row of an entry not yet laid out
constexpr int32_t kTreeDefaultColor = -1;       // use the control's text colour

struct TreeEntry {
    int level;   // 0 at the top, parent's level + 1 below
    char* path;  // owned UTF-8 copy, or null; used only for look-up
    size_t path_length;
    char* text;          // owned UTF-8 label, or null
    int image;           // index into the control's image list
    int selected_image;  // drawn while the entry is selected
    int32_t text_color;  // COLORREF, or kTreeDefaultColor
    bool expandable;     // shows an expand box
    bool expanded;       // children are shown
    bool bold;
    bool probe_pending;  // the owner's probe runs when the entry is first shown
    int32_t sort_key;
    int32_t row;  // row in the current layout, or kTreeNotLaidOut
    RECT label;   // measured label box relative to the label origin; left == kTreeNotLaidOut until
                  // measured
    TreeEntry* parent;
    TreeEntry* first_child;
    TreeEntry* last_child;
    TreeEntry* prev;
    TreeEntry* next;
};

struct TreeControl {
    HINSTANCE instance;
    HWND window;
    HWND parent;
    uint16_t id;
    RECT client;
    GdiObject<HFONT> font;
    GdiObject<HFONT> bold_font;
    GdiObject<HBRUSH> background_brush;
    GdiObject<HBRUSH> selection_brush;
    COLORREF background_color;
    COLORREF text_color;
    HIMAGELIST images;  // owned
    // Called once for an entry with probe_pending when its row first comes into
    // view (or is clicked or keyed); it may only mark the entry expandable.
    void (*probe)(void* user, TreeEntry* entry);
    void* probe_user;
    TreeEntry* first;  // first top-level entry
    TreeEntry* last;   // last top-level entry
    TreeEntry* selected;
    bool focused;
    int notify_countdown;  // timer ticks until the keyboard selection is reported, 0 = none pending
    char typeahead[kTreeTypeAheadCapacity + 1];
    int typeahead_length;
    int typeahead_countdown;
    bool redraw;
    bool in_layout;
    // Layout figures, in pixels; scroll_y is always a whole number of rows.
    int content_width;
    int content_height;
    int scroll_x;
    int scroll_y;
    int page_x;
    int page_y;          // in rows
    int row_height;      // kTreeRowHeight scaled by the DPI (0 until created)
    int dpi;             // of the fonts and the row height
    unsigned code_page;  // of the fonts
};

// Registers "TreeViewer" and creates the control as a child of parent with both
// scroll bars. code_page 1250 selects East European fonts; 0 means the ANSI
// code page. The window is shown with TreeShow. Returns null on failure.
TreeControl* TreeCreate(HINSTANCE instance, HWND parent, int id, int x, int y, int width,
                        int height, DWORD ex_style, unsigned code_page);
// Destroys the window, its fonts, brushes, image list and all entries, and frees the record.
void TreeDestroy(TreeControl* tree);
// Scales the row height and the fonts from 96 DPI to dpi, measures every
// label again and repaints; the glyphs keep their size, centred in the row.
void TreeSetDpi(TreeControl* tree, int dpi);
// The control record of a "TreeViewer" window, or null.
TreeControl* TreeFromWindow(HWND window);

void TreeShow(TreeControl* tree, bool show);
HWND TreeWindow(const TreeControl* tree);
// Takes ownership of images, destroying the previous image list.
void TreeSetImageList(TreeControl* tree, HIMAGELIST images);
// While redraw is off, adding entries and changing texts do not repaint.
void TreeSetRedraw(TreeControl* tree, bool redraw);
bool TreeRedraw(const TreeControl* tree);
// Lays out and paints everything now.
void TreeRepaint(TreeControl* tree);
// Assigns rows, measures labels and updates the scroll bars without painting.
void TreeLayout(TreeControl* tree);

// Adds an entry below parent (null: top level). An entry with the same path
// below parent is reused: only its text changes (re-sorted when sorted).
// Returns null when memory runs out.
TreeEntry* TreeAddEntry(TreeControl* tree, TreeEntry* parent, const char* path, const char* text,
                        int image, int selected_image, int32_t text_color, bool expandable,
                        bool sorted, int32_t sort_key, bool bold);
bool TreeSetEntryText(TreeControl* tree, TreeEntry* entry, const char* text, bool resort);
// Deletes entry with all its descendants; clears the selection when it was among them.
void TreeDeleteEntry(TreeControl* tree, TreeEntry* entry);
// Deletes all children of parent, or every entry when parent is null.
void TreeClear(TreeControl* tree, TreeEntry* parent);
// First entry below `below` (or in the whole tree) in pre-order whose path equals
// path, ASCII case-insensitive; a null or empty path matches entries without path.
TreeEntry* TreeFindPath(const TreeControl* tree, const TreeEntry* below, const char* path);
void TreeMarkExpandable(TreeEntry* entry);
// Defers the question whether entry has children: the probe set with
// TreeSetProbe runs when the entry is first shown, so that opening an entry
// with thousands of children costs a probe per visible row only.
void TreeSetProbe(TreeControl* tree, void (*probe)(void* user, TreeEntry* entry), void* user);
void TreeRequestProbe(TreeEntry* entry);
// Runs a pending probe of entry now.
void TreeRunProbe(TreeControl* tree, TreeEntry* entry);
// Expands or collapses entry and notifies the parent (101 or 102). Collapsing an
// ancestor of the selection selects the entry and sends 100 first.
void TreeSetExpanded(TreeControl* tree, TreeEntry* entry, bool expanded);
// Selects entry (null clears), opens its ancestors and scrolls it into view; no notification.
void TreeSelect(TreeControl* tree, TreeEntry* entry);
TreeEntry* TreeSelectedEntry(const TreeControl* tree);

// The order of labels among siblings: ASCII case-insensitive, other bytes by value.
int TreeCompareText(const char* a, const char* b);

// Display-order navigation over the visible entries.
TreeEntry* TreeNextVisible(const TreeEntry* entry);
TreeEntry* TreePreviousVisible(const TreeEntry* entry);
// Rows fully visible below the first visible one: (client height - 15) / 16.
int TreeRowsPerPage(const TreeControl* tree);
// First visible row (the vertical scroll position in rows).
int TreeFirstVisibleRow(const TreeControl* tree);
