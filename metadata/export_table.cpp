// Column set and rows of a list export (portable engine).
#include "metadata/export_table.h"

#include <cstdio>

#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/gps_rows.h"

namespace {

// Folds A to Z alone. Bytes from 0x80 up are compared as they stand, so two names that differ in
// the case of an accented letter count as two columns. The length test comes first so that b[i]
// stays in range.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

void StoreNumber(ExportRow* row, int32_t column, int32_t value) {
    char text[16];
    // 16 bytes hold the longest value, "-2147483648", with its terminating zero.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    StoreExportCell(row, column, text);
}

// The EXIF text in the code page, cut when it is longer than the cell limit
// of the 8-bit forms; UTF-8 tables keep the whole text.
std::string ExifCellText(const char* text, CodePage code_page) {
    if (code_page == kUtf8) return TextInCodePage(text, code_page);
    // The limit of 65 is one past the longest cell kept whole, so that a longer text still shows
    // as longer here. 64 characters stay as they are; 65 become the first 60 and "...", 63 in all.
    std::string converted = TextInCodePage(text, code_page, kExportMaxCellLength + 1);
    if (converted.size() > kExportMaxCellLength) {
        converted.resize(kExportCutLength);
        converted += "...";
    }
    return converted;
}

}  // namespace

void StartExportTable(ExportTable* table, CodePage code_page) {
    table->code_page = code_page;
    table->columns.clear();
    table->rows.clear();
    // The cached indexes point into columns, which was just emptied. If they were kept, the next
    // image would store its values under columns that no longer exist.
    for (int32_t& column : table->header_columns) column = -1;
    for (int32_t& column : table->tag_columns) column = -1;
}

int32_t FindOrAddExportColumn(ExportTable* table, const std::string& name) {
    for (size_t i = 0; i < table->columns.size(); ++i) {
        if (SameNameIgnoringCase(table->columns[i], name)) return static_cast<int32_t>(i);
    }
    // New columns go to the end, so the indexes cached in header_columns and tag_columns and the
    // cells of earlier rows keep their meaning. Earlier rows are not widened; ExportCellText gives
    // null for them here.
    table->columns.push_back(name);
    return static_cast<int32_t>(table->columns.size() - 1);
}

void StoreExportCell(ExportRow* row, int32_t column, const char* text) {
    if (column < 0) return;
    size_t index = static_cast<size_t>(column);
    // Cells that the resize adds before index start as kCellUnset and can still take a value
    // later.
    if (row->cells.size() <= index) row->cells.resize(index + 1);
    ExportCell& cell = row->cells[index];
    if (cell.state != kCellUnset) return;
    cell.state = text ? kCellText : kCellNull;
    if (text) cell.text = text;
}

void AddExportImage(ExportTable* table, const char* path, const JpegFile* file) {
    int32_t* header = table->header_columns;
    for (int i = 0; i < 11; ++i) {
        if (header[i] < 0) {
            header[i] = FindOrAddExportColumn(
                table, TextInCodePage(LoadText(kExportHeaderTexts[i]), table->code_page));
        }
    }
    table->rows.emplace_back();
    // The pointer holds until the end of the function, since from here on columns may be added but
    // no rows.
    ExportRow* row = &table->rows.back();
    CodePage code_page = table->code_page;
    StoreExportCell(row, header[0], TextInCodePage(path, code_page).c_str());
    StoreNumber(row, header[1], file->width);
    StoreNumber(row, header[2], file->height);
    StoreNumber(row, header[3], file->component_count);
    StoreNumber(row, header[4], file->plane_count);
    StoreNumber(row, header[5], file->precision);
    StoreExportCell(row, header[6], TextInCodePage(file->jfif_version, code_page).c_str());
    StoreNumber(row, header[7], file->density_units);
    StoreNumber(row, header[8], file->x_density);
    StoreNumber(row, header[9], file->y_density);
    // The converted text is a temporary that lives until the call returns; StoreExportCell copies
    // it into the cell.
    StoreExportCell(row, header[10],
                    file->comment ? TextInCodePage(file->comment, code_page).c_str() : nullptr);
    for (int32_t i = 0; i < file->exif_entry_count; ++i) {
        const ExifEntry& entry = file->exif_entries[i];
        // tag_columns has 76 slots, so a higher index has no place for its column.
        if (entry.tag_index >= 76 || !entry.text) continue;
        // A reference, so that the column found below is remembered in the table and the name is
        // looked up once per tag rather than once per image. Tags whose names agree share a
        // column, and the row keeps the value of the first.
        int32_t& column = table->tag_columns[entry.tag_index];
        if (column < 0) {
            column = FindOrAddExportColumn(
                table, TextInCodePage(LoadText(kTextExifNames + entry.tag_index), code_page));
        }
        StoreExportCell(row, column, ExifCellText(entry.text, code_page).c_str());
    }
    // The position as numbers, for the forms made for programs; the
    // original 8-bit forms keep their columns.
    if (code_page == kUtf8 && file->gps.has_position) {
        StoreExportCell(row, FindOrAddExportColumn(table, "GPSLatitude"),
                        DecimalText(file->gps.latitude, 8).c_str());
        StoreExportCell(row, FindOrAddExportColumn(table, "GPSLongitude"),
                        DecimalText(file->gps.longitude, 8).c_str());
    }
    if (code_page == kUtf8 && file->gps.has_altitude)
        StoreExportCell(row, FindOrAddExportColumn(table, "GPSAltitude"),
                        DecimalText(file->gps.altitude, 3).c_str());
}

const std::string* ExportCellText(const ExportTable& table, size_t row, size_t column) {
    if (row >= table.rows.size()) return nullptr;
    const ExportRow& cells = table.rows[row];
    // A row shorter than the column set, a cell passed over and a stored null all read as missing.
    if (column >= cells.cells.size() || cells.cells[column].state != kCellText) return nullptr;
    return &cells.cells[column].text;
}
