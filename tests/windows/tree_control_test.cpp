// The "TreeViewer" control in process: entry order, look-up, selection with
// scrolling, mouse, keyboard with type-ahead and the delayed notification, wheel, painting.
// Windows test group: controls (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/tree_control_win.h"
#include "support/notify_window_win.h"

namespace {

// Exercises a tree control in a real window, both through its plain functions and through mouse,
// key, wheel and scroll messages sent straight to that window. Results are read from the entries'
// links and fields, from painted pixels and from the notifications that the host window records.
// Mouse notices arrive during the send, whereas the selection notice for keys waits for a timer,
// so those tests must pump messages. Code that needs an entry's row or the scroll range runs the
// layout first, because adding and opening entries shifts the rows.
constexpr int kId = 200;

// Each test gets a new host and an empty tree, so recorded notices, selection and scroll position
// never carry over from another test.
class TreeControlTest : public ::testing::Test {
   protected:
    void SetUp() override {
        host = CreateNotifyWindow();
        // Fatal on purpose: the next call reads host->window.
        ASSERT_NE(host, nullptr);
        // 200 x 116 client pixels before the scroll bars take their share.
        tree = TreeCreate(GetModuleHandleW(nullptr), host->window, kId, 0, 0, 220, 136, 0, 1250);
        ASSERT_NE(tree, nullptr);
        TreeShow(tree, true);
    }
    // The tree goes first because its window was created on the host's window and reports to it.
    void TearDown() override {
        TreeDestroy(tree);
        DestroyNotifyWindow(host);
    }

    // Builds the entry's path from its parent's, so "a" under "Root" becomes "Root\a"; a parent
    // without a path adds nothing. The control identifies entries by path, so two siblings added
    // here need different texts, or the second call reuses the first entry.
    TreeEntry* Add(TreeEntry* parent, const char* text, int32_t key = 0, bool sorted = true) {
        std::string path =
            (parent != nullptr && parent->path != nullptr ? std::string(parent->path) + "\\" : "") +
            text;
        return TreeAddEntry(tree, parent, path.c_str(), text, 0, 1, kTreeDefaultColor, false,
                            sorted, key, false);
    }
    // Follows the sibling links from first_child, so the result shows the order in the tree and
    // not the order of adding. The parent must not be null; a missing text is listed as "".
    static std::vector<std::string> Children(const TreeEntry* parent) {
        std::vector<std::string> texts;
        for (TreeEntry* e = parent->first_child; e != nullptr; e = e->next)
            texts.push_back(e->text ? e->text : "");
        return texts;
    }
    // The message skips TranslateMessage, so no WM_CHAR follows and type-ahead has to work from
    // the key code itself. For letters that code equals the capital ASCII letter, which is why
    // tests pass 'B' and not 'b'.
    void Key(WPARAM key) { SendMessageW(TreeWindow(tree), WM_KEYDOWN, key, 1); }
    // x_offset counts from the entry's indent: negative values reach the expand box, positive ones
    // the picture and label. For a level 1 entry with an indent of 20, -12 gives x = 8, the middle
    // of a box spanning 4 to 13. The 8 added to y hits the middle of a 16-pixel row. The layout
    // comes first so that the row is current.
    void Click(const TreeEntry* entry, int x_offset, UINT message = WM_LBUTTONDOWN) {
        TreeLayout(tree);
        int x = entry->level * kTreeIndent + x_offset - tree->scroll_x;
        int y = entry->row * kTreeRowHeight + 8 - tree->scroll_y;
        SendMessageW(TreeWindow(tree), message, MK_LBUTTON, MAKELPARAM(x, y));
    }
    // A root with `count` children named Item000, Item001, ...
    TreeEntry* FillRows(int count) {
        // Root takes row 0 and is open, so child i stands at row i + 1; several tests count on
        // this.
        TreeEntry* root = Add(nullptr, "Root");
        for (int i = 0; i < count; ++i) {
            char name[16];
            // Zero padding makes text order equal to number order up to 999; without it "Item10"
            // would sort before "Item2".
            wsprintfA(name, "Item%03d", i);
            Add(root, name);
        }
        TreeLayout(tree);
        return root;
    }

