// Re-encoding of coefficient planes into a baseline scan, with the symbol
// statistics and the Huffman table rebuild of the lossless transforms
// (portable engine).
#pragma once

#include <cstdio>

#include "codec/entropy_codec.h"

enum EncodePass { kStatisticsPass = 0, kOutputPass = 1 };

// Walks all blocks of the planes in MCU order over the current geometry.
// Statistics pass (out null): counts every symbol in the frequencies of the
// slot that would write it, then rebuilds the tables that lack a needed code.
// With the facts of the decode, the AC symbols are not counted when they
// provably all have codes (the tables stay as they are either way).
// Output pass: appends the entropy-coded data, with RSTn markers every
// restart interval, to out. False when the progress callback stops the
// output pass (code 19) or memory is short (code 1).
bool EncodeScan(JpegFile* file, std::FILE* out, EncodePass pass, int count, const ScanComponent components[4],
                CoefficientPlane const planes[4], const ScanFacts* facts);

// Code lengths of rebuilt tables, for lengths 1 to 16 (255 codes).
extern const uint8_t kRebuildTemplate[16];
// Replaces the counts and symbols of every present slot that lacks a code
// for a counted symbol. False when a lookup cannot be allocated.
bool RebuildHuffmanTables(JpegFile* file);
