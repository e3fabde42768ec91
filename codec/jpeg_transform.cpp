// Lossless rotation and mirroring of baseline JPEG files (portable engine):
// the assembly of the output file around the re-encoded scan.
#include "codec/jpeg_transform.h"

#include <cstdlib>
#include <cstring>

#include "base/checked_writer.h"
#include "base/file_io.h"
#include "codec/orientation.h"
#include "codec/scan_check.h"
#include "codec/scan_encoder.h"

namespace {

struct Rewrite {
    int64_t position;  // source offset of a rewritten segment
    int64_t delta;     // its new length minus its old one
};

// Writes the replacements that lie before `limit` and after the copy
// position *p, copying the source up to each.
bool ReplaceBefore(JpegFile* file, std::FILE* source, CheckedWriter* out, TransformExtras* extras,
                   int* next, int64_t limit, int64_t* p, Rewrite* rewrites, int* rewrite_count) {
    if (extras == nullptr) return true;
    while (*next < extras->replacement_count && extras->replacements[*next].offset < limit) {
        SegmentReplacement& replacement = extras->replacements[(*next)++];
        if (replacement.offset < *p) continue;
        if (!CopyBytes(file, out, source, *p, replacement.offset - *p)) return false;
        replacement.output_offset = out->position;
        if (!WriteChecked(out, replacement.bytes, static_cast<size_t>(replacement.size)))
            return false;
        *p = replacement.offset + replacement.length;
        rewrites[(*rewrite_count)++] = {replacement.offset, replacement.size - replacement.length};
    }
    return true;
}

// Output offset of a source offset that lies after the rewritten segments
// that precede it.
int64_t Shifted(const Rewrite* rewrites, int count, int64_t source_offset) {
    int64_t offset = source_offset;
    for (int i = 0; i < count; ++i) {
        if (rewrites[i].position < source_offset) offset += rewrites[i].delta;
    }
    return offset;
}

bool PutByte(CheckedWriter* out, int value) {
    return WriteCheckedByte(out, value);
}

bool PutWord(CheckedWriter* out, int value) {
    return PutByte(out, value >> 8) && PutByte(out, value);
}

// A DHT segment with the current content of the slots of row `segment`.
bool WriteDht(const JpegFile* file, CheckedWriter* out, int segment, int* new_length) {
    int length = 2;
    for (int column = 0; column < 8; ++column) {
        int slot = file->dht_slots[segment][column];
        if (slot < 8 && file->huffman[slot].present) length += 17 + file->huffman[slot].value_count;
    }
    *new_length = length;
    if (!PutByte(out, 0xFF) || !PutByte(out, 0xC4) || !PutWord(out, length)) return false;
    for (int column = 0; column < 8; ++column) {
        int slot = file->dht_slots[segment][column];
        if (slot >= 8 || !file->huffman[slot].present) continue;
        const HuffmanSlot& table = file->huffman[slot];
        if (!PutByte(out, table.class_id)) return false;
        if (!WriteChecked(out, table.bits, 16)) return false;
        size_t values = static_cast<size_t>(table.value_count);
        if (!WriteChecked(out, table.values, values)) return false;
    }
    return true;
}

// The frame header fields after the header updates, over the old ones.
bool OverwriteFrame(const JpegFile* file, CheckedWriter* out, int64_t sof_offset) {
    if (!SeekChecked(out, sof_offset + 4)) return false;
    bool ok = PutByte(out, file->precision) && PutWord(out, file->height) &&
              PutWord(out, file->width) && PutByte(out, file->component_count);
    for (int k = 0; ok && k < file->component_count && k < 4; ++k) {
        const FrameComponent& component = file->components[k];
        ok = PutByte(out, component.id) &&
             PutByte(out, (component.h % 16) * 16 + component.v % 16) &&
             PutByte(out, component.quant_table);
    }
    return ok;
}

bool OverwriteQuantTable(const QuantSlot& slot, CheckedWriter* out, int64_t offset) {
    if (!SeekChecked(out, offset) || !PutByte(out, slot.pq_tq)) return false;
    for (int j = 0; j < 64; ++j) {
        uint16_t value = slot.values[kNaturalOrder[j]];
        bool ok = slot.pq_tq < 16 ? PutByte(out, value) : PutWord(out, value);
        if (!ok) return false;
    }
    return true;
}

// The offset of the marker that follows the entropy-coded data ending at
// `from`: bytes before it that a decoder passes over as extraneous (left by
// a damaged encoder) are dropped, since the new scan would not end where
// they begin. The end of the source when no marker follows. The data ends
// where the segment walk ends it (the first 0xFF that is neither stuffed
// nor a restart marker, fill bytes included), so that the output's walk
// meets the same segments after its scan as the source's walk did.
int64_t MarkerAfterScan(std::FILE* source, int64_t from, int64_t source_size) {
    if (!SeekFile(source, from)) return from;
    int64_t at = from;
    int previous = -1;
    for (int byte = std::fgetc(source); byte != EOF; byte = std::fgetc(source), ++at) {
        if (previous == 0xFF && byte != 0 && (byte < 0xD0 || byte > 0xD7)) return at - 1;
        previous = byte;
    }
    return source_size;
}

bool Assemble(JpegFile* file, std::FILE* source, CheckedWriter* out, int64_t source_size, int count,
              const ScanComponent components[4], CoefficientPlane planes[4], int64_t sos,
              int64_t scan_end, TransformExtras* extras) {
    int32_t sos_length = file->marker_len[0xDA];
    int replacement_count = extras ? extras->replacement_count : 0;
    if (replacement_count < 0 || replacement_count > 16) return false;
    Rewrite rewrites[8 + 16];
    int rewrite_count = 0;
    int next_replacement = 0;
    int64_t p = 0;
    int segments = file->dht_count < 8 ? file->dht_count : 8;
    for (int i = 0; i < segments; ++i) {
        int64_t g = file->dht_pos[i];
        if (g <= 0 || g >= sos || g < p) continue;
        if (!ReplaceBefore(file, source, out, extras, &next_replacement, g, &p, rewrites,
                           &rewrite_count))
            return false;
        if (g < p) continue;
        if (!CopyBytes(file, out, source, p, g - p)) return false;
        p = g + file->dht_len[i] + 2;
        int new_length;
        if (!WriteDht(file, out, i, &new_length)) return false;
        rewrites[rewrite_count++] = {g, new_length - file->dht_len[i]};
    }
    if (!ReplaceBefore(file, source, out, extras, &next_replacement, sos, &p, rewrites,
                       &rewrite_count))
        return false;
    if (!CopyBytes(file, out, source, p, sos + sos_length + 2 - p)) return false;
    p = MarkerAfterScan(source, scan_end, source_size);
    if (!EncodeScan(file, out, kOutputPass, count, components, planes, nullptr)) return false;
    if (extras != nullptr && extras->tail_size >= 0) {
        if (extras->tail_from < p || extras->tail_from > source_size) return false;
        if (!CopyBytes(file, out, source, p, extras->tail_from - p)) return false;
        extras->tail_output_offset = out->position;
        if (!WriteChecked(out, extras->tail, static_cast<size_t>(extras->tail_size))) return false;
    } else {
        if (extras != nullptr) extras->tail_output_offset = out->position;
        if (!CopyBytes(file, out, source, p, source_size - p)) return false;
    }

    if (file->marker_pos[0xC0] > 0 &&
        !OverwriteFrame(file, out, Shifted(rewrites, rewrite_count, file->marker_pos[0xC0]))) {
        return false;
    }
    for (const QuantSlot& slot : file->quant) {
        if (slot.present && slot.file_offset > 0 &&
            !OverwriteQuantTable(slot, out, Shifted(rewrites, rewrite_count, slot.file_offset))) {
            return false;
        }
    }
    return true;
}

// A frame header, quantization or Huffman table that stands after the scan:
// the walk keeps the last one it met, which is then not the scan's (the scan
// would be decoded with tables it was not coded with), and its rewrite would
// land in the re-encoded data, whose length has changed.
bool FrameAfterScan(const JpegFile* file) {
    int64_t sos = file->marker_pos[0xDA];
    if (sos <= 0) return false;
    if (file->marker_pos[0xC0] > sos) return true;
    for (const QuantSlot& slot : file->quant) {
        if (slot.present && slot.file_offset > sos) return true;
    }
    for (int i = 0; i < file->dht_count && i < 8; ++i) {
        if (file->dht_pos[i] > sos) return true;
    }
    return false;
}

// A DC table with a symbol above 15 (no DC difference has more than 15
// bits): libjpeg refuses the file, and the table would be written again.
bool BogusDcTable(const JpegFile* file) {
    for (int slot = 4; slot < 8; ++slot) {
        const HuffmanSlot& table = file->huffman[slot];
        if (!table.present) continue;
        for (int i = 0; i < table.value_count && i < 256; ++i) {
            if (table.values[i] > 15) return true;
        }
    }
    return false;
}

// A component whose quantization table is out of range or never defined
// before the scan, which libjpeg refuses ("Quantization table 0x.. was not
// defined"): no reader could decode what the transform would write.
bool UndefinedQuantTable(const JpegFile* file) {
    for (int i = 0; i < file->component_count && i < 4; ++i) {
        int32_t table = file->components[i].quant_table;
        if (table < 0 || table > 3 || !file->quant[table].present) return true;
    }
    return false;
}

// A segment of a reserved code (0x02 to 0xBF, JPG, DHP, EXP and the JPGn
// extensions), which libjpeg refuses as an unknown marker: the transform
// would copy it into its output.
bool ReservedMarker(const JpegFile* file) {
    for (int code = 0x02; code < 0x100; ++code) {
        bool reserved = code <= 0xBF || code == 0xC8 || code == 0xDE || code == 0xDF ||
                        (code >= 0xF0 && code <= 0xFD);
        if (reserved && file->marker_pos[code] > 0) return true;
    }
    return false;
}

// More than one segment of the code: the walk keeps the last.
bool SeveralSegments(JpegFile* file, std::FILE* source, int code) {
    int32_t error = file->error;
    int32_t offset = 0;
    int32_t length = 0;
    bool several = SeekFile(source, 2) && FindSegment(file, source, code, &offset, &length) &&
                   offset - 4 != file->marker_pos[code];
    file->error = error;
    return several;
}

// More than one scan (the tables of the earlier ones would be rewritten for
// data that is copied unchanged) or more than one frame header (the scan
// would be decoded by the last one's geometry, which other readers refuse).
bool SeveralScans(JpegFile* file, std::FILE* source) {
    for (int code : {0xC1, 0xC3, 0xC5, 0xC7}) {
        if (file->marker_pos[0xC0] > 0 && file->marker_pos[code] > 0) return true;
    }
    return SeveralSegments(file, source, 0xDA) || SeveralSegments(file, source, 0xC0);
}

// Drops the first MCU column and/or row of every plane (the former padding
// that the transform moved to the left or top edge), moving the kept blocks
// forward in place, and shrinks the geometry to match.
void TrimPlanes(JpegFile* file, int count, const ScanComponent components[4],
                CoefficientPlane planes[4], EdgeStrips strips) {
    if ((strips.left && file->mcus_per_row < 2) || (strips.top && file->mcu_rows < 2)) return;
    for (int k = 0; k < count; ++k) {
        int64_t per_row = PlaneBlocksPerRow(file, components[k]);
        int64_t rows = static_cast<int64_t>(components[k].v) * file->mcu_rows;
        int64_t drop_x = strips.left ? components[k].h : 0;
        int64_t drop_y = strips.top ? components[k].v : 0;
        int64_t kept = per_row - drop_x;
        for (int64_t row = 0; row + drop_y < rows; ++row) {
            std::memmove(planes[k] + row * kept * 64,
                         planes[k] + ((row + drop_y) * per_row + drop_x) * 64,
                         static_cast<size_t>(kept * 64) * sizeof(int16_t));
        }
    }
    if (strips.left) {
        file->mcus_per_row -= 1;
        file->width -= 8 * file->max_h;
    }
    if (strips.top) {
        file->mcu_rows -= 1;
        file->height -= 8 * file->max_v;
    }
}

}  // namespace

