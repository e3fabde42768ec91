// The list export: column set and cells, the three formats byte for byte,
// the code page and SQL names by language, and the export loop over files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/texts.h"
#include "base/codepage.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "metadata/export_list.h"
#include "metadata/export_table.h"
#include "metadata/export_writer.h"
#include "support/build_scratch.h"
#include "support/jpeg_bytes.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// One EXIF field for MakeImage. The index is narrowed to uint8_t there, so it must stay below 256,
// and the text is duplicated, so the caller's string need only live until MakeImage returns.
struct Entry {
    int tag_index;
    const char* text;
};

// A JpegFile as the reader leaves it, for the table tests.
JpegFile* MakeImage(int width, int height, const char* version, const char* comment,
                    std::vector<Entry> entries) {
    JpegFile* file = CreateJpegFile();
    // A width of 0 stands for a file in which no frame was found: the component count, plane count
    // and precision become 0 with it. The height is stored as passed, so such callers pass 0 for
    // it too.
    file->has_frame = width > 0;
    file->width = width;
    file->height = height;
    file->component_count = file->plane_count = width > 0 ? 3 : 0;
    file->precision = width > 0 ? 8 : 0;
    // An empty version means no JFIF data, and the density fields then keep what CreateJpegFile
    // gave them. The pointer itself must not be null, since its first character is read here.
    if (version[0]) {
        file->has_jfif = 1;
        std::strcpy(file->jfif_version, version);
        file->density_units = 1;
        file->x_density = file->y_density = 72;
    }
    if (comment) file->comment = strdup(comment);
    // The extra element keeps the request above zero bytes when there are no entries, because
    // calloc may return null for an empty request.
    file->exif_entries =
        static_cast<ExifEntry*>(std::calloc(entries.size() + 1, sizeof(ExifEntry)));
    for (const Entry& entry : entries) {
        // Entries go in exactly the order given, duplicates included. Tests of which value wins
        // depend on that order.
        file->exif_entries[file->exif_entry_count++] = {static_cast<uint8_t>(entry.tag_index),
                                                        strdup(entry.text)};
    }
    return file;
}

// Takes over the file and destroys it as soon as it has been added, so callers can pass
// MakeImage's result directly. Every cell read afterwards therefore has to come from the table's
// own copy of the text.
void AddImage(ExportTable* table, const char* path, JpegFile* file) {
    AddExportImage(table, path, file);
    DestroyJpegFile(file);
}

// Collects the output in memory: the sink is given a null first member, and everything written is
// then read back from pending. With whole set, the head and tail are put around the table in the
// order a complete file has them; without it only the table part is returned.
std::string Written(ExportFormat format, const ExportTable& table, bool whole = false) {
    ExportSink sink = {nullptr, {}, false};
    if (whole) WriteExportHead(&sink, format, table.code_page);
    WriteExportTable(&sink, format, table);
    if (whole) WriteExportTail(&sink, format);
    return sink.pending;
}

// Restores English after a test that switches the language.
struct LanguageScope {
    explicit LanguageScope(int offset) { SetLanguageOffset(offset); }
    ~LanguageScope() { SetLanguageOffset(kEnglish); }
};

// The extension is compared without regard to case and must match in full: "list.sq" and
// "list.jso" fall back to tab-separated text, as does a name with no extension. A dot in a folder
// name does not count, and ".htm" is taken as an extension even with nothing before it.
TEST(ExportFormat, ChosenByTheExtension) {
    const struct {
        const char* path;
        ExportFormat format;
    } cases[] = {
        {"list.txt", kExportTabText},
        {"list", kExportTabText},
        {"C:\\Photos\\list.HTML", kExportHtml},
        {"list.htm", kExportHtml},
        {"list.Sql", kExportSql},
        {"list.sq", kExportTabText},
        {"a.b/list.csv", kExportCsv},
        {"LIST.CSV", kExportCsv},
        {"list.json", kExportJson},
        {"list.Json", kExportJson},
        {"list.jso", kExportTabText},
        {"list.js", kExportTabText},
        {".htm", kExportHtml},
    };
    for (const auto& c : cases) EXPECT_EQ(ExportFormatOfPath(c.path), c.format) << c.path;
}

