// The thumbnail view of the file list: workers, cache and placeholders
// (Win32 user interface).
//
// The list asks for each shown row's image (LVN_GETDISPINFOW, answered
// through the main window's command table): a row whose thumbnail is cached
// gets its image list slot; another gets the placeholder and its photo goes
// to the front of the workers' queue, so that the cells on the screen come
// first. After each fill every row is queued behind them, up to what the
// cache holds. The workers make the pictures with the portable engine; a
// timer of the list (no subclass: under Wine a subclassed list view makes
// every message dearer) takes the finished ones into the image list, which
// is the cache, the least recently shown thumbnail giving up its slot.
#include "controls/thumbnail_view_win.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "base/file_io.h"
#include "controls/file_list_win.h"
#include "metadata/thumbnail.h"
#include "platform/holders_win.h"

namespace {

// Hangs one ThumbnailState on the list as a window property and runs a loop between the window's
// thread and the workers. Queue adds a job, Work makes the picture and stores a result, and
// CollectThumbnails, called by the timer, copies it into an image slot and invalidates the list,
// which then asks again and finds the slot. The slots, the key maps and the image list are used by
// the window's thread alone; the job and result queues and their counters change hands under the
// mutex. Raising the generation number makes work already under way worthless without waiting for
// it.
constexpr const wchar_t* kThumbnailsProperty = L"VistariumThumbnails";
constexpr UINT_PTR kThumbnailTimer = 0x7B1;
constexpr UINT kThumbnailTimerMs = 25;
// Image indices 0 and 1 are the placeholders and slots[i] belongs to image i + 2. Code going from
// an image index to slots must subtract kFirstSlot.
constexpr int kLoadingSlot = 0;
constexpr int kDamagedSlot = 1;
constexpr int kFirstSlot = 2;

// Carries copies of the cell size and orientation setting, so a worker need not read fields the
// window's thread may be changing.
struct Job {
    uint64_t generation;
    std::string key;
    std::string path;
    int cell;
    bool upright;
};

struct Result {
    std::string key;
    ThumbnailStatus status;
    Thumbnail thumbnail;
};

// The key is kept so that TakeSlot can remove the map entry of the thumbnail it displaces. A
// last_shown of 0 puts the slot first in line for reuse.
struct Slot {
    std::string key;
    uint64_t last_shown = 0;
};

struct ThumbnailState {
    bool shown = false;
    int cell = 160;
    bool upright = true;
    std::string folder;  // with a trailing backslash
    HIMAGELIST images = nullptr;
    int capacity = 0;
    std::vector<Slot> slots;  // by image index - kFirstSlot
    // Holds image indices, kFirstSlot included, not positions in slots.
    std::unordered_map<std::string, int> slot_of_key;
    // Keys that could not be made, with the reason. A row found here is not queued again until its
    // key changes or the entry is dropped.
    std::unordered_map<std::string, ThumbnailStatus> failed;
    std::unordered_map<std::string, bool> queued;  // key: queued at the front
    uint64_t tick = 0;
    bool timer = false;
    std::vector<std::string> error_texts;
    std::wstring tip;  // the last tooltip given
    ThumbnailCounts counts;
    // Shared with the workers.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<Result> results;
    uint64_t generation = 1;
    // Jobs taken from the queue whose result is not yet stored; an empty queue alone does not mean
    // that the work is done.
    int working = 0;
    bool stop = false;
    std::vector<std::thread> workers;
};

ThumbnailState* StateOf(HWND list) {
    return static_cast<ThumbnailState*>(GetPropW(list, kThumbnailsProperty));
}

ThumbnailState* MakeState(HWND list) {
    ThumbnailState* state = StateOf(list);
    if (state) return state;
    state = new (std::nothrow) ThumbnailState;
    // Without the property no later call could find the state, so it is deleted and the caller
    // gets null.
    if (state && !SetPropW(list, kThumbnailsProperty, state)) {
        delete state;
        state = nullptr;
    }
    if (state) {
        // Registered once, together with the new state; these hooks lead to the fill, row change
        // and release functions below.
        FileListObserver observer;
        observer.filled = ThumbnailsAfterFill;
        observer.row_changed = ThumbnailOfRowChanged;
        observer.released = ReleaseFileListThumbnails;
        SetFileListObserver(list, observer);
    }
    return state;
}

void Work(ThumbnailState* state) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            // The condition is checked again after each wakeup, as a wait can end without a
            // notification. Stop is tested first, so no queued job is begun once it is set.
            state->wake.wait(lock, [&] { return state->stop || !state->jobs.empty(); });
            if (state->stop) return;
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
            // Raised under the same lock that removes the job, and lowered under the same lock
            // that stores the result. A job is thus visible at each moment in jobs, working or
            // results.
            ++state->working;
        }
        Result result;
        result.key = job.key;
        // Runs without the lock, so the other workers and the window go on while a photo is
        // decoded.
        result.status = MakeThumbnail(job.path.c_str(), job.cell, job.upright, &result.thumbnail);
        std::lock_guard<std::mutex> lock(state->mutex);
        --state->working;
        // GiveUpPending may have raised the generation in the meantime; such a picture may have an
        // old cell size or belong to an earlier fill, and is only counted.
        if (job.generation == state->generation)
            state->results.push_back(std::move(result));
        else
            ++state->counts.given_up;
    }
}

