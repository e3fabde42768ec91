// The "TreeViewer" control's record and entry lists: creation, sorted insertion,
// look-up, deletion, expansion and selection (Win32 user interface).
#include "controls/tree_control_win.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "controls/tree_control_internal_win.h"

namespace {

// Builds and edits a tree of malloc'ed entries linked by parent, first and last child and
// neighbours, with the top level hanging from the control record itself. TreeCreate fills the
// record before it creates the window, and TreeDestroy takes both down again. Edits change the
// links first and then ask for a repaint. Expansion changes are sent to the parent window
// synchronously, so its handler can alter the tree before the call returns. Whatever frees entries
// first drops a selection that lies among them, since the record keeps a bare pointer to the
// selected entry.
const wchar_t kTreeClassName[] = L"TreeViewer";
const UINT_PTR kTreeTimerId = 1;

// Null stands for absent text, empty text and a failed allocation alike; callers that must tell a
// failure apart look at the source text again.
char* CopyOrNull(const char* text) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

// Folds A to Z only; bytes from 128 up keep their value, so accented letters compare by their
// code.
int AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

}  // namespace

// The sign gives the order: "abc" against "ABD" gives 'c' - 'd' = -1, and "ab" against "abc" is
// negative because the terminator is 0. Neither pointer may be null; CompareEntries handles
// missing text before calling.
int TreeCompareText(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = AsciiLower(static_cast<unsigned char>(*a));
        int cb = AsciiLower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

namespace {

// Equality of two paths, ASCII case-insensitive. Compared from the end, where
// sibling folder paths differ, so that a long shared prefix costs nothing.
bool SamePath(const char* a, size_t la, const char* b, size_t lb) {
    // Two missing paths are equal, a missing one and a present one are not.
    if (a == nullptr || b == nullptr) return a == b;
    if (la != lb) return false;
    while (la > 0) {
        --la;
        if (AsciiLower(static_cast<unsigned char>(a[la])) !=
            AsciiLower(static_cast<unsigned char>(b[la])))
            return false;
    }
    return true;
}

// Sort key first, then text (an entry without text first).
int CompareEntries(const TreeEntry* a, const TreeEntry* b) {
    if (a->sort_key != b->sort_key) return a->sort_key < b->sort_key ? -1 : 1;
    if (a->text == nullptr || b->text == nullptr)
        return (a->text != nullptr) - (b->text != nullptr);
    return TreeCompareText(a->text, b->text);
}

// A null parent means the top level, whose ends are kept in the control record, so Link and Unlink
// need no special case for it.
TreeEntry** FirstSlot(TreeControl* tree, TreeEntry* parent) {
    return parent != nullptr ? &parent->first_child : &tree->first;
}

TreeEntry** LastSlot(TreeControl* tree, TreeEntry* parent) {
    return parent != nullptr ? &parent->last_child : &tree->last;
}

// Leaves entry->parent alone, so that Link can put the entry back among the same siblings.
void Unlink(TreeControl* tree, TreeEntry* entry) {
    if (entry->prev != nullptr)
        entry->prev->next = entry->next;
    else
        *FirstSlot(tree, entry->parent) = entry->next;
    if (entry->next != nullptr)
        entry->next->prev = entry->prev;
    else
        *LastSlot(tree, entry->parent) = entry->prev;
    entry->prev = entry->next = nullptr;
}

// Links entry among the children of its parent: after the last sibling that
// compares less when sorted, at the end otherwise. The search runs from the
// end, so entries added in ascending order cost one comparison each.
void Link(TreeControl* tree, TreeEntry* entry, bool sorted) {
    TreeEntry** first = FirstSlot(tree, entry->parent);
    TreeEntry** last = LastSlot(tree, entry->parent);
    TreeEntry* after = *last;
    // Equal siblings are passed over too, so a new entry lands before them: adding key 20 without
    // text to textless siblings 10, 20, 20 walks back over both 20s and links it right after 10.
    if (sorted)
        while (after != nullptr && CompareEntries(after, entry) >= 0) after = after->prev;
    if (after == nullptr) {
        entry->prev = nullptr;
        entry->next = *first;
        if (*first != nullptr) (*first)->prev = entry;
        *first = entry;
    } else {
        entry->prev = after;
        entry->next = after->next;
        if (after->next != nullptr) after->next->prev = entry;
        after->next = entry;
    }
    // Covers both branches: an entry with nothing after it is the new last child, also in a list
    // that was empty.
    if (entry->next == nullptr) *last = entry;
}

// Frees the entry, its following siblings and everything below them. It recurses per level and
// loops over siblings, so stack use grows with depth, not with the number of entries. Links that
// point at the freed entries are left for the caller to reset.
void FreeEntries(TreeEntry* entry) {
    while (entry != nullptr) {
        TreeEntry* next = entry->next;
        FreeEntries(entry->first_child);
        std::free(entry->path);
        std::free(entry->text);
        std::free(entry);
        entry = next;
    }
}

// An entry counts as within itself, and a null entry is within nothing, so callers can pass the
// selection without testing it.
bool IsWithin(const TreeEntry* entry, const TreeEntry* ancestor) {
    for (; entry != nullptr; entry = entry->parent)
        if (entry == ancestor) return true;
    return false;
}

bool RegisterTreeClass(HINSTANCE instance) {
    WNDCLASSEXW wc = {};
    if (GetClassInfoExW(instance, kTreeClassName, &wc)) return true;
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TreeWindowProc;
    // Room for the record pointer that TreeFromWindow reads at offset 0.
    wc.cbWndExtra = sizeof(TreeControl*);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // With no class brush the default erase paints nothing, so the background is left to the
    // window procedure.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kTreeClassName;
    return RegisterClassExW(&wc) != 0;
}

// The positive height is a cell height scaled from 96 DPI: at 144 DPI, 12 becomes 18.
HFONT CreateTreeFont(bool bold, unsigned code_page, int dpi) {
    return CreateFontW(MulDiv(12, dpi, 96), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                       FALSE, code_page == 1250 ? EASTEUROPE_CHARSET : ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"Helv");
}

}  // namespace

// The prefix needs no terminator, as exactly prefix_length bytes are read; a text that ends sooner
// does not match. Missing text matches only an empty prefix.
bool TreeTextStartsWith(const char* text, const char* prefix, int prefix_length) {
    if (text == nullptr) return prefix_length == 0;
    for (int i = 0; i < prefix_length; ++i) {
        if (text[i] == '\0') return false;
        if (AsciiLower(static_cast<unsigned char>(text[i])) !=
            AsciiLower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// Goes down first, else to the next sibling of the entry or of its nearest ancestor that has one;
// null after the last entry.
TreeEntry* TreeNextPreorder(const TreeEntry* entry) {
    if (entry->first_child != nullptr) return entry->first_child;
    for (; entry != nullptr; entry = entry->parent)
        if (entry->next != nullptr) return entry->next;
    return nullptr;
}

// Differs from the pre-order walk only in not entering a collapsed entry, so rows follow each
// other as displayed.
TreeEntry* TreeNextVisible(const TreeEntry* entry) {
    if (entry == nullptr) return nullptr;
    if (entry->expanded && entry->first_child != nullptr) return entry->first_child;
    for (; entry != nullptr; entry = entry->parent)
        if (entry->next != nullptr) return entry->next;
    return nullptr;
}

// Inverse of TreeNextVisible: a first child is preceded by its parent, any other entry by the
// lowest open descendant of its previous sibling. With A open and its last child B collapsed, the
// entry after A yields B, not B's children.
TreeEntry* TreePreviousVisible(const TreeEntry* entry) {
    if (entry == nullptr) return nullptr;
    if (entry->prev == nullptr) return entry->parent;
    TreeEntry* result = entry->prev;
    while (result->expanded && result->last_child != nullptr) result = result->last_child;
    return result;
}

void TreeNotify(TreeControl* tree, int code, TreeEntry* entry) {
    // Sent, not posted: the parent has handled the message when this returns.
    if (tree->parent == nullptr) return;
    SendMessageW(tree->parent, WM_COMMAND, MAKEWPARAM(tree->id, code),
                 reinterpret_cast<LPARAM>(entry));
}

// Returns null on failure with nothing left allocated. The window is created without WS_VISIBLE
// and stays hidden until TreeShow.
TreeControl* TreeCreate(HINSTANCE instance, HWND parent, int id, int x, int y, int width,
                        int height, DWORD ex_style, unsigned code_page) {
    if (!RegisterTreeClass(instance)) return nullptr;
    TreeControl* tree = new (std::nothrow) TreeControl{};
    if (tree == nullptr) return nullptr;
    tree->instance = instance;
    tree->parent = parent;
    tree->id = static_cast<uint16_t>(id);
    tree->redraw = true;
    tree->background_color = GetSysColor(COLOR_WINDOW);
    tree->text_color = RGB(0, 0, 0);
    tree->background_brush.Reset(CreateSolidBrush(tree->background_color));
    tree->selection_brush.Reset(CreateSolidBrush(RGB(0, 0, 192)));
    tree->row_height = kTreeRowHeight;
    tree->dpi = 96;
    tree->code_page = code_page;
    tree->font.Reset(CreateTreeFont(false, code_page, 96));
    tree->bold_font.Reset(CreateTreeFont(true, code_page, 96));
    // The record goes along as the creation parameter and has to be filled by now, because
    // messages reach the window procedure during this call.
    tree->window = CreateWindowExW(
        ex_style, kTreeClassName, L"",
        WS_CHILD | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP, x, y,
        width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, tree);
    if (tree->window == nullptr) {
        tree->window = nullptr;
        TreeDestroy(tree);
        return nullptr;
    }
    GetClientRect(tree->window, &tree->client);
    SetTimer(tree->window, kTreeTimerId, kTreeTimerMs, nullptr);
    return tree;
}

void TreeSetDpi(TreeControl* tree, int dpi) {
    if (tree == nullptr || dpi <= 0 || dpi == tree->dpi) return;
    // Both fonts are made before either is replaced, so a failure leaves the old fonts, DPI and
    // row height in agreement.
    GdiObject<HFONT> font(CreateTreeFont(false, tree->code_page, dpi));
    GdiObject<HFONT> bold_font(CreateTreeFont(true, tree->code_page, dpi));
    if (!font.Get() || !bold_font.Get()) return;
    tree->font = std::move(font);
    tree->bold_font = std::move(bold_font);
    tree->dpi = dpi;
    tree->row_height = MulDiv(kTreeRowHeight, dpi, 96);
    // Label positions computed with the old font no longer hold, in collapsed branches either,
    // hence the walk over the whole tree.
    for (TreeEntry* entry = tree->first; entry != nullptr; entry = TreeNextPreorder(entry))
        entry->label.left = kTreeNotLaidOut;
    TreeRepaint(tree);
}

void TreeDestroy(TreeControl* tree) {
    if (tree == nullptr) return;
    if (tree->window != nullptr) {
        KillTimer(tree->window, kTreeTimerId);
        // Cleared before the window goes, so that TreeFromWindow gives null for the messages
        // DestroyWindow sends.
        SetWindowLongPtrW(tree->window, 0, 0);
        DestroyWindow(tree->window);
    }
    if (tree->images != nullptr) ImageList_Destroy(tree->images);
    FreeEntries(tree->first);
    delete tree;  // and with it the fonts and brushes
}

TreeControl* TreeFromWindow(HWND window) {
    return reinterpret_cast<TreeControl*>(GetWindowLongPtrW(window, 0));
}

void TreeShow(TreeControl* tree, bool show) {
    ShowWindow(tree->window, show ? SW_SHOW : SW_HIDE);
}

HWND TreeWindow(const TreeControl* tree) {
    return tree != nullptr ? tree->window : nullptr;
}

// The control takes ownership: the list is destroyed when another replaces it or with the control.
// Setting the same list again keeps it.
void TreeSetImageList(TreeControl* tree, HIMAGELIST images) {
    if (tree->images != nullptr && tree->images != images) ImageList_Destroy(tree->images);
    tree->images = images;
    TreeInvalidateAll(tree);
}

// Only stores the flag; switching it back on repaints nothing by itself.
void TreeSetRedraw(TreeControl* tree, bool redraw) {
    tree->redraw = redraw;
}

bool TreeRedraw(const TreeControl* tree) {
    return tree->redraw;
}

// The path acts as the key within the whole subtree of parent, not just its direct children. When
// it is found there, only the text is updated, and the position if sorted; image, colour, sort key
// and the other arguments are ignored. Null means memory ran out.
TreeEntry* TreeAddEntry(TreeControl* tree, TreeEntry* parent, const char* path, const char* text,
                        int image, int selected_image, int32_t text_color, bool expandable,
                        bool sorted, int32_t sort_key, bool bold) {
    TreeEntry* existing = TreeFindPath(tree, parent, path);
    if (existing != nullptr) {
        TreeSetEntryText(tree, existing, text, sorted);
        return existing;
    }
    // Zeroed, so links and flags not set below start empty; allocated with calloc because
    // FreeEntries releases entries with free.
    TreeEntry* entry = static_cast<TreeEntry*>(std::calloc(1, sizeof(TreeEntry)));
    if (entry == nullptr) return nullptr;
    entry->path = CopyOrNull(path);
    entry->text = CopyOrNull(text);
    entry->path_length = entry->path != nullptr ? std::strlen(entry->path) : 0;
    // A null copy is a failure only where the source had characters.
    if ((path != nullptr && path[0] != '\0' && entry->path == nullptr) ||
        (text != nullptr && text[0] != '\0' && entry->text == nullptr)) {
        std::free(entry->path);
        std::free(entry->text);
        std::free(entry);
        return nullptr;
    }
    entry->level = parent != nullptr ? parent->level + 1 : 0;
    entry->image = image;
    entry->selected_image = selected_image;
    entry->text_color = text_color;
    entry->expandable = expandable;
    // Top-level entries start open, deeper ones closed.
    entry->expanded = parent == nullptr;
    entry->sort_key = sort_key;
    entry->bold = bold;
    entry->row = kTreeNotLaidOut;
    entry->label.left = kTreeNotLaidOut;
    entry->parent = parent;
    Link(tree, entry, sorted);
    if (parent != nullptr) parent->expandable = true;
    TreeInvalidateAll(tree);
    return entry;
}

bool TreeSetEntryText(TreeControl* tree, TreeEntry* entry, const char* text, bool resort) {
    // Copied before the old text is freed, so a failure changes nothing and text may even be the
    // entry's own.
    char* copy = CopyOrNull(text);
    if (text != nullptr && text[0] != '\0' && copy == nullptr) return false;
    std::free(entry->text);
    entry->text = copy;
    entry->label.left = kTreeNotLaidOut;
    if (resort) {
        // Taken out first, as Link would otherwise compare the entry with itself and link it
        // twice.
        Unlink(tree, entry);
        Link(tree, entry, true);
        TreeInvalidateAll(tree);
    } else {
        TreeInvalidateEntry(tree, entry);
    }
    return true;
}

void TreeDeleteEntry(TreeControl* tree, TreeEntry* entry) {
    if (entry == nullptr) return;
    // The selection may sit anywhere in the branch about to be freed. It is dropped without a
    // message, and the countdown is zeroed so that no delayed notification follows.
    if (IsWithin(tree->selected, entry)) {
        tree->selected = nullptr;
        tree->notify_countdown = 0;
    }
    Unlink(tree, entry);
    FreeEntries(entry->first_child);
    std::free(entry->path);
    std::free(entry->text);
    std::free(entry);
    TreeInvalidateAll(tree);
}

// Frees the children of parent, or the whole tree when parent is null. A selected parent stays
// selected because it survives; a selection below it is dropped.
void TreeClear(TreeControl* tree, TreeEntry* parent) {
    if (parent == nullptr || (tree->selected != parent && IsWithin(tree->selected, parent))) {
        tree->selected = nullptr;
        tree->notify_countdown = 0;
    }
    TreeEntry** first = FirstSlot(tree, parent);
    FreeEntries(*first);
    *first = nullptr;
    *LastSlot(tree, parent) = nullptr;
    TreeInvalidateAll(tree);
}

// Returns the first match in pre-order under below, which is not tested itself; a null below
// searches the whole tree. A null or empty path matches an entry stored without one.
TreeEntry* TreeFindPath(const TreeControl* tree, const TreeEntry* below, const char* path) {
    if (path != nullptr && path[0] == '\0') path = nullptr;
    size_t length = path != nullptr ? std::strlen(path) : 0;
    TreeEntry* entry = below != nullptr ? below->first_child : tree->first;
    while (entry != nullptr) {
        if (SamePath(entry->path, entry->path_length, path, length)) return entry;
        if (entry->first_child != nullptr) {
            entry = entry->first_child;
            continue;
        }
        // Climb to the next sibling, but never out of the searched subtree.
        while (entry != nullptr && entry->next == nullptr) {
            entry = entry->parent;
            // Also ends a search of the whole tree: climbing from a top-level entry gives null,
            // which equals a null below.
            if (entry == below) return nullptr;
        }
        if (entry != nullptr) entry = entry->next;
    }
    return nullptr;
}

void TreeMarkExpandable(TreeEntry* entry) {
    if (entry != nullptr) entry->expandable = true;
}

void TreeSetProbe(TreeControl* tree, void (*probe)(void* user, TreeEntry* entry), void* user) {
    tree->probe = probe;
    tree->probe_user = user;
}

// Only marks the entry; the callback waits for TreeRunProbe. An entry already known to be
// expandable has nothing to find out.
void TreeRequestProbe(TreeEntry* entry) {
    if (entry != nullptr && !entry->expandable) entry->probe_pending = true;
}

void TreeRunProbe(TreeControl* tree, TreeEntry* entry) {
    if (entry == nullptr || !entry->probe_pending) return;
    // Cleared before the callback, so one request leads to at most one call even if the callback
    // comes back here.
    entry->probe_pending = false;
    // Checked again because a child added since the request has already made the entry expandable.
    if (tree->probe != nullptr && !entry->expandable) tree->probe(tree->probe_user, entry);
}

// The flag is stored and the parent told even when the entry is not expandable or already in that
// state.
void TreeSetExpanded(TreeControl* tree, TreeEntry* entry, bool expanded) {
    if (entry == nullptr) return;
    entry->expanded = expanded;
    if (entry->expandable) {
        // Collapsing would hide a selection further down, so it moves up to the entry being
        // closed, and the parent hears of that before the collapse.
        if (!expanded && tree->selected != nullptr && tree->selected != entry &&
            IsWithin(tree->selected, entry)) {
            tree->selected = entry;
            TreeNotify(tree, kTreeNotifySelected, entry);
        }
        TreeInvalidateAll(tree);
    }
    TreeNotify(tree, expanded ? kTreeNotifyExpanded : kTreeNotifyCollapsed, entry);
}

// Sends no selection message itself, though opening ancestors does send expansion messages. Null
// just clears the selection.
void TreeSelect(TreeControl* tree, TreeEntry* entry) {
    if (tree->selected == entry) return;
    TreeInvalidateEntry(tree, tree->selected);
    tree->selected = entry;
    if (entry == nullptr) return;
    TreeInvalidateEntry(tree, entry);
    // Open the collapsed ancestors from the top down.
    for (;;) {
        TreeEntry* outermost = nullptr;
        // The last collapsed ancestor met on the way up is the topmost. With A and B closed above
        // the entry, A in the outer place, the first pass opens A and the second B. Each pass
        // starts afresh because the parent may have changed the tree while handling the message.
        for (TreeEntry* ancestor = entry->parent; ancestor != nullptr; ancestor = ancestor->parent)
            if (!ancestor->expanded) outermost = ancestor;
        if (outermost == nullptr) break;
        TreeSetExpanded(tree, outermost, true);
        if (tree->selected != entry) return;  // the parent changed the selection meanwhile
    }
    // Comes last, since the entry has a row to scroll to only once its ancestors are open.
    TreeScrollIntoView(tree, entry);
}

TreeEntry* TreeSelectedEntry(const TreeControl* tree) {
    return tree->selected;
}
