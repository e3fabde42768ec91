// The splitter container: pane layout, cutting at the edge, hiding panes,
// bar hit test and the drag limits, driven through real windows under Wine.
// Windows test group: controls (its suites run in one process under Wine)
#include <gtest/gtest.h>
#include <windows.h>

#include "controls/splitter_win.h"
#include "app/control_ids.h"

namespace {

// Drives a splitter with two plain STATIC windows as panes and compares their resulting positions
// with exact pixel boxes. The fixture makes a visible parent and two hidden panes for each test;
// MakeTwoPanes then builds the splitter around them, and Drag sends it mouse messages. BoxOf reads
// a pane's place back in its parent's coordinates, and PrintTo makes a failed comparison readable.
// The expected numbers all rest on a bar 4 pixels thick.
struct PaneBox {
    int x, y, width, height;
    bool operator==(const PaneBox&) const = default;
};

void PrintTo(const PaneBox& b, std::ostream* os) {
    *os << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}

// GetWindowRect answers in screen coordinates. Mapping both corners as two points turns them into
// the parent's client coordinates, in which the splitter is placed.
PaneBox BoxOf(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

class SplitterTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // The parent has to be visible itself, because IsWindowVisible is false for a child whose
        // parent is hidden.
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 800,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        // The panes start hidden and 1 x 1, so any visibility or size a test sees was given by the
        // splitter.
        for (HWND& pane : panes_)
            pane = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, parent_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    }
    void TearDown() override {
        // The splitter goes first, while its parent still exists; destroying the parent then takes
        // the panes with it.
        DestroySplitter(splitter_);
        DestroyWindow(parent_);
    }
    // Two panes of the given sizes and minimums in a splitter of 800 x 600.
    void MakeTwoPanes(int orientation, int first, int first_min, int second, int second_min) {
        splitter_ =
            CreateSplitter(parent_, GetModuleHandleW(nullptr), 239, 0, 0, 1, 1, orientation);
        ASSERT_NE(splitter_, nullptr);
        ShowSplitter(splitter_, true);
        // The tests address the panes as IDC_LEFT_COLUMN_PANE and IDC_RIGHT_COLUMN_PANE, so those
        // constants must stay equal to 242 and 247.
        ASSERT_TRUE(AddPane(splitter_, panes_[0], 242, first, first_min, true));
        ASSERT_TRUE(AddPane(splitter_, panes_[1], 247, second, second_min, true));
        ShowPane(splitter_, IDC_LEFT_COLUMN_PANE, true);
        ShowPane(splitter_, IDC_RIGHT_COLUMN_PANE, true);
        PlaceSplitter(splitter_, 0, 0, 800, 600);
    }
    // SendMessageW returns once the message is handled, so the layout can be measured directly
    // afterwards. Moves carry no button flag, even in the middle of a drag.
    void Mouse(UINT message, int x, int y) {
        SendMessageW(SplitterWindow(splitter_), message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON,
                     MAKELPARAM(x, y));
    }
    // Presses on the bar at along-coordinate from and drags it to to.
    void Drag(bool side_by_side, int from, int to) {
        // The position runs along x for panes side by side and along y for stacked ones; the other
        // coordinate stays at 10, inside the bar's length.
        auto at = [&](UINT m, int p) { side_by_side ? Mouse(m, p, 10) : Mouse(m, 10, p); };
        at(WM_MOUSEMOVE, from);
        at(WM_LBUTTONDOWN, from);
        at(WM_MOUSEMOVE, to);
        at(WM_LBUTTONUP, to);
    }

    HWND parent_ = nullptr;
    HWND panes_[2] = {};
    Splitter* splitter_ = nullptr;
};

TEST_F(SplitterTest, SideBySideFillPaneTakesTheRest) {
    MakeTwoPanes(kSplitterSideBySide, 200, 0, kSplitterFill, 0);
    EXPECT_EQ(BoxOf(panes_[0]), (PaneBox{0, 0, 200, 600}));
    // The fill pane starts after the first pane and the bar, at 200 + 4, and gets 800 - 204 = 596.
    EXPECT_EQ(BoxOf(panes_[1]), (PaneBox{204, 0, 596, 600}));
    // The bar covers 200 to 203; the pixels on either side belong to the panes and give 0.
    EXPECT_EQ(SplitterBarAt(splitter_, 199), 0);
    EXPECT_EQ(SplitterBarAt(splitter_, 200), 1);
    EXPECT_EQ(SplitterBarAt(splitter_, 203), 1);
    EXPECT_EQ(SplitterBarAt(splitter_, 204), 0);
    EXPECT_EQ(PaneSize(splitter_, IDC_LEFT_COLUMN_PANE), 200);
    // A fill pane reports the marker it was added with, not the 596 pixels it shows.
    EXPECT_EQ(PaneSize(splitter_, IDC_RIGHT_COLUMN_PANE), kSplitterFill);
    EXPECT_EQ(PaneSize(splitter_, 999), 0);
    EXPECT_FALSE(ShowPane(splitter_, 999, true));
}

