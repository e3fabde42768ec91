// The data display window: cell texts, client size, placement, the white
// cells and several windows at once.
// Windows test group: controls (its suites run in one process under Wine)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/data_display_win.h"
#include "base/file_io.h"
#include "support/box_probe_win.h"

namespace {

// Checks the data display by opening real windows and reading them back through Win32 calls. A
// test fills a DataDisplayDesc and passes it to ShowDataDisplay; OpenDisplays then finds the
// resulting top-level windows by class name, and Cells and CellTexts read their child controls.
// The window class has to be registered first, which the fixture does before each of its tests,
// and the fixture destroys leftover displays afterwards so that window counts start from zero. The
// last test needs no window: it calls the element formatter and the size lookup directly.
struct DisplayWindows {
    std::vector<HWND> windows;
};

// The class name is compared in full, so other top-level windows of the thread are passed over.
// Returning TRUE keeps the enumeration going; FALSE would end it at the first window.
BOOL CALLBACK CollectDisplay(HWND window, LPARAM user) {
    wchar_t name[32] = L"";
    GetClassNameW(window, name, 32);
    if (std::wstring(name) == L"DataDisplayClass")
        reinterpret_cast<DisplayWindows*>(user)->windows.push_back(window);
    return TRUE;
}

// Only windows created by the calling thread are found, so the displays must be opened on the
// test's own thread.
std::vector<HWND> OpenDisplays() {
    DisplayWindows found;
    EnumThreadWindows(GetCurrentThreadId(), CollectDisplay, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// OpenDisplays returns a finished list, so destroying windows here does not disturb a running
// enumeration.
void CloseDisplays() {
    for (HWND window : OpenDisplays()) DestroyWindow(window);
}

BOOL CALLBACK CollectChild(HWND child, LPARAM user) {
    reinterpret_cast<std::vector<HWND>*>(user)->push_back(child);
    return TRUE;
}

// Callers index the result as row * columns + column, so the enumeration order has to match the
// order of the elements. In an 8-column table, index 9 is row 1, column 1.
std::vector<HWND> Cells(HWND window) {
    std::vector<HWND> cells;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&cells));
    return cells;
}

std::vector<std::string> CellTexts(HWND window) {
    std::vector<std::string> texts;
    for (HWND cell : Cells(window)) {
        wchar_t text[64] = L"";
        GetWindowTextW(cell, text, 64);
        texts.push_back(WideToUtf8(text));
    }
    return texts;
}

class DataDisplayTest : public ::testing::Test {
   protected:
    // Runs before every test in the same process, so registration must also report success when
    // the class is there from an earlier test.
    void SetUp() override { ASSERT_TRUE(RegisterDataDisplayClass(GetModuleHandleW(nullptr))); }
    void TearDown() override { CloseDisplays(); }
};

}  // namespace

