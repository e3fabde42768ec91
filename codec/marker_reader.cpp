// The marker walk over a JPEG file and the segment search (portable engine).
//
// Both step through the segments with the same reader of segment headers and
// read through a JpegStream so that the pass over the entropy-coded data
// scans a block at a time. Every length read from the file is checked so that
// the walk only ever moves forward and always ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec/entropy_codec.h"
#include "codec/entropy_search.h"
#include "codec/jpeg_file.h"
#include "codec/jpeg_stream.h"

namespace {

// Header fields: a missing byte at the end of the file reads as 0.
int FieldByte(JpegStream* in) {
    int value = JpegStreamByte(in);
    return value < 0 ? 0 : value;
}

int FieldWord(JpegStream* in) {
    int high = FieldByte(in);
    return (high << 8) | FieldByte(in);
}

bool Fail(JpegFile* file, JpegStream* in, int code) {
    file->error = code;
    JpegStreamEnd(in);
    return false;
}

// Where the entropy-coded data of a scan begins, read at the SOS header's
// count byte: after the whole header, whose length field counts the
// component list and the three bytes of spectral selection and successive
// approximation (a byte 0xFF among those is no marker); after the bytes the
// count calls for when the length field is shorter.
int64_t ScanDataStart(JpegStream* in, int64_t after_length, int32_t length, int* component_count) {
    int count = FieldByte(in);
    *component_count = count;
    int64_t by_count = after_length + 1 + 2 * int64_t{count} + 3;
    int64_t by_length = after_length + length - 2;
    return by_length >= by_count ? by_length : by_count;
}

// One segment as the walk meets it.
struct Segment {
    int code;
    int64_t start;         // offset of its 0xFF
    int32_t length;        // its length field; -1 when the file ends inside it
    int64_t after_length;  // offset just after the length field
    int64_t next;          // where the next segment starts
};

enum class SegmentRead { Header, End, BadStart };

// The marker and length field at the stream's position. End when the file
// ends before the marker code or the walk would pass 2 GiB (offsets are kept
// as 32-bit numbers); BadStart when no 0xFF stands there.
SegmentRead ReadSegmentHeader(JpegStream* in, Segment* segment) {
    segment->start = JpegStreamTell(in);
    if (segment->start > INT32_MAX - 4) return SegmentRead::End;
    int lead = JpegStreamByte(in);
    if (lead < 0) return SegmentRead::End;
    if (lead != 0xFF) return SegmentRead::BadStart;
    segment->code = JpegStreamByte(in);
    if (segment->code < 0) return SegmentRead::End;
    segment->length = JpegStreamWord(in);
    segment->after_length = segment->start + 4;
    segment->next = segment->after_length + segment->length - 2;
    return SegmentRead::Header;
}

// Whether the restart markers of a clean tail are those the frame calls for:
// with a restart interval, the last RSTn of the block is the one before the
// last interval of the frame's MCUs (a damaged scan that lost or gained
// intervals shows here). The tail has no marker but RSTn before its EOI.
bool RestartsFitFrame(const JpegFile* file, const uint8_t* tail, size_t end) {
    if (file->restart_interval <= 0) return true;
    int64_t mcus = static_cast<int64_t>(file->mcus_per_row) * file->mcu_rows;
    int64_t markers = mcus > 0 ? (mcus - 1) / file->restart_interval : 0;
    int last = -1;
    for (size_t i = 0; i + 1 < end; ++i)
        if (tail[i] == 0xFF && (tail[i + 1] & 0xF8) == 0xD0) last = tail[i + 1] & 7;
    if (markers == 0) return last < 0;
    return last == static_cast<int>((markers - 1) & 7);
}

// Passes entropy-coded data from data_start by the file's last block alone:
// true, standing just after the EOI, when the scan is the one interleaved
// scan of a baseline frame, longer than two blocks, the last block was read
// whole, the file ends with an EOI (after any fill bytes 0xFF), no other
// marker stands in that block before it and its restart markers fit the frame (what the walk over
// every byte would then also stop at, unless a marker stands before the
// block). False, with the stream somewhere, otherwise.
bool PassScanByTail(const JpegFile* file, JpegStream* in, int64_t data_start, int scan_components) {
    if (!file->has_frame || scan_components != file->component_count) return false;
    int64_t size = JpegStreamFileSize(in);
    constexpr int64_t kTail = static_cast<int64_t>(kJpegStreamBlock);
    if (size < 0 || size - data_start <= 2 * kTail) return false;
    JpegStreamSeek(in, size - kTail);
    if (!JpegStreamRefill(in) || in->length != kJpegStreamBlock) return false;
    const uint8_t* tail = in->block;
    size_t end = FindEntropyEnd(tail, in->length);
    // The marker that ends the data: the EOI, after any fill bytes 0xFF.
    if (end + 2 > in->length || tail[in->length - 1] != 0xD9) return false;
    for (size_t i = end; i + 1 < in->length; ++i)
        if (tail[i] != 0xFF) return false;
    if (!RestartsFitFrame(file, tail, end)) return false;
    // Where the walk over every byte stands after the data: past the 0xFF
    // that ends it and the byte after it.
    in->pos = end + 2;
    return true;
}

// SOS: past the scan header and its entropy-coded data; the next segment is
// the marker that ended the data.
void PassScanData(const JpegFile* file, JpegStream* in, Segment* segment, ScanPass scan_pass) {
    int scan_components = 0;
    int64_t data_start = ScanDataStart(in, segment->after_length, segment->length, &scan_components);
    if (scan_pass != ScanPass::TailWhenClean || !PassScanByTail(file, in, data_start, scan_components)) {
        JpegStreamSeek(in, data_start);
        JpegStreamSkipEntropyData(in);
    }
    segment->next = JpegStreamTell(in) - 2;
}

// On to the next segment; false when that would not move forward (a length
// that points back to or before the segment just read).
bool SeekNextSegment(JpegStream* in, const Segment& segment) {
    if (segment.next <= segment.start) return false;
    JpegStreamSeek(in, segment.next);
    return true;
}

// SOF0. A frame the fixed tables cannot hold or whose MCU size would be zero
// (more than four components, none, a sampling factor of 0) is refused.
bool ReadFrame(JpegFile* file, JpegStream* in) {
    // A refused frame leaves no frame behind, not even an earlier one: the
    // fields below are overwritten before they are checked.
    file->has_frame = 0;
    file->precision = FieldByte(in);
    file->height = FieldWord(in);
    file->width = FieldWord(in);
    int count = FieldByte(in);
    file->component_count = file->plane_count = count;
    file->max_v = file->max_h = 0;
    if (count < 1 || count > 4) return false;
    for (int i = 0; i < count; ++i) {
        FrameComponent& component = file->components[i];
        component.id = FieldByte(in);
        int sampling = FieldByte(in);
        component.v = sampling & 15;
        component.h = sampling >> 4;
        component.quant_table = FieldByte(in);
        if (component.v == 0 || component.h == 0) return false;
        if (component.v > file->max_v) file->max_v = component.v;
        if (component.h > file->max_h) file->max_h = component.h;
    }
    file->mcus_per_row = (file->width - 1) / (8 * file->max_h) + 1;
    file->mcu_rows = (file->height - 1) / (8 * file->max_v) + 1;
    file->has_frame = 1;
    return true;
}

// DHT tables of one segment of length field length. Each table must lie
// inside the segment, name a real class and number, and a segment may define
// at most eight.
int ReadHuffmanTables(JpegFile* file, JpegStream* in, int32_t length) {
    int32_t consumed = 2;
    for (int column = 0; consumed < length; ++column) {
        if (consumed + 17 > length) return InvalidValue;
        int t = FieldByte(in);
        // Only classes 0 and 1 and numbers 0 to 3 exist: another table would
        // land in a slot of the wrong class (or none) and the transform would
        // re-encode the image with it, so such a file is refused.
        if ((t >> 4) > 1 || (t & 15) > 3) return InvalidValue;
        int slot = (t & 0x10) ? (t & 15) : (t & 15) + 4;
        if (column >= 8) return InvalidValue;
        uint8_t counts[16];
        if (JpegStreamRead(in, counts, 16) != 16) return InvalidValue;
        int sum = 0;
        for (uint8_t c : counts) sum += c;
        if (sum >= 256) return InvalidValue;
        // More codes of a length than the shorter ones leave room for: the
        // canonical codes would overflow, the scan could not be decoded as
        // written, and a transform would write codes no decoder reads back.
        int32_t codes = 0;
        for (int length = 1; length <= 16; ++length) {
            codes = 2 * codes + counts[length - 1];
            if (codes > (1 << length)) return InvalidValue;
        }
        if (consumed + 17 + sum > length) return InvalidValue;
        HuffmanSlot& target = file->huffman[slot];
        std::free(target.lookup);
        target.lookup = nullptr;
        if (JpegStreamRead(in, target.values, static_cast<size_t>(sum)) != static_cast<size_t>(sum))
            return InvalidValue;
        target.present = 1;
        target.segment_no = file->dht_count;
        target.class_id = t;
        std::memcpy(target.bits, counts, 16);
        target.value_count = sum;
        file->dht_slots[file->dht_count][column] = static_cast<uint8_t>(slot);
        if (!BuildHuffmanLookup(file, slot, target.bits, target.values)) return OutOfMemory;
        consumed += 17 + sum;
    }
    return NoError;
}

// DQT tables of one segment; a table that does not fit in the segment ends it.
void ReadQuantTables(JpegFile* file, JpegStream* in, int32_t length) {
    int32_t count = 2;
    while (count < length) {
        int64_t at = JpegStreamTell(in);
        int t = JpegStreamByte(in);
        if (t < 0) return;
        count += 1;
        if ((t & 15) > 3) continue;
        int wide = t >= 16;
        int32_t size = wide ? 128 : 64;
        if (count + size > length) return;
        uint8_t raw[128];
        if (JpegStreamRead(in, raw, static_cast<size_t>(size)) != static_cast<size_t>(size)) return;
        QuantSlot& slot = file->quant[t & 15];
        slot.present = 1;
        slot.file_offset = static_cast<int32_t>(at);
        slot.pq_tq = t;
        slot.count = 64;
        for (int j = 0; j < 64; ++j)
            slot.values[kNaturalOrder[j]] = wide ? static_cast<uint16_t>((raw[2 * j] << 8) | raw[2 * j + 1]) : raw[j];
        count += size;
    }
}

// APP0: must be a JFIF segment.
bool ReadJfif(JpegFile* file, JpegStream* in) {
    uint8_t id[5];
    if (JpegStreamRead(in, id, 5) != 5 || std::memcmp(id, "JFIF", 5) != 0) return false;
    file->has_jfif = 1;
    int major = FieldByte(in);
    int minor = FieldByte(in);
    std::snprintf(file->jfif_version, sizeof file->jfif_version, "%d.%d", major, minor);
    file->density_units = FieldByte(in);
    file->x_density = FieldWord(in);
    file->y_density = FieldWord(in);
    file->thumb_width = FieldByte(in);
    file->thumb_height = FieldByte(in);
    return true;
}

// APP1: an EXIF block is parsed from the rest of the segment (at most 65529 bytes).
void ReadExifSegment(JpegFile* file, JpegStream* in, int32_t length, ExifBlockParser parse_exif) {
    uint8_t id[4];
    if (length < 6 || JpegStreamRead(in, id, 4) != 4 || std::memcmp(id, "Exif", 4) != 0) return;
    size_t size = static_cast<size_t>(length - 6);
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size + 1));
    if (!block) return;
    size_t got = JpegStreamRead(in, block, size);
    parse_exif(file, block, got);
    std::free(block);
}

