// The entries of an EXIF block that a turned photo must change: the
// Orientation tag, the image dimensions and the thumbnail's place, found and
// rewritten without touching any other byte (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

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
    int32_t orientation;  // 1 to 8 as stored, 0 when absent or outside 1 to 8
    ExifValueField orientation_field;       // IFD0 Orientation
    ExifValueField width_fields[2];         // IFD0 ImageWidth, Exif PixelXDimension
    ExifValueField height_fields[2];        // IFD0 ImageLength, Exif PixelYDimension
    ExifValueField thumb_orientation_field; // IFD1 Orientation
    uint32_t thumb_offset_field;            // value field of IFD1 JPEGInterchangeFormat
    uint32_t thumb_length_field;            // value field of JPEGInterchangeFormatLength
    uint32_t thumb_offset;                  // the thumbnail's bytes in the TIFF data
    uint32_t thumb_length;                  // 0 without a thumbnail inside the data
};

// Reads the layout of a TIFF block; false when its header is damaged. Entries
// whose values do not lie inside the data count as absent.
bool ReadExifLayout(const uint8_t* tiff, size_t size, ExifLayout* layout);

// The block with Orientation 1, the dimension entries set to width and height,
// and, when thumbnail is not null, the thumbnail bytes replaced by it (in
// place when it fits or ends the block, else appended) with its offset and
// length entries fixed. Every other byte stays as it was.
std::vector<uint8_t> RewriteExifBlock(const uint8_t* tiff, size_t size, const ExifLayout& layout, uint32_t width,
                                      uint32_t height, const uint8_t* thumbnail, size_t thumbnail_size);

// The EXIF Orientation of the file's first EXIF segment, 1 when it has none
// or its value is outside 1 to 8.
int ReadPhotoOrientation(const char* path);
