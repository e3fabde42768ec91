// Fuzz target of the list export writers (portable engine, Linux only): a
// table of fuzzed column names and cell texts, and an image row of fuzzed
// header and EXIF texts, written in the three formats and both code pages.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/checked_writer.h"
#include "fuzz/fuzz_support.h"
#include "base/codepage.h"
#include "metadata/export_table.h"
#include "metadata/export_writer.h"
#include "metadata/exif_parser.h"
#include "codec/jpeg_file.h"

namespace {

// The input after its first byte, cut at zero bytes into texts.
std::vector<std::string> Texts(const uint8_t* data, size_t size) {
    std::vector<std::string> texts;
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            texts.push_back(text);
            text.clear();
        } else {
            text += static_cast<char>(data[i]);
        }
    }
    texts.push_back(text);
    return texts;
}

void CheckHtmlEscaped(const std::string& text) {
    std::string out;
    AppendHtmlEscaped(&out, text);
    FUZZ_CHECK(out.find_first_of("<>\"") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    CodePage code_page = data[0] & 1 ? kWindows1250 : kWindows1252;
    size_t column_count = 1 + (data[0] >> 1) % 16;
    std::vector<std::string> texts = Texts(data + 1, size - 1);

    ExportTable table;
    StartExportTable(&table, code_page);
    size_t next = 0;
    for (size_t i = 0; i < column_count && next < texts.size(); ++i, ++next) {
        std::string name = TextInCodePage(texts[next].c_str(), code_page);
        int32_t column = FindOrAddExportColumn(&table, name);
        FUZZ_CHECK(column >= 0 && static_cast<size_t>(column) < table.columns.size());
        std::string sql = SqlColumnName(name);
        FUZZ_CHECK(sql.size() == name.size());
        FUZZ_CHECK(sql.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos);
        CheckHtmlEscaped(name);
    }
    // The rest fill rows of the columns; a text starting with 0x01 is a null cell.
    while (next < texts.size()) {
        table.rows.emplace_back();
        for (size_t column = 0; column < table.columns.size() && next < texts.size(); ++column, ++next) {
            const std::string& text = texts[next];
            bool null_cell = !text.empty() && text[0] == 1;
            std::string converted = TextInCodePage(text.c_str(), code_page);
            StoreExportCell(&table.rows.back(), static_cast<int32_t>(column), null_cell ? nullptr : converted.c_str());
        }
    }

    // An image row: the texts as path, JFIF version, comment and EXIF values.
    JpegFile* file = CreateJpegFile();
    if (file) {
        file->width = static_cast<int32_t>(size);
        file->height = -static_cast<int32_t>(size);
        std::strncpy(file->jfif_version, texts[0].c_str(), sizeof file->jfif_version - 1);
        for (size_t i = 1; i < texts.size() && i < 80; ++i) {
            if (texts[i].empty()) continue;
            char* copy = static_cast<char*>(std::malloc(texts[i].size() + 1));
            if (!copy) break;
            std::memcpy(copy, texts[i].c_str(), texts[i].size() + 1);
            if (i == 1) {
                file->comment = copy;
            } else if (!AppendExifEntry(file, static_cast<uint8_t>(texts[i][0]) % kExifTagCount, copy)) {
                break;
            }
        }
        AddExportImage(&table, texts.back().c_str(), file);
        DestroyJpegFile(file);
    }

    for (int format = kExportTabText; format <= kExportSql; ++format) {
        ExportSink sink = {nullptr, std::string(), false};
        WriteExportHead(&sink, static_cast<ExportFormat>(format), code_page);
        WriteExportTable(&sink, static_cast<ExportFormat>(format), table);
        WriteExportTail(&sink, static_cast<ExportFormat>(format));
        FUZZ_CHECK(FlushExportSink(&sink));
        FUZZ_CHECK(!table.rows.empty() ? !sink.pending.empty() : true);
    }
    // The same through a stream.
    const std::string& path = FuzzPath("export.sql");
    CheckedWriter out;
    if (OpenCheckedWriter(&out, path.c_str())) {
        ExportSink sink = {&out, std::string(), false};
        WriteExportHead(&sink, kExportSql, code_page);
        WriteExportTable(&sink, kExportSql, table);
        WriteExportTail(&sink, kExportSql);
        FUZZ_CHECK(FlushExportSink(&sink));
        FUZZ_CHECK(CloseCheckedWriter(&out, false));
    }
    ExportFormatOfPath(texts.back().c_str());
    return 0;
}
