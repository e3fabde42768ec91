// Huffman lookup building, entropy decoding and re-encoding of baseline JPEG
// scans for the lossless transforms (portable engine).
#pragma once

#include <cstdint>

#include "jpeg/jpeg_file.h"

// Fills the slot's lookup, windows and encoding from its 16 code counts and
// its symbols in code order. False only when the lookup cannot be allocated.
bool BuildHuffmanLookup(JpegFile* file, int slot, const uint8_t counts[16], const uint8_t* symbols);
