// The data display window: a small read-only window that shows a matrix of
// numbers as a grid of centred cells (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kDataDisplayMatrix = 1;

// Element types of a DataDisplayDesc.
enum DataElementType : int32_t {
    kElementUint8 = 0,
    kElementInt8 = 1,
    kElementUint16 = 2,
    kElementInt16 = 3,
    kElementInt32 = 4,
    kElementUint32 = 5,
    kElementFloat32 = 6,
    kElementInt64 = 7,
};

// What the caller shows: columns x rows elements of one type, row after row.
struct DataDisplayDesc {
    int32_t kind;          // kDataDisplayMatrix
    int32_t element_type;  // DataElementType
    const void* data;      // read during ShowDataDisplay only
    int32_t columns;
    int32_t rows;
    int32_t cell_width;  // pixels
};

// Size in bytes of one element of the type; 0 for an unknown type.
int DataElementSize(int32_t element_type);
// The element's text: the decimal value, the float with six decimals; empty
// for an unknown type.
void FormatDataElement(const DataDisplayDesc& desc, int32_t index, char* out, size_t size);

// Registers "DataDisplayClass" and creates its font and brushes, kept for the
// whole run. A second call finds the class registered and succeeds.
bool RegisterDataDisplayClass(HINSTANCE instance);
// Opens a new window titled title (UTF-8), owned by owner, centred on the
// screen and cascaded below and right of the displays already open, with one
// read-only cell per element; the elements are copied into the cells, so the
// caller may release them at once. The grid, given for 96 DPI, is scaled to dpi.
// False without a descriptor, with a shape that cannot be shown or when the
// window cannot be created.
bool ShowDataDisplay(HINSTANCE instance, HWND owner, const char* title, const DataDisplayDesc* desc,
                     int dpi = 96);
