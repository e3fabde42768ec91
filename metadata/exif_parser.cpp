// The EXIF parser: the 0th directory and the Exif sub-directory of an APP1
// block, picked out by the 76-tag catalogue, then the GPS rows (portable
// engine).
//
// The block is held in memory (a segment is at most 65533 bytes) and every
// read goes through a ByteReader bounded by the segment, so a damaged offset,
// count or directory is passed over instead of read.
#include "metadata/exif_parser.h"

#include <cstdlib>
#include <cstring>

#include "base/byte_reader.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/gps_rows.h"
#include "metadata/ifd_walk.h"
#include "metadata/readable_value.h"
#include "metadata/value_text.h"

const uint16_t kExifTags[kExifTagCount] = {
    0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x010A, 0x010D, 0x010E, 0x010F, 0x0110, 0x0112,
    0x0115, 0x011A, 0x011B, 0x011C, 0x0128, 0x0131, 0x0132, 0x013B, 0x013C, 0x013E, 0x0212,
    0x0213, 0x8298, 0x829A, 0x829D, 0x8822, 0x8824, 0x8827, 0x8828, 0x9000, 0x9003, 0x9004,
    0x9101, 0x9102, 0x9201, 0x9202, 0x9203, 0x9204, 0x9205, 0x9206, 0x9207, 0x9208, 0x9209,
    0x920A, 0x9214, 0x927C, 0x9286, 0xA000, 0xA001, 0xA002, 0xA003, 0xA004, 0xA20B, 0xA20C,
    0xA20E, 0xA20F, 0xA210, 0xA214, 0xA215, 0xA217, 0xA300, 0xA301, 0xA302, 0xA401, 0xA402,
    0xA403, 0xA404, 0xA406, 0xA407, 0xA408, 0xA409, 0xA40A, 0xA40B, 0xA40C, 0xA420,
};

namespace {

constexpr size_t kMaxSegmentBytes = 65533;
// Not in the catalogue: its value joins the focal length's readable text.
constexpr uint16_t kFocalLength35Tag = 0xA405;
constexpr int kFocalLengthIndex = 44;
// The value texts of one block stop growing past this many bytes. A real
// block gives far less (a 64 KB maker note is about 256 KB of text), but
// entries may share one value: a few thousand entries over the same 40 KB
// took seconds and half a gigabyte.
constexpr size_t kMaxBlockTextBytes = size_t{1} << 20;

}  // namespace

int ExifEntryNameText(int tag_index) {
    if (tag_index < kExifTagCount) return kTextExifNames + tag_index;
    return kTextGpsNames + (tag_index - kExifTagCount);
}

int ExifTagIndex(uint16_t tag) {
    // The catalogue is sorted by tag number.
    int low = 0, high = kExifTagCount - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (kExifTags[mid] == tag) return mid;
        if (kExifTags[mid] < tag)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

bool AppendExifEntry(JpegFile* file, int tag_index, char* text) {
    if (!text) return false;
    size_t count = static_cast<size_t>(file->exif_entry_count);
    ExifEntry* grown =
        static_cast<ExifEntry*>(std::realloc(file->exif_entries, (count + 1) * sizeof(ExifEntry)));
    if (!grown) {
        std::free(text);
        return false;
    }
    grown[count].tag_index = static_cast<uint8_t>(tag_index);
    grown[count].text = text;
    grown[count].data = nullptr;
    grown[count].data_size = 0;
    file->exif_entries = grown;
    file->exif_entry_count += 1;
    return true;
}

bool ReadExifValue(JpegFile* file, int tag_index, const uint8_t* tiff, size_t tiff_size,
                   bool little_endian, size_t entry_offset, ExifTexts texts) {
    ByteReader reader = {tiff, tiff_size, little_endian};
    IfdEntry entry = {Ifd::Zeroth, 0, 0, 0, entry_offset};
    if (!Read16At(&reader, entry_offset + 2, &entry.type) ||
        !Read32At(&reader, entry_offset + 4, &entry.count))
        return true;
    uint64_t element_size = static_cast<uint64_t>(ExifElementSize(entry.type));
    uint64_t value_offset = 0;
    uint64_t total = 0;
    if (!IfdValueRange(&reader, entry, element_size, &value_offset, &total))
        return true;  // damaged entry: skipped

    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total) + 1));
    if (!bytes) return false;
    const uint8_t* source = tiff + value_offset;
    // Multi-byte elements (the two halves of a rational each) into machine order.
    size_t word = element_size == 2 ? 2 : element_size >= 4 ? 4 : 1;
    for (size_t at = 0; at < total; at += word) {
        if (word == 1) {
            bytes[at] = source[at];
        } else if (word == 2) {
            uint16_t value = Decode16(source + at, little_endian);
            std::memcpy(bytes + at, &value, 2);
        } else {
            uint32_t value = Decode32(source + at, little_endian);
            std::memcpy(bytes + at, &value, 4);
        }
    }
    bytes[total] = 0;
    char* text = nullptr;
    bool as_size = false;
    if (texts == ExifTexts::Readable) {
        bool empty = false;
        text = FormatReadableExifValue(tag_index, entry.type, entry.count, bytes,
                                       static_cast<size_t>(total), little_endian, &as_size, &empty);
        if (empty) {
            std::free(bytes);
            return true;
        }
    }
    if (!text)
        text =
            FormatExifValue(tag_index, entry.type, entry.count, bytes, static_cast<size_t>(total));
    if (!text) {
        std::free(bytes);
        return true;
    }
    if (!AppendExifEntry(file, tag_index, text)) {
        std::free(bytes);
        return false;
    }
    if (as_size) {
        // The data display shows these bytes on a double click of the row.
        ExifEntry& added = file->exif_entries[file->exif_entry_count - 1];
        added.data = bytes;
        added.data_size = static_cast<uint32_t>(total);
    } else {
        std::free(bytes);
    }
    return true;
}