// COM: the text replaces an earlier comment; without memory it is dropped.
void ReadComment(JpegFile* file, JpegStream* in, int32_t length) {
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length - 1)));
    if (!text) return;
    size_t got = JpegStreamRead(in, text, static_cast<size_t>(length - 2));
    text[got] = 0;
    std::free(file->comment);
    file->comment = text;
}

}  // namespace

bool ReadMarkers(JpegFile* file, std::FILE* stream, ExifBlockParser parse_exif, bool parse_huffman,
                 ScanPass scan_pass) {
    std::memset(file->marker_pos, 0, sizeof file->marker_pos);
    std::memset(file->marker_len, 0, sizeof file->marker_len);
    std::memset(file->quant, 0, sizeof file->quant);
    JpegStream* in = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
    if (!in) {
        file->error = OutOfMemory;
        return false;
    }
    JpegStreamBegin(in, stream);
    bool ok = true;
    // More DHT segments than the record holds. Only a baseline frame needs
    // every table; any other file is left for the codec to refuse by its frame.
    bool dht_overflow = false;
    // An MPF segment says further images follow this one's EOI: the file's
    // tail is theirs, so its scan is passed byte by byte.
    ScanPass pass = scan_pass;
    for (;;) {
        Segment segment;
        SegmentRead read = ReadSegmentHeader(in, &segment);
        if (read == SegmentRead::End) break;
        if (read == SegmentRead::BadStart) {
            ok = Fail(file, in, BadMarkerStart);
            break;
        }
        const int code = segment.code;
        const int32_t length = segment.length;
        file->marker_pos[code] = static_cast<int32_t>(segment.start);
        // A length cut off by the end of the file: the walk is over (an EOI
        // standing last in the file ends here too).
        if (length < 0) break;
        file->marker_len[code] = length;
        if (code == 0xD9) break;
        if (code != 0xDA && length < 2) {
            // The segment would end before its own length field.
            ok = Fail(file, in, BadMarkerStart);
            break;
        }
        int failure = NoError;
        switch (code) {
        case 0xC0:
            if (!ReadFrame(file, in) || (parse_huffman && dht_overflow)) failure = InvalidValue;
            break;
        case 0xC4:
            if (file->dht_count >= 8) {
                if (parse_huffman && file->has_frame) failure = InvalidValue;
                dht_overflow = true;
                break;
            }
            file->dht_pos[file->dht_count] = static_cast<int32_t>(segment.start);
            file->dht_len[file->dht_count] = length;
            if (parse_huffman) failure = ReadHuffmanTables(file, in, length);
            if (failure == NoError) file->dht_count += 1;
            break;
        case 0xDA:
            PassScanData(file, in, &segment, pass);
            break;
        case 0xDB:
            ReadQuantTables(file, in, length);
            break;
        case 0xDD: {
            int32_t interval = JpegStreamWord(in);
            if (interval >= 0) file->restart_interval = interval;
            break;
        }
        case 0xE0:
            if (!ReadJfif(file, in)) failure = NoJfifIdentifier;
            break;
        case 0xE1:
            if (parse_exif) ReadExifSegment(file, in, length, parse_exif);
            break;
        case 0xE2: {
            uint8_t id[4];
            if (length >= 6 && JpegStreamRead(in, id, 4) == 4 && std::memcmp(id, "MPF", 4) == 0)
                pass = ScanPass::EveryByte;
            break;
        }
        case 0xFE:
            ReadComment(file, in, length);
            break;
        default:
            break;
        }
        if (failure != NoError) {
            ok = Fail(file, in, failure);
            break;
        }
        if (!SeekNextSegment(in, segment)) {
            ok = Fail(file, in, BadMarkerStart);
            break;
        }
    }
    if (ok) JpegStreamEnd(in);
    std::free(in);
    return ok;
}

