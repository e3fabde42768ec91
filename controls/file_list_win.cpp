// The file list: set-up, filling from a folder, sorting by column with the
// title markers, and the row and cell helpers (Win32 user interface).
#include "controls/file_list_win.h"

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <unordered_map>
#include <thread>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "metadata/date_taken.h"
#include "metadata/photo_rating.h"
#include "platform/holders_win.h"
#include "platform/local_time_win.h"
#include "rules/batch_names.h"
#include "rules/list_columns.h"
#include "rules/pair_files.h"
#include "rules/file_list_text.h"
#include "metadata/value_text.h"

namespace {

// What the folder enumeration tells of a file without opening it: its byte
// count and its creation and last-write times. A rename keeps all three.
struct FileStamp {
    uint64_t size = 0;
    uint64_t creation_time = 0;
    uint64_t write_time = 0;
    bool operator==(const FileStamp& other) const {
        return size == other.size && creation_time == other.creation_time &&
               write_time == other.write_time;
    }
};

// What is known of the file of one row, by item value: the stamp, whose byte
// count and last-write time the Size and Time columns sort by, and, for a
// file that a refresh found under a new name, its identity.
struct RowFacts {
    FileStamp stamp;
    FileIdentity identity;
    int rating = kNoRating;  // as the head reader found it, or as the last rating set it
};

// A selected or focused row kept across a refresh by its file.
struct KeptRow {
    std::string name;
    FileIdentity identity;
    FileStamp stamp;
    bool has_stamp = false;
    bool selected;
    bool focused;
};

// A kept row that the last refresh found under a new name by its stamp.
struct FollowedName {
    std::string from;
    std::string to;
};

struct ListFacts {
    FileListObserver observer;
    std::vector<RowFacts> rows;
    int filter = kFilterAll;    // a ListFilter: the photos a fill lists
    std::vector<KeptRow> kept;  // remembered before an operation, used by the next refresh
    bool has_kept = false;
    std::vector<FollowedName> followed;  // by the last refresh
};

std::unordered_map<HWND, ListFacts>& FactsTable() {
    static std::unordered_map<HWND, ListFacts> table;
    return table;
}

bool g_restoring = false;

RowFacts* FactsOf(HWND list, LPARAM value) {
    auto found = FactsTable().find(list);
    if (found == FactsTable().end() || value < 0 ||
        static_cast<size_t>(value) >= found->second.rows.size())
        return nullptr;
    return &found->second.rows[static_cast<size_t>(value)];
}

FileIdentity IdentityOfPath(const std::wstring& path) {
    FileIdentity identity;
    UniqueHandle file(CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file) return identity;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file.Get(), &info)) {
        identity.volume = info.dwVolumeSerialNumber;
        identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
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
    // In the icon mode of the thumbnails each row's image is asked for.
    bool icons = (GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_ICON;
    item.iImage = icons ? I_IMAGECALLBACK : 0;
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

// --- the date-taken column ------------------------------------------------------
//
// Reading the dates opens every file, which costs far more than the
// enumeration that gives the other cells (a wineserver round trip per open
// under Wine, a network round trip on a share). So the fill lists the rows
// at once and a worker thread reads the dates after it; a timer of the list
// sets the cells from what the worker has read so far. A new fill, a sort by
// the column and the list's release first wait for or stop the worker. (A
// subclass of the list would serve the same purpose, but under Wine every
// message through a subclassed list view costs several times more, which
// made the fill ten times slower.)

constexpr UINT_PTR kDateTimer = 0x2E4;
constexpr UINT kDateTimerMs = 50;
constexpr const wchar_t* kDateReaderProperty = L"VistariumDateReader";

struct DateJob {
    LPARAM value;  // the row's item value
    std::wstring path;
};

struct DateResult {
    LPARAM value;
    char text[32];
    int rating;
};

struct DateReader {
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};  // the worker has read its last file
    std::mutex lock;
    std::vector<DateResult> read;  // under lock: read, not yet shown
    std::vector<int> row_of;       // row of each item value, checked before use
};

DateReader* ReaderOf(HWND list) {
    return static_cast<DateReader*>(GetPropW(list, kDateReaderProperty));
}

// The wall-clock time the camera wrote, in the form of the Time column
// (empty for a photo without a date), and the rating of its XMP packet, from
// one open of the file. Only the segments up to the EXIF block and the XMP
// packet are read.
//
// The file is opened sharing everything, so that while the reader holds it
// another program may still write, rename or delete it; the program's own
// batches, which open files exclusively, wait for the reader first.
void ReadHeadCells(const std::wstring& path, char* text, int* rating) {
    text[0] = 0;
    *rating = kNoRating;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return;
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) return;
    file.Release();  // the descriptor owns the handle now
    std::FILE* stream = _fdopen(descriptor, "rb");
    if (!stream) {
        _close(descriptor);  // closes the handle too
        return;
    }
    DateTaken taken;
    bool read = ReadDateTakenStream(stream, &taken);
    if (SeekFile(stream, 0)) *rating = ReadPhotoRatingStream(stream);
    std::fclose(stream);
    if (read && taken.source != NoDateTaken)
        FormatListTime(taken.year, taken.month, taken.day, taken.hour, taken.minute, taken.second,
                       text);
}

