// Marker reading for the preview decoder: SOF, DHT, DQT, DRI, APP0/APP14 and
// the first SOS header, through the segment walk and the one frame and table
// parser (portable engine). Bytes that are no marker are passed over, as a
// decoder that shows what it can of a damaged file does.
#include "codec/preview_frame.h"

#include <cstdlib>
#include <cstring>

#include "codec/frame_tables.h"
#include "codec/jpeg_file.h"
#include "codec/segment_walk.h"

namespace {

// One marker segment's payload, read whole; every read is bounds-checked.
struct Segment {
    const uint8_t* data;
    int length;
    int pos;
    // Stays set once a read has gone past the end, so a caller can take several fields and test it
    // once afterwards.
    bool overrun;
};

// Past the end it returns 0 and leaves pos alone, so a cut segment reads as zeros and not as
// memory beyond the payload.
int SegmentByte(Segment* s) {
    if (s->pos >= s->length) {
        s->overrun = true;
        return 0;
    }
    return s->data[s->pos++];
}

// Big-endian, as JPEG stores its words: bytes 0x01 0x2C give 300. The high byte is read in its own
// statement because C++ does not fix the order in which the operands of | are evaluated.
int SegmentWord(Segment* s) {
    int high = SegmentByte(s);
    return (high << 8) | SegmentByte(s);
}

// What earlier segments said, kept until the scan header needs it. The components stay here in
// frame order; ReadScanHeader copies them into PreviewFrame in scan order.
struct FrameReading {
    bool has_frame;
    bool jfif;
    bool adobe;
    int adobe_transform;
    PreviewComponent frame_components[3];
};

PreviewStatus ReadStartOfFrame(Segment* s, PreviewFrame* frame, FrameReading* reading) {
    if (reading->has_frame) return PreviewFailed;
    reading->has_frame = true;
    // Precision (1 byte), height (2), width (2) and component count (1) make 6 bytes.
    if (s->length < 6) return PreviewFailed;
    FrameHeader header;
    ParseFrameHeader(s->data, static_cast<size_t>(s->length), &header);
    frame->height = header.height;
    frame->width = header.width;
    int count = header.component_count;
    // Tested before the size, so a 12-bit or four-component file is left to other decoders instead
    // of being called damaged. It also keeps the loop below within the three entries of
    // frame_components.
    if (header.precision != 8 || (count != 1 && count != 3)) return PreviewNotHandled;
    if (frame->width == 0) return PreviewFailed;
    if (frame->height == 0) return PreviewNotHandled;  // height given later by a DNL segment
    frame->component_count = count;
    for (int i = 0; i < count; ++i) {
        PreviewComponent* c = &reading->frame_components[i];
        c->id = header.components[i].id;
        c->h = header.components[i].h;
        c->v = header.components[i].v;
        c->quant_table = header.components[i].quant_table;
        if (c->h < 1 || c->h > 4 || c->v < 1 || c->v > 4 || c->quant_table > 3)
            return PreviewFailed;
        // The scan header names components by id alone, so two with the same id could not be told
        // apart.
        for (int j = 0; j < i; ++j)
            if (reading->frame_components[j].id == c->id) return PreviewFailed;
    }
    return header.cut ? PreviewFailed : PreviewDecoded;
}

// DC symbols are magnitude categories and cannot exceed 15.
bool ReadHuffmanTables(Segment* s, PreviewFrame* frame) {
    // One segment may define several tables; at carries the position from one to the next. A later
    // table of the same class and number replaces the earlier one.
    size_t at = 0;
    HuffmanTableDef table;
    TableRead read;
    while ((read = NextHuffmanTable(s->data, static_cast<size_t>(s->length), &at, &table)) ==
           TableRead::Table) {
        bool dc = table.table_class == 0;
        if (dc) {
            for (int i = 0; i < table.symbol_count; ++i)
                if (table.symbols[i] > 15) return false;
        }
        PreviewHuffmanTable* target = dc ? &frame->dc[table.number] : &frame->ac[table.number];
        std::memcpy(target->counts, table.counts, sizeof target->counts);
        // Clears what a longer earlier table left: 12 symbols replacing 162 must not keep the old
        // 150 behind them.
        std::memset(target->symbols, 0, sizeof target->symbols);
        std::memcpy(target->symbols, table.symbols, static_cast<size_t>(table.symbol_count));
        target->present = true;
    }
    return read == TableRead::End;
}

// A table cut short by the segment's end fails too.
bool ReadQuantTables(Segment* s, PreviewFrame* frame) {
    size_t size = static_cast<size_t>(s->length);
    size_t at = 0;
    QuantTableDef table;
    TableRead read;
    while ((read = NextQuantTable(s->data, size, &at, &table)) == TableRead::Table) {
        std::memcpy(frame->quant[table.number], table.values, sizeof table.values);
        frame->quant_present[table.number] = true;
    }
    return read == TableRead::End && at >= size;
}

// Joins the scan's table choices to the frame's components. The tables must already have been
// read, since their presence is tested here.
PreviewStatus ReadScanHeader(Segment* s, PreviewFrame* frame, FrameReading* reading) {
    if (!reading->has_frame) return PreviewFailed;
    int count = SegmentByte(s);
    if (count != frame->component_count)
        return PreviewNotHandled;  // one scan per component or progressive
    for (int i = 0; i < count; ++i) {
        int id = SegmentByte(s);
        int tables = SegmentByte(s);
        const PreviewComponent* match = nullptr;
        for (int j = 0; j < count; ++j)
            if (reading->frame_components[j].id == id) match = &reading->frame_components[j];
        if (match == nullptr) return PreviewFailed;
        // With as many entries as components, an id listed twice would mean another component is
        // missing from the scan.
        for (int j = 0; j < i; ++j)
            if (frame->components[j].id == id) return PreviewFailed;
        PreviewComponent* c = &frame->components[i];
        *c = *match;
        // High four bits DC, low four AC: 0x10 selects DC table 1 and AC table 0.
        c->dc_table = tables >> 4;
        c->ac_table = tables & 15;
        // The range tests come first because they guard the array indexes after them.
        if (c->dc_table > 3 || c->ac_table > 3 || !frame->dc[c->dc_table].present ||
            !frame->ac[c->ac_table].present || !frame->quant_present[c->quant_table])
            return PreviewFailed;
    }
    int spectral_start = SegmentByte(s);
    int spectral_end = SegmentByte(s);
    int approximation = SegmentByte(s);
    // Tested before the spectral values, so a cut header whose missing bytes read as 0 counts as
    // failed, not as unhandled.
    if (s->overrun) return PreviewFailed;
    if (spectral_start != 0 || spectral_end != 63 || approximation != 0) return PreviewNotHandled;
    if (count == 1) {
        // A single-component scan is not interleaved: one block per MCU.
        frame->components[0].h = frame->components[0].v = 1;
    }
    if (count == 3) {
        // JFIF outranks the Adobe marker, which outranks the component ids.
        bool rgb_ids = frame->components[0].id == 'R' && frame->components[1].id == 'G' &&
                       frame->components[2].id == 'B';
        if (reading->jfif)
            frame->rgb = false;
        else if (reading->adobe)
            frame->rgb = reading->adobe_transform == 0;
        else
            frame->rgb = rgb_ids;
        // JPEG allows at most 10 blocks in an interleaved MCU: 2x2, 1x1, 1x1 makes 6 and passes,
        // 4x4, 1x1, 1x1 makes 18 and fails.
        int blocks = 0;
        for (int i = 0; i < 3; ++i) blocks += frame->components[i].h * frame->components[i].v;
        if (blocks > 10) return PreviewFailed;
    }
    return PreviewDecoded;
}

}  // namespace

