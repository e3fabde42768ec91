// The table of a list export: a column set built while the images are read
// and one row of cells per image, all texts in the export's code page
// (portable engine). A UTF-8 table holds well-formed UTF-8 only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "codec/jpeg_file.h"

// A cell holds the first value stored under its column; a null value stored
// first leaves the cell missing for good.
enum ExportCellState : uint8_t {
    kCellUnset = 0,
    kCellNull = 1,
    kCellText = 2,
};

struct ExportCell {
    ExportCellState state;
    std::string text;
};

struct ExportRow {
    std::vector<ExportCell> cells;  // by column index; shorter rows miss the later columns
};

struct ExportTable {
    CodePage code_page;
    std::vector<std::string> columns;  // unique without regard to ASCII letter case
    std::vector<ExportRow> rows;
    int32_t header_columns[11];  // columns of the header fields, -1 until the first row
    int32_t tag_columns[76];     // column of each EXIF tag's display name, -1 until used
};

// The eleven header columns every export starts with, as text numbers.
constexpr int kExportHeaderTexts[11] = {450, 530, 531, 533, 534, 535, 532, 536, 537, 538, 539};
// EXIF texts longer than this are cut to kExportCutLength characters and
// "...", except in a UTF-8 table, which holds every text whole.
constexpr size_t kExportMaxCellLength = 64;
constexpr size_t kExportCutLength = 60;

// An empty table whose texts are written in code_page.
void StartExportTable(ExportTable* table, CodePage code_page);

// The index of the column named name (in the table's code page), added at
// the end when no column has that name in any ASCII letter case.
int32_t FindOrAddExportColumn(ExportTable* table, const std::string& name);

// Stores text (null for none) under column in row, unless a value is already
// stored there.
void StoreExportCell(ExportRow* row, int32_t column, const char* text);

// Appends the row of one image: its path, the header fields of file, and
// each EXIF entry under its display name in the current language. The
// header columns are created with the first row. path and every text are
// UTF-8 (EXIF texts may hold their file's own bytes) and are converted to the
// table's code page. A UTF-8 table gains the columns GPSLatitude and
// GPSLongitude (signed decimal degrees) and GPSAltitude (metres, below sea
// level negative) for a file whose GPS directory states them.
void AddExportImage(ExportTable* table, const char* path, const JpegFile* file);

// The cell's text, or null when it is missing.
const std::string* ExportCellText(const ExportTable& table, size_t row, size_t column);