void ReadDates(DateReader* reader, std::vector<DateJob> jobs) {
    for (const DateJob& job : jobs) {
        if (reader->stop.load()) break;
        DateResult result;
        result.value = job.value;
        ReadHeadCells(job.path, result.text, &result.rating);
        std::lock_guard<std::mutex> hold(reader->lock);
        try {
            reader->read.push_back(result);
        } catch (const std::bad_alloc&) {
            break;  // the rest of the column stays empty
        }
    }
    reader->done = true;
}

// The rating of the row with item value, in its facts and its cell.
void SetRatingCell(HWND list, int row, LPARAM value, int rating) {
    if (RowFacts* facts = FactsOf(list, value)) facts->rating = rating;
    SetCell(list, row, kRatingColumn, RatingCellText(rating).c_str());
}

// The head cells are read while the Date taken or the Rating column shows.
bool HeadCellsShown(HWND list) {
    return ListView_GetColumnWidth(list, kDateTakenColumn) > 0 ||
           ListView_GetColumnWidth(list, kRatingColumn) > 0;
}

int RowOfValue(HWND list, DateReader* reader, LPARAM value) {
    auto cached = [&]() {
        if (value < 0 || static_cast<size_t>(value) >= reader->row_of.size()) return -1;
        int row = reader->row_of[static_cast<size_t>(value)];
        return row >= 0 && ItemValue(list, row) == value ? row : -1;
    };
    int row = cached();
    if (row >= 0) return row;
    // Rows moved (a sort) or were added since: map them again.
    int count = ListView_GetItemCount(list);
    reader->row_of.assign(static_cast<size_t>(count), -1);
    for (int r = 0; r < count; ++r) {
        LPARAM v = ItemValue(list, r);
        if (v < 0) continue;
        if (static_cast<size_t>(v) >= reader->row_of.size())
            reader->row_of.resize(static_cast<size_t>(v) + 1, -1);
        reader->row_of[static_cast<size_t>(v)] = r;
    }
    return cached();
}

// Sets the cells of the dates read so far.
void ShowReadDates(HWND list, DateReader* reader) {
    std::vector<DateResult> batch;
    {
        std::lock_guard<std::mutex> hold(reader->lock);
        batch.swap(reader->read);
    }
    for (const DateResult& result : batch) {
        int row = RowOfValue(list, reader, result.value);
        if (row < 0) continue;
        SetCell(list, row, kDateTakenColumn, result.text);
        SetRatingCell(list, row, result.value, result.rating);
    }
}

// Ends the worker (stopping it first when stop is set) and shows or drops
// what it read.
void FinishDateReader(HWND list, DateReader* reader, bool stop) {
    if (!reader) return;
    if (stop) reader->stop = true;
    if (reader->worker.joinable()) reader->worker.join();
    reader->stop = false;
    reader->done = false;
    KillTimer(list, kDateTimer);
    if (stop) {
        std::lock_guard<std::mutex> hold(reader->lock);
        reader->read.clear();
    } else {
        ShowReadDates(list, reader);
    }
}