    NotifyWindow* host = nullptr;
    TreeControl* tree = nullptr;
};

// The sort key decides first: -1 puts Zulu ahead of the zeros, and 5 puts "first" behind them.
// Equal keys compare without regard to case, or Bravo would precede alpha. "charlie" is added
// after the unsorted entry and must still find its place before delta.
TEST_F(TreeControlTest, SortedInsertionBySortKeyThenTextUnsortedGoesLast) {
    TreeEntry* root = Add(nullptr, "Root");
    Add(root, "delta");
    Add(root, "Bravo");
    Add(root, "alpha");
    Add(root, "Zulu", -1);
    Add(root, "first", 5);
    Add(root, "unsorted", 0, false);
    Add(root, "charlie");
    EXPECT_EQ(Children(root), (std::vector<std::string>{"Zulu", "alpha", "Bravo", "charlie",
                                                        "delta", "first", "unsorted"}));
    EXPECT_TRUE(root->expandable);
    // A top-level entry starts open, while entries below it start collapsed.
    EXPECT_TRUE(root->expanded);
    EXPECT_FALSE(root->first_child->expanded);
    EXPECT_EQ(root->first_child->level, 1);
}

TEST_F(TreeControlTest, SamePathReusesEntryAndResortsItsText) {
    TreeEntry* root = Add(nullptr, "Root");
    TreeEntry* b =
        TreeAddEntry(tree, root, "Root\\x", "b", 0, 1, kTreeDefaultColor, false, true, 0, false);
    Add(root, "c");
    // The path differs only in case, so this finds b instead of adding a second entry. Its new
    // text "z" then moves it behind "c".
    TreeEntry* again =
        TreeAddEntry(tree, root, "ROOT\\X", "z", 0, 1, kTreeDefaultColor, false, true, 0, false);
    EXPECT_EQ(again, b);
    EXPECT_EQ(Children(root), (std::vector<std::string>{"c", "z"}));
}

TEST_F(TreeControlTest, FindPathIsPreorderCaseInsensitiveAndBounded) {
    // This entry has no path, which makes it the answer to a null or empty path in the table
    // below.
    TreeEntry* root =
        TreeAddEntry(tree, nullptr, nullptr, "Computer", 8, 8, 0, true, true, 0, false);
    TreeEntry* c = TreeAddEntry(tree, root, "C:\\", "C", 2, 2, 0, true, true, 2, false);
    TreeEntry* d = TreeAddEntry(tree, root, "D:\\", "D", 2, 2, 0, true, true, 3, false);
    TreeEntry* photos =
        TreeAddEntry(tree, c, "C:\\Photos", "Photos", 0, 1, 0, false, true, 0, false);
    TreeEntry* year =
        TreeAddEntry(tree, photos, "C:\\Photos\\2004", "2004", 0, 1, 0, false, true, 0, false);
    TreeEntry* d_photos =
        TreeAddEntry(tree, d, "D:\\Photos", "Photos", 0, 1, 0, false, true, 0, false);

    // A non-null `below` limits the search to the entries under it and leaves out the entry
    // itself, so photos does not find its own path. Paths must match in full: "C:\Photo" does not
    // find "C:\Photos".
    const struct {
        const TreeEntry* below;
        const char* path;
        const TreeEntry* expected;
    } cases[] = {
        {nullptr, "c:\\photos\\2004", year},
        {nullptr, "D:\\PHOTOS", d_photos},
        {nullptr, nullptr, root},
        {nullptr, "", root},
        {c, "D:\\Photos", nullptr},
        {d, "D:\\Photos", d_photos},
        {photos, "C:\\Photos", nullptr},
        {nullptr, "C:\\Photo", nullptr},
        {root, "C:\\", c},
    };
    for (const auto& test : cases)
        EXPECT_EQ(TreeFindPath(tree, test.below, test.path), test.expected)
            << (test.path ? test.path : "(none)");
}

TEST_F(TreeControlTest, DeleteClearsSelectionInsideTheSubtree) {
    TreeEntry* root = Add(nullptr, "Root");
    TreeEntry* a = Add(root, "a");
    TreeEntry* b = Add(a, "b");
    Add(root, "c");
    // The selection lies one level below the deleted entry, so the delete must check the whole
    // subtree, or the selected pointer would outlive its entry. No sibling is selected in its
    // place.
    TreeSelect(tree, b);
    TreeDeleteEntry(tree, a);
    EXPECT_EQ(TreeSelectedEntry(tree), nullptr);
    EXPECT_EQ(Children(root), (std::vector<std::string>{"c"}));
    TreeClear(tree, nullptr);
    EXPECT_EQ(tree->first, nullptr);
}

TEST_F(TreeControlTest, SelectOpensAncestorsAndScrollsWithoutSelectionNotice) {
    TreeEntry* root = FillRows(40);
    TreeEntry* deep_parent = Add(root->first_child->next, "inner");  // below Item001, collapsed
    TreeEntry* deep = Add(deep_parent, "leaf");
    int page = (tree->client.bottom - 15) / kTreeRowHeight;
    ASSERT_GT(page, 2);

    TreeEntry* last = root->first_child;
    while (last->next != nullptr) last = last->next;
    TreeSelect(tree, last);
    TreeLayout(tree);
    // Scrolling down goes just far enough to make the selection the last complete row. Item039 is
    // at row 40, so a page of 5 would start at row 35.
    EXPECT_EQ(TreeFirstVisibleRow(tree), last->row - page);
    EXPECT_TRUE(host->commands.empty());

    // Opening Item001 and "inner" puts the leaf at row 4, above the current view, so scrolling up
    // makes it the top row. Each opened ancestor sends a notice, the outer one first; the
    // selection itself sends none.
    TreeSelect(tree, deep);
    EXPECT_TRUE(root->first_child->next->expanded);
    EXPECT_TRUE(deep_parent->expanded);
    EXPECT_EQ(TreeFirstVisibleRow(tree), deep->row);
    EXPECT_EQ(RecordedCodes(host), (std::vector<int>{kTreeNotifyExpanded, kTreeNotifyExpanded}));
    EXPECT_EQ(host->commands[0].lparam, reinterpret_cast<LPARAM>(root->first_child->next));
    EXPECT_EQ(host->commands[0].id, kId);
}

TEST_F(TreeControlTest, CollapsingAnAncestorSelectsItAndNotifiesSelectionFirst) {
    TreeEntry* root = Add(nullptr, "Root");
    TreeEntry* a = Add(root, "a");
    TreeEntry* b = Add(a, "b");
    TreeSelect(tree, b);
    // Selecting b opened a and so recorded an expansion notice, which would spoil the order
    // checked below.
    host->commands.clear();
    Click(a, -12);  // the expand box
    EXPECT_FALSE(a->expanded);
    EXPECT_EQ(TreeSelectedEntry(tree), a);
    // Collapsing hides the selected b, so the selection moves up to a. The host hears of the new
    // selection before the collapse.
    EXPECT_EQ(RecordedCodes(host), (std::vector<int>{kTreeNotifySelected, kTreeNotifyCollapsed}));
    EXPECT_EQ(host->commands[0].lparam, reinterpret_cast<LPARAM>(a));
}

TEST_F(TreeControlTest, ClickSelectsAndNotifiesAtOnceEvenWhenAlreadySelected) {
    TreeEntry* root = Add(nullptr, "Root");
    TreeEntry* a = Add(root, "a");
    Click(a, 20);
    Click(a, 20);
    EXPECT_EQ(TreeSelectedEntry(tree), a);
    EXPECT_EQ(RecordedCodes(host), (std::vector<int>{kTreeNotifySelected, kTreeNotifySelected}));
    // A double click on the label toggles the expansion.
    host->commands.clear();
    // The entry has no children, yet its expanded flag still changes. The double click adds no
    // selection notice of its own.
    Click(a, 20, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(a->expanded);
    EXPECT_EQ(RecordedCodes(host), (std::vector<int>{kTreeNotifyExpanded}));
}

TEST_F(TreeControlTest, KeyboardMovesAtOnceAndNotifiesOnceAfterQuietTicks) {
    TreeEntry* root = FillRows(10);
    TreeSelect(tree, root);
    for (int i = 0; i < 3; ++i) Key(VK_DOWN);
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "Item002");
    // The selection has already moved three rows, but its notice waits until the keys have been
    // quiet for four timer ticks.
    EXPECT_TRUE(host->commands.empty());
    PumpMessagesFor(100);  // fewer than four ticks
    EXPECT_TRUE(host->commands.empty());
    Key(VK_UP);  // restarts the countdown
    PumpMessagesFor(400);
    // Four key presses give one notice, and it carries the entry selected at the end, not those
    // passed on the way.
    ASSERT_EQ(RecordedCodes(host), (std::vector<int>{kTreeNotifySelected}));
    EXPECT_EQ(host->commands[0].lparam, reinterpret_cast<LPARAM>(TreeSelectedEntry(tree)));
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "Item001");
}

