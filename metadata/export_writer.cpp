// Tab-separated and HTML writers of the list export, the format choice and
// the parts every format shares (portable engine).
#include "metadata/export_writer.h"

#include "base/checked_writer.h"

#include <cstring>

namespace {

// 64 KiB. SinkPut compares after appending, so pending can grow past this by the length of one
// put.
constexpr size_t kSinkFlushBytes = 1 << 16;

const char kHtmlHeadStart[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
    "<html>\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";

// Continues inside the content attribute that kHtmlHeadStart leaves open; WriteExportHead puts the
// charset name between the two.
const char kHtmlHeadEnd[] =
    "\" />\r\n"
    "<title>EXIF metadata</title>\r\n"
    "<style type=\"text/css\">\r\n"
    "  body {font-family:Arial, Verdana, Helvetica, Helv, sans-serif; font-size:11px;}\r\n"
    "  table {margin:0px; padding:0px; border-width:0px; border-color:#000000;}\r\n"
    "  td {margin:0px; padding:0px 10px 0px 10px; border-width:1px; border-color:#000000; "
    "white-space:nowrap;}\r\n"
    "  .header {margin:0px; padding:0px 10px 0px 10px; border-width:1px; border-color:#000000; "
    "color:#FFFFFF; background-color:#0000FF; white-space:nowrap;}\r\n"
    "</style>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "  <table border=\"1\" cellpadding=\"0\" cellspacing=\"0\">\r\n";

const char kHtmlTail[] =
    "  </table>\r\n"
    "</body>\r\n"
    "</html>\r\n";

// The prefix must be in lower case, since the text alone is folded. A text shorter than the prefix
// ends the loop at its terminating zero, which differs from the prefix character there, so nothing
// past its end is read.
bool StartsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != *prefix) return false;
    }
    return true;
}

void WriteTabText(ExportSink* sink, const ExportTable& table) {
    std::string line;
    for (const std::string& name : table.columns) {
        line += name;
        line += '\t';
    }
    // The column names are set off from the rows by an empty line.
    line += "\r\n\r\n";
    SinkPut(sink, line);
    for (size_t row = 0; row < table.rows.size(); ++row) {
        line.clear();
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            if (cell) line += *cell;
            // The tab is written for a missing cell too, so that later values stay under their
            // names. The last field of a line also ends with a tab.
            line += '\t';
        }
        line += "\r\n";
        SinkPut(sink, line);
    }
}

// A name or cell as HTML text, "&nbsp;" when it is missing or empty. A UTF-8
// page also writes CR as a character reference: an HTML parser reads a CR
// byte as a line end, so a CR LF in a value would come back as LF.
void AppendHtmlCellText(std::string* out, const std::string* text, CodePage code_page) {
    if (!text || text->empty()) {
        *out += "&nbsp;";
    } else if (code_page != kUtf8) {
        AppendHtmlEscaped(out, *text);
    } else {
        // Copies the pieces between CRs through the escaper and puts the reference in directly,
        // since the escaper would turn its "&" into "&amp;". "a", CR, LF, "b" becomes "a&#13;",
        // LF, "b". What follows the last CR, or the whole text if there is none, is appended after
        // the loop.
        size_t start = 0;
        for (size_t cr; (cr = text->find('\r', start)) != std::string::npos; start = cr + 1) {
            AppendHtmlEscaped(out, std::string_view(*text).substr(start, cr - start));
            *out += "&#13;";
        }
        AppendHtmlEscaped(out, std::string_view(*text).substr(start));
    }
}

void WriteHtmlTable(ExportSink* sink, const ExportTable& table) {
    std::string line = "    <tr>\r\n";
    for (const std::string& name : table.columns) {
        line += "      <td class=\"header\"><b>";
        AppendHtmlCellText(&line, &name, table.code_page);
        line += "</b></td>\r\n";
    }
    line += "    </tr>\r\n";
    SinkPut(sink, line);
    for (size_t row = 0; row < table.rows.size(); ++row) {
        line = "    <tr>\r\n";
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            // Column 0 holds the path because AddExportImage creates the first header column
            // before any other. A change to that order would put the link on another field.
            if (column == 0) {
                // The path, as a link to the image: a file URL in a UTF-8
                // page, the path itself after "file://" in the 8-bit pages.
                if (table.code_page == kUtf8) {
                    line += "      <td><a href=\"";
                    // Percent-encoding comes first and HTML escaping second: the URL is built from
                    // the raw path, then made fit for the quoted attribute.
                    if (cell) AppendHtmlEscaped(&line, FileUrlOfPath(*cell));
                } else {
                    line += "      <td><a href=\"file://";
                    if (cell) AppendHtmlEscaped(&line, *cell);
                }
                line += "\">";
                AppendHtmlCellText(&line, cell, table.code_page);
                line += "</a></td>\r\n";
            } else {
                line += "      <td>";
                AppendHtmlCellText(&line, cell, table.code_page);
                line += "</td>\r\n";
            }
        }
        line += "    </tr>\r\n";
        SinkPut(sink, line);
    }
}

}  // namespace

