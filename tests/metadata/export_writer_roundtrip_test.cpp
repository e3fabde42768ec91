// The list export of the real camera files read back by other programs: the
// tab-separated text split into cells, the HTML page by a real HTML parser
// and a browser, the SQL script loaded into a private MariaDB server, CSV and
// JSON by Python's modules, JSON against exiftool's, in both languages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/checked_writer.h"
#include "base/texts.h"
#include "base/codepage.h"
#include "metadata/export_list.h"
#include "metadata/export_table.h"
#include "metadata/export_writer.h"
#include "support/build_scratch.h"
#include "support/exiftool_json.h"
#include "support/jpeg_bytes.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"
#include "metadata/exif_parser.h"

namespace fs = std::filesystem;

namespace {

struct LanguageScope {
    explicit LanguageScope(int offset) { SetLanguageOffset(offset); }
    ~LanguageScope() { SetLanguageOffset(kEnglish); }
};

std::vector<std::string> CorpusImages() {
    std::vector<std::string> images;
    std::string corpus = CorpusDir();
    if (corpus.empty()) return images;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(corpus, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && (extension == ".jpg" || extension == ".jpeg")) {
            images.push_back(entry.path().string());
        }
    }
    std::sort(images.begin(), images.end());
    return images;
}

// The table an export of the images holds, built the way the export builds it.
ExportTable TableOf(const std::vector<std::string>& images,
                    CodePage code_page = CodePageOfLanguage(LanguageOffset())) {
    ExportTable table;
    StartExportTable(&table, code_page);
    for (const std::string& image : images) {
        JpegFile* file = CreateJpegFile();
        ReadJpegInfo(file, image.c_str(), true);
        AddExportImage(&table, image.c_str(), file);
        DestroyJpegFile(file);
    }
    return table;
}

std::string Export(const std::vector<std::string>& images, const std::string& out,
                   const ExportOptions& options = kExportDefaults) {
    std::vector<const char*> paths;
    for (const std::string& image : images) paths.push_back(image.c_str());
    EXPECT_TRUE(ExportList(out.c_str(), paths.data(), static_cast<int32_t>(paths.size()), true,
                           nullptr, nullptr, options));
    return out;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos;
         start = at + separator.size()) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string Hex(const std::string& bytes, bool upper = false) {
    static const char* lower_digits = "0123456789abcdef";
    static const char* upper_digits = "0123456789ABCDEF";
    const char* digits = upper ? upper_digits : lower_digits;
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

const int kLanguages[] = {kEnglish, kSlovenian};

// Values no camera writes but a user or a program may: quotes and
// backslashes, markup, SQL, every kind of line end, a tab, a zero byte, the
// separators of CSV, bytes of an 8-bit code page, UTF-8 of several scripts
// and a text of 10,000 characters. Each stands in a file as the bytes
// given; the second of each pair is the UTF-8 text the table holds.
struct HostileValue {
    std::string bytes;
    std::string utf8;
};

std::vector<HostileValue> HostileValues() {
    std::string long_text;
    for (int i = 0; i < 10000; ++i) long_text += static_cast<char>('a' + i % 26);
    std::string long_letters = long_text.substr(0, 9990) + "\xC4\x8D\xC5\xA1\xC5\xBE\xE6\x97\xA5";
    return {
        {"He said \"hi\", it's \\ fine", "He said \"hi\", it's \\ fine"},
        {"</td><script>alert(1)</script>&amp;", "</td><script>alert(1)</script>&amp;"},
        {"x'); DROP TABLE photo_list; -- /* */ #", "x'); DROP TABLE photo_list; -- /* */ #"},
        {"line\nfeed", "line\nfeed"},
        {"cr\r\nlf and a\rlone cr", "cr\r\nlf and a\rlone cr"},
        {"tab\there", "tab\there"},
        {std::string("nul\0after", 9), "nul"},  // a text ends at its zero byte
        {"\x80\x81\x8D\x9F\xA0\xC8\xE8\xFF",    // windows-1252 bytes, converted
         "\xE2\x82\xAC\xC2\x81\xC2\x8D\xC5\xB8\xC2\xA0\xC3\x88\xC3\xA8\xC3\xBF"},
        {"\xC4\x8C\xC5\xA1\xC5\xBE \xE2\x82\xAC"
         "uro \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82",
         "\xC4\x8C\xC5\xA1\xC5\xBE \xE2\x82\xAC"
         "uro \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82"},
        {"a,b;c\"d\"", "a,b;c\"d\""},
        {"\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE \xCE\xB5\xCE\xB9\xCE\xBA\xCF\x8C\xCE\xBD\xCE\xB1",
         "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE \xCE\xB5\xCE\xB9\xCE\xBA\xCF\x8C\xCE\xBD\xCE\xB1"},
        {long_letters, long_letters},
        {" leading and trailing spaces ", " leading and trailing spaces "},
    };
}

// One photo per hostile value, under names in several scripts: the value as
// its comment, the next as its Artist and the one after as its Description.
std::vector<std::string> HostileImages(const std::string& dir) {
    const std::vector<HostileValue> values = HostileValues();
    const char* names[] = {
        "\xC4\x8D"
        "ebela",
        "\xE5\x86\x99\xE7\x9C\x9F", "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE", "100% #1 & a?b",
        "it's \xF0\x9F\x99\x82"};
    std::vector<std::string> images;
    for (size_t i = 0; i < values.size(); ++i) {
        const size_t n = values.size();
        Bytes tiff = BuildTiff(true, {{0x010E, 2, {}, values[(i + 2) % n].bytes},
                                      {0x010F, 2, {}, "Canon"},
                                      {0x013B, 2, {}, values[(i + 1) % n].bytes}});
        Bytes image = Join({Soi(), Jfif(), ExifSegment(tiff), Segment(0xFE, Text(values[i].bytes)),
                            Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x12, 0x34}), Eoi()});
        std::string name = std::string(names[i % 5]) + " " + std::to_string(i) + ".jpg";
        images.push_back(WriteFileBytes(dir, name, image));
    }
    return images;
}

