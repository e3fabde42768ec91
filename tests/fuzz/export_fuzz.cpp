// Fuzz target of the list export writers (portable engine, Linux only): a
// table of fuzzed column names and cell texts, and an image row of fuzzed
// header and EXIF texts, written in every format and code page; UTF-8
// output must be well-formed UTF-8, JSON free of raw control characters.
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

// Whether bytes is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        unsigned char lead = static_cast<unsigned char>(bytes[i]);
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        if ((length == 3 && value < 0x800) ||
            (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        if (value >= 0xD800 && value <= 0xDFFF) return false;
        i += length;
    }
    return true;
}

// JSON's own line ends are CR LF; any other control character is escaped.
bool JsonHasNoRawControls(const std::string& json) {
    for (size_t i = 0; i < json.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(json[i]);
        if (c == '\r' && i + 1 < json.size() && json[i + 1] == '\n') {
            ++i;
        } else if (c < 0x20) {
            return false;
        }
    }
    return true;
}

void CheckHtmlEscaped(const std::string& text) {
    std::string out;
    AppendHtmlEscaped(&out, text);
    FUZZ_CHECK(out.find_first_of("<>\"") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const CodePage kCodePages[] = {kWindows1252, kWindows1250, kUtf8};
    CodePage code_page = kCodePages[data[0] % 3];
    size_t column_count = 1 + (data[0] / 3) % 16;
    std::vector<std::string> texts = Texts(data + 1, size - 1);

    ExportTable table;
    StartExportTable(&table, code_page);
    size_t next = 0;
    for (size_t i = 0; i < column_count && next < texts.size(); ++i, ++next) {
        std::string name = TextInCodePage(texts[next].c_str(), code_page);
        int32_t column = FindOrAddExportColumn(&table, name);
        FUZZ_CHECK(column >= 0 && static_cast<size_t>(column) < table.columns.size());
        std::string sql = SqlColumnName(name);
        if (code_page != kUtf8) FUZZ_CHECK(sql.size() == name.size());
        FUZZ_CHECK(sql.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") ==
                   std::string::npos);
        CheckHtmlEscaped(name);
    }
    // The rest fill rows of the columns; a text starting with 0x01 is a null cell.
    while (next < texts.size()) {
        table.rows.emplace_back();
        for (size_t column = 0; column < table.columns.size() && next < texts.size();
             ++column, ++next) {
            const std::string& text = texts[next];
            bool null_cell = !text.empty() && text[0] == 1;
            std::string converted = TextInCodePage(text.c_str(), code_page);
            StoreExportCell(&table.rows.back(), static_cast<int32_t>(column),
                            null_cell ? nullptr : converted.c_str());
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
            } else if (!AppendExifEntry(file, static_cast<uint8_t>(texts[i][0]) % kExifTagCount,
                                        copy)) {
                break;
            }
        }
        AddExportImage(&table, texts.back().c_str(), file);
        DestroyJpegFile(file);
    }

    for (int format = kExportTabText; format <= kExportJson; ++format) {
        // CSV and JSON tables are always UTF-8.
        if (ExportFormatIsUtf8Only(static_cast<ExportFormat>(format)) && code_page != kUtf8)
            continue;
        ExportSink sink = {nullptr, std::string(), false};
        WriteExportHead(&sink, static_cast<ExportFormat>(format), code_page);
        WriteExportTable(&sink, static_cast<ExportFormat>(format), table, data[0] & 1 ? ';' : ',');
        WriteExportTail(&sink, static_cast<ExportFormat>(format));
        FUZZ_CHECK(FlushExportSink(&sink));
        FUZZ_CHECK(!table.rows.empty() ? !sink.pending.empty() : true);
        if (code_page == kUtf8) FUZZ_CHECK(IsUtf8(sink.pending));
        if (format == kExportJson) FUZZ_CHECK(JsonHasNoRawControls(sink.pending));
    }
    if (code_page == kUtf8 && !table.rows.empty()) {
        const std::string* path = ExportCellText(table, table.rows.size() - 1, 0);
        if (path) {
            // Only letters, digits, "-._~/:" and percent escapes are left.
            std::string url = FileUrlOfPath(*path);
            for (unsigned char c : url)
                FUZZ_CHECK(c > 0x20 && c < 0x7F && std::strchr("\"<>\\#?&' ", c) == nullptr);
        }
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
