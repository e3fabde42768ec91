// CSV and JSON writers of the list export: the forms spreadsheets and
// scripts read without a parser of their own (portable engine). Both take a
// UTF-8 table and write every value whole.
#include <cstdio>

#include "metadata/export_writer.h"

bool IsPlainNumber(std::string_view text) {
    size_t i = text.size() > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (digits == 0) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    size_t fraction = 0;
    while (++i < text.size() && text[i] >= '0' && text[i] <= '9') ++fraction;
    return fraction > 0 && i == text.size();
}

bool CsvValueNeedsFormulaGuard(std::string_view text) {
    if (text.empty()) return false;
    char first = text[0];
    bool formula_start = first == '=' || first == '+' || first == '-' || first == '@' ||
                         first == '\t' || first == '\r';
    return formula_start && !IsPlainNumber(text);
}

namespace {

// A CSV field (RFC 4180): quoted when it holds the separator, a double
// quote, CR or LF, with each double quote doubled; as it is otherwise. A
// value a spreadsheet would take for a formula gets a single quote first.
void AppendCsvField(std::string* out, std::string_view value, char separator) {
    std::string guarded;
    std::string_view text = value;
    if (CsvValueNeedsFormulaGuard(value)) {
        guarded = "'";
        guarded += value;
        text = guarded;
    }
    bool quoted = false;
    for (char c : text) {
        if (c == separator || c == '"' || c == '\r' || c == '\n') {
            quoted = true;
            break;
        }
    }
    if (!quoted) {
        out->append(text);
        return;
    }
    *out += '"';
    for (char c : text) {
        if (c == '"') *out += '"';
        *out += c;
    }
    *out += '"';
}

// A JSON string: the quote, the backslash and every control character
// escaped; the UTF-8 bytes of the table as they are.
void AppendJsonString(std::string* out, std::string_view text) {
    *out += '"';
    for (char raw : text) {
        unsigned char c = static_cast<unsigned char>(raw);
        switch (c) {
            case '"':
                *out += "\\\"";
                break;
            case '\\':
                *out += "\\\\";
                break;
            case '\b':
                *out += "\\b";
                break;
            case '\f':
                *out += "\\f";
                break;
            case '\n':
                *out += "\\n";
                break;
            case '\r':
                *out += "\\r";
                break;
            case '\t':
                *out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    *out += escape;
                } else {
                    *out += raw;
                }
                break;
        }
    }
    *out += '"';
}

}  // namespace

void WriteCsvTable(ExportSink* sink, const ExportTable& table, char separator) {
    std::string line;
    for (size_t column = 0; column < table.columns.size(); ++column) {
        if (column > 0) line += separator;
        AppendCsvField(&line, table.columns[column], separator);
    }
    line += "\r\n";
    SinkPut(sink, line);
    for (size_t row = 0; row < table.rows.size(); ++row) {
        line.clear();
        for (size_t column = 0; column < table.columns.size(); ++column) {
            if (column > 0) line += separator;
            const std::string* cell = ExportCellText(table, row, column);
            if (cell) AppendCsvField(&line, *cell, separator);
        }
        line += "\r\n";
        SinkPut(sink, line);
    }
}

void WriteJsonTable(ExportSink* sink, const ExportTable& table) {
    // Laid out as exiftool lays out its own: "[{" ... "},\r\n{" ... "}]".
    std::string object;
    for (size_t row = 0; row < table.rows.size(); ++row) {
        object = row == 0 ? "{" : ",\r\n{";
        bool first = true;
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            if (!cell) continue;  // a missing cell has no key, as in exiftool's output
            object += first ? "\r\n  " : ",\r\n  ";
            first = false;
            AppendJsonString(&object, column == 0 ? std::string_view("SourceFile")
                                                  : std::string_view(table.columns[column]));
            object += ": ";
            AppendJsonString(&object, *cell);
        }
        object += "\r\n}";
        SinkPut(sink, object);
    }
}