TEST(ExportRoundTrip, TabSeparatedTextReadsBackIntoTheCells) {
    std::vector<std::string> images = CorpusImages();
    if (images.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = BuildScratchDir("export-roundtrip-text");
    for (int language : kLanguages) {
        LanguageScope scope(language);
        ExportTable table = TableOf(images);
        std::string text = ReadTestFile(Export(images, dir + "/list.txt"));
        std::vector<std::string> lines = Split(text, "\r\n");
        ASSERT_EQ(lines.size(),
                  images.size() + 3);  // header, empty line, rows, the end after the last
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines.back(), "");
        std::vector<std::string> header = Split(lines[0], "\t");
        ASSERT_EQ(header.back(), "");
        header.pop_back();
        EXPECT_EQ(header, table.columns);
        for (size_t row = 0; row < images.size(); ++row) {
            std::vector<std::string> cells = Split(lines[row + 2], "\t");
            ASSERT_EQ(cells.size(), table.columns.size() + 1) << lines[row + 2];
            for (size_t column = 0; column < table.columns.size(); ++column) {
                const std::string* cell = ExportCellText(table, row, column);
                EXPECT_EQ(cells[column], cell ? *cell : "")
                    << images[row] << " " << table.columns[column];
            }
        }
    }
}

// A Python that can read the pages: one with html5lib when there is one,
// else any (the standard library's parser); "" without Python.
std::string HtmlPython() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        std::string probe = std::string(python) + " -c 'import html5lib' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return python;
    }
    return std::system("python3 -c 'import html.parser' >/dev/null 2>&1") == 0 ? "python3" : "";
}

// A text as a parser reads it from a serialized DOM: CR LF and a lone CR
// are line ends, LF.
std::string WithLineEndsAsLf(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            out += '\n';
        }
    }
    return out;
}