// The code that refuses a valid frame of a kind the transform does not
// turn, in words for the user; NoError for any other file (which the scan
// decode then takes or refuses).
int32_t UnturnableFrameKind(const JpegFile* file, std::FILE* source) {
    for (int code : {0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}) {
        if (file->marker_pos[code] > 0) return ArithmeticRefused;
    }
    if (file->marker_pos[0xC2] > 0 || file->marker_pos[0xC6] > 0) return ProgressiveRefused;
    if (file->marker_pos[0xC1] > 0 && SeekFile(source, file->marker_pos[0xC1] + 4u) &&
        std::fgetc(source) != 8)
        return TwelveBitRefused;
    if (!file->has_frame) return NoError;
    if (file->precision != 8) return TwelveBitRefused;
    if (file->component_count == 4) return CmykRefused;
    return NoError;
}

bool TransformJpegInto(JpegFile* file, const char* source_path, CheckedWriter* out,
                       TransformFlags flags) {
    ResetJpegFile(file);
    std::FILE* source = OpenJpeg(file, source_path);
    if (source == nullptr) return false;
    bool ok = TransformJpegStreams(file, source, out, flags, nullptr);
    std::fclose(source);
    return ok;
}

bool TransformJpegStreams(JpegFile* file, std::FILE* source, CheckedWriter* out,
                          TransformFlags flags, TransformExtras* extras) {
    ResetJpegFile(file);
    CoefficientPlane planes[4] = {nullptr, nullptr, nullptr, nullptr};
    if (!SeekFile(source, 0) || std::fgetc(source) != 0xFF || std::fgetc(source) != 0xD8) {
        file->error = BadFileHeader;
        return false;
    }
    int64_t source_size = StreamSize(file, source);
    bool ok = ReadMarkers(file, source, nullptr, true);
    int32_t refused = ok ? UnturnableFrameKind(file, source) : NoError;
    if (refused != NoError) {
        file->error = refused;
        ok = false;
    }
    // A frame of no rows or columns (its height left to a DNL segment, which
    // baseline readers do not take) has no picture to turn.
    if (ok && (FrameAfterScan(file) || SeveralScans(file, source) || file->width <= 0 ||
               file->height <= 0)) {
        file->error = ScanFrameMismatch;
        ok = false;
    }
    if (ok && BogusDcTable(file)) {
        file->error = InvalidValue;
        ok = false;
    }
    if (ok && ReservedMarker(file)) {
        file->error = BadMarkerStart;
        ok = false;
    }
    if (ok && UndefinedQuantTable(file)) {
        file->error = InvalidValue;
        ok = false;
    }
    if (ok) {
        int64_t sos = file->marker_pos[0xDA];
        EdgeStrips strips = {false, false};
        if (extras != nullptr && extras->trim_edges) {
            // A picture narrower (or lower) than one MCU has no whole MCU to
            // keep: as jpegtran -trim does, its partial blocks stay where they
            // are along that axis, which keeps the picture's size.
            if (flags.mirror_x && file->width < 8 * file->max_h) flags.mirror_x = false;
            if (flags.mirror_y && file->height < 8 * file->max_v) flags.mirror_y = false;
            strips = StripsOfTransform(file->width, file->height, 8 * file->max_h, 8 * file->max_v,
                                       flags);
        }
        ScanComponent components[4] = {};
        ScanFacts facts = {};
        int count = sos > 0 ? DecodeScan(file, source, components, sos + 4, file->marker_len[0xDA],
                                         planes, flags, &facts)
                            : 0;
        if (count == 0 && sos <= 0 && file->error == NoError) file->error = ScanFrameMismatch;
        if (count != 0 && (strips.left || strips.top)) {
            // The block index of the decode's DC copies no longer fits the
            // trimmed planes; the planes serve the statistics pass instead.
            for (int16_t*& dc : facts.dc) {
                std::free(dc);
                dc = nullptr;
            }
            TrimPlanes(file, count, components, planes, strips);
        }
        ok = count != 0 &&
             EncodeScan(file, nullptr, kStatisticsPass, count, components, planes, &facts);
        ReleaseScanFacts(&facts);
        if (ok) {
            int32_t error_before = file->error;
            ok = Assemble(file, source, out, source_size, count, components, planes, sos, facts.end,
                          extras);
            // A write that failed (a full disk) must not pass for success.
            if (!ok && file->error == error_before) file->error = CannotOpenImage;
        }
    }
    ReleasePlanes(planes);
    if (ok && CheckedWriterFailed(out)) {
        file->error = CannotOpenImage;
        ok = false;
    }
    return ok;
}