bool FindSegment(JpegFile* file, std::FILE* stream, int marker, int32_t* offset, int32_t* length) {
    JpegStream* in = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
    if (!in) {
        file->error = OutOfMemory;
        return false;
    }
    JpegStreamBegin(in, stream);
    bool found = false;
    for (;;) {
        Segment segment;
        SegmentRead read = ReadSegmentHeader(in, &segment);
        if (read == SegmentRead::End) break;
        if (read == SegmentRead::BadStart) {
            file->error = BadMarkerStart;
            break;
        }
        if (segment.length < 0) break;
        int32_t segment_length = segment.length;
        if (segment.code == 0xDA) {
            PassScanData(file, in, &segment, ScanPass::EveryByte);
            segment_length = static_cast<int32_t>(segment.next + 2 - segment.after_length);
        } else if (segment_length < 2) {
            file->error = BadMarkerStart;
            break;
        }
        if (segment.code == (marker & 0xFF)) {
            if (marker == 0x1E1) {
                uint8_t id[4];
                if (segment_length >= 8 && JpegStreamRead(in, id, 4) == 4 && std::memcmp(id, "Exif", 4) == 0) {
                    *offset = static_cast<int32_t>(segment.after_length + 6);
                    *length = segment_length - 8;
                    found = true;
                    break;
                }
            } else {
                *offset = static_cast<int32_t>(segment.after_length);
                *length = segment_length - 2;
                found = true;
                break;
            }
        }
        if (segment.code == 0xD9) break;
        if (!SeekNextSegment(in, segment)) {
            file->error = BadMarkerStart;
            break;
        }
    }
    JpegStreamEnd(in);
    std::free(in);
    return found;
}