// Reads the page back with the parser: the declared charset, one header row
// with the column names, then one row per table row with its cells and, for
// the first, the link target (the path after "file://" in an 8-bit page, its
// file URL in a UTF-8 page); "&nbsp;" stands for a missing or empty text.
// cr_read_as_lf: the page is a browser's serialization of its DOM, which
// writes the CR a cell holds as a plain byte.
void ExpectHtmlReadsBack(const std::string& python, const std::string& page,
                         const ExportTable& table, bool cr_read_as_lf = false) {
    std::string script = std::string(VISTARIUM_SOURCE_DIR) + "/tests/export/html_cells.py";
    ShellRun run = RunShell(python + " " + ShellQuote(script) + " " + ShellQuote(page));
    std::vector<std::string> lines = Split(run.out, "\n");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(lines.size(), table.rows.size() + 3);
    EXPECT_EQ(lines[0], CodePageCharsetName(table.code_page));
    EXPECT_EQ(lines.back(), "");
    const std::string nbsp = table.code_page == kUtf8 ? "c2a0" : "a0";  // "&nbsp;" read back
    std::vector<std::string> header = Split(lines[1], "\t");
    ASSERT_EQ(header.size(), table.columns.size() + 1);
    EXPECT_EQ(header[0], "H");
    for (size_t column = 0; column < table.columns.size(); ++column) {
        const std::string& name = table.columns[column];
        EXPECT_EQ(header[column + 1], name.empty() ? nbsp : Hex(name));
    }
    for (size_t row = 0; row < table.rows.size(); ++row) {
        std::vector<std::string> cells = Split(lines[row + 2], "\t");
        ASSERT_EQ(cells.size(), table.columns.size() + 2);
        EXPECT_EQ(cells[0], "R");
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            std::string text = cell ? *cell : "";
            if (cr_read_as_lf) text = WithLineEndsAsLf(text);
            EXPECT_EQ(cells[column + 1], !text.empty() ? Hex(text) : nbsp)
                << "row " << row + 1 << " " << table.columns[column];
        }
        const std::string* path = ExportCellText(table, row, 0);
        std::string link = table.code_page == kUtf8 ? (path ? FileUrlOfPath(*path) : "")
                                                    : "file://" + (path ? *path : "");
        EXPECT_EQ(cells.back(), Hex(link));
    }
}

TEST(ExportRoundTrip, HtmlParsesIntoOneHeaderRowAndOneRowPerImage) {
    std::vector<std::string> images = CorpusImages();
    if (images.empty()) GTEST_SKIP() << "no corpus";
    std::string python = HtmlPython();
    if (python.empty()) MISSING_TOOL("python3");
    std::string dir = BuildScratchDir("export-roundtrip-html");
    for (int language : kLanguages) {
        SCOPED_TRACE(language == kSlovenian ? "Slovenian" : "English");
        LanguageScope scope(language);
        ExpectHtmlReadsBack(python, Export(images, dir + "/list.HTML"), TableOf(images));
    }

    // Texts that need their character references, in both code pages.
    for (CodePage code_page : {kWindows1250, kWindows1252}) {
        ExportTable table;
        StartExportTable(&table, code_page);
        table.columns = {"Name", "A & B <c>", "\"quoted\"", "", "\x8Airina"};
        const char* texts[][5] = {
            {"C:\\Slike\\\"a&b\" <1>.jpg", "x < y && y > z", "'single' \"double\"", "", "\xC8\x9E"},
            {"", "&nbsp; &amp;", nullptr, "\x96 \x80 \xA0", "tab\tin"},
        };
        for (const auto& cells : texts) {
            table.rows.emplace_back();
            for (int column = 0; column < 5; ++column) {
                StoreExportCell(&table.rows.back(), column, cells[column]);
            }
        }
        std::string page = dir + "/edge.htm";
        CheckedWriter stream;
        ASSERT_TRUE(OpenCheckedWriter(&stream, page.c_str()));
        ExportSink sink = {&stream, {}, false};
        WriteExportHead(&sink, kExportHtml, code_page);
        WriteExportTable(&sink, kExportHtml, table);
        WriteExportTail(&sink, kExportHtml);
        ASSERT_TRUE(FlushExportSink(&sink));
        ASSERT_TRUE(CloseCheckedWriter(&stream, false));
        ExpectHtmlReadsBack(python, page, table);
    }
}

// A MariaDB server of its own for one test, stopped when the test ends.
struct PrivateServer {
    std::string folder;
    std::string script = std::string(VISTARIUM_SOURCE_DIR) + "/tests/mariadb/private-server.sh";
    int started = -1;

    explicit PrivateServer(const std::string& dir) : folder(dir) {
        started = std::system((ShellQuote(script) + " start " + ShellQuote(folder)).c_str());
        started = WIFEXITED(started) ? WEXITSTATUS(started) : -1;
    }
    ~PrivateServer() { std::system((ShellQuote(script) + " stop " + ShellQuote(folder)).c_str()); }