bool TransformJpeg(JpegFile* file, const char* source_path, const char* output_path,
                   TransformFlags flags) {
    // A source that cannot be opened creates no output and keeps its own code.
    ResetJpegFile(file);
    std::FILE* source = OpenJpeg(file, source_path);
    if (source == nullptr) return false;
    std::fclose(source);
    CheckedWriter out;
    if (!OpenCheckedWriter(&out, output_path)) {
        file->error = CannotOpenImage;
        return false;
    }
    bool ok = TransformJpegInto(file, source_path, &out, flags);
    if (!CloseCheckedWriter(&out, false) && ok) {
        file->error = CannotOpenImage;
        ok = false;
    }
    // A damaged source can still turn into data no reader decodes whole:
    // such a result is not written.
    if (ok && !WrittenJpegDecodesWhole(output_path, file->width, file->height)) {
        file->error = InvalidValue;
        RemoveFileUtf8(output_path);
        ok = false;
    }
    return ok;
}

bool WrittenJpegDecodesWhole(const char* path, int32_t width, int32_t height) {
    JpegFile* check = CreateJpegFile();
    if (check == nullptr) return false;
    // Bytes the source held after its scan (another frame among them) must
    // not give a reader of the result another picture than the one written.
    bool read = ReadJpegInfo(check, path, nullptr) && check->has_frame &&
                (width <= 0 || (check->width == width && check->height == height));
    DestroyJpegFile(check);
    if (!read) return false;
    std::FILE* written = OpenFileUtf8(path, "rb");
    if (written == nullptr) return false;
    ScanCheck scan = CheckJpegScan(written, 0);
    std::fclose(written);
    return scan == ScanCheck::Whole;
}