TEST_F(TreeControlTest, NavigationKeys) {
    TreeEntry* root = FillRows(30);
    TreeEntry* item1 = root->first_child->next;
    // Added under a collapsed entry, so it takes up no row until VK_RIGHT opens its parent.
    Add(item1, "child");
    int page = TreeRowsPerPage(tree);
    TreeSelect(tree, root);

    Key(VK_END);
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "Item029");
    Key(VK_DOWN);  // stops at the end
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "Item029");
    Key(VK_HOME);
    EXPECT_EQ(TreeSelectedEntry(tree), root);
    Key(VK_NEXT);
    EXPECT_EQ(TreeSelectedEntry(tree)->row, page);
    Key(VK_PRIOR);
    EXPECT_EQ(TreeSelectedEntry(tree), root);

    TreeSelect(tree, item1);
    host->commands.clear();
    // Opens the branch but leaves the selection on it; VK_DOWN then enters the child.
    Key(VK_RIGHT);
    EXPECT_TRUE(item1->expanded);
    EXPECT_EQ(TreeSelectedEntry(tree), item1);
    Key(VK_DOWN);
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "child");
    Key(VK_DOWN);
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "Item002");
    Key(VK_UP);
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "child");
    Key(VK_UP);
    Key(VK_LEFT);
    EXPECT_FALSE(item1->expanded);
    // The selection notices of these key moves are still waiting, since no messages were pumped;
    // expanding and collapsing report at once.
    EXPECT_EQ(RecordedCodes(host), (std::vector<int>{kTreeNotifyExpanded, kTreeNotifyCollapsed}));
}

