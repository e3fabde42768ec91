// Fuzz target for the EXIF block transfer and the export writers (portable
// engine, Linux only). Checks that a block saved from any image and put back
// gives the image again whenever the EXIF segment lies wholly in the file,
// that a replaced image holds the new block where the search finds it, and
// that the writers and the code page conversion take any bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "metadata/exif_transfer.h"
#include "metadata/export_writer.h"
#include "codec/jpeg_file.h"

namespace {

std::string TempPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vistarium-fuzz-" +
           std::to_string(getpid()) + "-" + name;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return bytes;
    int c;
    while ((c = std::fgetc(in)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    return bytes;
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
}

void CheckTransfer(const uint8_t* data, size_t size) {
    std::string image = TempPath("in.jpg");
    std::string xif = TempPath("block.xif");
    std::string out = TempPath("out.jpg");
    WriteAll(image, data, size);
    JpegFile* file = CreateJpegFile();
    if (!file) return;

    // Save, then put the same block back.
    std::FILE* stream = OpenJpeg(file, image.c_str());
    int32_t offset = 0, length = 0;
    bool found = stream && FindSegment(file, stream, 0x1E1, &offset, &length);
    if (stream) std::fclose(stream);
    if (SaveExifToFile(file, image.c_str(), xif.c_str())) {
        if (!found) std::abort();
        // The replace writes the identifier as "Exif", 0, 0; a segment with
        // other bytes after "Exif" comes back with those two bytes cleared.
        bool whole = static_cast<size_t>(offset) + static_cast<size_t>(length) <= size;
        bool zero_pad = whole && data[offset - 2] == 0 && data[offset - 1] == 0;
        if (whole && zero_pad &&
            ReplaceExifFromFile(file, image.c_str(), out.c_str(), xif.c_str())) {
            std::vector<uint8_t> again = ReadAll(out);
            if (again != std::vector<uint8_t>(data, data + size)) std::abort();
        }
    }

    // A new block: the search in the output finds exactly it.
    const uint8_t block[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0xFF, 0xE1};
    if (ReplaceExifFromMemory(file, image.c_str(), out.c_str(), block, sizeof block)) {
        stream = OpenJpeg(file, out.c_str());
        if (!stream) std::abort();
        if (!FindSegment(file, stream, 0x1E1, &offset, &length) || length != sizeof block)
            std::abort();
        std::fclose(stream);
        std::vector<uint8_t> replaced = ReadAll(out);
        for (size_t i = 0; i < sizeof block; ++i) {
            if (replaced[static_cast<size_t>(offset) + i] != block[i]) std::abort();
        }
    }
    DestroyJpegFile(file);
    std::remove(image.c_str());
    std::remove(xif.c_str());
    std::remove(out.c_str());
}

// The bytes, split at their zero bytes, as column names and cells.
void CheckWriters(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            texts.emplace_back();
        } else {
            texts.back() += static_cast<char>(data[i]);
        }
    }
    for (CodePage code_page : {kWindows1250, kWindows1252}) {
        ExportTable table;
        StartExportTable(&table, code_page);
        size_t columns = texts.size() / 2 + 1;
        for (size_t i = 0; i < columns; ++i) {
            FindOrAddExportColumn(&table, TextInCodePage(texts[i].c_str(), code_page));
        }
        table.rows.emplace_back();
        for (size_t i = columns; i < texts.size(); ++i) {
            StoreExportCell(&table.rows.back(), static_cast<int32_t>(i - columns),
                            texts[i].empty() ? nullptr : texts[i].c_str());
        }
        for (ExportFormat format : {kExportTabText, kExportHtml, kExportSql}) {
            ExportSink sink = {nullptr, {}, false};
            WriteExportHead(&sink, format, code_page);
            WriteExportTable(&sink, format, table);
            WriteExportTail(&sink, format);
            if (format == kExportSql) {
                for (const std::string& name : table.columns) {
                    for (char c : SqlColumnName(name)) {
                        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
                            std::abort();
                    }
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckTransfer(data, size);
    CheckWriters(data, size);
    return 0;
}