namespace {

// The focal length's readable text with the 35 mm equivalent the Exif
// sub-directory states (a SHORT of millimetres; 0 means unknown).
void JoinFocalLength35(JpegFile* file, const ByteReader* reader, const IfdEntry& entry) {
    uint16_t millimetres = 0;
    if (entry.type != ExifShort || entry.count != 1 ||
        !Read16At(reader, entry.at + 8, &millimetres) || millimetres == 0)
        return;
    for (int32_t i = 0; i < file->exif_entry_count; ++i) {
        ExifEntry& focal = file->exif_entries[i];
        if (focal.tag_index != kFocalLengthIndex) continue;
        char* joined = AppendFocalLength35(focal.text, millimetres);
        if (!joined) return;
        std::free(focal.text);
        focal.text = joined;
    }
}

}  // namespace

bool ParseExifData(JpegFile* file, const uint8_t* block, size_t size) {
    return ParseExifDataWith(file, block, size, ExifTexts::Original);
}

bool ParseReadableExifData(JpegFile* file, const uint8_t* block, size_t size) {
    return ParseExifDataWith(file, block, size, ExifTexts::Readable);
}

bool ParseExifDataWith(JpegFile* file, const uint8_t* block, size_t size, ExifTexts texts) {
    // Two pad bytes after "Exif", then the 8-byte TIFF header at the base.
    if (size < 10) {
        file->error = FileReadError;
        return false;
    }
    const uint8_t* tiff = block + 2;
    size_t tiff_size = size - 2;
    ByteReader reader = {};
    uint32_t first_directory = 0;
    TiffHeader header = ReadTiffHeader(tiff, tiff_size, &reader, &first_directory);
    if (header != TiffHeader::Valid) {
        file->error = header == TiffHeader::BadMagic ? BadExifVersion : BadExifHeader;
        return false;
    }
    // The 0th directory, then the Exif sub-directory it points to, then the
    // GPS directory, whose rows follow; the pointers themselves are no rows.
    size_t text_bytes = 0;
    GpsEntries gps;
    ClearGpsEntries(&gps);
    IfdEntry focal_length_35 = {};
    bool whole =
        WalkIfds(&reader, first_directory, kIfdMain | IfdBit(Ifd::Gps), [&](const IfdEntry& entry) {
            if (entry.ifd == Ifd::Gps) {
                NoteGpsEntry(&gps, entry.tag, entry.at);
                return true;
            }
            if (IsIfdPointer(entry.tag, entry.ifd)) return true;
            if (entry.ifd == Ifd::Exif && entry.tag == kFocalLength35Tag && focal_length_35.at == 0)
                focal_length_35 = entry;
            int index = ExifTagIndex(entry.tag);
            if (index < 0) return true;
            int32_t before = file->exif_entry_count;
            ReadExifValue(file, index, tiff, tiff_size, reader.little_endian,
                          static_cast<size_t>(entry.at), texts);
            if (file->exif_entry_count > before)
                text_bytes += std::strlen(file->exif_entries[before].text);
            return text_bytes <= kMaxBlockTextBytes;
        });
    // A walk ended by the text limit leaves the GPS rows out as well.
    if (!whole && text_bytes > kMaxBlockTextBytes) return true;
    if (texts == ExifTexts::Readable && focal_length_35.at != 0)
        JoinFocalLength35(file, &reader, focal_length_35);
    // A photo may carry more than one EXIF block, and the rows of each are
    // shown in turn: the position and the altitude are the first block's
    // that states them, so a later block without GPS takes no position away.
    GpsFix fix = {};
    for (const GpsRowText& row : GpsRows(&reader, gps, &fix))
        if (!AppendExifEntry(file, kExifTagCount + row.row, DuplicateText(row.text.c_str()))) break;
    if (fix.has_position && !file->gps.has_position) {
        file->gps.has_position = 1;
        file->gps.latitude = fix.latitude;
        file->gps.longitude = fix.longitude;
    }
    if (fix.has_altitude && !file->gps.has_altitude) {
        file->gps.has_altitude = 1;
        file->gps.altitude = fix.altitude;
    }
    return true;
}

bool ParseExifBlock(JpegFile* file, std::FILE* stream, int32_t size) {
    if (size < 0) size = 0;
    size_t want =
        static_cast<size_t>(size) < kMaxSegmentBytes ? static_cast<size_t>(size) : kMaxSegmentBytes;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(want + 1));
    if (!block) return true;  // nothing read: like a missing value, the block is skipped
    size_t got = std::fread(block, 1, want, stream);
    bool ok = ParseExifData(file, block, got);
    std::free(block);
    return ok;
}
