// The header of a JPEG file as the preview decoder needs it: frame, tables,
// restart interval and the first scan, read up to the entropy-coded data
// (portable engine).
#pragma once

#include <cstdint>

#include "codec/preview_status.h"
#include "codec/jpeg_stream.h"

struct PreviewComponent {
    int id;
    int h;  // sampling factors 1 to 4
    int v;
    int quant_table;  // 0 to 3
    int dc_table;     // 0 to 3, from the scan header
    int ac_table;
};

// A Huffman table as defined by a DHT segment, checked to be a valid code.
struct PreviewHuffmanTable {
    bool present;
    uint8_t counts[16];
    uint8_t symbols[256];
};

struct PreviewFrame {
    int width;
    int height;
    int component_count;  // 1 or 3
    bool rgb;             // three components stored as red, green, blue (no colour transform)
    PreviewComponent components[3];  // in scan order
    int restart_interval;            // 0 without restarts
    uint16_t quant[4][64];           // natural order
    bool quant_present[4];
    PreviewHuffmanTable dc[4];
    PreviewHuffmanTable ac[4];
    int64_t data_offset;  // file offset of the first entropy-coded byte
};

// Reads the markers from the stream's position (the file's SOI) up to the
// first scan's entropy-coded data. PreviewNotHandled for
// valid files of a kind the decoder leaves to others.
PreviewStatus ReadPreviewFrame(JpegStream* in, PreviewFrame* frame);
