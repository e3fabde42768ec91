// The EXIF parser: the 0th directory and the Exif sub-directory of an APP1
// block, picked out by the 76-tag catalogue (portable engine).
//
// The block is held in memory (a segment is at most 65533 bytes) and every
// read goes through a ByteReader bounded by the segment, so a damaged offset,
// count or directory is passed over instead of read.
#include "metadata/exif_parser.h"

#include <cstdlib>
#include <cstring>

#include "base/byte_reader.h"
#include "metadata/gps_rows.h"
#include "metadata/readable_value.h"
#include "metadata/value_text.h"

const uint16_t kExifTags[kExifTagCount] = {
    0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x010A, 0x010D, 0x010E, 0x010F, 0x0110, 0x0112, 0x0115, 0x011A,
    0x011B, 0x011C, 0x0128, 0x0131, 0x0132, 0x013B, 0x013C, 0x013E, 0x0212, 0x0213, 0x8298, 0x829A, 0x829D,
    0x8822, 0x8824, 0x8827, 0x8828, 0x9000, 0x9003, 0x9004, 0x9101, 0x9102, 0x9201, 0x9202, 0x9203, 0x9204,
    0x9205, 0x9206, 0x9207, 0x9208, 0x9209, 0x920A, 0x9214, 0x927C, 0x9286, 0xA000, 0xA001, 0xA002, 0xA003,
    0xA004, 0xA20B, 0xA20C, 0xA20E, 0xA20F, 0xA210, 0xA214, 0xA215, 0xA217, 0xA300, 0xA301, 0xA302, 0xA401,
    0xA402, 0xA403, 0xA404, 0xA406, 0xA407, 0xA408, 0xA409, 0xA40A, 0xA40B, 0xA40C, 0xA420,
};

namespace {

constexpr uint16_t kExifPointerTag = 0x8769;
constexpr uint16_t kGpsPointerTag = 0x8825;
// Not in the catalogue: its value joins the focal length's readable text.
constexpr uint16_t kFocalLength35Tag = 0xA405;
constexpr int kFocalLengthIndex = 44;
constexpr size_t kMaxSegmentBytes = 65533;
// The value texts of one block stop growing past this many bytes. A real
// block gives far less (a 64 KB maker note is about 256 KB of text), but
// entries may share one value: a few thousand entries over the same 40 KB
// took seconds and half a gigabyte.
constexpr size_t kMaxBlockTextBytes = size_t{1} << 20;

}  // namespace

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
    ExifEntry* grown = static_cast<ExifEntry*>(std::realloc(file->exif_entries, (count + 1) * sizeof(ExifEntry)));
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
    uint16_t type = 0;
    uint32_t count = 0;
    if (!Read16At(&reader, entry_offset + 2, &type) || !Read32At(&reader, entry_offset + 4, &count))
        return true;
    uint64_t element_size = static_cast<uint64_t>(ExifElementSize(type));
    uint64_t total = element_size * count;  // at most 8 * (2^32 - 1): no overflow in 64 bits
    if (total == 0) return true;
    uint64_t value_offset = entry_offset + 8;
    if (total > 4) {
        uint32_t offset = 0;
        Read32At(&reader, entry_offset + 8, &offset);
        value_offset = offset;
    }
    if (!ByteRangeInside(&reader, value_offset, total)) return true;  // damaged entry: skipped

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
        text = FormatReadableExifValue(tag_index, type, count, bytes, static_cast<size_t>(total),
                                       little_endian, &as_size, &empty);
        if (empty) {
            std::free(bytes);
            return true;
        }
    }
    if (!text) text = FormatExifValue(tag_index, type, count, bytes, static_cast<size_t>(total));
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
        ExifEntry& entry = file->exif_entries[file->exif_entry_count - 1];
        entry.data = bytes;
        entry.data_size = static_cast<uint32_t>(total);
    } else {
        std::free(bytes);
    }
    return true;
}

namespace {

// The focal length's readable text with the 35 mm equivalent the Exif
// sub-directory states (a SHORT of millimetres; 0 means unknown).
void JoinFocalLength35(JpegFile* file, const ByteReader* reader, uint64_t entry) {
    uint16_t type = 0, millimetres = 0;
    uint32_t count = 0;
    if (!Read16At(reader, entry + 2, &type) || !Read32At(reader, entry + 4, &count)) return;
    if (type != ExifShort || count != 1 || !Read16At(reader, entry + 8, &millimetres) ||
        millimetres == 0)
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
    bool little_endian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little_endian = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little_endian = false;
    else {
        file->error = BadExifHeader;
        return false;
    }
    ByteReader reader = {tiff, tiff_size, little_endian};
    uint16_t magic = 0;
    Read16At(&reader, 2, &magic);
    if (magic != 42) {
        file->error = BadExifVersion;
        return false;
    }
    uint32_t first_directory = 0;
    Read32At(&reader, 4, &first_directory);

    // The 0th directory, then the Exif sub-directory it points to, then
    // the GPS directory; none is entered twice.
    uint32_t directories[3] = {first_directory, 0, 0};
    GpsEntries gps;
    ClearGpsEntries(&gps);
    uint64_t focal_length_35 = 0;
    size_t text_bytes = 0;
    for (int pass = 0; pass < 3; ++pass) {
        uint32_t directory = directories[pass];
        if (directory == 0) continue;
        bool again = false;
        for (int earlier = 0; earlier < pass; ++earlier)
            again = again || directories[earlier] == directory;
        if (again) continue;
        uint16_t entries = 0;
        if (!Read16At(&reader, directory, &entries)) continue;  // directory outside the segment
        for (uint32_t i = 0; i < entries; ++i) {
            uint64_t entry = uint64_t(directory) + 2 + 12 * uint64_t(i);
            if (!ByteRangeInside(&reader, entry, 12))
                break;  // the rest of the directory is missing
            uint16_t tag = 0;
            Read16At(&reader, entry, &tag);
            if (pass == 2) {
                NoteGpsEntry(&gps, tag, entry);
                continue;
            }
            if (pass == 0 && (tag == kExifPointerTag || tag == kGpsPointerTag)) {
                Read32At(&reader, entry + 8, &directories[tag == kExifPointerTag ? 1 : 2]);
                continue;
            }
            if (pass == 1 && tag == kFocalLength35Tag && focal_length_35 == 0)
                focal_length_35 = entry;
            int index = ExifTagIndex(tag);
            if (index < 0) continue;
            int32_t before = file->exif_entry_count;
            ReadExifValue(file, index, tiff, tiff_size, little_endian, static_cast<size_t>(entry),
                          texts);
            if (file->exif_entry_count > before)
                text_bytes += std::strlen(file->exif_entries[before].text);
            if (text_bytes > kMaxBlockTextBytes) return true;
        }
    }
    if (texts == ExifTexts::Readable && focal_length_35 != 0)
        JoinFocalLength35(file, &reader, focal_length_35);
    AppendGpsRows(file, &reader, gps);
    return true;
}

bool ParseExifBlock(JpegFile* file, std::FILE* stream, int32_t size) {
    if (size < 0) size = 0;
    size_t want = static_cast<size_t>(size) < kMaxSegmentBytes ? static_cast<size_t>(size) : kMaxSegmentBytes;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(want + 1));
    if (!block) return true;  // nothing read: like a missing value, the block is skipped
    size_t got = std::fread(block, 1, want, stream);
    bool ok = ParseExifData(file, block, got);
    std::free(block);
    return ok;
}
