// Huffman lookup building, entropy decoding and re-encoding of baseline JPEG
// scans for the lossless transforms (portable engine).
//
// DecodeScan reads the one interleaved scan of a baseline file into one
// coefficient plane per component, every block already placed for the
// transform; EncodeScan writes the planes back (scan_encoder.cpp).
#pragma once

#include <cstdint>
#include <cstdio>

#include "codec/jpeg_file.h"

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

// A plane of quantized coefficients covering every block of the full MCU
// grid: H x mcus_per_row blocks across and V x mcu_rows blocks down (in the
// geometry after the header updates). Blocks are stored one after another,
// row of blocks after row of blocks, each as 64 coefficients in zig-zag
// order (coefficient (u, v) at the index i with kNaturalOrder[i] = v*8+u),
// so that a block is one contiguous run of memory in coding order for both
// passes. Allocated by DecodeScan, released by the caller with ReleasePlanes.
using CoefficientPlane = int16_t*;

// Fills the slot's lookup, windows and encoding from its 16 code counts and
// its symbols in code order. False only when the lookup cannot be allocated.
bool BuildHuffmanLookup(JpegFile* file, int slot, const uint8_t counts[16], const uint8_t* symbols);

// What the decode learnt about the scan, for the statistics pass.
struct ScanFacts {
    int64_t end;        // offset just after the last entropy byte used
    uint32_t ac_sizes;  // bit s: some AC coefficient has s bits (gathered when transposing)
    bool noncanonical;  // some block was coded unlike a canonical encoder
    bool transposed;
    // The DC coefficient of every block of plane k in plane order, so that
    // the statistics pass need not touch the planes; owned, released by
    // ReleaseScanFacts; null when memory was short (the planes serve then).
    int16_t* dc[4];
};

void ReleaseScanFacts(ScanFacts* facts);

// Decodes the scan whose header starts at scan_start (the SOS marker's
// offset + 4) with the SOS length field sos_length. planes (four, null on
// entry) receive the planes in scan order, also on failure. Returns the
// number of scan components (1 or 3) or 0 with file->error set (none for a
// missing table). Applies the header updates of the transform at the end.
// The source is left just after the last entropy byte used (facts->end).
int DecodeScan(JpegFile* file, std::FILE* source, ScanComponent components[4], int64_t scan_start,
               int32_t sos_length, CoefficientPlane planes[4], TransformFlags flags,
               ScanFacts* facts);

// Blocks per row of a component's plane, in the current (updated) geometry.
int64_t PlaneBlocksPerRow(const JpegFile* file, const ScanComponent& component);

void ReleasePlanes(CoefficientPlane planes[4]);
