// Reading the entropy-coded data of a baseline JPEG scan quickly: a buffered
// byte source over a file, a 64-bit bit reader that stops at markers, and
// Huffman tables with a 9-bit lookahead (portable engine).
//
// The hot routines are inline so that the block loop keeps the bit buffer in
// registers. Damaged data never reads outside the buffer: at a marker or at
// the end of the file the reader supplies zero bits and notes the shortfall.
#pragma once

#include <cstdint>
#include <cstdio>

// A file read in 64 KiB pieces.
struct ByteSource {
    std::FILE* file;
    uint8_t* buffer;  // owned; kByteSourceCapacity bytes
    const uint8_t* next;
    const uint8_t* end;
    bool at_end;  // the file has no more bytes beyond [next, end)
};

constexpr int kByteSourceCapacity = 65536;

// Opens the source on a stream (not owned). False when memory is short.
bool OpenByteSource(ByteSource* source, std::FILE* file);
void CloseByteSource(ByteSource* source);
// Refills the buffer; false when the file has no more bytes.
bool RefillByteSource(ByteSource* source);
// The next byte, or -1 at the end of the file.
inline int ReadSourceByte(ByteSource* source) {
    if (source->next == source->end && !RefillByteSource(source)) return -1;
    return *source->next++;
}
// Passes over count bytes; false when the file ends first.
bool SkipSourceBytes(ByteSource* source, int64_t count);

constexpr int kHuffmanFastBits = 10;

struct FastHuffmanTable {
    uint16_t fast[1 << kHuffmanFastBits];  // (code length << 8) | symbol; 0 when the code is longer
    // AC tables: for prefixes holding a whole non-zero coefficient (code and
    // magnitude bits): (value << 16) | (run << 8) | bits used; 0 otherwise.
    int32_t fast_ac[1 << kHuffmanFastBits];
    int32_t max_code[18];                  // largest code of each length, -1 when none
    int32_t value_offset[17];              // symbol index = code + value_offset[length]
    uint8_t values[256];
};

// Builds a table from the 16 code counts and the symbols in code order. False
// when the counts overflow the code space or there are more than 256 symbols;
// for a DC table (dc true) also when a symbol exceeds 15.
bool BuildFastHuffmanTable(FastHuffmanTable* table, const uint8_t counts[16], const uint8_t* symbols, bool dc);

// Bits of the entropy-coded data, most significant first, left-aligned in bits.
struct ScanBits {
    uint64_t bits;
    int count;         // valid bits at the top of bits
    int padding_bits;  // zero bits appended after the data stopped at a marker
    int marker;        // the marker code that stopped the data, 0 while none
    bool ran_short;    // some of those zero bits were used: the data is short
    int next_restart;  // number 0 to 7 of the restart marker expected next
    ByteSource* source;
};

void StartScanBits(ScanBits* reader, ByteSource* source);
// Tops the buffer up to at least 57 bits, stopping at markers (zeros then).
void FillScanBits(ScanBits* reader);
// True when the decoder has used bits beyond the end of the real data.
inline bool ScanBitsRanShort(const ScanBits* reader) {
    return reader->ran_short || reader->count < reader->padding_bits;
}
// At a restart interval boundary: drops the buffered bits and consumes the
// expected RSTn marker, searching forward for it past damaged bytes. False
// when the data of the interval is missing (another marker, or the end).
bool ReadRestartMarker(ScanBits* reader);

// One symbol; bits must hold at least 16 valid bits. A bit string that is no
// code gives symbol 0 and consumes 16 bits (the data is damaged).
inline int DecodeHuffmanSymbol(uint64_t& bits, int& count, const FastHuffmanTable* table) {
    unsigned entry = table->fast[bits >> (64 - kHuffmanFastBits)];
    if (entry != 0) {
        int length = static_cast<int>(entry >> 8);
        bits <<= length;
        count -= length;
        return static_cast<int>(entry & 255);
    }
    int32_t code16 = static_cast<int32_t>(bits >> 48);
    for (int length = kHuffmanFastBits + 1; length <= 16; ++length) {
        int32_t code = code16 >> (16 - length);
        if (code <= table->max_code[length]) {
            bits <<= length;
            count -= length;
            return table->values[(code + table->value_offset[length]) & 255];
        }
    }
    bits <<= 16;
    count -= 16;
    return 0;
}

// The signed value of the s-bit magnitude v (ISO/IEC 10918-1 F.2.2.1).
inline int32_t ExtendMagnitude(uint32_t v, int s) {
    int32_t x = static_cast<int32_t>(v);
    return x + (((x - (1 << (s - 1))) >> 31) & (1 - (1 << s)));
}

// The signed value of an s-bit magnitude category (1 <= s <= 15); bits must
// hold at least s valid bits.
inline int32_t ReceiveExtend(uint64_t& bits, int& count, int s) {
    uint32_t v = static_cast<uint32_t>(bits >> (64 - s));
    bits <<= s;
    count -= s;
    return ExtendMagnitude(v, s);
}

// Decodes one block into coefficients (natural order; the caller has zeroed
// them). dc_pred is the component's DC prediction. With store_ac false the AC
// coefficients are decoded and dropped (an eighth-size decode needs only DC).
// natural: the zig-zag to natural order table. Returns whether an AC
// coefficient was stored (false: the block is flat).
inline bool DecodeScanBlock(ScanBits* reader, const FastHuffmanTable* dc, const FastHuffmanTable* ac,
                            int32_t* dc_pred, int16_t* block, bool store_ac, const uint8_t* natural) {
    uint64_t bits = reader->bits;
    int count = reader->count;
    if (count < 32) {
        FillScanBits(reader);
        bits = reader->bits;
        count = reader->count;
    }
    int s = DecodeHuffmanSymbol(bits, count, dc);
    int32_t diff = s != 0 ? ReceiveExtend(bits, count, s) : 0;
    // The prediction wraps at 16 bits, as the coefficients do.
    *dc_pred = static_cast<int16_t>(*dc_pred + diff);
    block[0] = static_cast<int16_t>(*dc_pred);
    bool has_ac = false;
    for (int k = 1; k < 64;) {
        if (count < 32) {
            reader->bits = bits;
            reader->count = count;
            FillScanBits(reader);
            bits = reader->bits;
            count = reader->count;
        }
        int32_t whole = ac->fast_ac[bits >> (64 - kHuffmanFastBits)];
        if (whole != 0) {
            k += (whole >> 8) & 15;
            int used = whole & 255;
            bits <<= used;
            count -= used;
            if (k > 63) break;  // damaged: the run leaves the block
            if (store_ac) {
                block[natural[k]] = static_cast<int16_t>(whole >> 16);
                has_ac = true;
            }
            ++k;
            continue;
        }
        int rs = DecodeHuffmanSymbol(bits, count, ac);
        int size = rs & 15;
        int run = rs >> 4;
        if (size == 0) {
            if (run != 15) break;  // end of block
            k += 16;
            continue;
        }
        k += run;
        if (k > 63) {  // damaged: the run leaves the block
            bits <<= size;
            count -= size;
            break;
        }
        int32_t value = ReceiveExtend(bits, count, size);
        if (store_ac) {
            block[natural[k]] = static_cast<int16_t>(value);
            has_ac = true;
        }
        ++k;
    }
    reader->bits = bits;
    reader->count = count;
    return has_ac;
}