// In the single-byte pages a valid character that the page lacks becomes one question mark,
// however many UTF-8 bytes it had, while a byte that is not valid UTF-8 passes through unchanged.
// Some expected bytes are written in octal because a hex escape would swallow a following letter
// such as the "a" in "\310as".
TEST(ExportCodePage, ConvertsTheEngineTexts) {
    const struct {
        const char* utf8;
        CodePage code_page;
        const char* expected;
    } cases[] = {
        {"Število komponent", kWindows1250, "\x8Atevilo komponent"},
        {"Čas žarnice", kWindows1250, "\310as \236arnice"},
        {"D 5700 – 7100K", kWindows1250, "D 5700 \x96 7100K"},
        {"D 5700 – 7100K", kWindows1252, "D 5700 \x96 7100K"},
        {"Café €", kWindows1252, "Caf\xE9 \x80"},
        {"Č in 日", kWindows1252, "? in ?"},
        {"\xA9 1999 raw", kWindows1252, "\xA9 1999 raw"},  // a file's own Latin-1 byte stays
        {"cut \xC5", kWindows1250, "cut \xC5"},            // a sequence cut off by the end
        // UTF-8 stays; a byte that is not UTF-8 is a windows-1252 letter,
        // the five it leaves undefined their C1 controls.
        {"Č in 日 🙂", kUtf8, "Č in 日 🙂"},
        {"\xA9 1999 raw", kUtf8, "\xC2\xA9 1999 raw"},
        {"\x80\x81\x9F", kUtf8, "\xE2\x82\xAC\xC2\x81\xC5\xB8"},
        {"cut \xC5", kUtf8, "cut \xC3\x85"},
        {"\xC0\xAF \xED\xA0\x80", kUtf8,
         "\xC3\x80\xC2\xAF \xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // overlong, surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextInCodePage(c.utf8, c.code_page), c.expected) << c.utf8;
}

// The input is already in the table's code page, so accented letters arrive as single bytes and
// are folded to plain ones. Each other character that cannot stay becomes its own underscore: the
// space and bracket in "factor (OECF)" give two. A digit is replaced only at the start, so "3D
// view 2" turns into "_d_view_2" and keeps its 2.
TEST(ExportSql, ColumnNames) {
    const struct {
        const char* display;
        const char* sql;
    } cases[] = {
        {"Number of components", "number_of_components"},
        {"X resolution", "x_resolution"},
        {"\x8Airina", "sirina"},
        {"\x8Atevilo komponent", "stevilo_komponent"},
        {"Datum/\350as", "datum_cas"},
        {"Optoelectric conversion factor (OECF)", "optoelectric_conversion_factor__oecf_"},
        {"YCbCrSubSampling", "ycbcrsubsampling"},
        {"3D view 2", "_d_view_2"},
    };
    for (const auto& c : cases) EXPECT_EQ(SqlColumnName(c.display), c.sql) << c.display;
}

TEST(ExportTable, SharedColumnsAndFirstValueWins) {
    ExportTable table;
    StartExportTable(&table, kWindows1252);
    // tag 0 is the EXIF "Width", tag 8 "Make", tag 9 "Model".
    AddImage(
        &table, "/photos/a.jpg",
        MakeImage(640, 480, "1.2", nullptr, {{8, "Canon"}, {0, "999"}, {9, "EOS"}, {9, "second"}}));
    AddImage(&table, "/photos/b.jpg", MakeImage(0, 0, "", "note", {{9, "D70"}}));

    std::vector<std::string> expected_columns = {"Name",
                                                 "Width",
                                                 "Height",
                                                 "Number of components",
                                                 "Number of planes",
                                                 "Precision",
                                                 "Version",
                                                 "Density units",
                                                 "XDensity",
                                                 "YDensity",
                                                 "Comment",
                                                 "Make",
                                                 "Model"};
    // The first eleven columns come with any image, even one without a frame or comment; tag
    // columns follow in the order in which they first appear.
    EXPECT_EQ(table.columns, expected_columns);
    EXPECT_EQ(*ExportCellText(table, 0, 1), "640");  // the frame width stored first wins
    EXPECT_EQ(*ExportCellText(table, 0, 12), "EOS");
    // A missing cell is a null pointer and is kept apart from an empty string, because JSON later
    // treats the two differently. The indexes follow the column list above: 6 is Version, 10
    // Comment, 11 Make and 12 Model.
    EXPECT_EQ(ExportCellText(table, 0, 10), nullptr);  // no comment
    EXPECT_EQ(ExportCellText(table, 1, 11), nullptr);  // no Make
    EXPECT_EQ(*ExportCellText(table, 1, 1), "0");
    EXPECT_EQ(*ExportCellText(table, 1, 6), "");  // no JFIF: an empty version
    EXPECT_EQ(*ExportCellText(table, 1, 10), "note");

    // Each cell is followed by a tab, the last one too, and an empty line separates the header
    // from the rows. Missing and empty cells look the same in this format.
    EXPECT_EQ(Written(kExportTabText, table),
              "Name\tWidth\tHeight\tNumber of components\tNumber of "
              "planes\tPrecision\tVersion\tDensity units\t"
              "XDensity\tYDensity\tComment\tMake\tModel\t\r\n\r\n"
              "/photos/a.jpg\t640\t480\t3\t3\t8\t1.2\t1\t72\t72\t\tCanon\tEOS\t\r\n"
              "/photos/b.jpg\t0\t0\t0\t0\t0\t\t0\t0\t0\tnote\t\tD70\t\r\n");
    // SQL writes NULL for the empty version of the second row just as for its missing Make, so the
    // difference between empty and missing is not kept here. Rows are numbered from 1 to fill the
    // id column.
    std::string sql = Written(kExportSql, table);
    EXPECT_NE(
        sql.find("(1,'/photos/"
                 "a.jpg','640','480','3','3','8','1.2','1','72','72',NULL,'Canon','EOS'),\r\n"
                 "(2,'/photos/b.jpg','0','0','0','0','0',NULL,'0','0','0','note',NULL,'D70');\r\n"),
        std::string::npos)
        << sql;
    // The missing Make cell of the second row is filled with a non-breaking space, so the cells
    // after it stay under their own headers.
    std::string html = Written(kExportHtml, table);
    EXPECT_NE(html.find("      <td>&nbsp;</td>\r\n      <td>D70</td>\r\n    </tr>\r\n"),
              std::string::npos)
        << html;
}

TEST(ExportTable, LongExifTextsAreCut) {
    std::string eighty(80, 'x');
    std::string sixty_four(64, 'y');
    std::string en_dashes;
    // The limit has to count characters and not UTF-8 bytes. Cutting these 210 bytes at byte 60
    // would leave only 20 dashes, whereas the expected result has 60, each a single 0x96 byte in
    // windows-1252.
    for (int i = 0; i < 70; ++i) en_dashes += "–";  // 70 characters, 210 UTF-8 bytes
    ExportTable table;
    StartExportTable(&table, kWindows1252);
    AddImage(&table, "a.jpg",
             MakeImage(1, 1, "", std::string(300, 'c').c_str(),
                       {{8, eighty.c_str()}, {9, sixty_four.c_str()}, {16, en_dashes.c_str()}}));
    // The 80-character text is cut to its first 60 characters plus three dots, while the
    // 64-character text below stays whole. The cut therefore starts somewhat above the length it
    // cuts to.
    EXPECT_EQ(*ExportCellText(table, 0, 11), std::string(60, 'x') + "...");
    EXPECT_EQ(*ExportCellText(table, 0, 12), sixty_four);
    EXPECT_EQ(*ExportCellText(table, 0, 13), std::string(60, '\x96') + "...");
    EXPECT_EQ(ExportCellText(table, 0, 10)->size(), 300u);  // the comment is never cut
}

TEST(ExportWriters, EscapingInEachFormat) {
    ExportTable table;
    StartExportTable(&table, kWindows1252);
    AddImage(&table, "C:\\My \"<photos>\"\\it's&.jpg",
             MakeImage(1, 1, "", "it's a \\ back\tslash\r\nline", {}));
    // The SQL writer doubles backslashes, puts a backslash before single quotes and turns CR and
    // LF into the two-character escapes \r and \n. Tabs and double quotes go out as they are. The
    // C++ literals double each backslash once more.
    std::string sql = Written(kExportSql, table);
    EXPECT_NE(sql.find("(1,'C:\\\\My \"<photos>\"\\\\it\\'s&.jpg',"), std::string::npos) << sql;
    EXPECT_NE(sql.find(",'it\\'s a \\\\ back\tslash\\r\\nline');\r\n"), std::string::npos) << sql;
    // The path is written twice, as link target and as visible text, and both need the escapes for
    // quote, angle brackets and ampersand. In this single-byte code page the target keeps its
    // backslashes and spaces; the UTF-8 case is tested further down.
    std::string html = Written(kExportHtml, table);
    EXPECT_NE(html.find("<td><a href=\"file://C:\\My &quot;&lt;photos&gt;&quot;\\it's&amp;.jpg\">"
                        "C:\\My &quot;&lt;photos&gt;&quot;\\it's&amp;.jpg</a></td>"),
              std::string::npos)
        << html;
    // The tab-separated text writes a comment unchanged, even when it shifts the cells.
    EXPECT_NE(Written(kExportTabText, table).find("\tit's a \\ back\tslash\r\nline\t\r\n"),
              std::string::npos);
}

TEST(ExportWriters, HtmlPageWholeAndSqlHead) {
    ExportTable table;
    StartExportTable(&table, kWindows1252);
    AddImage(&table, "a.jpg", MakeImage(2, 3, "1.1", nullptr, {}));
    std::string html = Written(kExportHtml, table, true);
    const char* head =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n<html>\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\" />\r\n"
        "<title>EXIF metadata</title>\r\n<style type=\"text/css\">\r\n";
    // Only the part before the style rules is compared exactly, so the style sheet can change
    // without breaking this test.
    EXPECT_EQ(html.substr(0, std::strlen(head)), head);
    EXPECT_NE(html.find("</style>\r\n</head>\r\n<body>\r\n  <table border=\"1\" cellpadding=\"0\" "
                        "cellspacing=\"0\">\r\n"
                        "    <tr>\r\n      <td class=\"header\"><b>Name</b></td>\r\n"),
              std::string::npos);
    EXPECT_NE(html.find("    <tr>\r\n      <td><a href=\"file://a.jpg\">a.jpg</a></td>\r\n      "
                        "<td>2</td>\r\n"),
              std::string::npos);
    // Comment is the last column and this image has none, so the page ends with a filler cell
    // before the closing tags written by the tail.
    EXPECT_TRUE(html.ends_with(
        "      <td>&nbsp;</td>\r\n    </tr>\r\n  </table>\r\n</body>\r\n</html>\r\n"));

    // Only SET NAMES and DROP TABLE come from the head. CREATE TABLE belongs to the table part,
    // which knows the columns, so an export without images has no CREATE TABLE at all.
    std::string sql = Written(kExportSql, table, true);
    EXPECT_TRUE(sql.starts_with(
        "SET NAMES latin1;\r\nDROP TABLE IF EXISTS photo_list;\r\n\r\n"
        "CREATE TABLE photo_list (\r\n  id int(10) unsigned NOT NULL auto_increment,\r\n"
        "  `name` text NULL default NULL,\r\n  `width` text NULL default NULL,\r\n"))
        << sql;
    EXPECT_NE(sql.find("  `comment` text NULL default NULL,\r\n  PRIMARY KEY (id)\r\n) DEFAULT "
                       "CHARSET=latin1;\r\n\r\n"
                       "INSERT INTO photo_list VALUES "
                       "\r\n(1,'a.jpg','2','3','3','3','8','1.1','1','72','72',NULL);\r\n"),
              std::string::npos)
        << sql;
}

TEST(ExportWriters, SlovenianNamesAndCharset) {
    // The language must be set before the table is started and filled, because both the code page
    // and the translated column names are taken from it.
    LanguageScope slovenian(kSlovenian);
    ExportTable table;
    StartExportTable(&table, CodePageOfLanguage(LanguageOffset()));
    AddImage(&table, "/slike/Čebelica.jpg",
             MakeImage(4, 5, "1.2", "Žaba", {{0, "4"}, {50, "4"}, {17, "2005:03:05"}}));
    ASSERT_EQ(table.columns[1], "\x8Airina");  // the EXIF "Širina" shares the frame's column
    EXPECT_EQ(table.columns[3], "\x8Atevilo komponent");
    EXPECT_EQ(*ExportCellText(table, 0, 0), "/slike/\310ebelica.jpg");
    EXPECT_EQ(*ExportCellText(table, 0, 10), "\216aba");
    // Eleven fixed columns plus one each for tags 50 and 17. Tag 0 adds none because its
    // translated name equals that of the frame width.
    EXPECT_EQ(table.columns.size(), 13u);

    std::string html = Written(kExportHtml, table, true);
    // The charset named in the page must agree with the code page of the cell bytes, or a browser
    // would show the wrong letters for the raw 0x8A checked next.
    EXPECT_NE(html.find("charset=windows-1250\" />"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"header\"><b>\x8Atevilo komponent</b></td>"),
              std::string::npos);
    std::string sql = Written(kExportSql, table, true);
    EXPECT_TRUE(sql.starts_with("SET NAMES cp1250;\r\n"));
    EXPECT_NE(sql.find("`sirina` text"), std::string::npos);
    EXPECT_NE(sql.find("`stevilo_komponent` text"), std::string::npos);
    EXPECT_NE(sql.find("`datum_cas` text"), std::string::npos);
    EXPECT_NE(sql.find("`sirina_slike` text"), std::string::npos);
    EXPECT_NE(sql.find(") DEFAULT CHARSET=cp1250;"), std::string::npos);
}

TEST(ExportSql, RepeatedSqlNamesAreMadeDistinct) {
    ExportTable table;
    StartExportTable(&table, kWindows1252);
    // Names that differ on screen can become the same in SQL: "Date/time" and "Date time" both
    // give date_time, so the second gets _2. "ID" clashes with the table's own id key and becomes
    // id_2. An empty name is replaced by c and the column index, here c4.
    table.columns = {"Name", "Date/time", "Date time", "ID", ""};
    table.rows.emplace_back();
    // Only the first cell is stored. The row is shorter than the column list, and the writer has
    // to fill the other four values with NULL.
    StoreExportCell(&table.rows[0], 0, "a.jpg");
    std::string sql = Written(kExportSql, table);
    EXPECT_NE(
        sql.find("  `name` text NULL default NULL,\r\n  `date_time` text NULL default NULL,\r\n"
                 "  `date_time_2` text NULL default NULL,\r\n  `id_2` text NULL default NULL,\r\n"
                 "  `c4` text NULL default NULL,\r\n"),
        std::string::npos)
        << sql;
    EXPECT_NE(sql.find("(1,'a.jpg',NULL,NULL,NULL,NULL);"), std::string::npos);
}

// Many columns of one name (a damaged or crafted EXIF block can give
// thousands) still get the first free number each, in one quick pass.
TEST(ExportSql, ThousandsOfColumnsOfOneNameGetDistinctNumbers) {
    ExportTable table;
    StartExportTable(&table, kWindows1252);
    table.columns.assign(3000, "Make");
    // Traced through: column 0 is make, column 1 make_3, column 2 make_2, and column 3 must skip
    // the taken 3 and get make_4. The remaining columns count up from there, so the last one gets
    // make_3000 and no number is wasted.
    table.columns[1] = "Make_3";  // a name that one of the numbers would give
    table.rows.emplace_back();
    StoreExportCell(&table.rows[0], 0, "a.jpg");
    std::string sql = Written(kExportSql, table);
    for (const char* expected :
         {"`make` text", "`make_3` text", "`make_2` text", "`make_4` text", "`make_3000` text"})
        EXPECT_NE(sql.find(expected), std::string::npos) << expected;
    EXPECT_EQ(sql.find("`make_3001`"), std::string::npos);
    size_t count = 0;
    // The backquote before the name matches only where a quoted name opens, so each column
    // definition is counted once.
    for (size_t at = sql.find("`make"); at != std::string::npos; at = sql.find("`make", at + 1))
        ++count;
    EXPECT_EQ(count, 3000u);
}

// The list export reads each file with the whole marker walk: its JSON of
// every real and fuzz-found file is the one built from each file's walk.
TEST(ExportList, CellsAreTheWholeWalksOnEveryFile) {
    std::vector<std::string> paths;
    for (const std::string& folder :
         {CorpusDir(), std::string(VISTARIUM_SOURCE_DIR) + "/tests/fuzz/seeds/jpeg",
          std::string(VISTARIUM_SOURCE_DIR) + "/tests/fuzz/regressions"}) {
        // The error_code forms turn a missing or unreadable folder into a skipped one, where the
        // plain forms would throw.
        std::error_code failure;
        if (folder.empty() || !std::filesystem::is_directory(folder, failure)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, failure))
            if (entry.is_regular_file()) paths.push_back(entry.path().string());
    }
    // Without the corpus the test is skipped even if the seed folders gave some paths.
    if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    // Directory iteration has no fixed order; sorting makes the row order, and so any difference
    // found, repeatable between runs.
    std::sort(paths.begin(), paths.end());
    ExportTable table;
    StartExportTable(&table, kUtf8);
    std::vector<const char*> names;
    for (const std::string& path : paths) {
        JpegFile* file = CreateJpegFile();
        // The result is not checked on purpose: a file that cannot be read still gets a row in the
        // export, so it needs one here as well.
        ReadJpegInfo(file, path.c_str(), true);
        AddExportImage(&table, path.c_str(), file);
        DestroyJpegFile(file);
        // These pointers refer to strings inside paths, so that vector must not be changed until
        // ExportList has returned.
        names.push_back(path.c_str());
    }
    std::string output = ScratchDir("export-walk") + "/list.json";
    ASSERT_TRUE(ExportList(output.c_str(), names.data(), static_cast<int32_t>(names.size()), true,
                           nullptr, nullptr));
    EXPECT_EQ(ReadTestFile(output), Written(kExportJson, table, true));
}

TEST(ExportSql, LongScriptsAreSplitIntoStatements) {
    ExportTable table;
    StartExportTable(&table, kWindows1252);
    std::string comment(60000, 'q');
    // Forty comments of 60000 bytes come to about 2.4 MB, too much for one statement, and the rows
    // have to be spread over three.
    for (int i = 0; i < 40; ++i)
        AddImage(&table, "a.jpg", MakeImage(1, 1, "", comment.c_str(), {}));
    std::string sql = Written(kExportSql, table);
    size_t statements = 0;
    size_t start = sql.find("INSERT INTO photo_list VALUES \r\n");
    size_t rows = 0;
    while (start != std::string::npos) {
        ++statements;
        // The comments consist only of the letter q, so the first semicolon followed by a line end
        // is sure to be the end of the statement.
        size_t end = sql.find(";\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, kSqlStatementBytes + 64);
        size_t next = sql.find("INSERT INTO photo_list VALUES \r\n", end);
        // Counts rows by the line break and bracket that open them. When there are no more, find
        // returns npos, which is not below end, and the loop stops.
        for (size_t at = sql.find("\r\n(", start); at < end; at = sql.find("\r\n(", at + 1)) ++rows;
        start = next;
    }
    EXPECT_EQ(statements, 3u);
    EXPECT_EQ(rows, 40u);
    // Row numbers run on across statements. Starting again at 1 in each would repeat values of the
    // primary key.
    EXPECT_NE(sql.find("\r\n(40,'a.jpg'"), std::string::npos);
}

// The smallest file these tests need: one component, height 8 and a short scan. The width is the
// only thing that varies, so it tells which file a row came from.
Bytes SmallJpeg(int width) {
    return Join({Soi(), Jfif(), Sof0(width, 8, {{1, 0x11, 0}}), Sos({0x12, 0x34}), Eoi()});
}

// Passed to CancelAt through the user pointer. The export goes on while the number of finished
// images is below stop_at, and calls records each number reported.
struct CancelState {
    int32_t stop_at;
    std::vector<int32_t> calls;
};

// Returning true lets the export go on and false ends it. The expected count is fixed at 10, so
// the callback suits only lists of that length.
bool CancelAt(void* user, int32_t done, int32_t count, const char* path) {
    CancelState* state = static_cast<CancelState*>(user);
    EXPECT_EQ(count, 10);
    EXPECT_NE(path, nullptr);
    state->calls.push_back(done);
    return done < state->stop_at;
}

TEST(ExportList, CancelAfterTheFirstImageWritesOneRow) {
    std::vector<std::string> paths;
    std::string dir = BuildScratchDir("export-cancel");
    for (int i = 0; i < 10; ++i)
        paths.push_back(WriteFileBytes(dir, std::to_string(i) + ".jpg", SmallJpeg(10 + i)));
    std::vector<const char*> pointers;
    // The pointers are taken only after all paths are in place, since a growing vector could move
    // the strings and leave earlier pointers dangling.
    for (const std::string& path : paths) pointers.push_back(path.c_str());
    std::string out = dir + "/export-cancel.txt";
    CancelState state = {1, {}};
    // Cancelling is not a failure: ExportList still returns true and leaves a complete file with
    // the rows done so far.
    ASSERT_TRUE(ExportList(out.c_str(), pointers.data(), 10, true, CancelAt, &state));
    // The callback runs before each image with the number already done. With stop_at 1 the call
    // with 0 goes on, and the call with 1 stops before the second file is added.
    EXPECT_EQ(state.calls, (std::vector<int32_t>{0, 1}));
    std::string text = ReadTestFile(out);
    EXPECT_EQ(text,
              "Name\tWidth\tHeight\tNumber of components\tNumber of "
              "planes\tPrecision\tVersion\tDensity units\t"
              "XDensity\tYDensity\tComment\t\r\n\r\n" +
                  paths[0] + "\t10\t8\t1\t1\t8\t1.2\t1\t72\t72\t\t\r\n");
}

TEST(ExportList, EmptyListsAndUnreadableImages) {
    std::string dir = BuildScratchDir("export-empty");
    // C++ has no arrays of length zero, so one null slot stands in; the count of 0 passed below
    // means it is not used.
    const char* none[] = {nullptr};
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"/empty.txt", ""},
        {"/empty.sql", "SET NAMES latin1;\r\nDROP TABLE IF EXISTS photo_list;\r\n\r\n"},
        {"/empty.csv", "\xEF\xBB\xBF"},
        {"/empty.json", "[]\r\n"},
    };
    // Without images there are no columns either, so the text file is empty, without even a header
    // line. CSV still gets its UTF-8 byte order mark, and JSON an empty array that remains valid.
    for (const auto& c : cases) {
        ASSERT_TRUE(ExportList((dir + c.name).c_str(), none, 0, true, nullptr, nullptr));
        EXPECT_EQ(ReadTestFile(dir + c.name), c.expected);
    }
    ASSERT_TRUE(ExportList((dir + "/empty.htm").c_str(), none, 0, true, nullptr, nullptr));
    EXPECT_TRUE(ReadTestFile(dir + "/empty.htm")
                    .ends_with("cellspacing=\"0\">\r\n  </table>\r\n</body>\r\n</html>\r\n"));

    // A null slot is passed over; a missing file still gives its row.
    std::string missing = dir + "/missing.jpg";
    const char* paths[] = {nullptr, missing.c_str()};
    ASSERT_TRUE(ExportList((dir + "/missing.txt").c_str(), paths, 2, true, nullptr, nullptr));
    // The single row of zeros also shows that the null slot before it gave no row and did not end
    // the loop.
    EXPECT_TRUE(ReadTestFile(dir + "/missing.txt")
                    .ends_with("\r\n\r\n" + missing + "\t0\t0\t0\t0\t0\t\t0\t0\t0\t\t\r\n"));

    EXPECT_FALSE(
        ExportList((dir + "/no/such/folder/list.txt").c_str(), paths, 2, true, nullptr, nullptr));
    // This device can be opened but refuses all written data as if the disk were full, so it
    // checks that a failed write is reported and not just a failed open. It does not exist on
    // every platform, hence the test for it.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(ExportList("/dev/full", paths, 2, true, nullptr, nullptr));
    }
}

