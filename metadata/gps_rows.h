// The GPS rows of an EXIF block: position, altitude, time, speed, direction,
// datum and method from the GPS directory, as numbered rows after the
// catalogue's, and the position as numbers for the export and the map
// (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <vector>

#include "base/byte_reader.h"
#include "codec/jpeg_file.h"

// The rows, in the order shown. The parser appends them as ExifEntry rows
// of tag index kExifTagCount + row; their names are the texts kTextGpsNames + row
// (base/text_ids.h).
enum GpsRow : int {
    kGpsVersionRow = 0,
    kGpsLatitudeRow,
    kGpsLongitudeRow,
    kGpsAltitudeRow,
    kGpsTimeRow,
    kGpsDateRow,
    kGpsSpeedRow,
    kGpsDirectionRow,
    kGpsDatumRow,
    kGpsMethodRow,
    kGpsRowCount,
};

// The GPS directory's tags of the rows (0x0000 to 0x001F).
constexpr int kGpsTagLimit = 32;

// The entries of one GPS directory met by the walk: where each tag's entry
// stands in the TIFF data (the first entry of a tag counts).
struct GpsEntries {
    uint64_t at[kGpsTagLimit];
    bool seen[kGpsTagLimit];
};

void ClearGpsEntries(GpsEntries* entries);
// Notes the directory entry at offset at with the given tag.
void NoteGpsEntry(GpsEntries* entries, uint16_t tag, uint64_t at);

struct GpsRowText {
    int row;  // GpsRow
    std::string text;
};

// The GPS rows that the noted entries give, in row order (a value that
// cannot be read, or a rational with a zero denominator, gives no row), and
// the position they state in *fix.
std::vector<GpsRowText> GpsRows(const ByteReader* tiff, const GpsEntries& entries, GpsFix* fix);

// The OpenStreetMap page of a position, marked, at zoom 16.
std::string OpenStreetMapUrl(double latitude, double longitude);

// A signed decimal number with up to `decimals` decimals, trailing zeros
// dropped ("46.0569444", "-12.5", "0"): the export's GPS cells.
std::string DecimalText(double value, int decimals);
