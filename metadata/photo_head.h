// Where a photo in memory keeps its EXIF block and XMP packet: the head
// segments up to the scan, for the edits that change bytes in place
// (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>

struct PhotoHead {
    size_t tiff = 0;  // offset of the EXIF block's TIFF header, 0 when none
    size_t tiff_size = 0;
    size_t xmp = 0;  // offset of the XMP packet (after its segment header), 0 when none
    size_t xmp_size = 0;
};

// The first EXIF and XMP segments before the scan; fill bytes before a
// marker are passed over. False when the file is no JPEG or a segment runs
// past its end.
bool FindPhotoHead(const uint8_t* photo, size_t size, PhotoHead* head);