TEST_F(DataDisplayTest, QuantizationTableShapeGivesItsCellsAndSize) {
    uint16_t values[64];
    for (int i = 0; i < 64; ++i) values[i] = static_cast<uint16_t>(i + 1);
    values[9] = 255;
    values[10] = 7;
    // After the element type and data come columns, rows and the cell width in pixels.
    DataDisplayDesc desc = {kDataDisplayMatrix, kElementUint16, values, 8, 8, 48};
    ASSERT_TRUE(
        ShowDataDisplay(GetModuleHandleW(nullptr), nullptr, "Quantization table 0 [a.jpg]", &desc));
    // The caller's data may go at once.
    for (uint16_t& v : values) v = 0;
    std::vector<HWND> displays = OpenDisplays();
    ASSERT_EQ(displays.size(), 1u);
    HWND window = displays[0];
    EXPECT_EQ(WindowTextOf(window), L"Quantization table 0 [a.jpg]");
    EXPECT_TRUE(IsWindowVisible(window));
    // GetParent also returns the owner of a popup window, so null here means neither parent nor
    // owner.
    EXPECT_EQ(GetParent(window), nullptr);

    RECT client;
    GetClientRect(window, &client);
    // 8 columns of 48 + 2 pixels plus 8 of margin give 408; 8 rows of 26 plus 8 give 216.
    EXPECT_EQ(client.right, 408);
    EXPECT_EQ(client.bottom, 216);

    std::vector<std::string> texts = CellTexts(window);
    ASSERT_EQ(texts.size(), 64u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 8),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(texts[9], "255");
    EXPECT_EQ(texts[10], "7");
    EXPECT_EQ(std::vector<std::string>(texts.end() - 8, texts.end()),
              (std::vector<std::string>{"57", "58", "59", "60", "61", "62", "63", "64"}));

    // Cells 50 pixels apart across, 26 down, 48 x 24, read-only and centred.
    std::vector<HWND> cells = Cells(window);
    struct Place {
        int index, x, y;
    };
    // Index 63 is column 7, row 7: x = 4 + 7 * 50 = 354 and y = 4 + 7 * 26 = 186.
    for (const Place& p : {Place{0, 4, 4}, Place{1, 54, 4}, Place{8, 4, 30}, Place{63, 354, 186}}) {
        RECT r;
        GetWindowRect(cells[p.index], &r);
        // A RECT is laid out as two POINTs, so a count of 2 converts both corners from screen to
        // client coordinates.
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, p.x) << p.index;
        EXPECT_EQ(r.top, p.y) << p.index;
        EXPECT_EQ(r.right - r.left, 48) << p.index;
        EXPECT_EQ(r.bottom - r.top, 24) << p.index;
        LONG style = GetWindowLongW(cells[p.index], GWL_STYLE);
        EXPECT_TRUE(style & ES_READONLY);
        EXPECT_TRUE(style & ES_CENTER);
        EXPECT_TRUE(GetWindowLongW(cells[p.index], GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    }
}

TEST_F(DataDisplayTest, ClientAreaStartsWhereTheWholeWindowWouldBeCentred) {
    uint8_t values[6] = {1, 2, 3, 4, 5, 6};
    DataDisplayDesc desc = {kDataDisplayMatrix, kElementUint8, values, 3, 2, 30};
    ASSERT_TRUE(ShowDataDisplay(GetModuleHandleW(nullptr), nullptr, "t", &desc));
    HWND window = OpenDisplays().at(0);
    RECT outer;
    GetWindowRect(window, &outer);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // The centring uses the outer size, borders and title included, but the result is where the
    // client area begins; the frame itself therefore lies further up and left.
    EXPECT_EQ(origin.x, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(origin.y, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    RECT client;
    GetClientRect(window, &client);
    // Width 30 plus a gap of 2, times 3 columns, plus 8 gives 104; two rows give 60.
    EXPECT_EQ(client.right, 32 * 3 + 8);
    EXPECT_EQ(client.bottom, 2 * 26 + 8);
    LONG ex_style = GetWindowLongW(window, GWL_EXSTYLE);
    EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex_style & WS_EX_APPWINDOW);
    LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
}

TEST_F(DataDisplayTest, CellsAskingAsStaticsGetTheWhiteBrush) {
    uint16_t value = 3;
    DataDisplayDesc desc = {kDataDisplayMatrix, kElementUint16, &value, 1, 1, 48};
    ASSERT_TRUE(ShowDataDisplay(GetModuleHandleW(nullptr), nullptr, "t", &desc));
    HWND window = OpenDisplays().at(0);
    HWND cell = Cells(window).at(0);
    HDC dc = GetDC(cell);
    // A read-only edit control asks its parent for colours with WM_CTLCOLORSTATIC, not
    // WM_CTLCOLOREDIT. Sending it by hand tests the answer without waiting for a paint.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(cell)));
    // The handler sets this mode on the DC it was handed, so it must be read before the DC is
    // released.
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    ReleaseDC(cell, dc);
    LOGBRUSH info = {};
    ASSERT_EQ(GetObjectW(brush, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.lbColor, RGB(255, 255, 255));
    wchar_t class_name[32] = L"";
    GetClassNameW(cell, class_name, 32);
    // Window class names are case-insensitive, hence the comparison without case.
    EXPECT_EQ(lstrcmpiW(class_name, L"edit"), 0);
}

TEST_F(DataDisplayTest, SeveralWindowsStayOpenAndCloseOnTheirOwn) {
    uint16_t values[64] = {};
    DataDisplayDesc desc = {kDataDisplayMatrix, kElementUint16, values, 8, 8, 48};
    ASSERT_TRUE(ShowDataDisplay(GetModuleHandleW(nullptr), nullptr, "one", &desc));
    ASSERT_TRUE(ShowDataDisplay(GetModuleHandleW(nullptr), nullptr, "two", &desc));
    std::vector<HWND> displays = OpenDisplays();
    ASSERT_EQ(displays.size(), 2u);
    // SendMessageW returns only after the close has been handled, so the count can be taken at
    // once.
    SendMessageW(displays[0], WM_CLOSE, 0, 0);
    EXPECT_EQ(OpenDisplays().size(), 1u);
}

TEST_F(DataDisplayTest, RefusesWhatItCannotShow) {
    uint16_t values[4] = {};
    struct Case {
        const char* name;
        DataDisplayDesc desc;
    };
    // The huge grid claims 10,000,000,000 cells, more than 32 bits can count, over an array of
    // four, so it has to be refused before any element is read.
    const Case cases[] = {
        {"no data", {kDataDisplayMatrix, kElementUint16, nullptr, 2, 2, 48}},
        {"negative columns", {kDataDisplayMatrix, kElementUint16, values, -2, 2, 48}},
        {"huge grid", {kDataDisplayMatrix, kElementUint16, values, 100000, 100000, 48}},
    };
    EXPECT_FALSE(ShowDataDisplay(GetModuleHandleW(nullptr), nullptr, "t", nullptr));
    for (const Case& c : cases)
        EXPECT_FALSE(ShowDataDisplay(GetModuleHandleW(nullptr), nullptr, "t", &c.desc)) << c.name;
    EXPECT_TRUE(OpenDisplays().empty());
}

TEST(DataDisplayElements, EachTypeAsItsDecimalValue) {
    const uint8_t u8[] = {255};
    const int8_t s8[] = {-5};
    const uint16_t u16[] = {65535};
    const int16_t s16[] = {-300};
    const int32_t s32[] = {-70000};
    // Above the signed 32-bit maximum of 2147483647; read as signed it would print -294967296.
    const uint32_t u32[] = {4000000000u};
    const float f32[] = {1.5f};
    // Needs more than 32 bits, so a value cut to its low half would show.
    const int64_t s64[] = {-5000000000};
    struct Case {
        int32_t type;
        const void* data;
        int size;
        const char* text;
    };
    const Case cases[] = {
        {kElementUint8, u8, 1, "255"},
        {kElementInt8, s8, 1, "-5"},
        {kElementUint16, u16, 2, "65535"},
        {kElementInt16, s16, 2, "-300"},
        {kElementInt32, s32, 4, "-70000"},
        {kElementUint32, u32, 4, "4000000000"},
        {kElementFloat32, f32, 4, "1.500000"},
        {kElementInt64, s64, 8, "-5000000000"},
        {9, u8, 0, ""},
    };
    for (const Case& c : cases) {
        DataDisplayDesc desc = {kDataDisplayMatrix, c.type, c.data, 1, 1, 48};
        // Starts as "x" so that the unknown type 9 passes only if the formatter really writes an
        // empty string.
        char text[64] = "x";
        FormatDataElement(desc, 0, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.type;
        EXPECT_EQ(DataElementSize(c.type), c.size) << c.type;
    }
}
