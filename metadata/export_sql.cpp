// SQL script writer of the list export: the table photo_list, its column
// names transliterated to ASCII, and the rows as INSERT statements (portable
// engine).
#include "metadata/export_writer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// ASCII letter of each windows-1250 byte 0x80-0xFF for column names; "_"
// where a byte has none.
const char kTransliteration[129] =
    "e______i__s_stzz"   // 0x80
    "__________s_stzz"   // 0x90
    "___loa_s_cs___rz"   // 0xA0
    "___i_up__as_l_iz"   // 0xB0
    "raaaalccceeeeiid"   // 0xC0
    "dnnooooxruuuuytb"   // 0xD0
    "raaaalccceeeeiid"   // 0xE0
    "dnnoooo_ruuuuyt_";  // 0xF0

// MariaDB and MySQL take identifiers of at most 64 characters.
constexpr size_t kSqlNameLength = 64;

// The SQL name of column index before any number is appended; a display
// name that gives no name at all is called after its index, c0, c1, ...
std::string BaseSqlName(const ExportTable& table, size_t index) {
    // A UTF-8 name is taken to windows-1250 first, so that its letters
    // transliterate as they do in the 8-bit script.
    std::string name =
        table.code_page == kUtf8
            ? SqlColumnName(TextInCodePage(table.columns[index].c_str(), kWindows1250))
            : SqlColumnName(table.columns[index]);
    if (name.empty()) {
        char number[32];
        std::snprintf(number, sizeof number, "c%zu", index);
        name = number;
    }
    return name;
}

// A base name with "_n" appended when n > 1, cut so that the whole stays
// within the length a server takes.
std::string NumberedSqlName(std::string name, int n) {
    char suffix[16] = "";
    if (n > 1) std::snprintf(suffix, sizeof suffix, "_%d", n);
    size_t suffix_length = std::strlen(suffix);
    if (name.size() > kSqlNameLength - suffix_length) name.resize(kSqlNameLength - suffix_length);
    name.append(suffix, suffix_length);
    return name;
}

// The SQL names of all columns, each distinct from the others and from the
// table's own id column: two display names may transliterate alike, and a
// server refuses a table with a repeated column name. The first free number
// is taken; a base name's search goes on from where its last one ended, since
// the numbers below were taken then and stay taken, so that many columns of
// one name cost no more than a few.
std::vector<std::string> UniqueSqlNames(const ExportTable& table) {
    std::unordered_set<std::string> taken = {"id"};
    std::unordered_map<std::string, int> next_number;
    std::vector<std::string> names;
    names.reserve(table.columns.size());
    for (size_t i = 0; i < table.columns.size(); ++i) {
        std::string base = BaseSqlName(table, i);
        std::string name = NumberedSqlName(base, 1);
        if (taken.count(name) != 0) {
            int& n = next_number.try_emplace(base, 2).first->second;
            while (taken.count(name = NumberedSqlName(base, n)) != 0) ++n;
            ++n;
        }
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

// A string literal's content: the quote and the backslash escaped, and the
// line-end bytes written as escapes, since the command-line client turns a
// CR LF inside a literal into LF.
void AppendSqlEscaped(std::string* out, const std::string& text) {
    for (char c : text) {
        if (c == '\'' || c == '\\') {
            *out += '\\';
            *out += c;
        } else if (c == '\r') {
            *out += "\\r";
        } else if (c == '\n') {
            *out += "\\n";
        } else {
            *out += c;
        }
    }
}

}  // namespace

std::string SqlColumnName(std::string_view display_name) {
    std::string name;
    name.reserve(display_name.size());
    for (char raw : display_name) {
        unsigned char c = static_cast<unsigned char>(raw);
        if (c == ' ') {
            c = '_';
        } else if (c >= 0x80) {
            c = static_cast<unsigned char>(kTransliteration[c - 0x80]);
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        bool letter = c >= 'a' && c <= 'z';
        bool digit = c >= '0' && c <= '9' && !name.empty();
        name += letter || digit ? static_cast<char>(c) : '_';
    }
    return name;
}

void WriteSqlHead(ExportSink* sink, CodePage code_page) {
    // The script names its code page, so that a server of any default
    // character set reads the texts as they were written.
    std::string line = "SET NAMES ";
    line += CodePageSqlName(code_page);
    line += ";\r\n";
    SinkPut(sink, line);
    SinkPut(sink, "DROP TABLE IF EXISTS photo_list;\r\n\r\n");
}

void WriteSqlTable(ExportSink* sink, const ExportTable& table) {
    // Columns are text rather than varchar(255): a path or a comment may be
    // longer than 255 characters, and a table of many varchar(255) columns
    // exceeds the row size a server accepts. A UTF-8 script holds the EXIF
    // texts whole and up to four bytes a character, more than text's 65,535
    // bytes: its columns are mediumtext.
    const char* type = table.code_page == kUtf8 ? "` mediumtext NULL default NULL,\r\n"
                                                : "` text NULL default NULL,\r\n";
    std::string part =
        "CREATE TABLE photo_list (\r\n  id int(10) unsigned NOT NULL auto_increment,\r\n";
    for (const std::string& name : UniqueSqlNames(table)) {
        part += "  `";
        part += name;
        part += type;
    }
    part += "  PRIMARY KEY (id)\r\n) DEFAULT CHARSET=";
    part += CodePageSqlName(table.code_page);
    part += ";\r\n\r\n";
    const char insert[] = "INSERT INTO photo_list VALUES \r\n";
    part += insert;
    SinkPut(sink, part);

    size_t statement_bytes = 0;
    std::string row_text;
    for (size_t row = 0; row < table.rows.size(); ++row) {
        char number[24];
        std::snprintf(number, sizeof number, "(%zu", row + 1);
        row_text.clear();
        row_text.append(number);
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            if (cell && !cell->empty()) {
                row_text += ",'";
                AppendSqlEscaped(&row_text, *cell);
                row_text += '\'';
            } else {
                row_text += ",NULL";
            }
        }
        row_text += ')';
        if (row > 0) {
            if (statement_bytes + row_text.size() > kSqlStatementBytes) {
                SinkPut(sink, ";\r\n");
                SinkPut(sink, insert);
                statement_bytes = 0;
            } else {
                SinkPut(sink, ",\r\n");
            }
        }
        SinkPut(sink, row_text);
        statement_bytes += row_text.size() + 3;
    }
    SinkPut(sink, ";\r\n");
}
