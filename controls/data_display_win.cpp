// The data display window: class, placement and cells (Win32 user interface).
#include "controls/data_display_win.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/file_io.h"
#include "platform/holders_win.h"

namespace {

constexpr wchar_t kClassName[] = L"DataDisplayClass";
// These sizes are for 96 dpi; ShowDataDisplay scales them before use.
constexpr int kCellGap = 2;    // between cells, horizontally
// The pitch includes the cell height of 24, which leaves 2 between rows.
constexpr int kRowPitch = 26;  // from one row of cells to the next
constexpr int kCellHeight = 24;
constexpr int kMargin = 4;           // around the grid
constexpr int32_t kMaxCells = 4096;  // a grid beyond this is not a display

// What one display window draws with, made with the window and released
// with it.
struct DataDisplayResources {
    // The cells draw with this font without owning it, so it must live as long as they do.
    GdiObject<HFONT> font;
    GdiObject<HBRUSH> white_brush;
};

// Null until ShowDataDisplay has stored the pointer, and again after WM_NCDESTROY; callers have to
// allow for both.
DataDisplayResources* ResourcesOf(HWND window) {
    return reinterpret_cast<DataDisplayResources*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK DataDisplayProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CTLCOLORSTATIC) {
        // Read-only edit cells ask as statics: every cell gets a white background.
        SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
        // Without resources the stock white brush is returned. Stock objects need no release, so
        // the fallback adds no ownership.
        DataDisplayResources* resources = ResourcesOf(window);
        return reinterpret_cast<LRESULT>(resources
                                             ? resources->white_brush.Get()
                                             : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // This is the last message a window receives, and its child cells are already gone by then, so
    // no cell still uses the font or brush. Clearing the pointer keeps a later lookup from finding
    // freed memory.
    if (message == WM_NCDESTROY) {
        delete ResourcesOf(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

template <typename T>
T ElementAt(const void* data, int32_t index) {
    T value;
    // Copying the bytes allows data at any alignment. The index is widened to size_t before the
    // multiplication, so the byte offset is not computed in 32 bits.
    std::memcpy(&value, static_cast<const uint8_t*>(data) + static_cast<size_t>(index) * sizeof(T),
                sizeof(T));
    return value;
}

}  // namespace

// A result of 0 means an unknown element type, so callers must check for it before using the size
// as a divisor or stride.
int DataElementSize(int32_t element_type) {
    switch (element_type) {
        case kElementUint8:
        case kElementInt8:
            return 1;
        case kElementUint16:
        case kElementInt16:
            return 2;
        case kElementInt32:
        case kElementUint32:
        case kElementFloat32:
            return 4;
        case kElementInt64:
            return 8;
        default:
            return 0;
    }
}

// The index counts elements, not bytes, and is not checked against the grid; the caller keeps it
// below columns * rows.
void FormatDataElement(const DataDisplayDesc& desc, int32_t index, char* out, size_t size) {
    const void* d = desc.data;
    switch (desc.element_type) {
        case kElementUint8:
            snprintf(out, size, "%d", ElementAt<uint8_t>(d, index));
            break;
        case kElementInt8:
            snprintf(out, size, "%d", ElementAt<int8_t>(d, index));
            break;
        case kElementUint16:
            snprintf(out, size, "%d", ElementAt<uint16_t>(d, index));
            break;
        case kElementInt16:
            snprintf(out, size, "%d", ElementAt<int16_t>(d, index));
            break;
        case kElementInt32:
            snprintf(out, size, "%" PRId32, ElementAt<int32_t>(d, index));
            break;
        case kElementUint32:
            snprintf(out, size, "%" PRIu32, ElementAt<uint32_t>(d, index));
            break;
        case kElementFloat32:
            // Prints six decimals. The longest finite float takes a sign, 39 digits, a point and 6
            // decimals, 47 characters in all, which fits the 64-byte buffer used for the cells.
            snprintf(out, size, "%f", static_cast<double>(ElementAt<float>(d, index)));
            break;
        case kElementInt64:
            snprintf(out, size, "%" PRId64, ElementAt<int64_t>(d, index));
            break;
        default:
            // An unknown type gives an empty cell. The size test keeps the terminator from being
            // written into a buffer of length zero.
            if (size > 0) out[0] = '\0';
            break;
    }
}

bool RegisterDataDisplayClass(HINSTANCE instance) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    // Registering a class name twice fails, so an existing class counts as success and the
    // function can be called repeatedly.
    if (GetClassInfoExW(instance, kClassName, &existing)) return true;
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = DataDisplayProc;
    window_class.cbWndExtra = 4;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, L"AppIcon");
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Windows expects a system colour used as a class brush to be given as its index plus one.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0;
}

namespace {

constexpr int kCascadeLength = 8;  // then the next window starts at the centre again

BOOL CALLBACK CountDisplay(HWND window, LPARAM count) {
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    // The parameter carries the address of the caller's counter. Hidden windows do not count, so
    // they take no place in the cascade.
    if (IsWindowVisible(window) && lstrcmpW(name, kClassName) == 0)
        ++*reinterpret_cast<int*>(count);
    // Returning TRUE keeps the enumeration going; FALSE would end it at the first window.
    return TRUE;
}

// The data display windows of this thread on the screen now.
int OpenDisplays() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountDisplay, reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace

bool ShowDataDisplay(HINSTANCE instance, HWND owner, const char* title, const DataDisplayDesc* desc,
                     int dpi) {
    if (!desc) return false;
    const int32_t columns = desc->columns, rows = desc->rows;
    if (columns < 0 || rows < 0 || desc->cell_width < 0 || desc->cell_width > 1000) return false;
    // Dividing the limit avoids an overflow in columns * rows, and the first test avoids a
    // division by zero. With 100 columns the bound is 4096 / 100 = 40, so 41 rows are refused.
    if (columns > 0 && rows > kMaxCells / columns) return false;
    // An empty grid may come without data; the window then opens with no cells.
    if (columns * rows > 0 && !desc->data) return false;

    if (dpi <= 0) dpi = 96;
    // Scales from 96 dpi with rounding; at 144 dpi the row pitch of 26 becomes 39.
    auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    const int cell_width = scaled(desc->cell_width), cell_gap = scaled(kCellGap);
    const int row_pitch = scaled(kRowPitch), cell_height = scaled(kCellHeight);
    const int margin = scaled(kMargin);
    // Each column brings its gap along, the last one too, so the right side is one gap wider than
    // the margin. Three cells of 50 at 96 dpi need 52 * 3 + 8 = 164.
    const int client_width = (cell_width + cell_gap) * columns + 2 * margin;
    const int client_height = rows * row_pitch + 2 * margin;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const DWORD ex_style =
        WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
    RECT frame = {0, 0, client_width, client_height};
    // Grows the rectangle outwards from the client area, so left and top become negative. They are
    // added to the position below to place the frame around the client origin.
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Centred by the whole window's size but moved by the client origin, so
    // the client area starts at (dx, dy) and the frame lies up and left of it.
    // Each further window open on the screen comes one caption lower and
    // right of the one before, so that none hides another.
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // Counted before the new window exists, so the first one gets 0 and sits in the centre. With
    // eight already open, 8 % 8 = 0 starts the cascade again.
    const int shown = OpenDisplays() % kCascadeLength;
    const int dx = (GetSystemMetrics(SM_CXSCREEN) - width) / 2 + shown * step;
    const int dy = (GetSystemMetrics(SM_CYSCREEN) - height) / 2 + shown * step;

    // Owned by the main window: above it, and gone with it.
    std::wstring wide_title = Utf8ToWide(title ? title : "");
    HWND window = CreateWindowExW(ex_style, kClassName, wide_title.c_str(), style, frame.left + dx,
                                  frame.top + dy, width, height, owner, nullptr, instance, nullptr);
    // Nothing has been allocated yet, so a failure here has nothing to release.
    if (!window) return false;
    auto* resources = new DataDisplayResources;
    resources->font.Reset(CreateFontW(scaled(14), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                      EASTEUROPE_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                                      PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial"));
    resources->white_brush.Reset(CreateSolidBrush(RGB(255, 255, 255)));
    // From here on the window owns the resources, and its procedure deletes them. They are stored
    // before the cells are created so that the cells get their white brush from the first paint.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(resources));

    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t k = 0; k < columns; ++k) {
            char text[64];
            // Elements are stored row by row: with 3 columns, row 1 and column 2 is element 5. The
            // value is turned into text here, so the open window does not refer to the caller's
            // data and does not follow later changes.
            FormatDataElement(*desc, j * columns + k, text, sizeof text);
            HWND cell =
                CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", Utf8ToWide(text).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_READONLY | ES_CENTER,
                                (cell_width + cell_gap) * k + margin, j * row_pitch + margin,
                                cell_width, cell_height, window, nullptr, instance, nullptr);
            // A cell that could not be created is skipped and the rest of the grid is still built.
            // The message does not hand over the font, and FALSE asks for no redraw because the
            // window is still hidden.
            if (cell && resources->font)
                SendMessageW(cell, WM_SETFONT, reinterpret_cast<WPARAM>(resources->font.Get()),
                             FALSE);
        }
    }
    // The window is shown only once all cells are in place, so the grid does not appear piece by
    // piece.
    ShowWindow(window, SW_SHOW);
    return true;
}