TEST(ExportList, FileTypesOfTheSaveDialog) {
    const struct {
        int index;
        bool utf8;
        char separator;
    } cases[] = {
        {1, false, ','}, {2, false, ','}, {3, false, ','}, {4, true, ','}, {5, true, ';'},
        {6, true, ','},  {7, true, ','},  {8, true, ','},  {9, true, ','}, {0, false, ','},
    };
    // Types 4 to 9 ask for UTF-8, while 1 to 3 use the code page of the language. Only type 5
    // changes the separator to a semicolon. Index 0 gives the same options as the first three.
    for (const auto& c : cases) {
        ExportOptions options = ExportOptionsOfFileType(c.index);
        EXPECT_EQ(options.utf8, c.utf8) << c.index;
        EXPECT_EQ(options.separator, c.separator) << c.index;
    }
}

TEST(ExportWriters, CsvQuotingAndJsonEscapes) {
    ExportTable table;
    StartExportTable(&table, kUtf8);
    table.columns = {"Name", "A;B", "Comment", "Other"};
    table.rows.emplace_back();
    ExportRow* row = &table.rows.back();
    StoreExportCell(row, 0, "C:\\a,b.jpg");
    StoreExportCell(row, 1, "say \"hi\"");
    StoreExportCell(row, 2, "x\r\ny\x01\x1F\x7F\t\\/");
    // Storing null leaves the cell missing, which is why JSON has no "Other" key for this row.
    StoreExportCell(row, 3, nullptr);
    table.rows.emplace_back();
    // Storing at column 2 of a new row skips columns 0 and 1, which must then count as missing:
    // JSON leaves out their keys and CSV writes them as empty fields.
    StoreExportCell(&table.rows.back(), 2, "");
    const struct {
        ExportFormat format;
        char separator;
        const char* expected;
    } cases[] = {
        {kExportCsv, ',',
         "Name,A;B,Comment,Other\r\n"
         "\"C:\\a,b.jpg\",\"say \"\"hi\"\"\",\"x\r\ny\x01\x1F\x7F\t\\/\",\r\n"
         ",,,\r\n"},
        {kExportCsv, ';',
         "Name;\"A;B\";Comment;Other\r\n"
         "C:\\a,b.jpg;\"say \"\"hi\"\"\";\"x\r\ny\x01\x1F\x7F\t\\/\";\r\n"
         ";;;\r\n"},
        // A missing cell has no key; an empty one is an empty string.
        {kExportJson, ',',
         "{\r\n  \"SourceFile\": \"C:\\\\a,b.jpg\",\r\n  \"A;B\": \"say \\\"hi\\\"\",\r\n"
         "  \"Comment\": \"x\\r\\ny\\u0001\\u001f\x7F\\t\\\\/\"\r\n},\r\n"
         "{\r\n  \"Comment\": \"\"\r\n}"},
    };
    // CSV quotes a field only if it holds the separator in use, a double quote or a line break, so
    // the path is quoted with a comma and the "A;B" header with a semicolon. JSON names the first
    // column SourceFile, and escapes control characters below 0x20 but leaves 0x7F and the slash
    // alone.
    for (const auto& c : cases) {
        ExportSink sink = {nullptr, {}, false};
        WriteExportTable(&sink, c.format, table, c.separator);
        EXPECT_EQ(sink.pending, c.expected);
    }
}

