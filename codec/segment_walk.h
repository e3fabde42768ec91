// The one walk over the marker segments of a JPEG stream (portable engine).
//
// Every reader of a JPEG file's segments steps through them with this walk:
// the marker walk and the segment search, the date reader, the preview
// decoder's header, the orientation reader, the photo transform's EXIF, XMP
// and MPF finders and the embedded images' frame and segment search. The
// rules of ISO/IEC 10918-1 B.1.1.2 are decided here once:
// - any number of fill bytes 0xFF may stand before a marker; a segment starts
//   at the 0xFF just before its code;
// - TEM, RST0-RST7 and a further SOI stand alone and are passed over; EOI
//   stands alone and is handed out (length 0);
// - every other marker has a length field of at least 2 (an SOS shorter than
//   that is left to its scan header's count byte);
// - entropy-coded data after an SOS header ends at the first 0xFF that is
//   neither a stuffed 0xFF nor a restart marker, found by the vectorised
//   search of entropy_search.h.
// The walk only ever moves forward and so always ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "codec/jpeg_stream.h"

// Marker codes the readers name.
enum JpegMarker : int {
    kMarkerSof0 = 0xC0,
    kMarkerSof1 = 0xC1,
    kMarkerDht = 0xC4,
    kMarkerSoi = 0xD8,
    kMarkerEoi = 0xD9,
    kMarkerSos = 0xDA,
    kMarkerDqt = 0xDB,
    kMarkerDri = 0xDD,
    kMarkerApp0 = 0xE0,
    kMarkerApp1 = 0xE1,
    kMarkerApp2 = 0xE2,
    kMarkerApp14 = 0xEE,
    kMarkerCom = 0xFE,
};

// One segment as the walk meets it.
struct JpegSegment {
    int code;
    int64_t start;    // offset of the 0xFF just before the code
    int32_t length;   // its length field; 0 for EOI; -1 when the file ends inside the field
    int64_t payload;  // offset just after the length field
    int64_t next;     // where the walk looks for the next marker
};

enum class SegmentStep {
    Segment,    // *segment is the next one; the stream stands at its payload
    End,        // the file ends before a marker code, or the walk would pass 2 GiB
    BadStart,   // a byte other than 0xFF stands where a marker is due
    BadLength,  // a length field below 2
};

struct SegmentWalk {
    JpegStream* in;
    // Passes bytes that are no marker instead of stopping at them (BadStart),
    // as a decoder does that shows what it can of a damaged file.
    bool pass_stray_bytes;
    int64_t at;          // where the next marker is looked for
    int64_t last_start;  // start of the segment handed out last (-1 before the first)
};

// Starts the walk at offset from (after SOI: 2) of the stream.
void BeginSegmentWalk(SegmentWalk* walk, JpegStream* in, int64_t from,
                      bool pass_stray_bytes = false);

// The next segment. The stream then stands at its payload; the caller may
// read from it, and the next call goes on at segment->next whatever was read.
SegmentStep NextSegment(SegmentWalk* walk, JpegSegment* segment);

// For an SOS segment: passes its scan header and entropy-coded data, so that
// the next call returns the marker that ends the data. *components receives
// the scan header's component count.
void PassScan(SegmentWalk* walk, JpegSegment* segment, int* components);

// Reads up to count bytes of the segment's payload from its start (the
// bytes its length field covers, less any cut off by the end of the file).
size_t ReadSegmentPayload(SegmentWalk* walk, const JpegSegment& segment, uint8_t* out,
                          size_t count);

// Payload tests by identifier: an APP0 JFIF segment ("JFIF\0"), an APP1
// EXIF segment ("Exif" and two pad bytes before the TIFF data) and an APP2
// MPF segment ("MPF\0").
bool IsJfifPayload(const uint8_t* payload, size_t size);
bool IsExifPayload(const uint8_t* payload, size_t size);
bool IsMpfPayload(const uint8_t* payload, size_t size);
constexpr size_t kExifPayloadHeader = 6;  // "Exif\0\0" before the TIFF data

// Calls visit(segment, payload, payload_size) for each segment of the JPEG
// bytes in memory, from after SOI up to the first SOS or EOI (neither is
// visited); the payload is the bytes the length field covers that lie
// inside the data. visit returns false to stop. False when the bytes do not
// start with SOI.
using MemorySegmentVisitor = bool (*)(void* user, const JpegSegment& segment,
                                      const uint8_t* payload, size_t size);
bool WalkMemorySegmentsWith(const uint8_t* bytes, size_t size, MemorySegmentVisitor visit,
                            void* user);
template <typename Visit>
bool WalkMemorySegments(const uint8_t* bytes, size_t size, Visit&& visit) {
    using Callable = std::remove_reference_t<Visit>;
    MemorySegmentVisitor adapter = [](void* user, const JpegSegment& segment,
                                      const uint8_t* payload, size_t payload_size) -> bool {
        return (*static_cast<Callable*>(user))(segment, payload, payload_size);
    };
    return WalkMemorySegmentsWith(bytes, size, adapter,
                                  const_cast<void*>(static_cast<const void*>(&visit)));
}
