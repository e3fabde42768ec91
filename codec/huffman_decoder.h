// Fast Huffman decoding of baseline JPEG entropy-coded data (portable engine).
//
// Shared by the lossless transform (entropy_codec.cpp) and the preview
// decoder. The bytes, symbols, DC predictions, restart handling and error
// codes are exactly those of a decoder that takes one bit at a time and looks
// each code up once per bit of its length in the slot's windowed table; this
// one keeps 64 bits in a register, finds codes of up to 10 bits with one
// table look, builds up to two short AC coefficients (and the end of block
// after them) with one look, and reads its input from a memory block.
//
// Use:
//   FastHuffman dc, ac;                       // one per DC / AC slot in use
//   BuildFastHuffman(&file->huffman[slot], &dc);   // false: slot has no lookup
//   EntropyReader reader;
//   EntropyReaderInitMemory(&reader, data, size, data_file_offset, file->dc_pred);
//     or EntropyReaderInitStream(&reader, stream, offset, file->dc_pred)
//        (false: buffer allocation failed, code 1; release with
//        EntropyReaderRelease)
//   for each MCU:
//     if (restart interval reached) EntropyRestart(&reader);  // drops the rest
//                      // of the byte, passes over two bytes (the RSTn marker),
//                      // clears the four predictions
//     for each block:  int16_t block[64] = {};   // natural order
//                      if (!DecodeBlock(&reader, &dc, &ac, k, block, nullptr))
//                          fail with reader.error (3 or 18);
//   EntropyPosition(&reader) is the file offset just after the last byte whose
//   bits were used.
//
// Rules kept: a 0xFF 0x00 pair is one 0xFF data byte; a restart marker
// (0xFF 0xD0-0xD7) met where data is needed is passed over, and when that
// happens while a DC code is read all four predictions (reader.dc_pred)
// become 0; any other marker where data is needed fails with code 3
// (BadMarkerStart), the end of the input with code 18 (UnexpectedEnd). A bit
// string that matches no code within 16 bits consumes 16 bits and gives the
// symbol -1: as a DC size it adds 0, as an AC symbol it stores nothing and the
// block goes on with the next symbol. As in libjpeg, an AC symbol of size 0
// other than a ZRL ends the block, and a run that goes past position 63 puts
// its value (whose bits are read) on position 63, which ends the block.
#pragma once

#include <cstdint>
#include <cstdio>

#include "codec/jpeg_file.h"

constexpr int kFastHuffmanBits = 10;
constexpr int kSkipHuffmanBits = 12;
constexpr int kPairHuffmanBits = 11;

struct FastHuffman {
    // For every kFastHuffmanBits-bit prefix: (code length << 8) | symbol when
    // the code is at most that long, 0 when it is longer.
    uint16_t fast[1 << kFastHuffmanBits];
    // For AC tables: the whole coefficient when a code of a value symbol and
    // its value bits fit in the prefix: (value << 16) | 0x2000 | (size << 9)
    // | (run << 5) | total length; else (symbol << 16) | code length for a
    // code that fits; 0 for a longer code.
    int32_t fast_ac[1 << kFastHuffmanBits];
    // For AC tables, to pass coefficients without building them: for every
    // kSkipHuffmanBits-bit prefix, the whole codes with their value bits
    // that it holds one after the other (at most up to an end of block):
    // bits used | positions advanced << 4 | end of block << 11; 0 when the
    // first does not fit or is none a canonical encoder writes.
    uint16_t skip[1 << kSkipHuffmanBits];
    // For AC tables, to build up to two coefficients with one look: for every
    // kPairHuffmanBits-bit prefix, the whole codes of value symbols with their
    // value bits that it holds one after the other, at most two, and an end
    // of block right after them when it fits too:
    //   bits 0-3 bits used, 4-5 number of coefficients (0 to 2), 6 end of
    //   block, 8-13 positions advanced, 14-17 offset of the first from the
    //   current position, 18-22 offset of the second, 24-27 size of the first,
    //   28-31 size of the second, 32-47 value of the first, 48-63 of the second.
    // With one coefficient the second repeats the first; with none (an end of
    // block alone) both are 0 at offset 0, a zero where nothing is stored yet.
    // 0 when the prefix starts with neither.
    uint64_t pair[1 << kPairHuffmanBits];
    // The slot's windowed table, for longer codes. Not owned.
    const int16_t* lookup;
    LookupWindow windows[16];
};

// Builds the table from a slot; false when the slot has no lookup array.
bool BuildFastHuffman(const HuffmanSlot* slot, FastHuffman* table);

