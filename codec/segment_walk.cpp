// The walk over the marker segments of a JPEG stream (portable engine).
#include "codec/segment_walk.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// TEM, RST0-RST7 and SOI carry nothing and stand alone.
bool StandsAlonePassed(int code) {
    return code == 0x01 || (code >= 0xD0 && code <= 0xD8);
}

}  // namespace

void BeginSegmentWalk(SegmentWalk* walk, JpegStream* in, int64_t from, bool pass_stray_bytes) {
    walk->in = in;
    walk->pass_stray_bytes = pass_stray_bytes;
    walk->at = from;
    walk->last_start = -1;
}

SegmentStep NextSegment(SegmentWalk* walk, JpegSegment* segment) {
    JpegStream* in = walk->in;
    // A segment that would end before it started (an SOS whose data the
    // end of the file cut) leaves the walk nowhere to go forward to.
    if (walk->at <= walk->last_start) return SegmentStep::BadStart;
    JpegStreamSeek(in, walk->at);
    for (;;) {
        // Offsets are kept as 32-bit numbers by the file record.
        if (JpegStreamTell(in) > INT32_MAX - 4) return SegmentStep::End;
        int lead = JpegStreamByte(in);
        if (lead < 0) return SegmentStep::End;
        if (lead != 0xFF) {
            if (walk->pass_stray_bytes) continue;
            return SegmentStep::BadStart;
        }
        int code = JpegStreamByte(in);
        while (code == 0xFF) code = JpegStreamByte(in);  // fill bytes
        if (code < 0) return SegmentStep::End;
        // A stuffed zero outside entropy-coded data is no marker; the strict
        // walk hands it out as a segment like any other code.
        if (code == 0x00 && walk->pass_stray_bytes) continue;
        if (StandsAlonePassed(code)) continue;
        int64_t start = JpegStreamTell(in) - 2;
        if (start > INT32_MAX - 4) return SegmentStep::End;
        segment->code = code;
        segment->start = start;
        segment->payload = start + 2;
        segment->length = 0;
        walk->last_start = start;
        if (code == kMarkerEoi) {
            segment->next = walk->at = segment->payload;
            return SegmentStep::Segment;
        }
        segment->length = JpegStreamWord(in);
        segment->payload = start + 4;
        if (segment->length < 0) {
            // The file ends inside the length field: nothing follows.
            segment->next = walk->at = JpegStreamTell(in);
            return SegmentStep::Segment;
        }
        if (code != kMarkerSos && segment->length < 2) return SegmentStep::BadLength;
        segment->next = walk->at = segment->payload + segment->length - 2;
        return SegmentStep::Segment;
    }
}

void PassScan(SegmentWalk* walk, JpegSegment* segment, int* components) {
    JpegStream* in = walk->in;
    JpegStreamSeek(in, segment->payload);
    // The entropy-coded data begins after the whole header, whose length
    // field counts the component list and the three bytes of spectral
    // selection and successive approximation (a byte 0xFF among those is no
    // marker); after the bytes the count calls for when the length field is
    // shorter.
    int count = JpegStreamByte(in);
    if (count < 0) count = 0;
    *components = count;
    int64_t by_count = segment->payload + 1 + 2 * int64_t{count} + 3;
    int64_t by_length = segment->payload + segment->length - 2;
    JpegStreamSeek(in, by_length >= by_count ? by_length : by_count);
    JpegStreamSkipEntropyData(in);
    // The next marker starts at the 0xFF that ended the data.
    segment->next = walk->at = JpegStreamTell(in) - 2;
}

size_t ReadSegmentPayload(SegmentWalk* walk, const JpegSegment& segment, uint8_t* out,
                          size_t count) {
    if (segment.length < 2) return 0;
    size_t available = static_cast<size_t>(segment.length - 2);
    JpegStreamSeek(walk->in, segment.payload);
    return JpegStreamRead(walk->in, out, count < available ? count : available);
}

bool IsJfifPayload(const uint8_t* payload, size_t size) {
    return size >= 5 && std::memcmp(payload, "JFIF", 5) == 0;
}

bool IsExifPayload(const uint8_t* payload, size_t size) {
    return size >= kExifPayloadHeader && std::memcmp(payload, "Exif", 4) == 0;
}

bool IsMpfPayload(const uint8_t* payload, size_t size) {
    return size >= 4 && std::memcmp(payload, "MPF", 4) == 0;
}

bool WalkMemorySegmentsWith(const uint8_t* bytes, size_t size, MemorySegmentVisitor visit,
                            void* user) {
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != kMarkerSoi) return false;
    std::unique_ptr<JpegStream> in(new JpegStream);
    JpegStreamBeginMemory(in.get(), bytes, size);
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in.get(), 2);
    JpegSegment segment;
    while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
        if (segment.code == kMarkerSos || segment.code == kMarkerEoi || segment.length < 2) break;
        size_t payload = static_cast<size_t>(segment.payload);
        size_t available = payload <= size ? size - payload : 0;
        size_t covered = static_cast<size_t>(segment.length - 2);
        if (!visit(user, segment, bytes + payload, covered < available ? covered : available))
            break;
    }
    return true;
}
