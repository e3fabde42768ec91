// The list export of the real camera files read back by other programs: the
// tab-separated text split into cells, the HTML page by a real HTML parser,
// and the SQL script loaded into a private MariaDB server, in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
#include "native/build_scratch.h"
#include "support/test_paths.h"
#include "metadata/exif_parser.h"

namespace fs = std::filesystem;

namespace {

// Exports the corpus photos with ExportList, builds the same table in memory with TableOf and
// compares the two cell by cell after another reader has taken the export apart. The HTML and SQL
// checks pass cells as hexadecimal, so tabs, line ends and bytes outside ASCII survive the trip.
// LanguageScope sets the global language and puts back English, not the earlier value, when it
// ends; a table and its export must be made inside the same scope to agree. The HTML and SQL tests
// then write hand-made tables with difficult texts. Without a corpus, or the Python or MariaDB a
// test needs, it is skipped.
struct LanguageScope {
    explicit LanguageScope(int offset) { SetLanguageOffset(offset); }
    ~LanguageScope() { SetLanguageOffset(kEnglish); }
};

// The list is sorted because a directory walk has no fixed order, while the tests match row
// numbers with positions in this list. An empty result makes the tests skip.
std::vector<std::string> CorpusImages() {
    std::vector<std::string> images;
    std::string corpus = CorpusDir();
    if (corpus.empty()) return images;
    std::error_code error;
    // With the error code, a corpus folder that cannot be opened gives an empty walk instead of an
    // exception.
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
ExportTable TableOf(const std::vector<std::string>& images) {
    ExportTable table;
    // The code page follows the global language, so a LanguageScope has to be in force before this
    // call.
    StartExportTable(&table, CodePageOfLanguage(LanguageOffset()));
    for (const std::string& image : images) {
        JpegFile* file = CreateJpegFile();
        // The result is not checked: a photo that cannot be read still goes to AddExportImage, as
        // the tests expect one row for each path.
        ReadJpegInfo(file, image.c_str(), true);
        AddExportImage(&table, image.c_str(), file);
        DestroyJpegFile(file);
    }
    return table;
}

// Returns the output path so that a call can stand directly as an argument of the reader. The
// check is an EXPECT because an ASSERT can only be used in a function that returns void.
std::string Export(const std::vector<std::string>& images, const std::string& out) {
    std::vector<const char*> paths;
    // The pointers borrow from the strings in images, which must stay unchanged until ExportList
    // returns.
    for (const std::string& image : images) paths.push_back(image.c_str());
    EXPECT_TRUE(ExportList(out.c_str(), paths.data(), static_cast<int32_t>(paths.size()), true,
                           nullptr, nullptr));
    return out;
}

// Keeps empty parts, so n separators give n + 1 parts: "a\tb\t" splits into "a", "b" and "". The
// separator must not be empty, or the search would find the same place forever.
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

// The bytes are taken as unsigned so that the shift gives an index from 0 to 15; 0x8A becomes
// "8a". The page reader's output is compared in lower case, the server's HEX() in upper case.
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

// Captures standard output only, unless the command redirects its errors. If the pipe cannot be
// opened, status is left untouched, which is why callers start it at -1.
std::string RunAndRead(const std::string& command, int* status = nullptr) {
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    // pclose waits for the command to end, so files it wrote are complete when this function
    // returns.
    int result = pclose(pipe);
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

const int kLanguages[] = {kEnglish, kSlovenian};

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
        // Each column name is followed by a tab, so the split leaves one empty part at the end
        // that is no column. The rows have it too, hence the + 1 in their count.
        ASSERT_EQ(header.back(), "");
        header.pop_back();
        EXPECT_EQ(header, table.columns);
        for (size_t row = 0; row < images.size(); ++row) {
            std::vector<std::string> cells = Split(lines[row + 2], "\t");
            ASSERT_EQ(cells.size(), table.columns.size() + 1) << lines[row + 2];
            for (size_t column = 0; column < table.columns.size(); ++column) {
                // A null pointer means the row has no such cell. In this format that looks the
                // same as an empty text, so both are expected as "".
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
    // The first interpreter that can import html5lib wins; one that is absent fails the probe like
    // one without the module.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        std::string probe = std::string(python) + " -c 'import html5lib' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return python;
    }
    return std::system("python3 -c 'import html.parser' >/dev/null 2>&1") == 0 ? "python3" : "";
}

// Reads the page back with the parser: the declared charset, one header row
// with the column names, then one row per table row with its cells and, for
// the first, the link target; "&nbsp;" stands for a missing or empty text.
void ExpectHtmlReadsBack(const std::string& python, const std::string& page,
                         const ExportTable& table) {
    std::string script = std::string(VISTARIUM_SOURCE_DIR) + "/tests/export/html_cells.py";
    int status = -1;
    std::vector<std::string> lines =
        Split(RunAndRead(python + " '" + script + "' '" + page + "'", &status), "\n");
    ASSERT_EQ(status, 0);
    // The three extra lines are the charset, the header and the empty part after the final line
    // end.
    ASSERT_EQ(lines.size(), table.rows.size() + 3);
    EXPECT_EQ(lines[0], CodePageCharsetName(table.code_page));
    EXPECT_EQ(lines.back(), "");
    // 0xA0 is the no-break space in both windows-1250 and windows-1252, so one value serves for
    // both code pages.
    const std::string nbsp = "a0";  // "&nbsp;" read back
    std::vector<std::string> header = Split(lines[1], "\t");
    ASSERT_EQ(header.size(), table.columns.size() + 1);
    EXPECT_EQ(header[0], "H");
    for (size_t column = 0; column < table.columns.size(); ++column) {
        const std::string& name = table.columns[column];
        EXPECT_EQ(header[column + 1], name.empty() ? nbsp : Hex(name));
    }
    for (size_t row = 0; row < table.rows.size(); ++row) {
        std::vector<std::string> cells = Split(lines[row + 2], "\t");
        // The two extra cells are the leading "R" and the link target at the end.
        ASSERT_EQ(cells.size(), table.columns.size() + 2);
        EXPECT_EQ(cells[0], "R");
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            EXPECT_EQ(cells[column + 1], cell && !cell->empty() ? Hex(*cell) : nbsp)
                << "row " << row + 1 << " " << table.columns[column];
        }
        const std::string* path = ExportCellText(table, row, 0);
        EXPECT_EQ(cells.back(), Hex("file://" + (path ? *path : "")));
    }
}

TEST(ExportRoundTrip, HtmlParsesIntoOneHeaderRowAndOneRowPerImage) {
    std::vector<std::string> images = CorpusImages();
    if (images.empty()) GTEST_SKIP() << "no corpus";
    std::string python = HtmlPython();
    if (python.empty()) GTEST_SKIP() << "no python3";
    std::string dir = BuildScratchDir("export-roundtrip-html");
    for (int language : kLanguages) {
        SCOPED_TRACE(language == kSlovenian ? "Slovenian" : "English");
        LanguageScope scope(language);
        // Both arguments are made inside the scope, so the page and the table share a language.
        // The upper-case extension must still select HTML.
        ExpectHtmlReadsBack(python, Export(images, dir + "/list.HTML"), TableOf(images));
    }

    // Texts that need their character references, in both code pages.
    for (CodePage code_page : {kWindows1250, kWindows1252}) {
        ExportTable table;
        StartExportTable(&table, code_page);
        // Replaces the column names so that they need escaping as well; the empty name must read
        // back as a no-break space.
        table.columns = {"Name", "A & B <c>", "\"quoted\"", "", "\x8Airina"};
        // The cells hold markup characters, a literal "&nbsp;" that must not turn into a space, a
        // missing and an empty cell, and a tab. Byte 0xC8 is a different letter in each of the two
        // code pages, so a wrong charset would show.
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
        // This goes past ExportList to the writers themselves, which must run in the order head,
        // table, tail. The sink is flushed before its stream is closed, and the page is read only
        // after that.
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
    // The folder holds the server's files, among them "socket" and the query.sql that Query
    // writes. Pass this object by reference: the destructor of a copy would stop the server as
    // well.
    std::string folder;
    std::string script = std::string(VISTARIUM_SOURCE_DIR) + "/tests/mariadb/private-server.sh";
    // The exit code of the start script: 0 when the server runs, 77 when MariaDB is not installed,
    // -1 when the script did not exit normally.
    int started = -1;

    explicit PrivateServer(const std::string& dir) : folder(dir) {
        started = std::system(("'" + script + "' start '" + folder + "'").c_str());
        started = WIFEXITED(started) ? WEXITSTATUS(started) : -1;
    }
    // Runs on each way out of the test, including a skip or a failed assertion, and also when the
    // start did not succeed.
    ~PrivateServer() { std::system(("'" + script + "' stop '" + folder + "'").c_str()); }

    std::string Client(const char* character_set) const {
        std::string socket;
        // The start script leaves the socket's path in this file. Reading stops at the first white
        // space, so the path must contain none.
        std::ifstream(folder + "/socket") >> socket;
        // The client accepts --no-defaults only as its first option; it keeps the user's own
        // settings out of the test.
        return "mariadb --no-defaults -u root --socket='" + socket +
               "' --default-character-set=" + character_set + " export_test";
    }
    // Runs the script with a client whose character set is not the script's own.
    bool Load(const std::string& sql_path) const {
        // The client starts in utf8mb4 while the exported script is in a Windows code page, so the
        // cells arrive right only if the script sets its character set itself. Errors join the
        // output, which must be empty.
        std::string command = Client("utf8mb4") + " < '" + sql_path + "' 2>&1";
        int status = -1;
        std::string output = RunAndRead(command, &status);
        EXPECT_EQ(output, "");
        return status == 0;
    }
    std::vector<std::string> Query(const std::string& sql) const {
        std::string path = folder + "/query.sql";
        // The statement goes through a file because its backticks and quotes would not survive the
        // shell's command line.
        std::ofstream(path, std::ios::binary) << sql;
        int status = -1;
        std::string output = RunAndRead(
            Client("utf8mb4") + " --batch --skip-column-names < '" + path + "'", &status);
        EXPECT_EQ(status, 0) << sql.substr(0, 200);
        std::vector<std::string> lines = Split(output, "\n");
        // Drops the part after the last line end. A query without rows gives the single part "",
        // which goes too, so the result is empty.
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
        // A wrong name is reported here, but the select below uses the name the server gave, so
        // the cells are still compared.
        EXPECT_EQ(names[column + 1], SqlColumnName(table.columns[column]));
        select += ", HEX(`" + names[column + 1] + "`)";
    }
    std::vector<std::string> rows = server.Query(select + " FROM photo_list ORDER BY id;");
    // The same server loads several scripts into photo_list, so each script has to replace the
    // rows of the one before for this count to match.
    ASSERT_EQ(rows.size(), table.rows.size());
    for (size_t row = 0; row < table.rows.size(); ++row) {
        std::vector<std::string> cells = Split(rows[row], "\t");
        ASSERT_EQ(cells.size(), table.columns.size() + 1);
        // The ids must run from 1 without gaps, in the order of the table's rows, over all INSERT
        // statements.
        EXPECT_EQ(cells[0], std::to_string(row + 1));
        for (size_t column = 0; column < table.columns.size(); ++column) {
            const std::string* cell = ExportCellText(table, row, column);
            // HEX of an empty string is empty, not NULL, so this also checks that empty cells were
            // stored as NULL. "NULL" cannot be mistaken for a hexadecimal text.
            EXPECT_EQ(cells[column + 1], cell && !cell->empty() ? Hex(*cell, true) : "NULL")
                << "row " << row + 1 << " " << table.columns[column];
        }
    }
}

TEST(ExportRoundTrip, SqlScriptLoadsIntoMariaDbCellForCell) {
    std::vector<std::string> images = CorpusImages();
    if (images.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = BuildScratchDir("export-roundtrip-sql");
    // One server serves the whole test; its destructor stops it after the last comparison.
    PrivateServer server(dir + "/server");
    if (server.started == 77) GTEST_SKIP() << "MariaDB is not installed";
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
        // No row below stores a cell for "Precision", so that column must come back as NULL
        // throughout.
        table.columns = {
            "Name", code_page == kWindows1250 ? "\x8Atevilo komponent" : "Number of components",
            "Comment", "Precision"};
        std::string every_byte;
        // Starts at 1 because the cells are stored from C strings, which a zero byte would end.
        for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
        // A JPEG segment's two length bytes count themselves, so 65535 leaves 65533 for the text.
        // The quote comes first and the backslash last, where it would swallow the closing quote
        // if it were not escaped.
        std::string longest(65533, 'z');
        longest[0] = '\'';
        longest[65532] = '\\';
        const std::vector<std::string> comments = {"it's",     "back\\slash\\", "a\r\nb\nc\rd",
                                                   every_byte, longest,         ""};
        // Six comments over 60 rows use each one ten times, so the longest alone adds 655330 bytes
        // to the script.
        for (int i = 0; i < 60; ++i) {
            table.rows.emplace_back();
            ExportRow* row = &table.rows.back();
            // The octal escape \310 is byte 0xC8 and ends after three digits; a \x escape would
            // also take the "ebe" that follows as hexadecimal digits.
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
        // The client opens the script by its path, so the stream must be flushed and closed before
        // Load.
        ASSERT_TRUE(CloseCheckedWriter(&stream, false));
        ASSERT_TRUE(server.Load(path));
        ExpectTableInServer(server, table);
    }
}

}  // namespace
