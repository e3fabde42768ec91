// Marker reading for the preview decoder: SOF, DHT, DQT, DRI, APP0/APP14 and
// the first SOS header, from a buffered source (portable engine).
#include "codec/preview_frame.h"

#include <cstdlib>
#include <cstring>

#include "codec/jpeg_file.h"

namespace {

// One marker segment's payload, read whole; every read is bounds-checked.
struct Segment {
    const uint8_t* data;
    int length;
    // Index of the next unread byte; code that takes bytes straight from data, as
    // ReadHuffmanTables does with the symbols, must advance it itself.
    int pos;
    // Sticky: no reader clears it, so a parser can read several fields and test it once
    // afterwards.
    bool overrun;
};

// A read past the end yields 0 and leaves pos alone, so a zero means nothing until overrun has
// been checked.
int SegmentByte(Segment* s) {
    if (s->pos >= s->length) {
        s->overrun = true;
        return 0;
    }
    return s->data[s->pos++];
}

// Big-endian: bytes 0x01 0x2C give 300. The high byte gets its own statement because the operands
// of | have no fixed evaluation order.
int SegmentWord(Segment* s) {
    int high = SegmentByte(s);
    return (high << 8) | SegmentByte(s);
}

// Facts from earlier segments that wait for the scan header: ReadScanHeader copies the components
// into the PreviewFrame in scan order and settles the rgb flag from the APP markers.
struct FrameReading {
    bool has_frame;
    bool jfif;
    bool adobe;
    // Meaningful only while adobe is set; 0 then means three components are stored as RGB.
    int adobe_transform;
    PreviewComponent frame_components[3];
};

PreviewStatus ReadStartOfFrame(Segment* s, PreviewFrame* frame, FrameReading* reading) {
    if (reading->has_frame) return PreviewFailed;
    reading->has_frame = true;
    int precision = SegmentByte(s);
    frame->height = SegmentWord(s);
    frame->width = SegmentWord(s);
    int count = SegmentByte(s);
    // Tested before the precision and count, so that a truncated header is reported as damage and
    // not as an unsupported kind.
    if (s->overrun) return PreviewFailed;
    if (precision != 8 || (count != 1 && count != 3)) return PreviewNotHandled;
    if (frame->width == 0) return PreviewFailed;
    if (frame->height == 0) return PreviewNotHandled;  // height given later by a DNL segment
    frame->component_count = count;
    for (int i = 0; i < count; ++i) {
        PreviewComponent* c = &reading->frame_components[i];
        c->id = SegmentByte(s);
        int sampling = SegmentByte(s);
        // A sampling byte of 0x21 gives h = 2 and v = 1.
        c->h = sampling >> 4;
        c->v = sampling & 15;
        c->quant_table = SegmentByte(s);
        // Each nibble can hold 0 to 15, so both ends are checked. The quant_table limit matters
        // later, when ReadScanHeader uses it as an array index.
        if (c->h < 1 || c->h > 4 || c->v < 1 || c->v > 4 || c->quant_table > 3)
            return PreviewFailed;
        // The scan header refers to components by id, so a repeated id would make that lookup
        // ambiguous.
        for (int j = 0; j < i; ++j)
            if (reading->frame_components[j].id == c->id) return PreviewFailed;
    }
    return s->overrun ? PreviewFailed : PreviewDecoded;
}

// The counts must fit the code space of each length (ISO/IEC 10918-1
// annex C); DC symbols are magnitude categories and cannot exceed 15.
bool ValidHuffmanCode(const uint8_t counts[16], const uint8_t* symbols, bool dc) {
    // Holds the first free code word after each length's codes are assigned. Three codes of length
    // 1 give 3 > 2 and fail; four of length 2 give exactly 4 and pass, but then a single code of
    // length 3 gives 9 > 8 and fails.
    int32_t code = 0;
    int total = 0;
    for (int length = 1; length <= 16; ++length) {
        code += counts[length - 1];
        total += counts[length - 1];
        if (code > (int32_t{1} << length)) return false;
        code <<= 1;
    }
    if (dc) {
        // Reads total symbols without a bound of its own; the caller has already checked that they
        // lie within the payload.
        for (int i = 0; i < total; ++i)
            if (symbols[i] > 15) return false;
    }
    return true;
}

bool ReadHuffmanTables(Segment* s, PreviewFrame* frame) {
    // One segment may define several tables back to back.
    while (s->pos < s->length) {
        int t = SegmentByte(s);
        int table_class = t >> 4;
        int number = t & 15;
        if (table_class > 1 || number > 3) return false;
        uint8_t counts[16];
        int total = 0;
        for (int i = 0; i < 16; ++i) {
            counts[i] = static_cast<uint8_t>(SegmentByte(s));
            total += counts[i];
        }
        // Sixteen counts can add up to 4080, while the table holds 256 symbols. This must precede
        // both the validation and the copy, which read total bytes from the payload.
        if (total > 256 || s->length - s->pos < total) return false;
        const uint8_t* symbols = s->data + s->pos;
        s->pos += total;
        bool dc = table_class == 0;
        // Checked before anything is stored, so a bad definition does not overwrite an earlier
        // table of the same number.
        if (!ValidHuffmanCode(counts, symbols, dc)) return false;
        PreviewHuffmanTable* table = dc ? &frame->dc[number] : &frame->ac[number];
        std::memcpy(table->counts, counts, sizeof table->counts);
        // A table may be redefined with fewer symbols; clearing leaves none of the old ones
        // behind.
        std::memset(table->symbols, 0, sizeof table->symbols);
        std::memcpy(table->symbols, symbols, static_cast<size_t>(total));
        table->present = true;
    }
    // Counts cut short read as zeros; if all of them are zero, the table has been stored by now
    // and only this test rejects the segment.
    return !s->overrun;
}

bool ReadQuantTables(Segment* s, PreviewFrame* frame) {
    while (s->pos < s->length) {
        int t = SegmentByte(s);
        int precision = t >> 4;
        int number = t & 15;
        if (precision > 1 || number > 3) return false;
        // Values arrive in zigzag order and are stored at their row-major positions, which is what
        // the inverse DCTs expect.
        for (int j = 0; j < 64; ++j)
            frame->quant[number][kNaturalOrder[j]] =
                static_cast<uint16_t>(precision ? SegmentWord(s) : SegmentByte(s));
        frame->quant_present[number] = true;
    }
    return !s->overrun;
}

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
        // With the counts equal and repeats refused, each frame component appears in the scan
        // exactly once.
        for (int j = 0; j < i; ++j)
            if (frame->components[j].id == id) return PreviewFailed;
        PreviewComponent* c = &frame->components[i];
        *c = *match;
        // The copy above brought id, sampling and quantization table from the frame header; only
        // the table selectors come from the scan.
        c->dc_table = tables >> 4;
        c->ac_table = tables & 15;
        // The range tests come first because the selectors index the arrays after them. The tables
        // must have been defined before this header.
        if (c->dc_table > 3 || c->ac_table > 3 || !frame->dc[c->dc_table].present ||
            !frame->ac[c->ac_table].present || !frame->quant_present[c->quant_table])
            return PreviewFailed;
    }
    int spectral_start = SegmentByte(s);
    int spectral_end = SegmentByte(s);
    int approximation = SegmentByte(s);
    if (s->overrun) return PreviewFailed;
    if (spectral_start != 0 || spectral_end != 63 || approximation != 0) return PreviewNotHandled;
    if (count == 1) {
        // A single-component scan is not interleaved: one block per MCU.
        frame->components[0].h = frame->components[0].v = 1;
    }
    if (count == 3) {
        bool rgb_ids = frame->components[0].id == 'R' && frame->components[1].id == 'G' &&
                       frame->components[2].id == 'B';
        // A JFIF marker outranks an Adobe one, and the component ids count only when neither was
        // seen.
        if (reading->jfif)
            frame->rgb = false;
        else if (reading->adobe)
            frame->rgb = reading->adobe_transform == 0;
        else
            frame->rgb = rgb_ids;
        int blocks = 0;
        // 4:2:0 sampling gives 4 + 1 + 1 = 6 blocks per MCU; three components of 2x2 give 12 and
        // are refused.
        for (int i = 0; i < 3; ++i) blocks += frame->components[i].h * frame->components[i].v;
        if (blocks > 10) return PreviewFailed;
    }
    return PreviewDecoded;
}

}  // namespace

