// The marker walk over a JPEG file and the segment search (portable engine).
//
// Both step through the segments with the segment walk (segment_walk.h),
// which reads through a JpegStream so that the pass over the entropy-coded
// data searches a block at a time, and parse frames and tables with the one
// parser of frame_tables.h.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codec/entropy_codec.h"
#include "codec/frame_tables.h"
#include "codec/jpeg_file.h"
#include "codec/segment_walk.h"

namespace {

// The largest payload a length field can give.
constexpr size_t kMaxPayload = 65533;

// SOF0. A frame the fixed tables cannot hold or whose MCU size would be zero
// (more than four components, none, a sampling factor of 0, or a component
// list cut short by the segment's end) is refused.
bool ReadFrame(JpegFile* file, const uint8_t* payload, size_t size) {
    // A refused frame leaves no frame behind, not even an earlier one: the
    // fields below are overwritten before they are checked.
    file->has_frame = 0;
    FrameHeader frame;
    ParseFrameHeader(payload, size, &frame);
    file->precision = frame.precision;
    file->height = frame.height;
    file->width = frame.width;
    int count = frame.component_count;
    file->component_count = file->plane_count = count;
    file->max_v = file->max_h = 0;
    if (count < 1 || count > 4 || frame.cut) return false;
    for (int i = 0; i < count; ++i) {
        FrameComponent& component = file->components[i];
        component.id = frame.components[i].id;
        component.v = frame.components[i].v;
        component.h = frame.components[i].h;
        component.quant_table = frame.components[i].quant_table;
        if (component.v == 0 || component.h == 0) return false;
        if (component.v > file->max_v) file->max_v = component.v;
        if (component.h > file->max_h) file->max_h = component.h;
    }
    file->mcus_per_row = (file->width - 1) / (8 * file->max_h) + 1;
    file->mcu_rows = (file->height - 1) / (8 * file->max_v) + 1;
    file->has_frame = 1;
    return true;
}

// DHT tables of one segment. Each must be a valid table (frame_tables.h);
// a segment may define at most eight, with fewer than 256 symbols each (the
// re-encoder's limit).
int ReadHuffmanTables(JpegFile* file, const uint8_t* payload, size_t size) {
    size_t at = 0;
    for (int column = 0;; ++column) {
        HuffmanTableDef table;
        TableRead read = NextHuffmanTable(payload, size, &at, &table);
        if (read == TableRead::End) return NoError;
        // Another table would land in a slot of the wrong class (or none), or
        // its codes could not be decoded as written: the transform would
        // re-encode the image with it and write codes no decoder reads back.
        if (read == TableRead::Invalid || column >= 8 || table.symbol_count >= 256)
            return InvalidValue;
        int slot = table.table_class == 1 ? table.number : table.number + 4;
        HuffmanSlot& target = file->huffman[slot];
        std::free(target.lookup);
        target.lookup = nullptr;
        std::memcpy(target.values, table.symbols, static_cast<size_t>(table.symbol_count));
        target.present = 1;
        target.segment_no = file->dht_count;
        target.class_id = table.class_id;
        std::memcpy(target.bits, table.counts, 16);
        target.value_count = table.symbol_count;
        file->dht_slots[file->dht_count][column] = static_cast<uint8_t>(slot);
        if (!BuildHuffmanLookup(file, slot, target.bits, target.values)) return OutOfMemory;
    }
}

// DQT tables of one segment; a table that does not fit in the segment, or
// one the parser refuses, ends it.
void ReadQuantTables(JpegFile* file, const uint8_t* payload, size_t size, int64_t payload_offset) {
    size_t at = 0;
    QuantTableDef table;
    while (NextQuantTable(payload, size, &at, &table) == TableRead::Table) {
        QuantSlot& slot = file->quant[table.number];
        slot.present = 1;
        slot.file_offset = static_cast<int32_t>(payload_offset + static_cast<int64_t>(table.at));
        slot.pq_tq = table.pq_tq;
        slot.count = 64;
        std::memcpy(slot.values, table.values, sizeof slot.values);
    }
}

// APP0: a JFIF segment gives the header fields; any other APP0 (a JFIF
// extension, a camera maker's own) is passed over.
void ReadJfif(JpegFile* file, const uint8_t* payload, size_t size) {
    if (!IsJfifPayload(payload, size)) return;
    auto at = [&](size_t i) { return i < size ? payload[i] : 0; };
    file->has_jfif = 1;
    std::snprintf(file->jfif_version, sizeof file->jfif_version, "%d.%d", at(5), at(6));
    file->density_units = at(7);
    file->x_density = at(8) << 8 | at(9);
    file->y_density = at(10) << 8 | at(11);
    file->thumb_width = at(12);
    file->thumb_height = at(13);
}

// COM: the text replaces an earlier comment; without memory it is dropped.
void ReadComment(JpegFile* file, const uint8_t* payload, size_t size) {
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (!text) return;
    std::memcpy(text, payload, size);
    text[size] = 0;
    std::free(file->comment);
    file->comment = text;
}

// The buffers of one walk: the reader's block and one payload.
struct WalkBuffers {
    JpegStream* in;
    uint8_t* payload;
};

bool OpenWalkBuffers(WalkBuffers* buffers, std::FILE* stream) {
    buffers->in = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
    buffers->payload = static_cast<uint8_t*>(std::malloc(kMaxPayload));
    if (!buffers->in || !buffers->payload) return false;
    JpegStreamBegin(buffers->in, stream);
    return true;
}

void CloseWalkBuffers(WalkBuffers* buffers) {
    if (buffers->in) JpegStreamEnd(buffers->in);
    std::free(buffers->in);
    std::free(buffers->payload);
}

}  // namespace