void StartWorkers(ThumbnailState* state) {
    if (!state->workers.empty()) return;
    // May be 0 when the number is unknown, which gives one worker, as 1 or 2 cores do. 8 cores
    // give 7 workers and 32 give 16.
    unsigned cores = std::thread::hardware_concurrency();
    // All cores but the window's: the decodes are independent.
    unsigned count = cores > 2 ? std::min(cores - 1, 16u) : 1u;
    for (unsigned i = 0; i < count; ++i) state->workers.emplace_back(Work, state);
}

// Gives up every queued job; those being made are dropped when they end.
void GiveUpPending(ThumbnailState* state) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->counts.given_up += static_cast<int64_t>(state->jobs.size());
    state->jobs.clear();
    state->results.clear();
    // Jobs now in a worker carry the old number, so Work discards their results.
    ++state->generation;
    // Forgetting the keys lets the same rows be queued again at once.
    state->queued.clear();
}

// Called while the list's thread dispatches messages, which keeps the image list and the maps on
// that thread.
void CALLBACK ThumbnailTimerTick(HWND list, UINT, UINT_PTR, DWORD) {
    CollectThumbnails(list);
}

void Queue(HWND list, ThumbnailState* state, const std::string& key, const std::string& path,
           bool front) {
    auto found = state->queued.find(key);
    // A key is queued again only to move it forward, from the back to the front. The older job
    // stays in the queue, and CollectThumbnails ignores its result if the key is by then cached or
    // failed.
    if (found != state->queued.end() && (found->second || !front)) return;
    state->queued[key] = front;
    StartWorkers(state);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // The generation is read under the lock and stamped on the job, to be compared when the
        // picture is finished.
        Job job{state->generation, key, path, state->cell, state->upright};
        if (front)
            state->jobs.push_front(std::move(job));
        else
            state->jobs.push_back(std::move(job));
    }
    state->wake.notify_one();
    // One timer serves all jobs. If SetTimer fails the flag stays false, and the next job queued
    // tries again.
    if (!state->timer)
        state->timer = SetTimer(list, kThumbnailTimer, kThumbnailTimerMs, ThumbnailTimerTick) != 0;
}

// The cache key of a row: its file's path, byte count and last-write time,
// so that a rename or a rewrite makes another key.
bool KeyOfRow(HWND list, const ThumbnailState* state, int row, std::string* key,
              std::string* path) {
    // A row without a name has no key; callers skip it or leave it with the loading placeholder.
    std::string name = CellText(list, row, 0, 511);
    if (name.empty()) return false;
    uint64_t size = 0;
    uint64_t write_time = 0;
    // For folder C:\Photos\, name a.jpg, size 2048 and time 77 the key is C:\Photos\a.jpg|2048|77.
    // Windows file names cannot contain the bar character, so the path part always ends at the
    // first one.
    FileListRowStamp(list, row, &size, &write_time);
    *path = state->folder + name;
    *key = *path + "|" + std::to_string(size) + "|" + std::to_string(write_time);
    return true;
}

