// The file list: set-up, filling from a folder, sorting by column with the
// title markers, and the row and cell helpers (Win32 user interface).
#include "controls/file_list_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/file_io.h"
#include "platform/local_time_win.h"
#include "rules/list_columns.h"
#include "rules/file_list_text.h"
#include "metadata/value_text.h"

namespace {

// What is known of the file of one row, by item value: the byte count and
// the last-write time that its Size and Time columns sort by, and, for a
// file that a refresh found under a new name, its identity.
struct RowFacts {
    uint64_t size = 0;
    uint64_t write_time = 0;
    FileIdentity identity;
};

// A selected or focused row kept across a refresh by its file.
struct KeptRow {
    std::string name;
    FileIdentity identity;
    bool selected;
    bool focused;
};

struct ListFacts {
    std::vector<RowFacts> rows;
    std::vector<KeptRow> kept;  // remembered before an operation, used by the next refresh
    bool has_kept = false;
};

std::unordered_map<HWND, ListFacts>& FactsTable() {
    static std::unordered_map<HWND, ListFacts> table;
    return table;
}

bool g_restoring = false;

const RowFacts* FactsOf(HWND list, LPARAM value) {
    auto found = FactsTable().find(list);
    if (found == FactsTable().end() || value < 0 ||
        static_cast<size_t>(value) >= found->second.rows.size())
        return nullptr;
    return &found->second.rows[static_cast<size_t>(value)];
}

FileIdentity IdentityOfPath(const std::wstring& path) {
    FileIdentity identity;
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return identity;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        identity.volume = info.dwVolumeSerialNumber;
        identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    CloseHandle(file);
    return identity;
}

LPARAM ItemValue(HWND list, int row) {
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    return ListView_GetItem(list, &item) ? item.lParam : -1;
}

int FindRowByValue(HWND list, LPARAM value) {
    LVFINDINFOW find = {};
    find.flags = LVFI_PARAM;
    find.lParam = value;
    return static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(&find)));
}

bool InsertFileRow(HWND list, int row, const wchar_t* name, LPARAM value) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<wchar_t*>(name);
    item.iImage = 0;
    item.lParam = value;
    return ListView_InsertItem(list, &item) >= 0;
}

// Size and time cells of one file from its directory entry: the enumeration
// already carries the size and the last-write time, the same values an open
// of the file would give, so no file is opened (an open costs milliseconds
// under Wine and on network folders).
void FillFileCells(HWND list, int row, const WIN32_FIND_DATAW& found) {
    char size[32] = "";
    char time[32] = "";
    FormatFileSize((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow, size,
                   sizeof size);
    SYSTEMTIME st;
    if (FileTimeToLocalTime(found.ftLastWriteTime, &st))
        FormatListTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, time);
    SetCell(list, row, 1, size);
    SetCell(list, row, 2, time);
}

std::string NameOfRow(HWND list, int row) {
    return CellText(list, row, 0);
}

