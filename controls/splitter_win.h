// The splitter container "CustomRebar": a row or column of sibling pane
// windows with a draggable bar after each pane, 4 pixels wide unless set
// (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kSplitterBar = 4;
constexpr int kSplitterSideBySide = 1;  // panes side by side, bars vertical
constexpr int kSplitterStacked = 0;     // any other value stacks the panes
constexpr int kSplitterFill = 32767;    // a pane size that takes all remaining space

struct SplitterPane {
    HWND window;
    int32_t initial_size;
    int32_t size;     // extent along the layout direction, as stored (not cut)
    int32_t minimum;  // smallest size a drag may leave, >= 0
    int32_t pane_id;
    uint8_t shown;
    uint8_t repaint;
};

struct Splitter {
    HWND window;
    HWND parent;  // parent of the splitter and of its panes; receives the notifications
    int32_t x, y, width, height;
    int32_t control_id;
    uint8_t visible;
    HINSTANCE instance;
    SplitterPane* panes;  // owned
    int32_t pane_count;
    int32_t hover_bar;  // numbered by the pane after it (1 .. count - 1); 0 for none
    uint8_t hover;
    uint8_t dragging;
    int32_t last_position;
    int32_t drag_bar;
    HCURSOR arrow_cursor;
    HCURSOR resize_cursor;
    int32_t orientation;
    HBRUSH bar_brush;  // null: a button-face brush made for each painting
    int32_t bar;       // the bars' width, kSplitterBar unless SetSplitterBar changed it
};

// Allocates the record, registers "CustomRebar" and creates the (hidden) window.
// Returns null when the record or its window cannot be made.
Splitter* CreateSplitter(HWND parent, HINSTANCE instance, int control_id, int x, int y, int width,
                         int height, int orientation);
// Destroys the window, releases the panes and frees the record.
void DestroySplitter(Splitter* splitter);
HWND SplitterWindow(const Splitter* splitter);
// The bars' width (at least 1), for the window's DPI; lays the panes out again.
void SetSplitterBar(Splitter* splitter, int bar);

void PlaceSplitter(Splitter* splitter, int x, int y, int width, int height);
void ShowSplitter(Splitter* splitter, bool show);
bool AddPane(Splitter* splitter, HWND window, int pane_id, int size, int minimum, bool repaint);
bool ShowPane(Splitter* splitter, int pane_id, bool show);
int PaneSize(const Splitter* splitter, int pane_id);

// Moves every shown pane to its place; the last shown pane reaches the far edge.
void LayoutPanes(Splitter* splitter);
void PaintBars(const Splitter* splitter, HDC dc);
// The bar under coordinate p along the layout direction (1 .. count - 1), or 0.
int SplitterBarAt(const Splitter* splitter, int p);
