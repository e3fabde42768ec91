// Decoding a JPEG file into a device-independent bitmap for the preview and
// the histogram, at 1/1, 1/2, 1/4 or 1/8 of its size (portable engine).
//
// The project's own decoder handles baseline Huffman files with one or three
// components, working one MCU row at a time with reduced-size inverse DCTs.
// Everything else (progressive, arithmetic, 12-bit, CMYK, several scans) is
// reported as not handled, so that the Windows side can try the system codec.
#pragma once

#include <cstdint>
#include <cstdio>

#include "codec/preview_status.h"

// The header block: a 40-byte BITMAPINFOHEADER followed by 256 palette
// entries (blue, green, red, 0), 1064 bytes in all.
struct DibHeader {
    uint32_t size;  // 40
    int32_t width;
    int32_t height;            // positive; the pixel rows are stored top row first
    uint16_t planes;           // 1
    uint16_t bit_count;        // 8 grey, 24 blue-green-red
    uint32_t compression;      // 0
    uint32_t size_image;       // 0
    int32_t x_pels_per_meter;  // 300
    int32_t y_pels_per_meter;  // 300
    uint32_t colors_used;      // 256 grey, 0 colour
    uint32_t colors_important;
};
static_assert(sizeof(DibHeader) == 40, "the bitmap header is 40 bytes");

constexpr int kPreviewHeaderBytes = 1064;
constexpr int kPreviewPixelsPerMeter = 300;
// The largest pixel buffer handed out: a DIB's size must fit its 32-bit
// fields, and a small damaged file must not make the program claim
// gigabytes. Larger images fail to decode.
constexpr int64_t kPreviewMaxPixelBytes = int64_t{1} << 31;

// The bound on what a file may claim. Baseline Huffman coding spends at
// least two bits on every 8 x 8 block (a DC code and an end-of-block code),
// so no valid file codes more than 256 pixels per byte; a frame claiming
// more than four times that for the file's length, or more than 2^30
// pixels (five times a 200 MP camera's), is refused as damaged before any
// pixel memory is claimed. (A 65535 x 65535 frame in 128 KB claims 32,768
// pixels per byte.)
constexpr int64_t kPreviewMaxPixelsPerFileByte = 1024;
constexpr int64_t kPreviewMaxPixels = int64_t{1} << 30;
// True when a width x height frame is in proportion to a file of file_length bytes.
bool PreviewFrameInProportion(int width, int height, int64_t file_length);

// The divisor 1, 2, 4 or 8 for a picture of width x height shown in a pane of
// target_width x target_height: the largest power of two not above the larger
// of the two ratios. 1 without a target (either is -1) or for a degenerate one.
int ChoosePreviewDivisor(int width, int height, int target_width, int target_height);

// The stride of a bitmap row: width x channels rounded up to a multiple of 4.
int64_t PreviewStride(int width, int channels);

// Allocates the 1064-byte header block (std::malloc) with size 40, 1 plane
// and 300 pixels per metre; null when memory is short.
uint8_t* NewPreviewHeader();
// Fills in the image: width, height, 8 bits with the grey palette for one
// channel, 24 bits for three.
void SetPreviewImage(uint8_t* header, int width, int height, int channels);

// Decodes with the project's own decoder. divisor 1, 2, 4 or 8 forces the
// scale; 0 chooses it from the target as ChoosePreviewDivisor does. On return
// *header holds the 1064-byte header block and *pixels the rows, each possibly
// null; both are allocated with std::malloc and the caller frees them with
// std::free whatever the result. damaged, when not null, is set when the
// entropy-coded data was damaged or short and the rest was filled in grey.
// A frame out of proportion to the file (above) fails.
PreviewStatus DecodeOwnPreview(const char* path, int target_width, int target_height, int divisor,
                               uint8_t** header, uint8_t** pixels, bool* damaged);

// The same on an open stream standing at the file's first byte (not closed).
PreviewStatus DecodeOwnPreviewStream(std::FILE* file, int target_width, int target_height,
                                     int divisor, uint8_t** header, uint8_t** pixels,
                                     bool* damaged);

// Receives output row y (top row first) of a picture decoded row by row: the
// row's stride bytes, blue-green-red for colour (red-green-blue when asked),
// valid until the call returns. False stops the decode (PreviewFailed).
using PreviewRowSink = bool (*)(void* user, int y, const uint8_t* row);

// Decodes at full size / divisor from an open stream standing at the file's
// first byte, handing each row to sink as soon as it is made (colour in
// red-green-blue order with red_first), so that no
// buffer of the whole picture is needed. *header as for DecodeOwnPreview
// (the picture's size is in it before the first row arrives); the caller
// frees it with std::free whatever the result.
PreviewStatus DecodeOwnPreviewRows(std::FILE* file, int divisor, bool red_first, uint8_t** header,
                                   PreviewRowSink sink, void* user, bool* damaged);

// The preview decoder of the program: true when the image was decoded. Target
// sizes -1 mean full size. The buffers are the caller's as for DecodeOwnPreview.
// On Windows, files the own decoder does not handle go to the system codec.
bool DecodePreview(const char* path, int target_width, int target_height, uint8_t** header,
                   uint8_t** pixels);