bool ReadMarkers(JpegFile* file, std::FILE* stream, ExifBlockParser parse_exif,
                 bool parse_huffman) {
    std::memset(file->marker_pos, 0, sizeof file->marker_pos);
    std::memset(file->marker_len, 0, sizeof file->marker_len);
    std::memset(file->quant, 0, sizeof file->quant);
    WalkBuffers buffers;
    if (!OpenWalkBuffers(&buffers, stream)) {
        CloseWalkBuffers(&buffers);
        file->error = OutOfMemory;
        return false;
    }
    SegmentWalk walk;
    BeginSegmentWalk(&walk, buffers.in, JpegStreamTell(buffers.in));
    int failure = NoError;
    // More DHT segments than the record holds. Only a baseline frame needs
    // every table; any other file is left for the codec to refuse by its frame.
    bool dht_overflow = false;
    // A frame header after the first scan belongs to no picture the file
    // shows: decoders and other readers take the frame before the scan.
    bool scan_passed = false;
    for (;;) {
        JpegSegment segment;
        SegmentStep step = NextSegment(&walk, &segment);
        if (step == SegmentStep::End) break;
        if (step != SegmentStep::Segment) {
            failure = BadMarkerStart;
            break;
        }
        const int code = segment.code;
        file->marker_pos[code] = static_cast<int32_t>(segment.start);
        // A length cut off by the end of the file: the walk is over (an EOI
        // standing last in the file ends here too).
        if (segment.length < 0) break;
        file->marker_len[code] = segment.length;
        if (code == kMarkerEoi) break;
        if (code == kMarkerSos) {
            int components = 0;
            PassScan(&walk, &segment, &components);
            scan_passed = true;
            continue;
        }
        size_t size = 0;
        bool wanted = (code == kMarkerSof0 && !scan_passed) || code == kMarkerDqt ||
                      code == kMarkerDri || code == kMarkerApp0 || code == kMarkerCom ||
                      (code == kMarkerDht && parse_huffman && file->dht_count < 8) ||
                      (code == kMarkerApp1 && parse_exif);
        if (wanted) size = ReadSegmentPayload(&walk, segment, buffers.payload, kMaxPayload);
        const uint8_t* payload = buffers.payload;
        switch (code) {
            case kMarkerSof0:
                if (scan_passed) break;
                if (!ReadFrame(file, payload, size) || (parse_huffman && dht_overflow))
                    failure = InvalidValue;
                break;
            case kMarkerDht:
                if (file->dht_count >= 8) {
                    if (parse_huffman && file->has_frame) failure = InvalidValue;
                    dht_overflow = true;
                    break;
                }
                file->dht_pos[file->dht_count] = static_cast<int32_t>(segment.start);
                file->dht_len[file->dht_count] = segment.length;
                if (parse_huffman) failure = ReadHuffmanTables(file, payload, size);
                if (failure == NoError) file->dht_count += 1;
                break;
            case kMarkerDqt:
                ReadQuantTables(file, payload, size, segment.payload);
                break;
            case kMarkerDri:
                if (size >= 2) file->restart_interval = payload[0] << 8 | payload[1];
                break;
            case kMarkerApp0:
                ReadJfif(file, payload, size);
                break;
            case kMarkerApp1:
                // The EXIF block is the rest of the segment (at most 65529 bytes).
                if (IsExifPayload(payload, size)) parse_exif(file, payload + 4, size - 4);
                break;
            case kMarkerCom:
                ReadComment(file, payload, size);
                break;
            default:
                break;
        }
        if (failure != NoError) break;
    }
    CloseWalkBuffers(&buffers);
    if (failure != NoError) file->error = failure;
    return failure == NoError;
}

bool FindSegment(JpegFile* file, std::FILE* stream, int marker, int32_t* offset, int32_t* length) {
    WalkBuffers buffers;
    if (!OpenWalkBuffers(&buffers, stream)) {
        CloseWalkBuffers(&buffers);
        file->error = OutOfMemory;
        return false;
    }
    SegmentWalk walk;
    BeginSegmentWalk(&walk, buffers.in, JpegStreamTell(buffers.in));
    bool found = false;
    for (;;) {
        JpegSegment segment;
        SegmentStep step = NextSegment(&walk, &segment);
        if (step == SegmentStep::End) break;
        if (step != SegmentStep::Segment) {
            file->error = BadMarkerStart;
            break;
        }
        if (segment.length < 0) break;
        int32_t segment_length = segment.length;
        if (segment.code == kMarkerSos) {
            int components = 0;
            PassScan(&walk, &segment, &components);
            segment_length = static_cast<int32_t>(segment.next + 2 - segment.payload);
        }
        if (segment.code == (marker & 0xFF)) {
            if (marker == 0x1E1) {
                uint8_t id[kExifPayloadHeader];
                size_t got = ReadSegmentPayload(&walk, segment, id, sizeof id);
                if (IsExifPayload(id, got)) {
                    *offset = static_cast<int32_t>(segment.payload + kExifPayloadHeader);
                    *length = segment_length - 2 - static_cast<int32_t>(kExifPayloadHeader);
                    found = true;
                    break;
                }
            } else {
                *offset = static_cast<int32_t>(segment.payload);
                *length = segment_length - 2;
                found = true;
                break;
            }
        }
        if (segment.code == kMarkerEoi) break;
    }
    CloseWalkBuffers(&buffers);
    return found;
}