    std::string Client(const char* character_set) const {
        std::string socket;
        std::ifstream(folder + "/socket") >> socket;
        return "mariadb --no-defaults -u root --socket=" + ShellQuote(socket) +
               " --default-character-set=" + character_set + " export_test";
    }
    // Runs the script with a client whose character set is not the script's own.
    bool Load(const std::string& sql_path) const {
        ShellRun run =
            RunShell(Client("utf8mb4") + " < " + ShellQuote(sql_path), ErrorOutput::Merged);
        EXPECT_EQ(run.out, "");
        return run.status == 0;
    }
    std::vector<std::string> Query(const std::string& sql) const {
        std::string path = folder + "/query.sql";
        std::ofstream(path, std::ios::binary) << sql;
        ShellRun run =
            RunShell(Client("utf8mb4") + " --batch --skip-column-names < " + ShellQuote(path));
        EXPECT_EQ(run.status, 0) << sql.substr(0, 200);
        std::vector<std::string> lines = Split(run.out, "\n");
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }
};

// Compares the server's photo_list with the table: the column names, then
// every cell as hexadecimal bytes, NULL for a cell that is missing or empty.
void ExpectTableInServer(const PrivateServer& server, const ExportTable& table) {
    std::vector<std::string> names = server.Query(
        "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='export_test' "
        "AND TABLE_NAME='photo_list' ORDER BY ORDINAL_POSITION;");
    ASSERT_EQ(names.size(), table.columns.size() + 1);
    EXPECT_EQ(names[0], "id");
    std::string select = "SELECT id";
    for (size_t column = 0; column < table.columns.size(); ++column) {
        // A UTF-8 script names its columns as the 8-bit script does.
        const std::string& name = table.columns[column];
        EXPECT_EQ(names[column + 1], table.code_page == kUtf8
                                         ? SqlColumnName(TextInCodePage(name.c_str(), kWindows1250))
                                         : SqlColumnName(name));
        select += ", HEX(`" + names[column + 1] + "`)";
    }
    std::vector<std::string> rows = server.Query(select + " FROM photo_list ORDER BY id;");
    ASSERT_EQ(rows.size(), table.rows.size());
    for (size_t row = 0; row < table.rows.size(); ++row) {
        std::vector<std::string> cells = Split(rows[row], "\t");
        ASSERT_EQ(cells.size(), table.columns.size() + 1);
        EXPECT_EQ(cells[0], std::to_string(row + 1));
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            EXPECT_EQ(cells[column + 1], cell && !cell->empty() ? Hex(*cell, true) : "NULL")
                << "row " << row + 1 << " " << table.columns[column];
        }
    }
}