PreviewStatus ReadPreviewFrame(JpegStream* in, PreviewFrame* frame) {
    std::memset(frame, 0, sizeof *frame);
    int64_t begin = JpegStreamTell(in);
    if (JpegStreamByte(in) != 0xFF || JpegStreamByte(in) != kMarkerSoi) return PreviewFailed;
    // A segment's 16-bit length counts its own two bytes, so a payload is at most 65533 bytes.
    uint8_t* payload = static_cast<uint8_t*>(std::malloc(65536));
    if (payload == nullptr) return PreviewFailed;
    FrameReading reading{};
    PreviewStatus status = PreviewFailed;
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in, begin + 2, true);
    JpegSegment segment;
    while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
        int code = segment.code;
        if (code == kMarkerEoi || segment.length < 2)
            break;  // end of image before any scan, or a cut file
        Segment s{payload, segment.length - 2, 0, false};
        if (ReadSegmentPayload(&walk, segment, payload, static_cast<size_t>(s.length)) <
            static_cast<size_t>(s.length))
            break;
        if (code == kMarkerSof0 || code == kMarkerSof1) {
            status = ReadStartOfFrame(&s, frame, &reading);
            if (status != PreviewDecoded) break;
            // A good frame alone is no result: if the walk ends before a scan header, the answer
            // must be failure.
            status = PreviewFailed;
        } else if ((code >= 0xC2 && code <= 0xCF) && code != kMarkerDht && code != 0xC8 &&
                   code != 0xCC) {
            status = PreviewNotHandled;  // progressive, lossless, hierarchical or arithmetic
            break;
        } else if (code == kMarkerDht) {
            if (!ReadHuffmanTables(&s, frame)) break;
        } else if (code == kMarkerDqt) {
            if (!ReadQuantTables(&s, frame)) break;
        } else if (code == kMarkerDri) {
            frame->restart_interval = SegmentWord(&s);
            if (s.overrun) break;
        } else if (code == kMarkerApp0) {
            if (IsJfifPayload(payload, static_cast<size_t>(s.length))) reading.jfif = true;
        } else if (code == kMarkerApp14) {
            // The transform flag is the twelfth byte, hence the length test.
            if (s.length >= 12 && std::memcmp(payload, "Adobe", 5) == 0) {
                reading.adobe = true;
                reading.adobe_transform = payload[11];
            }
        } else if (code == kMarkerSos) {
            status = ReadScanHeader(&s, frame, &reading);
            frame->data_offset = segment.payload + s.length;
            break;
        }
    }
    std::free(payload);
    return status;
}
