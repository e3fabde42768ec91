// The one parser of frame headers and table segments (portable engine):
// SOF (ISO/IEC 10918-1 B.2.2), DHT (B.2.4.2) and DQT (B.2.4.1) payloads, for
// the marker walk and the preview decoder alike. Each reads only the payload
// it is given; what a caller refuses beyond the rules here is its own.
#pragma once

#include <cstddef>
#include <cstdint>

struct FrameHeaderComponent {
    int id;
    int h;  // horizontal sampling factor (high nibble)
    int v;  // vertical sampling factor (low nibble)
    int quant_table;
};

struct FrameHeader {
    int precision;
    int height;
    int width;
    int component_count;                 // as stored
    FrameHeaderComponent components[4];  // the first four of them
    bool cut;  // the payload ends before the component list the count calls for
};

// Reads the frame header fields of an SOF payload; fields past the payload's
// end read as 0 and set cut.
void ParseFrameHeader(const uint8_t* payload, size_t size, FrameHeader* frame);

struct HuffmanTableDef {
    int table_class;  // 0 DC, 1 AC
    int number;       // 0 to 3
    int class_id;     // the Tc/Th byte
    uint8_t counts[16];
    const uint8_t* symbols;  // into the payload
    int symbol_count;
};

struct QuantTableDef {
    int pq_tq;            // precision in the high nibble, table number in the low
    int number;           // 0 to 3
    size_t at;            // offset of the Pq/Tq byte in the payload
    uint16_t values[64];  // natural (row-major) order
};

enum class TableRead {
    Table,    // *table is the next one
    End,      // no more tables in the payload
    Invalid,  // a table the rules refuse (see each function)
};

// The next table of a DHT payload from *at. Invalid for a class other than
// 0 and 1 or a number over 3, a table that does not fit in the payload, more
// than 256 symbols, or more codes of a length than the shorter ones leave
// room for (the canonical codes would overflow).
TableRead NextHuffmanTable(const uint8_t* payload, size_t size, size_t* at, HuffmanTableDef* table);

// The next table of a DQT payload from *at. Invalid for a precision other
// than 0 (8-bit) and 1 (16-bit) or a number over 3; End when the table does
// not fit in the rest of the payload.
TableRead NextQuantTable(const uint8_t* payload, size_t size, size_t* at, QuantTableDef* table);