// Looks backwards for the last dot and compares what follows as a prefix, so "list.HTML" matches
// ".htm". A path without a dot is written as tab-separated text.
ExportFormat ExportFormatOfPath(const char* path) {
    size_t length = std::strlen(path);
    size_t dot = length;
    // The test reads i before lowering it, so index 0 is still visited and the unsigned counter
    // does not wrap inside the body. dot stays at length when no dot is found.
    for (size_t i = length; i-- > 0;) {
        if (path[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot == length) return kExportTabText;
    if (StartsWithIgnoringCase(path + dot, ".htm")) return kExportHtml;
    if (StartsWithIgnoringCase(path + dot, ".sql")) return kExportSql;
    if (StartsWithIgnoringCase(path + dot, ".csv")) return kExportCsv;
    if (StartsWithIgnoringCase(path + dot, ".json")) return kExportJson;
    return kExportTabText;
}

bool ExportFormatIsUtf8Only(ExportFormat format) {
    return format == kExportCsv || format == kExportJson;
}

// Reports no failure itself. With a stream, up to 64 KiB may still wait in pending after the last
// put, so the user of the sink must end with FlushExportSink and check its result.
void SinkPut(ExportSink* sink, std::string_view bytes) {
    sink->pending.append(bytes);
    if (sink->stream && sink->pending.size() >= kSinkFlushBytes) FlushExportSink(sink);
}

bool FlushExportSink(ExportSink* sink) {
    // Without a stream, pending is the result itself and must not be cleared.
    if (!sink->stream) return !sink->failed;
    if (!sink->pending.empty() && !sink->failed) {
        if (!WriteChecked(sink->stream, sink->pending.data(), sink->pending.size()))
            sink->failed = true;
    }
    // Cleared after a failure as well, so that the rest of a large export does not pile up in
    // memory. failed stays set: later bytes are dropped without another attempt to write, and each
    // later flush returns false.
    sink->pending.clear();
    return !sink->failed;
}

// Works on one input character at a time and does not look at its own output again, so the "&" of
// an inserted reference is not escaped twice. The single quote passes unchanged; an attribute
// filled with this text must therefore stand in double quotes, as the href in WriteHtmlTable does.
void AppendHtmlEscaped(std::string* out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                *out += "&amp;";
                break;
            case '<':
                *out += "&lt;";
                break;
            case '>':
                *out += "&gt;";
                break;
            case '"':
                *out += "&quot;";
                break;
            default:
                *out += c;
                break;
        }
    }
}

void WriteExportHead(ExportSink* sink, ExportFormat format, CodePage code_page) {
    if (format == kExportHtml) {
        SinkPut(sink, kHtmlHeadStart);
        SinkPut(sink, CodePageCharsetName(code_page));
        SinkPut(sink, kHtmlHeadEnd);
    } else if (format == kExportSql) {
        WriteSqlHead(sink, code_page);
    } else if (format == kExportJson) {
        SinkPut(sink, "[");
    } else if (format == kExportCsv || code_page == kUtf8) {
        // Reached by CSV with any code page and by tab-separated text in UTF-8. HTML and SQL have
        // taken their branches above and name their character set in the text instead of carrying
        // the mark.
        SinkPut(sink, kUtf8ByteOrderMark);
    }
}

void WriteExportTable(ExportSink* sink, ExportFormat format, const ExportTable& table,
                      char csv_separator) {
    // The format writers can thus count on at least one row. WriteSqlTable needs this, since it
    // writes "INSERT INTO ... VALUES" before it looks at the rows. The head and tail are written
    // by other calls, so a JSON export without images is still a complete empty array.
    if (table.rows.empty()) return;
    if (format == kExportHtml) {
        WriteHtmlTable(sink, table);
    } else if (format == kExportSql) {
        WriteSqlTable(sink, table);
    } else if (format == kExportCsv) {
        WriteCsvTable(sink, table, csv_separator);
    } else if (format == kExportJson) {
        WriteJsonTable(sink, table);
    } else {
        WriteTabText(sink, table);
    }
}

void WriteExportTail(ExportSink* sink, ExportFormat format) {
    if (format == kExportHtml) SinkPut(sink, kHtmlTail);
    if (format == kExportJson) SinkPut(sink, "]\r\n");
}

// Chooses the front part by the kind of path, then encodes what is left in rest. A relative path
// leaves url empty at that point and so comes out without a scheme.
std::string FileUrlOfPath(std::string_view path) {
    std::string url;
    std::string_view rest = path;
    auto is_separator = [](char c) { return c == '\\' || c == '/'; };
    bool drive = path.size() >= 2 && path[1] == ':' &&
                 ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (drive) {
        // "Z:\photos\a.jpg" -> "file:///Z:/photos/a.jpg"; the drive's colon stays.
        url = "file:///";
        // The drive letter and colon are copied here and taken out of rest, as the loop below
        // would turn the colon into "%3A".
        url += path.substr(0, 2);
        rest = path.substr(2);
    } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        url = "file:";  // "\\server\share\a.jpg" -> "file://server/share/a.jpg"
    } else if (!path.empty() && is_separator(path[0])) {
        url = "file://";
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (char raw : rest) {
        // The unsigned value keeps the kHex indexes within 0 to 15 for bytes from 0x80 up.
        // Encoding goes by byte, not by character: a space gives "%20", a "%" in the name "%25",
        // and the two UTF-8 bytes C4 8D give "%C4%8D".
        unsigned char c = static_cast<unsigned char>(raw);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (c == '\\') {
            url += '/';
        } else if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}