TEST(ExportRoundTrip, SqlScriptLoadsIntoMariaDbCellForCell) {
    std::vector<std::string> images = CorpusImages();
    if (images.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = BuildScratchDir("export-roundtrip-sql");
    PrivateServer server(dir + "/server");
    if (server.started == 77) MISSING_TOOL("MariaDB");
    ASSERT_EQ(server.started, 0);

    for (int language : kLanguages) {
        SCOPED_TRACE(language == kSlovenian ? "Slovenian" : "English");
        LanguageScope scope(language);
        ExportTable table = TableOf(images);
        ASSERT_TRUE(server.Load(Export(images, dir + "/list.sql")));
        ExpectTableInServer(server, table);
    }

    // Cells no camera file holds: quotes, backslashes, line ends, every byte
    // of the code page, the longest comment a JPEG can hold, and enough rows
    // for the script to need more than one INSERT statement.
    for (CodePage code_page : {kWindows1250, kWindows1252}) {
        ExportTable table;
        StartExportTable(&table, code_page);
        table.columns = {
            "Name", code_page == kWindows1250 ? "\x8Atevilo komponent" : "Number of components",
            "Comment", "Precision"};
        std::string every_byte;
        for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
        std::string longest(65533, 'z');
        longest[0] = '\'';
        longest[65532] = '\\';
        const std::vector<std::string> comments = {"it's",     "back\\slash\\", "a\r\nb\nc\rd",
                                                   every_byte, longest,         ""};
        for (int i = 0; i < 60; ++i) {
            table.rows.emplace_back();
            ExportRow* row = &table.rows.back();
            StoreExportCell(row, 0,
                            ("C:\\Slike\\" + std::to_string(i) + " \310ebela's.jpg").c_str());
            StoreExportCell(row, 1, i % 2 ? "3" : "");
            StoreExportCell(row, 2, comments[i % comments.size()].c_str());
        }
        std::string path = dir + "/edge.sql";
        CheckedWriter stream;
        ASSERT_TRUE(OpenCheckedWriter(&stream, path.c_str()));
        ExportSink sink = {&stream, {}, false};
        WriteExportHead(&sink, kExportSql, code_page);
        WriteExportTable(&sink, kExportSql, table);
        ASSERT_TRUE(FlushExportSink(&sink));
        ASSERT_TRUE(CloseCheckedWriter(&stream, false));
        ASSERT_TRUE(server.Load(path));
        ExpectTableInServer(server, table);
    }

    // The UTF-8 script of the hostile photos and the corpus, in a utf8mb4
    // table: every cell comes back byte for byte.
    std::vector<std::string> hostile = HostileImages(dir);
    hostile.insert(hostile.end(), images.begin(), images.end());
    for (int language : kLanguages) {
        SCOPED_TRACE(language == kSlovenian ? "Slovenian, UTF-8" : "English, UTF-8");
        LanguageScope scope(language);
        std::string sql = Export(hostile, dir + "/utf8.sql", {true, ','});
        EXPECT_TRUE(ReadTestFile(sql).starts_with("SET NAMES utf8mb4;\r\n"));
        ASSERT_TRUE(server.Load(sql));
        ExpectTableInServer(server, TableOf(hostile, kUtf8));
        std::vector<std::string> charset = server.Query(
            "SELECT DISTINCT CHARACTER_SET_NAME FROM information_schema.COLUMNS WHERE "
            "TABLE_SCHEMA='export_test' AND TABLE_NAME='photo_list' AND COLUMN_NAME<>'id';");
        EXPECT_EQ(charset, std::vector<std::string>{"utf8mb4"});
    }
}

size_t ColumnNamed(const ExportTable& table, const std::string& name) {
    for (size_t column = 0; column < table.columns.size(); ++column) {
        if (table.columns[column] == name) return column;
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
}

std::string ReadBackScript() {
    return std::string(VISTARIUM_SOURCE_DIR) + "/tests/export/read_back.py";
}

// The lines read_back.py prints, each split at its tabs.
std::vector<std::vector<std::string>> ReadBack(const std::string& arguments) {
    ShellRun run = RunShell("python3 " + ShellQuote(ReadBackScript()) + " " + arguments);
    EXPECT_EQ(run.status, 0) << arguments;
    std::vector<std::vector<std::string>> lines;
    for (const std::string& line : Split(run.out, "\n")) {
        if (!line.empty()) lines.push_back(Split(line, "\t"));
    }
    return lines;
}

TEST(ExportUtf8, TheTableHoldsEveryHostileValueWholeInUtf8) {
    std::string dir = BuildScratchDir("export-hostile-table");
    std::vector<std::string> images = HostileImages(dir);
    const std::vector<HostileValue> values = HostileValues();
    ExportTable table = TableOf(images, kUtf8);
    ExportTable cut = TableOf(images, kWindows1252);
    size_t comment = ColumnNamed(table, "Comment");
    size_t artist = ColumnNamed(table, "Artist");
    size_t description = ColumnNamed(table, "Description");
    const size_t n = values.size();
    for (size_t row = 0; row < n; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(*ExportCellText(table, row, 0), images[row]);
        EXPECT_EQ(*ExportCellText(table, row, comment), values[row].utf8);
        EXPECT_EQ(*ExportCellText(table, row, artist), values[(row + 1) % n].utf8);
        EXPECT_EQ(*ExportCellText(table, row, description), values[(row + 2) % n].utf8);
        // The 8-bit table still cuts the long EXIF texts.
        EXPECT_LE(ExportCellText(cut, row, artist)->size(), kExportMaxCellLength);
    }
}

TEST(ExportUtf8, CsvAndJsonReadBackByPythonGiveEveryValue) {
    if (std::system("python3 -c 'import csv, json' >/dev/null 2>&1") != 0) MISSING_TOOL("python3");
    std::string dir = BuildScratchDir("export-hostile-csv-json");
    std::vector<std::string> images = HostileImages(dir);
    std::vector<std::string> corpus = CorpusImages();
    images.insert(images.end(), corpus.begin(), corpus.end());
    for (int language : kLanguages) {
        SCOPED_TRACE(language == kSlovenian ? "Slovenian" : "English");
        LanguageScope scope(language);
        ExportTable table = TableOf(images, kUtf8);
        for (char separator : {',', ';'}) {
            std::string csv = Export(images, dir + "/list.csv", {false, separator});
            std::vector<std::vector<std::string>> lines =
                ReadBack("csv " + ShellQuote(csv) + " " + ShellQuote(std::string(1, separator)));
            ASSERT_EQ(lines.size(), table.rows.size() + 2);
            EXPECT_EQ(lines[0], std::vector<std::string>{"BOM"});
            ASSERT_EQ(lines[1].size(), table.columns.size());
            for (size_t column = 0; column < table.columns.size(); ++column)
                EXPECT_EQ(lines[1][column], Hex(table.columns[column]));
            for (size_t row = 0; row < table.rows.size(); ++row) {
                ASSERT_EQ(lines[row + 2].size(), table.columns.size()) << images[row];
                for (size_t column = 0; column < table.columns.size(); ++column) {
                    const std::string* cell = ExportCellText(table, row, column);
                    // A value that reads as a formula comes back after its single quote.
                    std::string value = cell ? *cell : "";
                    if (CsvValueNeedsFormulaGuard(value)) value = "'" + value;
                    EXPECT_EQ(lines[row + 2][column], Hex(value))
                        << images[row] << " " << table.columns[column];
                }
            }
        }

        // JSON: one object per photo, the path as "SourceFile", a key per
        // present cell in the order of the columns.
        std::vector<std::vector<std::string>> objects =
            ReadBack("json " + ShellQuote(Export(images, dir + "/list.json")));
        ASSERT_EQ(objects.size(), table.rows.size());
        for (size_t row = 0; row < table.rows.size(); ++row) {
            std::vector<std::string> expected;
            for (size_t column = 0; column < table.columns.size(); ++column) {
                const std::string* cell = ExportCellText(table, row, column);
                if (!cell) continue;
                expected.push_back(Hex(column == 0 ? "SourceFile" : table.columns[column]) + ":" +
                                   Hex(*cell));
            }
            EXPECT_EQ(objects[row], expected) << images[row];
        }
    }
}

TEST(ExportUtf8, TextFileIsTheTabFormatAfterAByteOrderMark) {
    std::string dir = BuildScratchDir("export-utf8-text");
    std::vector<std::string> images = HostileImages(dir);
    images.resize(2);
    ExportTable table = TableOf(images, kUtf8);
    std::string text = ReadTestFile(Export(images, dir + "/list.txt", {true, ','}));
    std::string expected = "\xEF\xBB\xBF";
    for (const std::string& name : table.columns) expected += name + "\t";
    expected += "\r\n\r\n";
    ASSERT_TRUE(text.starts_with(expected));
    // The first photo's row, its comment holding quotes and a backslash.
    EXPECT_NE(text.find("\r\n" + images[0] + "\t16\t8\t1\t1\t8\t1.2\t1\t72\t72\t" +
                        HostileValues()[0].utf8 + "\t"),
              std::string::npos);
}

TEST(ExportUtf8, HtmlParsesWithTheValuesAndFileUrls) {
    std::string python = HtmlPython();
    if (python.empty()) MISSING_TOOL("python3");
    std::string dir = BuildScratchDir("export-utf8-html");
    std::vector<std::string> images = HostileImages(dir);
    std::vector<std::string> corpus = CorpusImages();
    images.insert(images.end(), corpus.begin(), corpus.end());
    for (int language : kLanguages) {
        SCOPED_TRACE(language == kSlovenian ? "Slovenian" : "English");
        LanguageScope scope(language);
        std::string page = Export(images, dir + "/list.htm", {true, ','});
        EXPECT_NE(ReadTestFile(page).find("charset=utf-8"), std::string::npos);
        ExpectHtmlReadsBack(python, page, TableOf(images, kUtf8));
    }
}

TEST(ExportUtf8, FileUrlsOfPaths) {
    const char* cases[][2] = {
        {"Z:\\photos\\a.jpg", "file:///Z:/photos/a.jpg"},
        {"c:\\My Photos\\100% #1?.jpg", "file:///c:/My%20Photos/100%25%20%231%3F.jpg"},
        {"C:\\Slike\\\xC4\x8D"
         "ebela.jpg",
         "file:///C:/Slike/%C4%8Debela.jpg"},
        {"\\\\server\\share\\a b.jpg", "file://server/share/a%20b.jpg"},
        {"/home/me/it's & <x>.jpg", "file:///home/me/it%27s%20%26%20%3Cx%3E.jpg"},
        {"photos/a;b.jpg", "photos/a%3Bb.jpg"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUrlOfPath(c[0]), c[1]) << c[0];
}

// A headless browser of the system, "" without one.
std::string Browser() {
    for (const char* browser : {"chromium", "chromium-browser"}) {
        if (HaveCommand(browser)) return browser;
    }
    return "";
}

TEST(ExportUtf8, BrowserReadsTheCellsAndLetters) {
    std::string browser = Browser();
    std::string python = HtmlPython();
    if (browser.empty() || python.empty()) MISSING_TOOL("chromium or python3");
    std::string dir = BuildScratchDir("export-utf8-browser");
    std::vector<std::string> images = HostileImages(dir);
    std::string page = Export(images, dir + "/list.htm", {true, ','});
    // A profile of its own, no network, no sandbox when the test runs as root
    // (chromium refuses to start then otherwise).
    std::string command = browser +
                          " --headless --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --user-data-dir=" +
                          ShellQuote(dir + "/profile");
    if (geteuid() == 0) command += " --no-sandbox";
    command += " --dump-dom " + ShellQuote(FileUrlOfPath(page));
    ShellRun run = RunShell(command, ErrorOutput::Dropped);
    ASSERT_EQ(run.status, 0);
    std::string dumped = dir + "/dom.htm";
    std::ofstream(dumped, std::ios::binary) << run.out;
    ExpectHtmlReadsBack(python, dumped, TableOf(images, kUtf8), true);
}

TEST(ExportJson, CorpusAgreesWithExiftool) {
    std::vector<std::string> images = CorpusImages();
    if (images.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    std::string dir = BuildScratchDir("export-json-exiftool");
    std::vector<ExiftoolFile> ours;
    ASSERT_TRUE(ParseExiftoolJson(ReadTestFile(Export(images, dir + "/list.json")), &ours));
    ASSERT_EQ(ours.size(), images.size());

    std::string command =
        "exiftool -json -n -EXIF:Make -EXIF:Model -EXIF:DateTimeOriginal -File:ImageWidth "
        "-File:ImageHeight";
    for (const std::string& image : images) command += " " + ShellQuote(image);
    std::vector<ExiftoolFile> theirs;
    ASSERT_TRUE(ParseExiftoolJson(RunShell(command, ErrorOutput::Dropped).out, &theirs));
    // Our column and exiftool's tag for the values both write in one form.
    const char* pairs[][2] = {{"Make", "Make"},
                              {"Model", "Model"},
                              {"Datetime original", "DateTimeOriginal"},
                              {"Width", "ImageWidth"},
                              {"Height", "ImageHeight"}};
    int compared = 0;
    for (const ExiftoolFile& file : theirs) {
        const ExiftoolFile* mine = nullptr;
        for (const ExiftoolFile& candidate : ours) {
            if (candidate.source == file.source) mine = &candidate;
        }
        ASSERT_NE(mine, nullptr) << file.source;
        for (const auto& pair : pairs) {
            const ExiftoolTag* their_tag = nullptr;
            const ExiftoolTag* our_tag = nullptr;
            for (const ExiftoolTag& tag : file.tags) {
                if (tag.name == pair[1]) their_tag = &tag;
            }
            for (const ExiftoolTag& tag : mine->tags) {
                if (tag.name == pair[0]) our_tag = &tag;
            }
            if (!their_tag || !our_tag) continue;
            // A frame other than SOF0 leaves our width and height at 0.
            if (our_tag->value == "0" && (pair[1][5] == 'W' || pair[1][5] == 'H')) continue;
            // exiftool drops the spaces an EXIF text is padded with.
            std::string value = our_tag->value;
            while (!value.empty() && value.back() == ' ') value.pop_back();
            EXPECT_EQ(value, their_tag->value) << file.source << " " << pair[0];
            ++compared;
        }
    }
    EXPECT_GT(compared, 20);
}

}  // namespace