// A cell's picture: the background, the picture centred on it.
void PaintCell(HDC dc, uint8_t* bits, int cell, COLORREF background, const Thumbnail* thumbnail) {
    // DIB rows are padded to a multiple of 4 bytes: a cell of 161 needs 483 bytes and gets 484,
    // one of 160 needs exactly 480.
    int64_t stride = (int64_t{cell} * 3 + 3) & ~int64_t{3};
    for (int y = 0; y < cell; ++y) {
        uint8_t* row = bits + stride * y;
        for (int x = 0; x < cell; ++x) {
            // A 24-bit DIB stores blue, green, red. The thumbnail's rows are copied below without
            // conversion, so its pixels must have the same order.
            row[3 * x] = GetBValue(background);
            row[3 * x + 1] = GetGValue(background);
            row[3 * x + 2] = GetRValue(background);
        }
    }
    if (thumbnail) {
        // A picture of 120 by 90 in a cell of 160 starts at left 20, top 35.
        int left = (cell - thumbnail->width) / 2;
        int top = (cell - thumbnail->height) / 2;
        for (int y = 0; y < thumbnail->height && top + y < cell; ++y)
            std::memcpy(bits + stride * (top + y) + 3 * left,
                        thumbnail->pixels.data() + thumbnail->stride * y,
                        static_cast<size_t>(std::min(thumbnail->width, cell - left)) * 3);
    }
    GdiFlush();
    (void)dc;
}

// Puts a picture (or a placeholder drawn by draw) into slot index.
template <typename Draw>
void SetSlotPicture(ThumbnailState* state, HWND list, int index, Draw draw) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = state->cell;
    // The negative height makes a top-down bitmap, so row 0 in memory is the top row, as PaintCell
    // assumes.
    info.bmiHeader.biHeight = -state->cell;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return;
    HDC screen = GetDC(list);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF background = ListView_GetBkColor(list);
    // CLR_NONE means no background colour and cannot be painted, so the window colour stands in.
    if (background == CLR_NONE) background = GetSysColor(COLOR_WINDOW);
    draw(dc, static_cast<uint8_t*>(bits), background);
    // The bitmap must be out of the device context before the image list functions may use it and
    // before it can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(list, screen);
    // ImageList_Add appends, so a new index has to equal the current count. That is why the
    // placeholders are drawn first and TakeSlot hands out new slots in order.
    if (index < ImageList_GetImageCount(state->images))
        ImageList_Replace(state->images, index, bitmap, nullptr);
    else
        ImageList_Add(state->images, bitmap, nullptr);
    // The image list keeps its own copy of the pixels.
    DeleteObject(bitmap);
}

void DrawPlaceholders(ThumbnailState* state, HWND list) {
    int cell = state->cell;
    // The loading picture must come before the damaged one: in an empty image list the order of
    // adding decides their indices.
    SetSlotPicture(state, list, kLoadingSlot, [&](HDC dc, uint8_t* bits, COLORREF background) {
        PaintCell(dc, bits, cell, background, nullptr);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ old_pen = SelectObject(dc, pen);
        HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        // For a cell of 160 the frame runs from (20, 40) to (140, 120); the null brush leaves its
        // inside in the background colour.
        Rectangle(dc, cell / 8, cell / 4, cell - cell / 8, cell - cell / 4);
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
        DeleteObject(pen);
    });
    SetSlotPicture(state, list, kDamagedSlot, [&](HDC dc, uint8_t* bits, COLORREF background) {
        PaintCell(dc, bits, cell, background, nullptr);
        RECT frame = {cell / 8, cell / 4, cell - cell / 8, cell - cell / 4};
        // A brush from GetSysColorBrush belongs to the system and is not deleted, unlike the pen
        // below.
        FillRect(dc, &frame, GetSysColorBrush(COLOR_BTNFACE));
        HPEN pen = CreatePen(PS_SOLID, std::max(2, cell / 40), RGB(192, 0, 0));
        HGDIOBJ old_pen = SelectObject(dc, pen);
        MoveToEx(dc, frame.left, frame.top, nullptr);
        LineTo(dc, frame.right, frame.bottom);
        MoveToEx(dc, frame.right, frame.top, nullptr);
        LineTo(dc, frame.left, frame.bottom);
        SelectObject(dc, old_pen);
        DeleteObject(pen);
    });
}

// A new image list of the state's cell size with the two placeholders; the
// cache starts empty.
void MakeImageList(ThumbnailState* state, HWND list) {
    if (state->images) ImageList_Destroy(state->images);
    // The slots and map entries hold indices into the list just destroyed, so they must go with
    // it. Failures are forgotten too and get another try.
    state->slots.clear();
    state->slot_of_key.clear();
    state->failed.clear();
    // A cell of 160 counts as 76,800 bytes. The cache budget divided by this gives the capacity,
    // held between 16 and 20,000 slots; the two placeholders are not counted.
    int64_t bytes_per_cell = int64_t{state->cell} * state->cell * 3;
    state->capacity =
        static_cast<int>(std::clamp<int64_t>(kThumbnailCacheBytes / bytes_per_cell, 16, 20000));
    state->images = ImageList_Create(state->cell, state->cell, ILC_COLOR24, 64, 256);
    if (state->images) DrawPlaceholders(state, list);
}

