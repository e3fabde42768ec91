// The file formats of a list export: tab-separated text, an HTML page, an
// SQL script for the table photo_list, CSV and JSON (portable engine).
//
// The writers take the finished table and write its bytes unchanged (they are
// already in the export's code page: CSV and JSON tables are always UTF-8,
// the others in UTF-8 when the user asked for it); every line of the formats
// ends with CR LF. They write into an ExportSink, which buffers and passes the bytes on
// to a stream, or keeps them all when it has none.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/codepage.h"
#include "metadata/export_table.h"

enum ExportFormat {
    kExportTabText = 0,
    kExportHtml = 1,
    kExportSql = 2,
    kExportCsv = 3,
    kExportJson = 4,
};

// The format named by the path's extension: from the last "." on, without
// regard to case, ".htm" (so also ".html") is HTML, ".sql" SQL, ".csv" CSV,
// ".json" JSON, anything else tab-separated text.
ExportFormat ExportFormatOfPath(const char* path);
// CSV and JSON are written in UTF-8 whatever the user asked for.
bool ExportFormatIsUtf8Only(ExportFormat format);

// The UTF-8 byte-order mark that starts UTF-8 text and CSV, so that
// spreadsheets and editors read the letters.
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

struct CheckedWriter;

struct ExportSink {
    CheckedWriter* stream;  // null: every byte stays in pending
    std::string pending;
    bool failed;  // a write to the stream failed
};

void SinkPut(ExportSink* sink, std::string_view bytes);
// Passes the pending bytes on; false once any write has failed.
bool FlushExportSink(ExportSink* sink);

// What precedes the table: the HTML head with the code page's charset, the
// lines of the SQL script before the table, the byte-order mark of UTF-8
// text and CSV, the opening bracket of JSON; nothing for 8-bit text.
void WriteExportHead(ExportSink* sink, ExportFormat format, CodePage code_page);
// The header part and the rows; nothing for a table without rows. CSV fields
// are separated by csv_separator.
void WriteExportTable(ExportSink* sink, ExportFormat format, const ExportTable& table,
                      char csv_separator = ',');
// What follows the table: the end of the HTML page, the closing bracket of
// JSON; nothing otherwise.
void WriteExportTail(ExportSink* sink, ExportFormat format);

// Markup for an HTML text: &, <, > and the double quote as character references.
void AppendHtmlEscaped(std::string* out, std::string_view text);
// The URL of a file path (UTF-8): backslashes become "/", a drive path gets
// "file:///", a UNC path "file:" and a rooted path "file://" in front, and
// every byte other than ASCII letters, digits, "-._~/" and the drive's ":"
// is percent-encoded. A relative path stays a relative reference.
std::string FileUrlOfPath(std::string_view path);

// CSV and JSON parts (export_csv_json.cpp).
// An optional sign, digits, and optionally a decimal point with digits ("-0.7", "+3").
bool IsPlainNumber(std::string_view text);
// A value that starts with "=", "+", "-", "@", a tab or a CR is read by
// spreadsheets as a formula (which a comment written by anyone who had the
// photo could then run): CSV writes it after a single quote, unless it is a
// plain number. The other forms write every value as it is.
bool CsvValueNeedsFormulaGuard(std::string_view text);
void WriteCsvTable(ExportSink* sink, const ExportTable& table, char separator);
// One object per row: the Name column under the key "SourceFile" (the key
// tools that read exiftool's JSON look for), every other present cell under
// its column name, all values as strings.
void WriteJsonTable(ExportSink* sink, const ExportTable& table);

// SQL script parts (export_sql.cpp).
void WriteSqlHead(ExportSink* sink, CodePage code_page);
void WriteSqlTable(ExportSink* sink, const ExportTable& table);
// The column name of a display name in the code page: spaces and other
// characters outside a-z become "_", capitals are lowered, letters 0x80-0xFF
// are transliterated by their windows-1250 meaning, digits stay after the
// first position.
std::string SqlColumnName(std::string_view display_name);
// An INSERT statement is closed and a new one begun before a row that would
// take it past this many bytes, so that no statement exceeds what a server
// accepts in one packet.
constexpr size_t kSqlStatementBytes = 1 << 20;
