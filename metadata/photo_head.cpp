// The head segments of a photo in memory, through the segment walk (portable engine).
#include "metadata/photo_head.h"

#include <cstring>
#include <memory>

#include "codec/segment_walk.h"
#include "metadata/xmp_container.h"

bool FindPhotoHead(const uint8_t* photo, size_t size, PhotoHead* head) {
    *head = PhotoHead{};
    if (size < 4 || photo[0] != 0xFF || photo[1] != kMarkerSoi) return false;
    std::unique_ptr<JpegStream> in(new JpegStream);
    JpegStreamBeginMemory(in.get(), photo, size);
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in.get(), 2);
    JpegSegment segment;
    while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
        if (segment.code == kMarkerSos || segment.code == kMarkerEoi) return true;
        // A segment cut by the end of the bytes: no head to edit.
        if (segment.length < 2 ||
            static_cast<size_t>(segment.payload) + (segment.length - 2) > size)
            return false;
        const uint8_t* data = photo + segment.payload;
        size_t data_size = static_cast<size_t>(segment.length - 2);
        // The first EXIF segment is the one every reader takes ("Exif" and
        // two bytes that readers pass over unread, zero as a rule).
        if (segment.code == kMarkerApp1 && head->tiff == 0 && IsExifPayload(data, data_size)) {
            head->tiff = static_cast<size_t>(segment.payload) + kExifPayloadHeader;
            head->tiff_size = data_size - kExifPayloadHeader;
        } else if (segment.code == kMarkerApp1 && head->xmp == 0 &&
                   data_size >= kXmpSegmentHeaderSize &&
                   std::memcmp(data, kXmpSegmentHeader, kXmpSegmentHeaderSize) == 0) {
            head->xmp = static_cast<size_t>(segment.payload) + kXmpSegmentHeaderSize;
            head->xmp_size = data_size - kXmpSegmentHeaderSize;
        }
    }
    return false;
}
