// Fuzz target of the image information (portable engine, Linux only): the
// whole read of a file with EXIF parsing, as the pane does it, and the pane's
// rows in both languages.
#include <cstdint>
#include <cstring>

#include "base/texts.h"
#include "fuzz/fuzz_support.h"
#include "metadata/exif_parser.h"
#include "metadata/gps_rows.h"
#include "metadata/info_rows.h"
#include "codec/jpeg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzPath("info.jpg");
    if (!WriteFuzzFile(path, data, size)) return 0;

    JpegFile* file = CreateJpegFile();
    if (!file) return 0;
    // A damaged EXIF header leaves its code with the walk's success, so
    // only a failed walk is sure to leave one.
    bool ok = ReadJpegInfo(file, path.c_str(), true);
    FUZZ_CHECK(ok || file->error != NoError);
    FUZZ_CHECK(file->exif_entry_count >= 0);
    for (int32_t i = 0; i < file->exif_entry_count; ++i) {
        const ExifEntry& entry = file->exif_entries[i];
        FUZZ_CHECK(entry.tag_index < kExifTagCount + kGpsRowCount);
        FUZZ_CHECK(entry.text && entry.text[0]);
    }
    if (file->has_frame) FUZZ_CHECK(file->component_count >= 1 && file->component_count <= 4);
    FUZZ_CHECK(std::memchr(file->jfif_version, 0, sizeof file->jfif_version));
    // A second read on a fresh record gives the same answer (a record is
    // for one operation: a reset keeps the EXIF entries).
    int32_t first_error = file->error;
    int32_t first_count = file->exif_entry_count;
    DestroyJpegFile(file);
    file = CreateJpegFile();
    if (!file) return 0;
    ReadJpegInfo(file, path.c_str(), true);
    FUZZ_CHECK(file->error == first_error && file->exif_entry_count == first_count);
    DestroyJpegFile(file);

    const int languages[2] = {kEnglish, kSlovenian};
    for (int language : languages) {
        int error = -1;
        // The Slovenian rows with the readable texts, the English ones without.
        ExifTexts texts = language == kSlovenian ? ExifTexts::Readable : ExifTexts::Original;
        std::vector<InfoRow> rows =
            BuildInfoRows(path.c_str(), true, true, language, &error, texts);
        FUZZ_CHECK(error == first_error);
        FUZZ_CHECK(!rows.empty());
        for (const InfoRow& row : rows) {
            FUZZ_CHECK(row.parameter.size() < 4096);
            FUZZ_CHECK(row.data.empty() || texts == ExifTexts::Readable);
        }
    }
    std::vector<InfoRow> image_only = BuildInfoRows(path.c_str(), true, false, kEnglish);
    std::vector<InfoRow> exif_only = BuildInfoRows(path.c_str(), false, true, kEnglish);
    (void)image_only;
    (void)exif_only;
    return 0;
}