void CALLBACK DateTimerTick(HWND list, UINT, UINT_PTR, DWORD) {
    DateReader* reader = ReaderOf(list);
    if (!reader) {
        KillTimer(list, kDateTimer);
        return;
    }
    // The last dates are shown after the worker is done: then the timer ends.
    bool done = reader->done.load();
    ShowReadDates(list, reader);
    if (done) FinishDateReader(list, reader, false);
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
        if (const RowFacts* facts = FactsOf(list, ItemValue(list, row))) {
            keep.stamp = facts->stamp;
            keep.has_stamp = true;
        }
        if (with_identity) keep.identity = IdentityOfPath(base + Utf8ToWide(keep.name.c_str()));
        keep.selected = selected;
        keep.focused = row == focused;
        kept.push_back(keep);
    }
    return kept;
}

// The row of each kept file whose name is gone, where exactly one entry of a
// new name has its stamp and no other such kept file has that stamp too (a
// copy with the same times and size is not told apart from the file: then the
// selection is dropped rather than moved onto the wrong photo). -1 elsewhere.
std::vector<int> RowsByStamp(HWND list, const std::vector<KeptRow>& kept,
                             const std::vector<bool>& name_gone,
                             const std::vector<LPARAM>& new_values,
                             const std::vector<LPARAM>& claimed) {
    auto before = [](const FileStamp& x, const FileStamp& y) {
        if (x.size != y.size) return x.size < y.size;
        if (x.creation_time != y.creation_time) return x.creation_time < y.creation_time;
        return x.write_time < y.write_time;
    };
    // The rows of new names, sorted by stamp, less those (sorted) where
    // another kept file was found by its identity.
    std::vector<std::pair<FileStamp, LPARAM>> fresh;
    for (LPARAM value : new_values) {
        const RowFacts* facts = FactsOf(list, value);
        if (facts && !std::binary_search(claimed.begin(), claimed.end(), value))
            fresh.push_back({facts->stamp, value});
    }
    auto by_stamp = [&](const auto& x, const auto& y) { return before(x.first, y.first); };
    std::sort(fresh.begin(), fresh.end(), by_stamp);
    // The stamps of the gone kept files, sorted, to find those shared.
    std::vector<FileStamp> gone;
    auto followable = [&](size_t k) {
        return name_gone[k] && kept[k].has_stamp && !kept[k].identity.Known();
    };
    for (size_t k = 0; k < kept.size(); ++k)
        if (followable(k)) gone.push_back(kept[k].stamp);
    std::sort(gone.begin(), gone.end(), before);
    std::vector<int> rows(kept.size(), -1);
    for (size_t k = 0; k < kept.size(); ++k) {
        if (!followable(k)) continue;
        auto [gone_first, gone_last] =
            std::equal_range(gone.begin(), gone.end(), kept[k].stamp, before);
        if (gone_last - gone_first != 1) continue;
        auto [first, last] = std::equal_range(
            fresh.begin(), fresh.end(), std::pair<FileStamp, LPARAM>{kept[k].stamp, 0}, by_stamp);
        if (last - first == 1) rows[k] = FindRowByValue(list, first->second);
    }
    return rows;
}