// The slot for a new thumbnail: a new one while the cache has room, else the
// least recently shown one's.
int TakeSlot(ThumbnailState* state) {
    // The third new thumbnail, for example, gets image index 2 + 3 - 1 = 4.
    if (static_cast<int>(state->slots.size()) < state->capacity) {
        state->slots.push_back({});
        return kFirstSlot + static_cast<int>(state->slots.size()) - 1;
    }
    size_t oldest = 0;
    for (size_t i = 1; i < state->slots.size(); ++i)
        if (state->slots[i].last_shown < state->slots[oldest].last_shown) oldest = i;
    // Only the old key's entry is removed here; the caller must fill in the slot and add the new
    // entry. A slot emptied by ThumbnailOfRowChanged has last_shown 0 and so is taken before those
    // in use.
    state->slot_of_key.erase(state->slots[oldest].key);
    return kFirstSlot + static_cast<int>(oldest);
}

// With I_IMAGECALLBACK the list stores no index and asks for the image when it draws a row, so a
// slot may change hands without the rows being updated.
void SetRowImages(HWND list, int image) {
    int count = ListView_GetItemCount(list);
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iImage = image;
    for (int row = 0; row < count; ++row) {
        item.iItem = row;
        ListView_SetItem(list, &item);
    }
}

// Every row queued behind the visible ones, up to what the cache holds.
void QueueRows(HWND list, ThumbnailState* state) {
    // Queuing more rows than there are slots would make the later pictures push out the earlier
    // ones.
    int count = std::min(ListView_GetItemCount(list), state->capacity);
    for (int row = 0; row < count; ++row) {
        std::string key, path;
        if (!KeyOfRow(list, state, row, &key, &path)) continue;
        if (state->slot_of_key.count(key) || state->failed.count(key)) continue;
        Queue(list, state, key, path, false);
    }
}

}  // namespace

