// Tab-separated and HTML writers of the list export, and the format choice
// (portable engine).
#include "metadata/export_writer.h"

#include "base/checked_writer.h"

#include <cstring>

namespace {

constexpr size_t kSinkFlushBytes = 1 << 16;

const char kHtmlHeadStart[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
    "<html>\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";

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
    line += "\r\n\r\n";
    SinkPut(sink, line);
    for (size_t row = 0; row < table.rows.size(); ++row) {
        line.clear();
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            if (cell) line += *cell;
            line += '\t';
        }
        line += "\r\n";
        SinkPut(sink, line);
    }
}

void AppendHtmlCellText(std::string* out, const std::string* text) {
    if (text && !text->empty()) {
        AppendHtmlEscaped(out, *text);
    } else {
        *out += "&nbsp;";
    }
}

void WriteHtmlTable(ExportSink* sink, const ExportTable& table) {
    std::string line = "    <tr>\r\n";
    for (const std::string& name : table.columns) {
        line += "      <td class=\"header\"><b>";
        AppendHtmlCellText(&line, &name);
        line += "</b></td>\r\n";
    }
    line += "    </tr>\r\n";
    SinkPut(sink, line);
    for (size_t row = 0; row < table.rows.size(); ++row) {
        line = "    <tr>\r\n";
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            if (column == 0) {
                // The path, as a link to the image.
                line += "      <td><a href=\"file://";
                if (cell) AppendHtmlEscaped(&line, *cell);
                line += "\">";
                AppendHtmlCellText(&line, cell);
                line += "</a></td>\r\n";
            } else {
                line += "      <td>";
                AppendHtmlCellText(&line, cell);
                line += "</td>\r\n";
            }
        }
        line += "    </tr>\r\n";
        SinkPut(sink, line);
    }
}

}  // namespace

ExportFormat ExportFormatOfPath(const char* path) {
    size_t length = std::strlen(path);
    size_t dot = length;
    for (size_t i = length; i-- > 0;) {
        if (path[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot == length) return kExportTabText;
    if (StartsWithIgnoringCase(path + dot, ".htm")) return kExportHtml;
    if (StartsWithIgnoringCase(path + dot, ".sql")) return kExportSql;
    return kExportTabText;
}

void SinkPut(ExportSink* sink, std::string_view bytes) {
    sink->pending.append(bytes);
    if (sink->stream && sink->pending.size() >= kSinkFlushBytes) FlushExportSink(sink);
}

bool FlushExportSink(ExportSink* sink) {
    if (!sink->stream) return !sink->failed;
    if (!sink->pending.empty() && !sink->failed) {
        if (!WriteChecked(sink->stream, sink->pending.data(), sink->pending.size())) sink->failed = true;
    }
    sink->pending.clear();
    return !sink->failed;
}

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
    }
}

void WriteExportTable(ExportSink* sink, ExportFormat format, const ExportTable& table) {
    if (table.rows.empty()) return;
    if (format == kExportHtml) {
        WriteHtmlTable(sink, table);
    } else if (format == kExportSql) {
        WriteSqlTable(sink, table);
    } else {
        WriteTabText(sink, table);
    }
}

void WriteExportTail(ExportSink* sink, ExportFormat format) {
    if (format == kExportHtml) SinkPut(sink, kHtmlTail);
}
