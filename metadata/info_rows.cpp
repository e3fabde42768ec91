// The rows of the information pane for one image (portable engine).
#include "metadata/info_rows.h"

#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/exif_parser.h"
#include "metadata/gps_rows.h"
#include "codec/jpeg_file.h"
#include "metadata/value_text.h"

namespace {

// The parameter text is looked up in the language set at the time of the call, so the caller sets
// the language first. value must not be null, since a std::string is built from it.
void AddRow(std::vector<InfoRow>* rows, int text, const char* value) {
    rows->push_back({LoadText(text), value});
}

void AddNumberRow(std::vector<InfoRow>* rows, int text, int32_t value) {
    AddRow(rows, text, IntToText(value).c_str());
}

// Frame and JFIF rows appear only when the file had those parts, so the number of rows varies
// between images.
void AddImageRows(std::vector<InfoRow>* rows, const JpegFile* file) {
    if (file->has_frame) {
        AddNumberRow(rows, kTextWidth, file->width);
        AddNumberRow(rows, kTextHeight, file->height);
        AddNumberRow(rows, kTextComponents, file->component_count);
        AddNumberRow(rows, kTextPlanes, file->plane_count);
        AddNumberRow(rows, kTextPrecision, file->precision);
    }
    if (file->has_jfif) {
        AddRow(rows, kTextJfifVersion, file->jfif_version);
        AddNumberRow(rows, kTextDensityUnits, file->density_units);
        AddNumberRow(rows, kTextXDensity, file->x_density);
        AddNumberRow(rows, kTextYDensity, file->y_density);
    }
    if (file->comment && file->comment[0]) AddRow(rows, kTextComment, file->comment);
}

}  // namespace

// The language offset is shared state: it is switched for the lookups and put back before
// returning. *gps is cleared ahead of the early return, so a caller never keeps the position of a
// previous image; it stays cleared for a file with an error.
std::vector<InfoRow> InfoRowsOfFile(const JpegFile* file, bool show_image_data, bool show_metadata,
                                    int language, GpsFix* gps) {
    std::vector<InfoRow> rows;
    if (gps) *gps = GpsFix{};
    if (!show_image_data && !show_metadata) return rows;
    int saved_language = LanguageOffset();
    SetLanguageOffset(language);
    if (file->error != NoError) {
        // An error with no text of its own has number 0 and shows an empty value beside the error
        // label.
        int number = ErrorTextNumber(file->error);
        rows.push_back({LoadText(kTextError), number ? LoadText(number) : ""});
    } else {
        if (show_image_data) AddImageRows(&rows, file);
        // The separator depends only on the two flags, so it is present even when one of the
        // groups has no rows.
        if (show_image_data && show_metadata) rows.push_back({"", ""});
        if (show_metadata) {
            // The names are looked up here, in the language of this call, while entry.text was
            // made when the file was read. An entry without data gives an empty byte vector,
            // whatever its data_size says.
            for (int32_t i = 0; i < file->exif_entry_count; ++i) {
                const ExifEntry& entry = file->exif_entries[i];
                rows.push_back({LoadText(ExifEntryNameText(entry.tag_index)), entry.text,
                                std::vector<uint8_t>(
                                    entry.data, entry.data + (entry.data ? entry.data_size : 0))});
            }
            if (gps) *gps = file->gps;
        }
    }
    SetLanguageOffset(saved_language);
    return rows;
}

std::vector<InfoRow> BuildInfoRows(const char* path, bool show_image_data, bool show_metadata,
                                   int language, int* error_code, ExifTexts texts, GpsFix* gps) {
    std::vector<InfoRow> rows;
    if (error_code) *error_code = NoError;
    if (gps) *gps = GpsFix{};
    if (!path || !path[0] || (!show_image_data && !show_metadata)) return rows;
    JpegFile* file = CreateJpegFile();
    if (!file) return rows;
    // The value texts made while the block is read (GPS references, sizes)
    // are in the rows' language too.
    int saved_language = LanguageOffset();
    SetLanguageOffset(language);
    ReadJpegInfo(file, path, show_metadata, texts);
    // Restored before the rows are made, because InfoRowsOfFile saves and sets the language for
    // itself.
    SetLanguageOffset(saved_language);
    if (error_code) *error_code = file->error;
    // The rows hold their own copies of the texts and bytes, so the file can be destroyed right
    // after this. The error code is taken from it before that too.
    rows = InfoRowsOfFile(file, show_image_data, show_metadata, language, gps);
    DestroyJpegFile(file);
    return rows;
}