// The selected and focused rows as they are now; identities are read only
// when asked (the files are still there under these names).
std::vector<KeptRow> SelectionNow(HWND list, const std::wstring& base, bool with_identity) {
    std::vector<KeptRow> kept;
    int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    for (int row = ListView_GetNextItem(list, -1, LVNI_ALL); row >= 0;
         row = ListView_GetNextItem(list, row, LVNI_ALL)) {
        bool selected = (ListView_GetItemState(list, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        if (!selected && row != focused) continue;
        KeptRow keep;
        keep.name = NameOfRow(list, row);
        if (with_identity) keep.identity = IdentityOfPath(base + Utf8ToWide(keep.name.c_str()));
        keep.selected = selected;
        keep.focused = row == focused;
        kept.push_back(keep);
    }
    return kept;
}

// Selects and focuses the rows of the kept files: by identity among the rows
// of new names (a rename keeps a file's identity), otherwise by name.
void RestoreSelection(HWND list, const std::vector<KeptRow>& kept) {
    int count = ListView_GetItemCount(list);
    int focus = -1;
    for (const KeptRow& keep : kept) {
        int found = -1;
        if (keep.identity.Known())
            for (int row = 0; row < count && found < 0; ++row) {
                const RowFacts* facts = FactsOf(list, ItemValue(list, row));
                if (facts && facts->identity == keep.identity) found = row;
            }
        for (int row = 0; row < count && found < 0; ++row) {
            const RowFacts* facts = FactsOf(list, ItemValue(list, row));
            if (facts && facts->identity.Known()) continue;  // a new name: another file
            if (CompareNoCase(NameOfRow(list, row).c_str(), keep.name.c_str()) == 0) found = row;
        }
        if (found < 0) continue;
        if (keep.selected) ListView_SetItemState(list, found, LVIS_SELECTED, LVIS_SELECTED);
        if (keep.focused) focus = found;
    }
    if (focus >= 0) {
        ListView_SetItemState(list, focus, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(list, focus);
        ListView_EnsureVisible(list, focus, FALSE);
    }
}

constexpr int kSizeColumn = 1;
constexpr int kTimeColumn = 2;

// Size by the byte count, Time by the time value.
int CompareFacts(const RowFacts* a, const RowFacts* b, int column) {
    if (!a || !b) return static_cast<int>(a != nullptr) - static_cast<int>(b != nullptr);
    uint64_t x = column == kSizeColumn ? a->size : a->write_time;
    uint64_t y = column == kSizeColumn ? b->size : b->write_time;
    return x < y ? -1 : x > y ? 1 : 0;
}

// How often a long fill lets the list and the other windows repaint, so that
// a folder of a hundred thousand files fills in pieces instead of freezing
// the window.
constexpr ULONGLONG kRepaintEveryMs = 200;

// Shows the rows inserted so far and serves the pending paint messages of
// this thread's windows (input waits until the fill is over).
void RepaintDuringFill(HWND list) {
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&message);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
}

// Rank of each item value in the sorted order, handed to the list view's sort.
int CALLBACK CompareByRank(LPARAM a, LPARAM b, LPARAM ranks) {
    const auto& rank = *reinterpret_cast<const std::vector<int>*>(ranks);
    auto at = [&](LPARAM v) {
        return v >= 0 && static_cast<size_t>(v) < rank.size() ? rank[v] : -1;
    };
    return at(a) - at(b);
}

const char* MarkerOf(bool descending) {
    return descending ? " --" : " +";
}

}  // namespace

bool SetUpFileList(HWND list, HINSTANCE instance, const char* columns_layout) {
    if (!list) return false;
    int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    HIMAGELIST images = ImageList_Create(cx, cy, ILC_COLOR | ILC_MASK, 1, 1);
    if (images) {
        HICON icon = static_cast<HICON>(LoadImageW(instance, L"ImageIcon", IMAGE_ICON, cx, cy, 0));
        if (icon) {
            ImageList_AddIcon(images, icon);
            DestroyIcon(icon);
        }
        ListView_SetImageList(list, images, LVSIL_SMALL);
    }
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES,
                                        LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    int order[kFileListColumns], width[kFileListColumns];
    ParseListColumns(columns_layout, kFileListColumns, order, width);
    for (int i = 0; i < kFileListColumns; ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(L"");
        column.cx = width[i];
        ListView_InsertColumn(list, i, &column);
    }
    ListView_SetColumnOrderArray(list, kFileListColumns, order);
    return true;
}

std::string FileListColumnLayout(HWND list) {
    HWND header = ListView_GetHeader(list);
    int count = header ? Header_GetItemCount(header) : 0;
    if (count < 0) count = 0;
    if (count > kMaxListColumns) count = kMaxListColumns;
    std::vector<int> order(count), width(count);
    if (count > 0) ListView_GetColumnOrderArray(list, count, order.data());
    for (int i = 0; i < count; ++i) width[i] = ListView_GetColumnWidth(list, i);
    char text[kListColumnsTextSize + 1] = "";
    if (count > 0) FormatListColumns(order.data(), width.data(), count, text, sizeof text);
    return text;
}

bool FillFileList(HWND list, const char* folder, bool refresh, int sort_column,
                  bool sort_descending) {
    if (!list) return false;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    std::wstring base = Utf8ToWide(folder ? folder : "");
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    // A refresh lists the folder anew (a rename can change the order in which
    // the files are enumerated) and then selects and focuses the same files
    // again, under their new names, instead of the same row positions.
    ListFacts& facts = FactsTable()[list];
    std::vector<KeptRow> kept;
    std::vector<std::string> old_names;
    if (refresh) {
        kept = facts.has_kept ? facts.kept : SelectionNow(list, base, false);
        int existing = ListView_GetItemCount(list);
        for (int row = 0; row < existing; ++row) old_names.push_back(NameOfRow(list, row));
        std::sort(old_names.begin(), old_names.end());
    }
    facts.kept.clear();
    facts.has_kept = false;
    g_restoring = true;
    ListView_DeleteAllItems(list);
    facts.rows.clear();
    bool look_for_identities = std::any_of(kept.begin(), kept.end(),
                                           [](const KeptRow& k) { return k.identity.Known(); });

    int n = 0;
    ULONGLONG next_repaint = GetTickCount64() + kRepaintEveryMs;
    struct Pattern {
        const wchar_t* glob;
        const char* ext;
    };
    for (Pattern pattern : {Pattern{L"*.jpg", ".jpg"}, Pattern{L"*.jpeg", ".jpeg"}}) {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((base + pattern.glob).c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::string name = WideToUtf8(found.cFileName);
            // "*.jpg" also matches "x.jpgx" through its short name.
            if (!FileNameHasExtension(name.c_str(), pattern.ext)) continue;
            if (!InsertFileRow(list, n, found.cFileName, n)) continue;
            FillFileCells(list, n, found);
            RowFacts row;
            row.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            row.write_time = (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                             found.ftLastWriteTime.dwLowDateTime;
            // Only a name the list did not show before can be a kept file
            // renamed: only those files are opened for their identity.
            if (look_for_identities && !std::binary_search(old_names.begin(), old_names.end(), name))
                row.identity = IdentityOfPath(base + found.cFileName);
            facts.rows.push_back(row);
            ++n;
            if (GetTickCount64() >= next_repaint) {
                RepaintDuringFill(list);
                next_repaint = GetTickCount64() + kRepaintEveryMs;
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    SortFileList(list, sort_column, sort_descending);
    if (refresh) RestoreSelection(list, kept);
    g_restoring = false;
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    return true;
}

void FileListKeepSelection(HWND list, const char* folder) {
    if (!list) return;
    std::wstring base = Utf8ToWide(folder ? folder : "");
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    ListFacts& facts = FactsTable()[list];
    facts.kept = SelectionNow(list, base, true);
    facts.has_kept = true;
}

void FileListDropKeptSelection(HWND list) {
    auto found = FactsTable().find(list);
    if (found == FactsTable().end()) return;
    found->second.kept.clear();
    found->second.has_kept = false;
}

bool FileListIsRestoring() {
    return g_restoring;
}

void ForgetFileList(HWND list) {
    FactsTable().erase(list);
}

bool FileIdentityOf(const char* path, FileIdentity* identity) {
    *identity = FileIdentity();
    if (!path || !path[0]) return false;
    *identity = IdentityOfPath(Utf8ToWide(path));
    return identity->Known();
}

int FindFileListRow(HWND list, const FileIdentity& identity) {
    if (!identity.Known()) return -1;
    int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row) {
        const RowFacts* facts = FactsOf(list, ItemValue(list, row));
        if (facts && facts->identity == identity) return row;
    }
    return -1;
}

int CompareListItems(LPARAM a, LPARAM b, HWND list, int sort_column, bool sort_descending) {
    int row_a = FindRowByValue(list, a);
    int row_b = FindRowByValue(list, b);
    if (row_a < 0 || row_b < 0) return 0;
    int column = sort_column < 0 ? 0 : sort_column;
    int result = 0;
    if (column == kSizeColumn || column == kTimeColumn)
        result = CompareFacts(FactsOf(list, a), FactsOf(list, b), column);
    else
        result = CompareNoCase(CellText(list, row_a, column).c_str(),
                               CellText(list, row_b, column).c_str());
    return sort_descending ? -result : result;
}

void SortFileList(HWND list, int sort_column, bool sort_descending) {
    // The comparison of CompareListItems applied once per pair of texts read
    // up front: a stable sort in n log n, then the list view reordered by rank.
    int count = ListView_GetItemCount(list);
    if (count < 2) return;
    int column = sort_column < 0 ? 0 : sort_column;
    struct Row {
        LPARAM value;
        std::string text;
    };
    std::vector<Row> rows(count);
    LPARAM max_value = 0;
    for (int i = 0; i < count; ++i) {
        rows[i].value = ItemValue(list, i);
        rows[i].text = CellText(list, i, column);
        max_value = std::max(max_value, rows[i].value);
    }
    bool by_value = column == kSizeColumn || column == kTimeColumn;
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
        int result = by_value ? CompareFacts(FactsOf(list, x.value), FactsOf(list, y.value), column)
                              : CompareNoCase(x.text.c_str(), y.text.c_str());
        return (sort_descending ? -result : result) < 0;
    });
    std::vector<int> rank(static_cast<size_t>(max_value) + 1, -1);
    for (int i = 0; i < count; ++i)
        if (rows[i].value >= 0) rank[rows[i].value] = i;
    ListView_SortItems(list, CompareByRank, reinterpret_cast<LPARAM>(&rank));
}

void ClickFileListColumn(HWND list, int column, int* sort_column, bool* sort_descending) {
    int previous = *sort_column;
    bool previous_descending = *sort_descending;
    if (column == *sort_column) {
        *sort_descending = !*sort_descending;
    } else {
        *sort_column = column;
        *sort_descending = false;
    }
    if (previous != -1) {
        std::string title = ColumnTitle(list, previous);
        std::string marker = MarkerOf(previous_descending);
        if (title.size() >= marker.size() &&
            title.compare(title.size() - marker.size(), marker.size(), marker) == 0)
            title.resize(title.size() - marker.size());
        SetColumnTitle(list, previous, title.c_str());
    }
    std::string title = ColumnTitle(list, *sort_column) + MarkerOf(*sort_descending);
    SetColumnTitle(list, *sort_column, title.c_str());
    SortFileList(list, *sort_column, *sort_descending);
}

std::string CellText(HWND view, int row, int column, int max_chars) {
    std::vector<wchar_t> buffer(static_cast<size_t>(max_chars) + 1, L'\0');
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = max_chars + 1;
    SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return WideToUtf8(buffer.data());
}

bool InsertRow(HWND view, int row, const char* text) {
    std::wstring wide = Utf8ToWide(text ? text : "");
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = wide.data();
    return ListView_InsertItem(view, &item) >= 0;
}

bool SetCell(HWND view, int row, int column, const char* text) {
    std::wstring wide = Utf8ToWide(text ? text : "");
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = wide.data();
    return SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                        reinterpret_cast<LPARAM>(&item)) != 0;
}

void SetColumnTitle(HWND view, int column, const char* title) {
    std::wstring wide = Utf8ToWide(title ? title : "");
    LVCOLUMNW item = {};
    item.mask = LVCF_TEXT;
    item.pszText = wide.data();
    ListView_SetColumn(view, column, &item);
}

std::string ColumnTitle(HWND view, int column) {
    wchar_t buffer[256] = L"";
    LVCOLUMNW item = {};
    item.mask = LVCF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 256;
    if (!ListView_GetColumn(view, column, &item)) return "";
    return WideToUtf8(buffer);
}

namespace {

// The label edit's replacement text travels in its own heap block with a
// private message, handled by a subclass of the list.
constexpr UINT kLabelAfterEditMessage = WM_APP + 0x41;
constexpr UINT_PTR kLabelAfterEditSubclass = 0x4C42;

struct LabelAfterEdit {
    int row;
    std::wstring text;
};

LRESULT CALLBACK LabelAfterEditProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                    DWORD_PTR) {
    if (message != kLabelAfterEditMessage) return DefSubclassProc(list, message, wparam, lparam);
    auto* label = reinterpret_cast<LabelAfterEdit*>(lparam);
    LVITEMW item = {};
    item.iSubItem = 0;
    item.pszText = label->text.data();
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(label->row),
                 reinterpret_cast<LPARAM>(&item));
    delete label;
    return 0;
}

}  // namespace

void SetLabelAfterEdit(HWND list, int row, const std::string& label) {
    if (!list || !SetWindowSubclass(list, LabelAfterEditProc, kLabelAfterEditSubclass, 0)) return;
    auto* pending = new LabelAfterEdit{row, Utf8ToWide(label.c_str())};
    if (!PostMessageW(list, kLabelAfterEditMessage, 0, reinterpret_cast<LPARAM>(pending)))
        delete pending;
}