// A value a spreadsheet would run as a formula gets a single quote in CSV
// only; plain numbers and ordinary text stay as they are, and JSON, HTML,
// SQL and the text file write every value unchanged.
TEST(ExportWriters, CsvGuardsValuesThatReadAsFormulas) {
    const struct {
        const char* value;
        const char* csv;  // the field as CSV writes it with ","
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"=1+2", "'=1+2"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tindented", "'\tindented"},
        {"\r=1", "\"'\r=1\""},
        {"-", "'-"},
        {"+", "'+"},
        {"-.5", "'-.5"},
        {"3.", "3."},
        {"-1.", "'-1."},
        {"1e5", "1e5"},
        {"-1e5", "'-1e5"},
        {"-0.7", "-0.7"},
        {"+3", "+3"},
        {"-12", "-12"},
        {"+0.000", "+0.000"},
        {"1/125", "1/125"},
        {"F2.8", "F2.8"},
        {"Canon EOS 40D", "Canon EOS 40D"},
        {"a=b", "a=b"},
        {" =1", " =1"},
        {"'quoted", "'quoted"},
        {"", ""},
    };
    // A leading =, @, tab or CR gets the guard. A leading sign does too unless digits follow, with
    // at most a point and more digits: "-0.7" stays, while "-.5", "-1." and "-1e5" are guarded.
    // The guard goes on before the CSV quoting, so it ends up inside the double quotes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ExportTable table;
        StartExportTable(&table, kUtf8);
        table.columns = {"Name", "Comment"};
        table.rows.emplace_back();
        StoreExportCell(&table.rows.back(), 0, "a.jpg");
        StoreExportCell(&table.rows.back(), 1, c.value);
        ExportSink csv = {nullptr, {}, false};
        WriteExportTable(&csv, kExportCsv, table, ',');
        EXPECT_EQ(csv.pending, std::string("Name,Comment\r\na.jpg,") + c.csv + "\r\n");
        ExportSink semicolon = {nullptr, {}, false};
        WriteExportTable(&semicolon, kExportCsv, table, ';');
        // The same expected field serves both separators: no value contains a semicolon, and the
        // only one with a comma is quoted anyway for its double quotes.
        EXPECT_EQ(semicolon.pending, std::string("Name;Comment\r\na.jpg;") + c.csv + "\r\n");
        // The other forms hold the value as it is.
        std::string plain = c.value;
        ExportSink tab = {nullptr, {}, false};
        WriteExportTable(&tab, kExportTabText, table);
        EXPECT_NE(tab.pending.find("a.jpg\t" + plain + "\t"), std::string::npos) << tab.pending;
        // Values that none of the forms escapes stand in them as they are.
        if (plain.empty() || plain.find_first_of("\"'\\\t\r<>&") != std::string::npos) continue;
        ExportSink json = {nullptr, {}, false};
        WriteExportTable(&json, kExportJson, table);
        EXPECT_NE(json.pending.find("\"Comment\": \"" + plain + "\""), std::string::npos)
            << json.pending;
        ExportSink html = {nullptr, {}, false};
        WriteExportTable(&html, kExportHtml, table);
        EXPECT_NE(html.pending.find("<td>" + plain + "</td>"), std::string::npos) << html.pending;
        ExportSink sql = {nullptr, {}, false};
        WriteExportTable(&sql, kExportSql, table);
        // Comment is the last column, so its closing quote is followed directly by the bracket
        // that ends the row.
        EXPECT_NE(sql.pending.find(",'" + plain + "')"), std::string::npos) << sql.pending;
    }
}

