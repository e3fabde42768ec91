// Re-encoding of coefficient planes into a baseline scan, with the symbol
// statistics and the Huffman table rebuild of the lossless transforms
// (portable engine).
#pragma once

#include "codec/entropy_codec.h"

struct CheckedWriter;

enum EncodePass { kStatisticsPass = 0, kOutputPass = 1 };

// Walks all blocks of the planes in MCU order over the current geometry.
// Statistics pass (out null): counts every symbol in the frequencies of the
// slot that would write it, then rebuilds the tables that lack a needed code.
// With the facts of the decode, the AC symbols are not counted when they
// provably all have codes (the tables stay as they are either way).
// Output pass: appends the entropy-coded data, with RSTn markers every
// restart interval, to out; stripes of MCU rows are coded on several threads
// when the machine has more than one core and joined bit-exactly, so the
// bytes do not depend on the number of threads. The progress callback is
// called on the calling thread once per MCU row, in order. False when the
// progress callback stops the output pass (code 19), memory is short (code
// 1) or a write to out fails (the code is left to the caller).
bool EncodeScan(JpegFile* file, CheckedWriter* out, EncodePass pass, int count,
                const ScanComponent components[4], CoefficientPlane const planes[4],
                const ScanFacts* facts);

// Code lengths of rebuilt tables, for lengths 1 to 16 (255 codes).
extern const uint8_t kRebuildTemplate[16];
// Replaces the counts and symbols of every present slot that lacks a code
// for a counted symbol. False when a lookup cannot be allocated.
bool RebuildHuffmanTables(JpegFile* file);
