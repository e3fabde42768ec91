// Frame header and table segment parsing (portable engine).
#include "codec/frame_tables.h"

#include <cstring>

#include "codec/jpeg_file.h"

namespace {

// Reads JPEG frame headers and Huffman and quantisation tables out of segment payloads, with every
// read held to the payload size. The frame header is read through this helper, which turns a
// missing byte into 0 and sets a flag that stays set, so a short header still gives a filled
// record. The two table readers are called repeatedly with the same offset, which moves on only
// when a table is returned.
int ByteAt(const uint8_t* payload, size_t size, size_t at, bool* cut) {
    if (at >= size) {
        *cut = true;
        return 0;
    }
    return payload[at];
}

}  // namespace

void ParseFrameHeader(const uint8_t* payload, size_t size, FrameHeader* frame) {
    std::memset(frame, 0, sizeof *frame);
    bool cut = false;
    frame->precision = ByteAt(payload, size, 0, &cut);
    frame->height = ByteAt(payload, size, 1, &cut) << 8 | ByteAt(payload, size, 2, &cut);
    frame->width = ByteAt(payload, size, 3, &cut) << 8 | ByteAt(payload, size, 4, &cut);
    frame->component_count = ByteAt(payload, size, 5, &cut);
    // The record has room for four components, while component_count keeps the stored value, so it
    // must not be used unchecked as a bound for components.
    int listed = frame->component_count < 4 ? frame->component_count : 4;
    for (int i = 0; i < listed; ++i) {
        FrameHeaderComponent& component = frame->components[i];
        size_t at = 6 + 3 * static_cast<size_t>(i);
        component.id = ByteAt(payload, size, at, &cut);
        int sampling = ByteAt(payload, size, at + 1, &cut);
        component.h = sampling >> 4;
        component.v = sampling & 15;
        component.quant_table = ByteAt(payload, size, at + 2, &cut);
    }
    frame->cut = cut;
}

TableRead NextHuffmanTable(const uint8_t* payload, size_t size, size_t* at,
                           HuffmanTableDef* table) {
    if (*at >= size) return TableRead::End;
    if (size - *at < 17) return TableRead::Invalid;
    const uint8_t* p = payload + *at;
    table->class_id = p[0];
    table->table_class = p[0] >> 4;
    table->number = p[0] & 15;
    if (table->table_class > 1 || table->number > 3) return TableRead::Invalid;
    std::memcpy(table->counts, p + 1, 16);
    int sum = 0;
    int32_t codes = 0;
    for (int length = 1; length <= 16; ++length) {
        sum += table->counts[length - 1];
        codes = 2 * codes + table->counts[length - 1];
        // Codes of one length double at the next: two codes of length 1 fill it (2 <= 2), and one
        // more of length 2 gives 2 * 2 + 1 = 5 > 4, which is refused.
        if (codes > (int32_t{1} << length)) return TableRead::Invalid;
    }
    if (sum > 256 || size - *at - 17 < static_cast<size_t>(sum)) return TableRead::Invalid;
    // The symbols are not copied, so the payload must outlive the table's use.
    table->symbols = p + 17;
    table->symbol_count = sum;
    *at += 17 + static_cast<size_t>(sum);
    return TableRead::Table;
}

TableRead NextQuantTable(const uint8_t* payload, size_t size, size_t* at, QuantTableDef* table) {
    if (*at >= size) return TableRead::End;
    int t = payload[*at];
    if ((t >> 4) > 1 || (t & 15) > 3) return TableRead::Invalid;
    bool wide = t >= 16;
    size_t bytes = wide ? 128 : 64;
    // An 8-bit table takes 65 bytes with its first byte, a 16-bit one 129. A shorter rest ends the
    // list and leaves *at where it was.
    if (size - *at - 1 < bytes) return TableRead::End;
    const uint8_t* p = payload + *at + 1;
    table->pq_tq = t;
    table->number = t & 15;
    table->at = *at;
    for (int j = 0; j < 64; ++j)
        table->values[kNaturalOrder[j]] =
            wide ? static_cast<uint16_t>((p[2 * j] << 8) | p[2 * j + 1]) : p[j];
    *at += 1 + bytes;
    return TableRead::Table;
}