TEST(ExportWriters, Utf8HtmlLinksAndLineEnds) {
    ExportTable table;
    StartExportTable(&table, kUtf8);
    table.columns = {"Name", "Comment"};
    table.rows.emplace_back();
    StoreExportCell(&table.rows.back(), 0, "Z:\\photos\\\xC4\x8D & a.jpg");
    StoreExportCell(&table.rows.back(), 1, "a\r\nb\rc <d>");
    ExportSink sink = {nullptr, {}, false};
    WriteExportTable(&sink, kExportHtml, table);
    // In a UTF-8 table the target becomes a file URI: backslashes turn into slashes and other
    // bytes are percent-encoded, so the two bytes of the accented letter give %C4%8D and the
    // ampersand %26. The visible text keeps the path as it was, apart from &amp;. A CR is written
    // as &#13; because an HTML parser would turn a raw one into a plain line feed.
    EXPECT_NE(sink.pending.find("      <td><a href=\"file:///Z:/photos/%C4%8D%20%26%20a.jpg\">"
                                "Z:\\photos\\\xC4\x8D &amp; a.jpg</a></td>\r\n"
                                "      <td>a&#13;\nb&#13;c &lt;d&gt;</td>\r\n"),
              std::string::npos)
        << sink.pending;
}

}  // namespace