TEST_F(TreeControlTest, TypeAheadSearchesWholeTreeAndBackspaceShortens) {
    TreeEntry* root = Add(nullptr, "Root");
    TreeEntry* a = Add(root, "Alpha");
    Add(root, "Beta");
    TreeEntry* hidden = Add(a, "Berry");  // inside a collapsed branch, but first in pre-order
    Add(root, "Gamma");

    Key('B');
    EXPECT_EQ(TreeSelectedEntry(tree), hidden);
    EXPECT_TRUE(a->expanded);
    // "BE" still fits Berry, so the selection stays; only "BET" passes on to Beta.
    Key('E');
    Key('T');
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "Beta");
    Key(VK_SHIFT);  // types nothing
    Key('A');
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "Beta");
    EXPECT_STREQ(tree->typeahead, "BETA");
    Key(VK_BACK);
    Key(VK_BACK);
    Key(VK_BACK);
    // Each backspace searches again from the top of the tree, so "B" returns to Berry although
    // Beta was selected.
    EXPECT_STREQ(tree->typeahead, "B");
    EXPECT_EQ(TreeSelectedEntry(tree), hidden);
    Key(VK_BACK);
    EXPECT_EQ(TreeSelectedEntry(tree), root);  // an empty prefix matches the first entry

    Key('G');
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "Gamma");
    // Without the pause, 'A' would extend the buffer to "GA" and stay on Gamma.
    PumpMessagesFor(1300);  // the buffer empties after a quiet second
    EXPECT_STREQ(tree->typeahead, "");
    Key('A');
    EXPECT_STREQ(TreeSelectedEntry(tree)->text, "Alpha");
}