void ShowFileListThumbnails(HWND list, bool on, int cell, bool upright) {
    if (!list) return;
    ThumbnailState* state = MakeState(list);
    if (!state) return;
    cell = std::clamp(cell, 16, 1024);
    // Must come before the cell size changes, or a picture made for the old size could be
    // collected into the new image list.
    GiveUpPending(state);
    // With the same settings the image list is kept, so switching the view off and on again finds
    // the cached thumbnails still there.
    if (on && (!state->images || cell != state->cell || upright != state->upright)) {
        state->cell = cell;
        state->upright = upright;
        MakeImageList(state, list);
    }
    // If the image list could not be made, the list falls back to the report view.
    state->shown = on && state->images;
    LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
    LONG_PTR view = state->shown ? LVS_ICON : LVS_REPORT;
    SetWindowLongPtrW(list, GWL_STYLE, (style & ~LVS_TYPEMASK) | view | LVS_AUTOARRANGE);
    if (state->shown) {
        ListView_SetImageList(list, state->images, LVSIL_NORMAL);
        HDC dc = GetDC(list);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        int text = metrics.tmHeight > 0 ? metrics.tmHeight : 16;
        // Leaves room for two lines of text under the picture: a cell of 160 with a text height of
        // 16 gives 188 by 204.
        ListView_SetIconSpacing(list, cell + cell / 8 + 8, cell + 2 * text + 12);
        ListView_SetExtendedListViewStyleEx(list, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
        SetRowImages(list, I_IMAGECALLBACK);
        QueueRows(list, state);
    } else {
        SetRowImages(list, 0);
    }
    ListView_Arrange(list, LVA_DEFAULT);
    InvalidateRect(list, nullptr, TRUE);
}

bool FileListShowsThumbnails(HWND list) {
    ThumbnailState* state = list ? StateOf(list) : nullptr;
    return state && state->shown;
}

// The texts are indexed by the numeric value of ThumbnailStatus. MakeState allows them to be set
// before thumbnails are first shown.
void SetThumbnailErrorTexts(HWND list, const std::vector<std::string>& texts) {
    if (ThumbnailState* state = list ? MakeState(list) : nullptr) state->error_texts = texts;
}

bool AnswerThumbnailDispInfo(HWND list, NMLVDISPINFOW* info) {
    ThumbnailState* state = list ? StateOf(list) : nullptr;
    if (!state || !info) return false;
    // Without an image request there is nothing to fill in, and the answer only tells whether
    // thumbnails are shown.
    if (!(info->item.mask & LVIF_IMAGE)) return state->shown;
    if (!state->shown) {
        info->item.iImage = 0;
        return true;
    }
    std::string key, path;
    info->item.iImage = kLoadingSlot;
    if (!KeyOfRow(list, state, info->item.iItem, &key, &path)) return true;
    auto cached = state->slot_of_key.find(key);
    if (cached != state->slot_of_key.end()) {
        info->item.iImage = cached->second;
        // Each answer takes a new, higher tick, which is what makes TakeSlot's choice the least
        // recently shown slot.
        state->slots[static_cast<size_t>(cached->second - kFirstSlot)].last_shown = ++state->tick;
    } else if (state->failed.count(key)) {
        info->item.iImage = kDamagedSlot;
    } else {
        // The loading placeholder set above stays as the answer for now; the redraw after
        // collecting brings the list back here.
        Queue(list, state, key, path, true);
    }
    return true;
}

bool AnswerThumbnailInfoTip(HWND list, NMLVGETINFOTIPW* tip) {
    ThumbnailState* state = list ? StateOf(list) : nullptr;
    // Only rows with a failed thumbnail get a tip from here; false is returned for the rest.
    if (!state || !state->shown || !tip || !tip->pszText || tip->cchTextMax <= 0) return false;
    std::string key, path;
    if (!KeyOfRow(list, state, tip->iItem, &key, &path)) return false;
    auto failed = state->failed.find(key);
    if (failed == state->failed.end()) return false;
    size_t index = static_cast<size_t>(failed->second);
    std::string text = CellText(list, tip->iItem, 0, 511);
    // A status beyond the given texts leaves just the file name.
    if (index < state->error_texts.size()) text += "\n" + state->error_texts[index];
    state->tip = Utf8ToWide(text.c_str());
    // One character is reserved for the terminator: a buffer of 80 takes at most 79 characters of
    // text.
    size_t room = static_cast<size_t>(tip->cchTextMax) - 1;
    size_t length = std::min(room, state->tip.size());
    std::memcpy(tip->pszText, state->tip.data(), length * sizeof(wchar_t));
    tip->pszText[length] = L'\0';
    return true;
}

void ThumbnailsAfterFill(HWND list, const char* folder) {
    ThumbnailState* state = list ? MakeState(list) : nullptr;
    if (!state) return;
    std::string base = folder ? folder : "";
    if (!base.empty() && base.back() != '\\') base += '\\';
    // Set before QueueRows, which builds paths and keys from it. Thumbnails of other folders stay
    // cached, since the keys hold the full path.
    state->folder = base;
    GiveUpPending(state);
    if (!state->shown) return;
    SetRowImages(list, I_IMAGECALLBACK);
    QueueRows(list, state);
}

void ThumbnailOfRowChanged(HWND list, int row) {
    ThumbnailState* state = list ? StateOf(list) : nullptr;
    if (!state) return;
    // The closing bar makes the prefix match this one path with whatever size and time, and not a
    // longer name that begins the same way.
    std::string path = state->folder + CellText(list, row, 0, 511) + "|";
    for (auto it = state->slot_of_key.begin(); it != state->slot_of_key.end();) {
        if (it->first.compare(0, path.size(), path) == 0) {
            // The slot cannot be removed without shifting the indices of the others, so it is
            // emptied and marked as the oldest.
            state->slots[static_cast<size_t>(it->second - kFirstSlot)].last_shown = 0;
            state->slots[static_cast<size_t>(it->second - kFirstSlot)].key.clear();
            it = state->slot_of_key.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = state->failed.begin(); it != state->failed.end();)
        it = it->first.compare(0, path.size(), path) == 0 ? state->failed.erase(it) : std::next(it);
    // The redraw makes the list ask for the image again, which queues the row at the front under
    // its current key.
    if (state->shown) ListView_RedrawItems(list, row, row);
}

void ReleaseFileListThumbnails(HWND list) {
    ThumbnailState* state = list ? StateOf(list) : nullptr;
    if (!state) return;
    KillTimer(list, kThumbnailTimer);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Set under the mutex, so a worker that has just tested the condition cannot miss the
        // wakeup and sleep on.
        state->stop = true;
        state->jobs.clear();
    }
    state->wake.notify_all();
    // Waits for pictures still being made. The workers use the state's mutex and queues, so it may
    // be deleted only after the last one has ended.
    for (std::thread& worker : state->workers) worker.join();
    // The list must let go of the image list before it is destroyed.
    if (state->shown) ListView_SetImageList(list, nullptr, LVSIL_NORMAL);
    if (state->images) ImageList_Destroy(state->images);
    RemovePropW(list, kThumbnailsProperty);
    delete state;
}

ThumbnailCounts CountThumbnails(HWND list) {
    ThumbnailState* state = list ? StateOf(list) : nullptr;
    if (!state) return {};
    std::lock_guard<std::mutex> lock(state->mutex);
    ThumbnailCounts counts = state->counts;
    // Counts waiting, finished but uncollected, and running jobs: 5 queued, 1 result and 3 in work
    // give 9.
    counts.pending = static_cast<int>(state->jobs.size() + state->results.size()) + state->working;
    counts.cached = static_cast<int>(state->slot_of_key.size());
    counts.capacity = state->capacity;
    return counts;
}

void CollectThumbnails(HWND list) {
    ThumbnailState* state = list ? StateOf(list) : nullptr;
    if (!state) return;
    std::vector<Result> results;
    bool idle = false;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Swapping keeps the lock short; the drawing below does not hold up the workers.
        results.swap(state->results);
        // Read under the same lock as the swap: with no job left and none in work, the results
        // just taken were the last ones.
        idle = state->jobs.empty() && state->working == 0;
    }
    bool changed = false;
    for (Result& result : results) {
        // Once its thumbnail is displaced from the cache, the key must be able to enter the queue
        // again.
        state->queued.erase(result.key);
        if (!state->shown || !state->images || state->slot_of_key.count(result.key) ||
            state->failed.count(result.key))
            continue;
        if (result.status != ThumbnailStatus::Made) {
            state->failed[result.key] = result.status;
            ++state->counts.damaged;
            changed = true;
            continue;
        }
        int slot = TakeSlot(state);
        SetSlotPicture(state, list, slot, [&](HDC dc, uint8_t* bits, COLORREF background) {
            PaintCell(dc, bits, state->cell, background, &result.thumbnail);
        });
        // The fresh tick keeps a thumbnail collected now from being the next to lose its slot.
        state->slots[static_cast<size_t>(slot - kFirstSlot)] = {result.key, ++state->tick};
        state->slot_of_key[result.key] = slot;
        ++state->counts.made;
        changed = true;
    }
    // The visible rows ask for their images again; nothing is erased first, which avoids flicker.
    if (changed) InvalidateRect(list, nullptr, FALSE);
    if (idle && state->timer) {
        KillTimer(list, kThumbnailTimer);
        state->timer = false;
        std::lock_guard<std::mutex> lock(state->mutex);
        // Looks once more after stopping the timer, since work left without one would wait until
        // the next job is queued.
        if (!state->results.empty() || !state->jobs.empty()) {
            state->timer =
                SetTimer(list, kThumbnailTimer, kThumbnailTimerMs, ThumbnailTimerTick) != 0;
        }
    }
}