PreviewStatus ReadPreviewFrame(ByteSource* source, PreviewFrame* frame) {
    // Clears the present flags that ReadScanHeader relies on, and makes 0 the restart interval
    // when no DRI segment occurs.
    std::memset(frame, 0, sizeof *frame);
    if (ReadSourceByte(source) != 0xFF || ReadSourceByte(source) != 0xD8) return PreviewFailed;
    // One buffer serves every segment: a 16-bit length is at most 65535 and includes its own two
    // bytes.
    uint8_t* payload = static_cast<uint8_t*>(std::malloc(65536));
    if (payload == nullptr) return PreviewFailed;
    FrameReading reading{};
    // Stays at failure while markers are read, so a plain break reports damage and still reaches
    // the free below.
    PreviewStatus status = PreviewFailed;
    for (;;) {
        // Find the next marker, passing over stray bytes and fill bytes.
        int byte = ReadSourceByte(source);
        while (byte >= 0 && byte != 0xFF) byte = ReadSourceByte(source);
        while (byte == 0xFF) byte = ReadSourceByte(source);
        if (byte < 0) break;
        int code = byte;
        if (code == 0 || code == 0x01 || (code >= 0xD0 && code <= 0xD8))
            continue;             // no segment follows
        if (code == 0xD9) break;  // end of image before any scan
        int high = ReadSourceByte(source);
        int low = ReadSourceByte(source);
        if (low < 0) break;
        int length = (high << 8) | low;
        if (length < 2) break;
        Segment s{payload, length - 2, 0, false};
        int got = 0;
        while (got < s.length) {
            int b = ReadSourceByte(source);
            if (b < 0) break;
            payload[got++] = static_cast<uint8_t>(b);
        }
        if (got < s.length) break;
        if (code == 0xC0 || code == 0xC1) {
            status = ReadStartOfFrame(&s, frame, &reading);
            if (status != PreviewDecoded) break;
            // Success of the frame header alone is not success of the file; a later break must
            // report failure again.
            status = PreviewFailed;
        } else if ((code >= 0xC2 && code <= 0xCF) && code != 0xC4 && code != 0xC8 && code != 0xCC) {
            status = PreviewNotHandled;  // progressive, lossless, hierarchical or arithmetic
            break;
        } else if (code == 0xC4) {
            if (!ReadHuffmanTables(&s, frame)) break;
        } else if (code == 0xDB) {
            if (!ReadQuantTables(&s, frame)) break;
        } else if (code == 0xDD) {
            frame->restart_interval = SegmentWord(&s);
            if (s.overrun) break;
        } else if (code == 0xE0) {
            if (s.length >= 5 && std::memcmp(payload, "JFIF\0", 5) == 0) reading.jfif = true;
        } else if (code == 0xEE) {
            // The transform byte follows the 5-byte name and three 16-bit fields, hence offset 11
            // and a minimum of 12 bytes.
            if (s.length >= 12 && std::memcmp(payload, "Adobe", 5) == 0) {
                reading.adobe = true;
                reading.adobe_transform = payload[11];
            }
        } else if (code == 0xDA) {
            status = ReadScanHeader(&s, frame, &reading);
            // The whole scan header segment has been consumed, so the source now stands on the
            // first entropy-coded byte.
            frame->data_offset = SourcePosition(source);
            break;
        }
    }
    std::free(payload);
    return status;
}
