// The entries of an EXIF block that a turned photo must change: the
// Orientation tag, the image dimensions and the thumbnail's place, found and
// rewritten without touching any other byte (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "codec/entropy_codec.h"

// One value field to rewrite: its offset in the TIFF data and its type
// (3 SHORT, 4 LONG).
struct ExifValueField {
    uint32_t offset;
    uint16_t type;
};

// Where the entries lie in the TIFF data (the bytes after "Exif\0\0");
// offsets 0 mean that the entry is absent.
struct ExifLayout {
    bool little_endian;
    int32_t orientation;                     // 1 to 8 as stored, 0 when absent or outside 1 to 8
    ExifValueField orientation_field;        // IFD0 Orientation
    ExifValueField width_fields[2];          // IFD0 ImageWidth, Exif PixelXDimension
    ExifValueField height_fields[2];         // IFD0 ImageLength, Exif PixelYDimension
    ExifValueField thumb_orientation_field;  // IFD1 Orientation
    uint32_t thumb_offset_field;             // value field of IFD1 JPEGInterchangeFormat
    uint32_t thumb_length_field;             // value field of JPEGInterchangeFormatLength
    uint32_t thumb_offset;                   // the thumbnail's bytes in the TIFF data
    uint32_t thumb_length;                   // 0 without a thumbnail inside the data
    ExifValueField thumb_width_field;        // IFD1 ImageWidth
    ExifValueField thumb_height_field;       // IFD1 ImageLength
    // An uncompressed thumbnail (IFD1 Compression 1) in the form that can be
    // turned: 8-bit chunky samples in one strip whose bytes lie inside the
    // data; strip_length 0 without one.
    uint32_t strip_offset;
    uint32_t strip_length;
    uint32_t strip_width;
    uint32_t strip_height;
    uint32_t strip_samples;               // 1 (grey) or 3 (RGB)
    ExifValueField rows_per_strip_field;  // IFD1 RowsPerStrip
};

// Reads the layout of a TIFF block; false when its header is damaged. Entries
// whose values do not lie inside the data count as absent.
bool ReadExifLayout(const uint8_t* tiff, size_t size, ExifLayout* layout);

// The block with Orientation 1, the dimension entries set to width and height,
// and, when thumbnail is not null, the thumbnail bytes replaced by it (in
// place when it fits or ends the block, else appended) with its offset and
// length entries fixed. Every other byte stays as it was.
std::vector<uint8_t> RewriteExifBlock(const uint8_t* tiff, size_t size, const ExifLayout& layout,
                                      uint32_t width, uint32_t height, const uint8_t* thumbnail,
                                      size_t thumbnail_size);

// Sets the IFD1 ImageWidth and ImageLength entries, where present, to the
// size of a turned thumbnail.
void SetThumbnailSize(std::vector<uint8_t>* block, const ExifLayout& layout, uint32_t width,
                      uint32_t height);

// Turns the pixels of the uncompressed thumbnail in the block in place (the
// same bytes, its rows exchanged for columns when the transform transposes)
// and sets its dimensions and rows per strip. False when the layout has no
// such thumbnail or the block is too short for it.
bool TurnStripThumbnail(std::vector<uint8_t>* block, const ExifLayout& layout,
                        TransformFlags flags);

// The EXIF Orientation of the file's first EXIF segment, 1 when it has none
// or its value is outside 1 to 8.
int ReadPhotoOrientation(const char* path);