// Where a block's coefficients go: for zig-zag index i the offset from the
// block's first coefficient, and whether the value is negated.
struct BlockMap {
    int32_t offset[64];
    uint64_t negate;  // bit i: negate the coefficient of zig-zag index i
    bool in_order;    // offset[i] == i for every i
};

enum EntropyStop : int32_t {
    kEntropyMore = 0,       // more bytes may follow in the input
    kEntropyAtRestart = 1,  // next points at an RSTn marker
    kEntropyAtEnd = 2,      // no data beyond next: end_error when more is needed
};

struct EntropyReader {
    uint64_t acc;  // valid bits at the top, zeros below
    int32_t bits;  // number of valid bits
    const uint8_t* next;
    const uint8_t* limit;
    int32_t stop;       // EntropyStop
    int32_t end_error;  // 3 or 18, raised when bits beyond the stop are needed
    int32_t error;      // the code of the last failure; 0 = none
    int32_t* dc_pred;   // four predictions, cleared by a restart marker met in a DC code
    // Input: base[0] stands at file offset base_offset.
    const uint8_t* base;
    int64_t base_offset;
    std::FILE* stream;  // null for a memory block
    uint8_t* buffer;    // owned stream buffer
    int32_t capacity;
    bool stream_done;
    // Where the data bytes loaded since segment_start (the scan start or the
    // last restart) ended in the file: the last 16 runs of bytes loaded
    // together, data byte n of a run (from its first, start) ending at
    // base + (n - start) + 1.
    uint32_t loaded;
    uint32_t run_count;
    struct Run {
        uint32_t start;
        int64_t base;
    } runs[16];
    int64_t segment_start;
    // What DecodeBlock met, for the re-encoder. With a map that changes the
    // order: bit s set for every AC coefficient size s. With a map in order:
    // whether any block was coded in a way a canonical encoder would not
    // write it again (a code that matched nothing, a run without value other
    // than ZRL or EOB, a ZRL not followed by a value, a value past position 63).
    uint32_t ac_sizes;
    bool noncanonical;
};

// Reads size bytes of entropy-coded data at data, which stands at file
// offset data_offset. dc_pred points to four predictions.
void EntropyReaderInitMemory(EntropyReader* reader, const uint8_t* data, int64_t size,
                             int64_t data_offset, int32_t* dc_pred);
// Reads from an open stream starting at offset, through an owned buffer.
// False when the buffer cannot be allocated.
bool EntropyReaderInitStream(EntropyReader* reader, std::FILE* stream, int64_t offset,
                             int32_t* dc_pred);
void EntropyReaderRelease(EntropyReader* reader);

// File offset just after the last data byte whose bits have been used.
int64_t EntropyPosition(const EntropyReader* reader);
// Restart at an interval boundary: empty the reader, pass over the two bytes
// that follow (taken as the RSTn marker), clear the predictions.
void EntropyRestart(EntropyReader* reader);
// Whether the two bytes at the reader's position are a restart marker
// (0xFF 0xD0-0xD7); call before EntropyRestart. A stream reader reads them
// from the file when they are not held; the reader's own position is kept.
bool EntropyAtRestartMarker(EntropyReader* reader);

// One symbol of a table (dc: a DC code is read). Returns the symbol 0-255,
// -1 when no code matched within 16 bits, or kEntropyFailed with
// reader->error set.
constexpr int kEntropyFailed = -2;
int DecodeSymbol(EntropyReader* reader, const FastHuffman* table, bool dc);
// n bits, most significant first, extended to a signed value (0 for n = 0).
// Sizes above 16 read all their bits and give the value modulo 2^16, as a
// DC value needs. False with reader->error set when the bits are missing.
bool ReceiveExtend(EntropyReader* reader, int n, int32_t* value);
// One block of scan component k (0-3): the DC value (prediction plus the
// coded difference, as a signed 16-bit value, also stored as the new
// prediction) and the AC coefficients. map null: natural order into a
// 64-entry block; otherwise through the map. Only non-zero coefficients are
// stored, so the target must be zero. False with reader->error set.
bool DecodeBlock(EntropyReader* reader, const FastHuffman* dc, const FastHuffman* ac, int k,
                 int16_t* block, const BlockMap* map);
// The same reading, bit for bit and with the same failures, storing only
// block[0] (the DC value): the AC coefficients are passed without being
// built, for a reconstruction that needs the DC term alone.
bool DecodeBlockDc(EntropyReader* reader, const FastHuffman* dc, const FastHuffman* ac, int k,
                   int16_t* block);