// Copies a cached cell as rows of blue, green, red bytes from the top down, without padding. A row
// that shows a placeholder gives false, and the call does not count as showing the thumbnail.
bool ThumbnailCellPixels(HWND list, int row, std::vector<uint8_t>* pixels, int* cell) {
    ThumbnailState* state = list ? StateOf(list) : nullptr;
    if (!state || !state->images) return false;
    std::string key, path;
    if (!KeyOfRow(list, state, row, &key, &path)) return false;
    auto cached = state->slot_of_key.find(key);
    if (cached == state->slot_of_key.end()) return false;
    int n = state->cell;
    *cell = n;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = n;
    format.bmiHeader.biHeight = -n;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = copy != nullptr;
    if (ok) {
        HGDIOBJ old_target = SelectObject(target, copy);
        ok = ImageList_Draw(state->images, cached->second, target, 0, 0, ILD_NORMAL) != FALSE;
        // GDI may still hold the drawing in its batch; the bits must not be read before it is
        // flushed.
        GdiFlush();
        SelectObject(target, old_target);
        int64_t stride = (int64_t{n} * 3 + 3) & ~int64_t{3};
        // The output drops the padding of the DIB: at a cell of 161, each row of 484 bytes is
        // copied as 483.
        pixels->resize(static_cast<size_t>(n) * n * 3);
        for (int y = 0; y < n; ++y)
            std::memcpy(pixels->data() + static_cast<size_t>(y) * n * 3,
                        static_cast<uint8_t*>(bits) + stride * y, static_cast<size_t>(n) * 3);
        DeleteObject(copy);
    }
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
    return ok;
}