// Selects and focuses the rows of the kept files: by identity among the rows
// of new names (a rename keeps a file's identity), otherwise by name, and a
// file whose name is gone (renamed by another program) by its stamp among the
// rows of new names. Returns the names followed by stamp.
std::vector<FollowedName> RestoreSelection(HWND list, const std::vector<KeptRow>& kept,
                                           const std::vector<LPARAM>& new_values) {
    int count = ListView_GetItemCount(list);
    int focus = -1;
    // Every row looked up once: the rows of new names read for an identity
    // by it, the others by name (ASCII case-insensitively), so that keeping
    // a whole folder's selection costs n log n, not a search per kept row.
    using Keyed = std::pair<FileIdentity, int>;
    std::vector<Keyed> by_identity;
    std::vector<std::pair<std::string, int>> by_name;
    for (int row = 0; row < count; ++row) {
        const RowFacts* facts = FactsOf(list, ItemValue(list, row));
        if (facts && facts->identity.Known())
            by_identity.push_back({facts->identity, row});  // a new name: another file
        else
            by_name.push_back({NameOfRow(list, row), row});
    }
    auto identity_before = [](const Keyed& a, const Keyed& b) {
        return a.first.volume != b.first.volume ? a.first.volume < b.first.volume
                                                : a.first.index < b.first.index;
    };
    auto name_before = [](const std::pair<std::string, int>& a,
                          const std::pair<std::string, int>& b) {
        return CompareNoCase(a.first.c_str(), b.first.c_str()) < 0;
    };
    // Stable: of names alike but for case, the first row is found.
    std::stable_sort(by_identity.begin(), by_identity.end(), identity_before);
    std::stable_sort(by_name.begin(), by_name.end(), name_before);
    std::vector<int> found(kept.size(), -1);
    std::vector<bool> name_gone(kept.size(), false);
    for (size_t k = 0; k < kept.size(); ++k) {
        const KeptRow& keep = kept[k];
        if (keep.identity.Known()) {
            auto at = std::lower_bound(by_identity.begin(), by_identity.end(),
                                       Keyed{keep.identity, 0}, identity_before);
            if (at != by_identity.end() && at->first == keep.identity) found[k] = at->second;
        }
        if (found[k] < 0) {
            auto at = std::lower_bound(by_name.begin(), by_name.end(),
                                       std::pair<std::string, int>{keep.name, 0}, name_before);
            if (at != by_name.end() && CompareNoCase(at->first.c_str(), keep.name.c_str()) == 0)
                found[k] = at->second;
        }
        name_gone[k] = found[k] < 0;
    }
    std::vector<FollowedName> followed;
    if (!new_values.empty()) {
        std::vector<LPARAM> claimed;
        for (size_t k = 0; k < kept.size(); ++k)
            if (found[k] >= 0 && kept[k].identity.Known())
                claimed.push_back(ItemValue(list, found[k]));
        std::sort(claimed.begin(), claimed.end());
        std::vector<int> by_stamp = RowsByStamp(list, kept, name_gone, new_values, claimed);
        for (size_t k = 0; k < kept.size(); ++k)
            if (found[k] < 0 && by_stamp[k] >= 0) {
                found[k] = by_stamp[k];
                followed.push_back({kept[k].name, NameOfRow(list, found[k])});
            }
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        if (found[k] < 0) continue;
        if (kept[k].selected) ListView_SetItemState(list, found[k], LVIS_SELECTED, LVIS_SELECTED);
        if (kept[k].focused) focus = found[k];
    }
    if (focus >= 0) {
        ListView_SetItemState(list, focus, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(list, focus);
        ListView_EnsureVisible(list, focus, FALSE);
    }
    return followed;
}

constexpr int kSizeColumn = 1;
constexpr int kTimeColumn = 2;
constexpr int kDefaultNameWidth = 180;  // at 96 DPI

// Size by the byte count, Time by the time value.
int CompareFacts(const RowFacts* a, const RowFacts* b, int column) {
    if (!a || !b) return static_cast<int>(a != nullptr) - static_cast<int>(b != nullptr);
    if (column == kRatingColumn) return CompareRatings(a->rating, b->rating, false);
    uint64_t x = column == kSizeColumn ? a->stamp.size : a->stamp.write_time;
    uint64_t y = column == kSizeColumn ? b->stamp.size : b->stamp.write_time;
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
    // Full-row select: a click on any cell of a row selects that row, as in
    // Explorer's details view (without it a click beside the name clears the
    // selection, and a batch then works on the whole folder).
    constexpr DWORD kStyles = LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;
    ListView_SetExtendedListViewStyleEx(list, kStyles, kStyles);
    int order[kFileListColumns], width[kFileListColumns];
    ParseListColumns(columns_layout, kFileListColumns, order, width);
    // Without a stored layout the Name column shows a camera's whole file
    // names ("IMG_20220601_100000 (2).jpg").
    if (!columns_layout || !columns_layout[0]) width[0] = kDefaultNameWidth;
    for (int i = 0; i < kFileListColumns; ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(L"");
        column.cx = width[i];
        ListView_InsertColumn(list, i, &column);
    }
    ListView_SetColumnOrderArray(list, kFileListColumns, order);
    auto* reader = new (std::nothrow) DateReader;
    if (reader && !SetPropW(list, kDateReaderProperty, reader)) delete reader;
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
    DateReader* reader = ReaderOf(list);
    FinishDateReader(list, reader, true);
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
        int shown = ListView_GetItemCount(list);
        for (int row = 0; row < shown; ++row) old_names.push_back(NameOfRow(list, row));
        std::sort(old_names.begin(), old_names.end());
    }
    facts.kept.clear();
    facts.has_kept = false;
    facts.followed.clear();
    g_restoring = true;
    ListView_DeleteAllItems(list);
    facts.rows.clear();
    bool look_for_identities =
        std::any_of(kept.begin(), kept.end(), [](const KeptRow& k) { return k.identity.Known(); });
    // The item values of names the list did not show before: where a kept
    // file may have gone under a new name. Found from the enumeration alone.
    std::vector<LPARAM> new_values;
    bool look_for_new_names = refresh && !kept.empty();
    int n = 0;
    // Date-taken and Rating columns the user narrowed to nothing are not
    // read; sorted by one of them, the cells are read before the sort.
    // A filter by rating reads every photo's head before its row is listed.
    bool filtered = facts.filter != kFilterAll;
    bool read_dates = HeadCellsShown(list) || filtered;
    bool dates_now = read_dates && (sort_column == kDateTakenColumn ||
                                    sort_column == kRatingColumn || !reader || filtered);
    std::vector<DateJob> jobs;
    // The pair files of the folder by base name (lower case), from one more
    // enumeration, while the Pair column shows.
    std::unordered_map<std::string, std::pair<bool, bool>> pairs;
    if (ListView_GetColumnWidth(list, kPairColumn) > 0) {
        WIN32_FIND_DATAW entry;
        FindHandle all(FindFirstFileW((base + L"*").c_str(), &entry));
        if (all) {
            do {
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                std::string name = WideToUtf8(entry.cFileName);
                size_t dot = name.rfind('.');
                if (dot == std::string::npos || !IsPairExtension(name.substr(dot))) continue;
                std::string key = name.substr(0, dot);
                for (char& c : key) c = AsciiLower(c);
                (IsRawExtension(name.substr(dot)) ? pairs[key].first : pairs[key].second) = true;
            } while (FindNextFileW(all.Get(), &entry));
        }
    }
    ULONGLONG next_repaint = GetTickCount64() + kRepaintEveryMs;
    struct Pattern {
        const wchar_t* glob;
        const char* ext;
    };
    for (Pattern pattern : {Pattern{L"*.jpg", ".jpg"}, Pattern{L"*.jpeg", ".jpeg"}}) {
        WIN32_FIND_DATAW found;
        FindHandle find(FindFirstFileW((base + pattern.glob).c_str(), &found));
        if (!find) continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            // "*.jpg" also matches "x.jpgx" through its short name.
            std::string name = WideToUtf8(found.cFileName);
            if (!FileNameHasExtension(name.c_str(), pattern.ext)) continue;
            char date[32] = "";
            int rating = kNoRating;
            if (dates_now) ReadHeadCells(base + found.cFileName, date, &rating);
            if (filtered && !RatingPassesFilter(rating, facts.filter)) continue;
            if (!InsertFileRow(list, n, found.cFileName, n)) continue;
            FillFileCells(list, n, found);
            RowFacts row_facts;
            row_facts.stamp.size =
                (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            row_facts.stamp.creation_time =
                (static_cast<uint64_t>(found.ftCreationTime.dwHighDateTime) << 32) |
                found.ftCreationTime.dwLowDateTime;
            row_facts.stamp.write_time =
                (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                found.ftLastWriteTime.dwLowDateTime;
            // Only a name the list did not show before can be a kept file
            // renamed: only those files are opened for their identity.
            if (look_for_new_names &&
                !std::binary_search(old_names.begin(), old_names.end(), name)) {
                if (look_for_identities)
                    row_facts.identity = IdentityOfPath(base + found.cFileName);
                try {
                    new_values.push_back(n);
                } catch (const std::bad_alloc&) {
                    look_for_new_names = false;  // the renamed files are not followed
                    new_values.clear();
                }
            }
            facts.rows.push_back(row_facts);
            if (dates_now) {
                facts.rows.back().rating = rating;
                if (rating != kNoRating)
                    SetCell(list, n, kRatingColumn, RatingCellText(rating).c_str());
            } else if (read_dates) {
                try {
                    jobs.push_back({ItemValue(list, n), base + found.cFileName});
                } catch (const std::bad_alloc&) {
                    read_dates = false;  // the column stays empty
                }
            }
            if (date[0]) SetCell(list, n, kDateTakenColumn, date);
            if (!pairs.empty()) {
                std::string key = name.substr(0, name.rfind('.'));
                for (char& c : key) c = AsciiLower(c);
                auto found = pairs.find(key);
                if (found != pairs.end())
                    SetCell(list, n, kPairColumn,
                            PairCellText(found->second.first, found->second.second).c_str());
            }
            ++n;
            if (GetTickCount64() >= next_repaint) {
                RepaintDuringFill(list);
                next_repaint = GetTickCount64() + kRepaintEveryMs;
            }
        } while (FindNextFileW(find.Get(), &found));
    }
    SortFileList(list, sort_column, sort_descending);
    if (refresh) facts.followed = RestoreSelection(list, kept, new_values);
    g_restoring = false;
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // Another folder opens at its first row: the list view keeps its scroll
    // position across the fill otherwise.
    if (!refresh && ListView_GetItemCount(list) > 0) ListView_EnsureVisible(list, 0, FALSE);
    InvalidateRect(list, nullptr, TRUE);
    if (!jobs.empty()) {
        try {
            reader->worker = std::thread(ReadDates, reader, std::move(jobs));
            SetTimer(list, kDateTimer, kDateTimerMs, DateTimerTick);
        } catch (const std::system_error&) {
            // No thread: the column stays empty.
        }
    }
    if (facts.observer.filled) facts.observer.filled(list, folder);
    return true;
}

bool RefreshFileListRow(HWND list, const char* path) {
    if (!list || !path) return false;
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    int row = -1;
    int count = ListView_GetItemCount(list);
    for (int r = 0; r < count && row < 0; ++r)
        if (CompareNoCase(NameOfRow(list, r).c_str(), name) == 0) row = r;
    if (row < 0) return false;
    std::wstring wide = Utf8ToWide(path);
    WIN32_FIND_DATAW found;
    FindHandle find(FindFirstFileW(wide.c_str(), &found));
    if (!find) return false;
    FillFileCells(list, row, found);
    auto facts = FactsTable().find(list);
    LPARAM value = ItemValue(list, row);
    if (facts != FactsTable().end() && value >= 0 &&
        static_cast<size_t>(value) < facts->second.rows.size()) {
        FileStamp& stamp = facts->second.rows[static_cast<size_t>(value)].stamp;
        stamp.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        stamp.write_time = (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                           found.ftLastWriteTime.dwLowDateTime;
    }
    if (HeadCellsShown(list)) {
        // A date the reader has yet to set would overwrite this one: it ends first.
        WaitForFileListDates(list);
        char date[32] = "";
        int rating = kNoRating;
        ReadHeadCells(wide, date, &rating);
        SetCell(list, row, kDateTakenColumn, date);
        SetRatingCell(list, row, value, rating);
    }
    if (facts != FactsTable().end() && facts->second.observer.row_changed)
        facts->second.observer.row_changed(list, row);
    return true;
}

bool FileListRowStamp(HWND list, int row, uint64_t* size, uint64_t* write_time) {
    const RowFacts* facts = FactsOf(list, ItemValue(list, row));
    if (!facts) return false;
    *size = facts->stamp.size;
    *write_time = facts->stamp.write_time;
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

bool FileIdentityOf(const char* path, FileIdentity* identity) {
    *identity = FileIdentity();
    if (!path || !path[0]) return false;
    *identity = IdentityOfPath(Utf8ToWide(path));
    return identity->Known();
}

std::string FileListFollowedName(HWND list, const char* old_name) {
    auto found = FactsTable().find(list);
    if (found == FactsTable().end() || !old_name) return "";
    for (const FollowedName& followed : found->second.followed)
        if (CompareNoCase(followed.from.c_str(), old_name) == 0) return followed.to;
    return "";
}

uint64_t FileListSelectedBytes(HWND list, int* selected) {
    uint64_t bytes = 0;
    int count = 0;
    for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list, row, LVNI_SELECTED)) {
        ++count;
        if (const RowFacts* facts = FactsOf(list, ItemValue(list, row))) bytes += facts->stamp.size;
    }
    if (selected) *selected = count;
    return bytes;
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

void WaitForFileListDates(HWND list) {
    FinishDateReader(list, ReaderOf(list), false);
}

void SetFileListObserver(HWND list, const FileListObserver& observer) {
    if (list) FactsTable()[list].observer = observer;
}

void ReleaseFileList(HWND list) {
    auto facts = FactsTable().find(list);
    if (facts != FactsTable().end() && facts->second.observer.released)
        facts->second.observer.released(list);
    FactsTable().erase(list);
    DateReader* reader = ReaderOf(list);
    if (!reader) return;
    FinishDateReader(list, reader, true);
    RemovePropW(list, kDateReaderProperty);
    delete reader;
}

int CompareListItems(LPARAM a, LPARAM b, HWND list, int sort_column, bool sort_descending) {
    int row_a = FindRowByValue(list, a);
    int row_b = FindRowByValue(list, b);
    if (row_a < 0 || row_b < 0) return 0;
    int column = sort_column < 0 ? 0 : sort_column;
    if (column == kRatingColumn)
        return CompareRatings(FactsOf(list, a) ? FactsOf(list, a)->rating : kNoRating,
                              FactsOf(list, b) ? FactsOf(list, b)->rating : kNoRating,
                              sort_descending);
    if (column == kSizeColumn || column == kTimeColumn) {
        int result = CompareFacts(FactsOf(list, a), FactsOf(list, b), column);
        return sort_descending ? -result : result;
    }
    return CompareFileListCells(column, CellText(list, row_a, column).c_str(),
                                CellText(list, row_b, column).c_str(), sort_descending);
}

void SortFileList(HWND list, int sort_column, bool sort_descending) {
    // The comparison of CompareListItems applied once per pair of texts read
    // up front: a stable sort in n log n, then the list view reordered by rank.
    if (sort_column == kDateTakenColumn || sort_column == kRatingColumn) WaitForFileListDates(list);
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
        if (column == kRatingColumn) {
            const RowFacts* a = FactsOf(list, x.value);
            const RowFacts* b = FactsOf(list, y.value);
            return CompareRatings(a ? a->rating : kNoRating, b ? b->rating : kNoRating,
                                  sort_descending) < 0;
        }
        if (by_value) {
            int result = CompareFacts(FactsOf(list, x.value), FactsOf(list, y.value), column);
            return (sort_descending ? -result : result) < 0;
        }
        return CompareFileListCells(column, x.text.c_str(), y.text.c_str(), sort_descending) < 0;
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

// Labels posted and not yet set, kept with the list; the subclass goes once
// the last is set, so that the list runs unsubclassed otherwise (under Wine
// a subclassed list view fills several times slower).
constexpr wchar_t kPendingLabelsProperty[] = L"VistariumPendingLabels";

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
    auto pending = reinterpret_cast<INT_PTR>(GetPropW(list, kPendingLabelsProperty)) - 1;
    if (pending > 0) {
        SetPropW(list, kPendingLabelsProperty, reinterpret_cast<HANDLE>(pending));
    } else {
        RemovePropW(list, kPendingLabelsProperty);
        RemoveWindowSubclass(list, LabelAfterEditProc, kLabelAfterEditSubclass);
    }
    return 0;
}

}  // namespace

void SetLabelAfterEdit(HWND list, int row, const std::string& label) {
    if (!list || !SetWindowSubclass(list, LabelAfterEditProc, kLabelAfterEditSubclass, 0)) return;
    auto* label_copy = new LabelAfterEdit{row, Utf8ToWide(label.c_str())};
    if (!PostMessageW(list, kLabelAfterEditMessage, 0, reinterpret_cast<LPARAM>(label_copy))) {
        delete label_copy;
        if (!GetPropW(list, kPendingLabelsProperty))
            RemoveWindowSubclass(list, LabelAfterEditProc, kLabelAfterEditSubclass);
        return;
    }
    auto pending = reinterpret_cast<INT_PTR>(GetPropW(list, kPendingLabelsProperty)) + 1;
    SetPropW(list, kPendingLabelsProperty, reinterpret_cast<HANDLE>(pending));
}

int FileListRowRating(HWND list, int row) {
    WaitForFileListDates(list);
    const RowFacts* facts = FactsOf(list, ItemValue(list, row));
    return facts ? facts->rating : kNoRating;
}

void SetFileListRowRating(HWND list, int row, int rating) {
    WaitForFileListDates(list);
    LPARAM value = ItemValue(list, row);
    if (value >= 0) SetRatingCell(list, row, value, rating);
}

void SetFileListFilter(HWND list, int filter) {
    FactsTable()[list].filter = filter >= 0 && filter < kListFilterCount ? filter : kFilterAll;
}
