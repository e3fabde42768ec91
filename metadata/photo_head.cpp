// The head segments of a photo in memory (portable engine).
#include "metadata/photo_head.h"

#include <cstring>

#include "metadata/xmp_container.h"

namespace {

// Bounds the walk, counting markers without a length too. Reaching it is no failure: the caller
// gets what was found so far.
constexpr int kMaxHeadSegments = 1024;

}  // namespace

bool FindPhotoHead(const uint8_t* photo, size_t size, PhotoHead* head) {
    *head = PhotoHead{};
    if (size < 4 || photo[0] != 0xFF || photo[1] != 0xD8) return false;
    size_t at = 2;
    for (int count = 0; count < kMaxHeadSegments; ++count) {
        if (at + 2 > size || photo[at] != 0xFF) return false;
        while (at + 1 < size && photo[at + 1] == 0xFF) ++at;  // fill bytes
        if (at + 2 > size) return false;
        uint8_t code = photo[at + 1];
        if (code == 0xDA || code == 0xD9) return true;
        // These markers have no length field, so only their two bytes are skipped; reading a
        // length here would take the next marker for one.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {
            at += 2;
            continue;
        }
        if (at + 4 > size) return false;
        // Big-endian, and it counts its own two bytes: 00 10 means 16, so 14 bytes of data follow
        // and the next marker is 18 bytes after this one.
        size_t length = size_t{photo[at + 2]} << 8 | photo[at + 3];
        if (length < 2 || at + 2 + length > size) return false;
        const uint8_t* data = photo + at + 4;
        size_t data_size = length - 2;
        // "Exif" and two bytes that readers pass over unread (zero as a rule).
        if (code == 0xE1 && head->tiff == 0 && data_size >= 14 &&
            std::memcmp(data, "Exif", 4) == 0) {
            // Skips marker and length (4) and "Exif" with its two bytes (6). The minimum of 14
            // data bytes leaves room for the 8-byte TIFF header after them.
            head->tiff = at + 4 + 6;
            head->tiff_size = data_size - 6;
        } else if (code == 0xE1 && head->xmp == 0 && data_size >= kXmpSegmentHeaderSize &&
                   std::memcmp(data, kXmpSegmentHeader, kXmpSegmentHeaderSize) == 0) {
            head->xmp = at + 4 + kXmpSegmentHeaderSize;
            head->xmp_size = data_size - kXmpSegmentHeaderSize;
        }
        at += 2 + length;
    }
    return true;
}