TEST_F(SplitterTest, DragMovesTheBorder) {
    MakeTwoPanes(kSplitterSideBySide, 200, 0, kSplitterFill, 0);
    // The press is one pixel into the bar, and that offset is kept: moving from 201 to 301 shifts
    // the border by 100, from 200 to 300.
    Drag(true, 201, 301);
    EXPECT_EQ(BoxOf(panes_[0]), (PaneBox{0, 0, 300, 600}));
    EXPECT_EQ(BoxOf(panes_[1]), (PaneBox{304, 0, 496, 600}));
    EXPECT_EQ(PaneSize(splitter_, IDC_LEFT_COLUMN_PANE), 300);
}

TEST_F(SplitterTest, DragStopsAtTheMinimumsPlusTheBar) {
    struct Case {
        int to;
        int first_width;
    };
    // First pane minimum 50, second 100: the first keeps at least 54 pixels,
    // the second at least 104 of the 800 (the fill pane is limited by what it shows).
    for (Case c : {Case{0, 54}, Case{790, 800 - 104 - 4}}) {
        MakeTwoPanes(kSplitterSideBySide, 200, 50, kSplitterFill, 100);
        // Dragging to 0 would put the border at -1, so it stops at 50 + 4 = 54. Dragging to 790
        // would put it at 789, so it stops at 692, which leaves 104 for the second pane.
        Drag(true, 201, c.to);
        EXPECT_EQ(BoxOf(panes_[0]).width, c.first_width) << "drag to " << c.to;
        EXPECT_EQ(BoxOf(panes_[1]).width, 800 - c.first_width - 4) << "drag to " << c.to;
        DestroySplitter(splitter_);
        // TearDown destroys splitter_ as well, so the pointer must not keep the one just
        // destroyed.
        splitter_ = nullptr;
    }
}

TEST_F(SplitterTest, NegativeMinimumBecomesZero) {
    MakeTwoPanes(kSplitterStacked, 200, -30, kSplitterFill, 0);
    EXPECT_EQ(splitter_->panes[0].minimum, 0);
    Drag(false, 201, 0);
    // With the minimum at 0 only the 4 pixels of the bar's thickness remain as the limit.
    EXPECT_EQ(BoxOf(panes_[0]).height, 4);
}

TEST_F(SplitterTest, HidingAStackedPaneGivesItsSpaceAndShowingRestoresIt) {
    MakeTwoPanes(kSplitterStacked, 250, 0, kSplitterFill, 0);
    EXPECT_EQ(BoxOf(panes_[0]), (PaneBox{0, 0, 800, 250}));
    EXPECT_EQ(BoxOf(panes_[1]), (PaneBox{0, 254, 800, 346}));
    ShowPane(splitter_, IDC_RIGHT_COLUMN_PANE, false);
    EXPECT_FALSE(IsWindowVisible(panes_[1]));
    // The bar goes along with the hidden pane, so the first gets all 600 pixels and position 252,
    // formerly on the bar, no longer hits one.
    EXPECT_EQ(BoxOf(panes_[0]), (PaneBox{0, 0, 800, 600}));
    EXPECT_EQ(SplitterBarAt(splitter_, 252), 0);
    ShowPane(splitter_, IDC_RIGHT_COLUMN_PANE, true);
    EXPECT_TRUE(IsWindowVisible(panes_[1]));
    EXPECT_EQ(BoxOf(panes_[0]), (PaneBox{0, 0, 800, 250}));
    EXPECT_EQ(BoxOf(panes_[1]), (PaneBox{0, 254, 800, 346}));
}

TEST_F(SplitterTest, ShrinkingCutsAtTheEdgeAndGrowingRestores) {
    MakeTwoPanes(kSplitterSideBySide, 500, 0, kSplitterFill, 0);
    PlaceSplitter(splitter_, 0, 0, 300, 600);
    // The bar stays inside the splitter: 300 - 4 = 296 are left for the first pane and none for
    // the fill pane. The stored size remains 500, which is what lets the larger splitter restore
    // it.
    EXPECT_EQ(BoxOf(panes_[0]), (PaneBox{0, 0, 296, 600}));
    EXPECT_EQ(PaneSize(splitter_, IDC_LEFT_COLUMN_PANE), 500);
    PlaceSplitter(splitter_, 0, 0, 800, 600);
    EXPECT_EQ(BoxOf(panes_[0]), (PaneBox{0, 0, 500, 600}));
    EXPECT_EQ(BoxOf(panes_[1]), (PaneBox{504, 0, 296, 600}));
}

TEST_F(SplitterTest, HiddenSplitterHidesItsPanes) {
    MakeTwoPanes(kSplitterSideBySide, 200, 0, kSplitterFill, 0);
    ShowSplitter(splitter_, false);
    EXPECT_FALSE(IsWindowVisible(panes_[0]));
    EXPECT_FALSE(IsWindowVisible(panes_[1]));
    ShowSplitter(splitter_, true);
    EXPECT_TRUE(IsWindowVisible(panes_[0]));
    EXPECT_TRUE(IsWindowVisible(panes_[1]));
}

}  // namespace
