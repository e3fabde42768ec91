// The three file formats of a list export: tab-separated text, an HTML page
// and an SQL script for the table photo_list (portable engine).
//
// The writers take the finished table and write its bytes unchanged (they are
// already in the export's code page); every line of the formats ends with
// CR LF. They write into an ExportSink, which buffers and passes the bytes on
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
};

// The format named by the path's extension: from the last "." on, compared
// over four characters without regard to case, ".htm" (so also ".html") is
// HTML, ".sql" is SQL, anything else tab-separated text.
ExportFormat ExportFormatOfPath(const char* path);

struct CheckedWriter;

struct ExportSink {
    CheckedWriter* stream;  // null: every byte stays in pending
    std::string pending;
    bool failed;  // a write to the stream failed
};

void SinkPut(ExportSink* sink, std::string_view bytes);
// Passes the pending bytes on; false once any write has failed.
bool FlushExportSink(ExportSink* sink);

// What precedes the table: the HTML head with the code page's charset, or
// the lines of the SQL script before the table; nothing for text.
void WriteExportHead(ExportSink* sink, ExportFormat format, CodePage code_page);
// The header part and the rows; nothing for a table without rows.
void WriteExportTable(ExportSink* sink, ExportFormat format, const ExportTable& table);
// What follows the table: the end of the HTML page; nothing otherwise.
void WriteExportTail(ExportSink* sink, ExportFormat format);

// Markup for an HTML text: &, <, > and the double quote as character references.
void AppendHtmlEscaped(std::string* out, std::string_view text);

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