TEST_F(TreeControlTest, WheelScrollsThreeRowsPerNotchWithinRange) {
    FillRows(40);
    auto wheel = [&](int delta) {
        // The wheel distance is the signed high word of wparam; the cast to WORD keeps the bit
        // pattern of -120 intact.
        SendMessageW(TreeWindow(tree), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
    };
    wheel(-120);
    EXPECT_EQ(TreeFirstVisibleRow(tree), 3);
    wheel(120);
    EXPECT_EQ(TreeFirstVisibleRow(tree), 0);
    wheel(120);
    EXPECT_EQ(TreeFirstVisibleRow(tree), 0);
    // 30 notches ask for 90 rows, far more than the tree holds, so the position must stop at the
    // end of the range.
    for (int i = 0; i < 30; ++i) wheel(-120);
    SCROLLINFO info = {sizeof info, SIF_ALL};
    GetScrollInfo(TreeWindow(tree), SB_VERT, &info);
    // The furthest position a Windows scroll bar allows, nMax - nPage + 1: with a page of 6 that
    // is 41 - 6 + 1 = 36.
    EXPECT_EQ(TreeFirstVisibleRow(tree), info.nMax - static_cast<int>(info.nPage) + 1);
    // Root and 40 items fill rows 0 to 40, so the range reaches one row past the last.
    EXPECT_EQ(info.nMax, 41);
    // The last row is then fully visible.
    EXPECT_LE((41 - TreeFirstVisibleRow(tree)) * kTreeRowHeight, tree->client.bottom);
    SendMessageW(TreeWindow(tree), WM_VSCROLL, SB_LINEUP, 0);
    // info was read before the message, so nPos is the position before the step up.
    EXPECT_EQ(TreeFirstVisibleRow(tree), info.nPos - 1);
}

// Paints into a bitmap through WM_PRINTCLIENT and reads pixels back.
TEST_F(TreeControlTest, PaintsSelectionExpandBoxesAndConnectors) {
    TreeEntry* root = Add(nullptr, "Root");
    TreeEntry* a = Add(root, "Alpha");
    // Gives Alpha a box to paint. It stays collapsed, so Beta follows directly in row 2.
    Add(a, "inner");
    TreeEntry* b = Add(root, "Beta");
    TreeSelect(tree, b);
    TreeLayout(tree);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bmi = {};
    // The negative height makes the bitmap top-down, with row 0 first.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 220, -136, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(TreeWindow(tree), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GDI may hold drawing calls back in a batch; the flush completes them before the pixels are
    // read.
    GdiFlush();
    // Coordinates must lie inside the bitmap: GetPixel returns CLR_INVALID outside it, which this
    // mask would turn into white.
    auto pixel = [&](int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };

    // Level 1, row 1 (Alpha) has a collapsed box at x0 - 16 .. x0 - 7, x0 = 20.
    int y = a->row * 16;
    EXPECT_EQ(pixel(4, y + 4), RGB(0, 0, 0));        // box corner
    EXPECT_EQ(pixel(6, y + 6), RGB(255, 255, 255));  // inside the box, off the strokes
    EXPECT_EQ(pixel(8, y + 6), RGB(0, 0, 0));        // vertical stroke: collapsed
    EXPECT_EQ(pixel(6, y + 8), RGB(0, 0, 0));        // horizontal stroke
    // Beta, the selection: its label box is filled with dark blue.
    int by = b->row * 16;
    EXPECT_EQ(pixel(20 + 18 + 1, by + 1), RGB(0, 0, 192));
    // Beta's connector: horizontal at y + 8, dotted.
    EXPECT_TRUE(pixel(10, by + 8) == 0 || pixel(11, by + 8) == 0);
    // Neighbouring pixels of a dotted line differ, so this holds whichever of the two the pattern
    // starts on.
    EXPECT_NE(pixel(10, by + 8), pixel(11, by + 8));
    // Below the last row: background.
    EXPECT_EQ(pixel(100, 100), RGB(255, 255, 255));
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace

namespace {

// Keeps the entries in the order of the calls, repeats included, so a second probe of the same
// entry would show.
struct ProbeLog {
    std::vector<TreeEntry*> probed;
};

// `user` is the log handed to TreeSetProbe. Marking names that end in '0', such as Item000 and
// Item010, shows that a probe can change its entry while the layout runs. A text that is present
// must not be empty, since its last character is read.
void RecordProbe(void* user, TreeEntry* entry) {
    static_cast<ProbeLog*>(user)->probed.push_back(entry);
    if (entry->text != nullptr && entry->text[std::strlen(entry->text) - 1] == '0')
        TreeMarkExpandable(entry);
}

TEST_F(TreeControlTest, DeferredProbesRunOncePerEntryWhenItsRowComesIntoView) {
    ProbeLog log;
    TreeSetProbe(tree, RecordProbe, &log);
    TreeEntry* root = Add(nullptr, "Root");
    for (int i = 0; i < 60; ++i) {
        char name[16];
        wsprintfA(name, "Item%03d", i);
        // Only queues the probe; Root is not queued, so Item000 is the first entry logged.
        TreeRequestProbe(Add(root, name));
    }
    TreeLayout(tree);
    size_t in_view = log.probed.size();
    // About 7 rows of 16 pixels fit in 116; the loose bounds allow for scroll bars while still
    // ruling out a probe of all 60.
    EXPECT_GT(in_view, 3u);
    EXPECT_LT(in_view, 20u);
    EXPECT_STREQ(log.probed.front()->text, "Item000");
    EXPECT_TRUE(log.probed.front()->expandable);
    EXPECT_FALSE(root->last_child->expandable);  // not yet probed
    TreeLayout(tree);
    EXPECT_EQ(log.probed.size(), in_view);  // once only
    SendMessageW(TreeWindow(tree), WM_VSCROLL, SB_PAGEDOWN, 0);
    TreeLayout(tree);
    EXPECT_GT(log.probed.size(), in_view);
    Key(VK_END);  // the last entry scrolls into view and is probed
    // No layout call stands between the key and this check, so scrolling to the selection must run
    // the probe itself.
    EXPECT_EQ(log.probed.back(), root->last_child);
    EXPECT_EQ(std::count(log.probed.begin(), log.probed.end(), root->last_child), 1);
}

TEST_F(TreeControlTest, RenamingResortsAmongSiblings) {
    TreeEntry* root = Add(nullptr, "Root");
    TreeEntry* a = Add(root, "a");
    Add(root, "m");
    Add(root, "x");
    ASSERT_TRUE(TreeSetEntryText(tree, a, "q", true));
    EXPECT_EQ(Children(root), (std::vector<std::string>{"m", "q", "x"}));
    // The move must leave last_child on the real end of the list, which here is still x.
    EXPECT_EQ(root->last_child->text, std::string("x"));
    ASSERT_TRUE(TreeSetEntryText(tree, a, "z", false));  // renamed in place
    EXPECT_EQ(Children(root), (std::vector<std::string>{"m", "z", "x"}));
    TreeDeleteEntry(tree, root->last_child);
    // Deleting the tail moves last_child back to the entry before it, so that the next addition
    // links in behind z.
    EXPECT_EQ(root->last_child, a);
    Add(root, "zz");
    EXPECT_EQ(Children(root), (std::vector<std::string>{"m", "z", "zz"}));
}

}  // namespace
