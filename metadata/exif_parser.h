// The EXIF parser: the TIFF-structured block of an APP1 segment turned into
// ExifEntry rows of the 76-tag catalogue (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "codec/jpeg_file.h"
#include "metadata/readable_value.h"

constexpr int kExifTagCount = 76;
// Display name of catalogue entry i: text kTextExifNames + i (base/text_ids.h).

// The catalogue's tag numbers in catalogue order.
extern const uint16_t kExifTags[kExifTagCount];

// Catalogue index of a tag, or -1 when it is not shown.
int ExifTagIndex(uint16_t tag);
// The display name text of an entry's tag index: the catalogue's, or a GPS
// row's after it (metadata/gps_rows.h).
int ExifEntryNameText(int tag_index);

// Parses the block that follows the four bytes "Exif" of an APP1 segment:
// size bytes (the two pad bytes, then the TIFF header and directories; the
// rest of the segment). Every offset is checked against these bytes. Appends
// entries; on a damaged header sets error 11, 8 or 9 and returns false.
// After the entries of the 0th directory and the Exif sub-directory come
// the GPS rows (metadata/gps_rows.h), and file->gps is filled.
bool ParseExifData(JpegFile* file, const uint8_t* block, size_t size);
// The same with the readable value texts (metadata/readable_value.h).
bool ParseReadableExifData(JpegFile* file, const uint8_t* block, size_t size);
bool ParseExifDataWith(JpegFile* file, const uint8_t* block, size_t size, ExifTexts texts);

inline ExifBlockParser ExifParserFor(ExifTexts texts) {
    return texts == ExifTexts::Readable ? ParseReadableExifData : ParseExifData;
}

// The marker walk and the header read with the EXIF block parsed or left alone.
inline bool ReadMarkers(JpegFile* file, std::FILE* stream, bool parse_exif, bool parse_huffman) {
    return ReadMarkers(file, stream, parse_exif ? ParseExifData : nullptr, parse_huffman);
}
inline bool ReadJpegInfo(JpegFile* file, const char* path, bool parse_exif,
                         ExifTexts texts = ExifTexts::Original) {
    return ReadJpegInfo(file, path, parse_exif ? ExifParserFor(texts) : nullptr);
}

// The same from a stream standing just after "Exif", with size the bytes left
// in the segment. Reads at most those bytes (a segment holds at most 65533).
bool ParseExifBlock(JpegFile* file, std::FILE* stream, int32_t size);

// Appends one entry and takes ownership of text (allocated with std::malloc).
// Does nothing and returns false when text is null or memory is short (the
// text is then released).
bool AppendExifEntry(JpegFile* file, int tag_index, char* text);

// Reads the value of the 12-byte directory entry at entry_offset of the TIFF
// data (tiff, tiff_size) in the given byte order, formats it and appends the
// entry. A value outside the data, a count whose size overflows or a type
// without element size gives no entry. False only when memory is short.
// With readable texts, an Undefined value shown as its size keeps its
// bytes in the entry's data.
bool ReadExifValue(JpegFile* file, int tag_index, const uint8_t* tiff, size_t tiff_size,
                   bool little_endian, size_t entry_offset, ExifTexts texts = ExifTexts::Original);
