// The rows of the information pane: header data and EXIF entries of one
// image as (parameter, value) pairs, shared by the pane and the command line
// (portable engine).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/jpeg_file.h"
#include "metadata/readable_value.h"

struct InfoRow {
    std::string parameter;      // UTF-8 text of the program
    std::string value;          // UTF-8, or an EXIF text's bytes as they stand in the file
    std::vector<uint8_t> data;  // the value's bytes when value is their size (readable texts)
};

// Reads the image and returns its rows in the pane's order, texts in the
// language of offset language (kEnglish or kSlovenian). A failed read gives
// the single error row; with both groups on, an empty row separates them.
// Empty when the path is empty or both groups are off. error_code, when
// given, receives the read's JpegError code (0 when the rows are the image's).
// The rows are those of the whole marker walk (ReadJpegInfo): every byte of
// a scan is searched for the marker that ends it, so that a damaged scan
// reads as damaged here as everywhere else.
// texts chooses the EXIF value texts; gps, when given, receives the position
// the GPS directory states (cleared when the EXIF group is off).
std::vector<InfoRow> BuildInfoRows(const char* path, bool show_image_data, bool show_metadata,
                                   int language, int* error_code = nullptr,
                                   ExifTexts texts = ExifTexts::Original, GpsFix* gps = nullptr);

// The same rows of a file already read with ReadJpegInfo (its EXIF parsed
// when show_metadata is set): a caller that reads many files can read them
// on several threads and make the rows on one.
std::vector<InfoRow> InfoRowsOfFile(const JpegFile* file, bool show_image_data, bool show_metadata,
                                    int language, GpsFix* gps = nullptr);
