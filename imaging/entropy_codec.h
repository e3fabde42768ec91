// Huffman lookup building, entropy decoding and re-encoding of baseline JPEG
// scans for the lossless transforms (portable engine).
//
// DecodeScan reads the one interleaved scan of a baseline file into one
// coefficient plane per component, every block already placed for the
// transform; EncodeScan writes the planes back (scan_encoder.cpp).
#pragma once

#include <cstdint>
#include <cstdio>

#include "jpeg/jpeg_file.h"

// Applied in the order mirror_x, mirror_y, transpose, in the source's
// orientation. Rotate right = mirror_y + transpose, left = mirror_x +
// transpose, half turn = mirror_x + mirror_y.
struct TransformFlags {
    bool mirror_x;
    bool mirror_y;
    bool transpose;
};

// One component of the scan, in scan order.
struct ScanComponent {
    int32_t ac_slot;  // Ta, used directly as slot number
    int32_t dc_slot;  // Td + 4
    int32_t v;
    int32_t h;
    int32_t quant_table;
};

// A plane of quantized coefficients, H x mcus_per_row x 8 columns by
// V x mcu_rows x 8 rows (in the geometry after the header updates), row after
// row; the block at (bx, by) holds coefficient (u, v) at column bx*8+u,
// row by*8+v. Allocated by DecodeScan, released by the caller with
// ReleasePlanes.
using CoefficientPlane = int16_t*;

// Fills the slot's lookup, windows and encoding from its 16 code counts and
// its symbols in code order. False only when the lookup cannot be allocated.
bool BuildHuffmanLookup(JpegFile* file, int slot, const uint8_t counts[16], const uint8_t* symbols);

// Decodes the scan whose header starts at scan_start (the SOS marker's
// offset + 4) with the SOS length field sos_length. planes (four, null on
// entry) receive the planes in scan order, also on failure. Returns the
// number of scan components (1 or 3) or 0 with file->error set (none for a
// missing table). Applies the header updates of the transform at the end.
// *scan_end receives the offset just after the last entropy byte used.
int DecodeScan(JpegFile* file, std::FILE* source, ScanComponent components[4], int64_t scan_start,
               int32_t sos_length, CoefficientPlane planes[4], TransformFlags flags, int64_t* scan_end);

// Width of plane k in coefficients, in the current (updated) geometry.
int64_t PlaneWidth(const JpegFile* file, const ScanComponent& component);

void ReleasePlanes(CoefficientPlane planes[4]);
