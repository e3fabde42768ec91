// Thumbnails for a square cell from the EXIF thumbnail or the eighth-size
// decode (portable engine).
#include "metadata/thumbnail.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/file_io.h"
#include "codec/orientation.h"
#include "codec/preview_decoder.h"
#include "codec/segment_walk.h"
#include "codec/resample.h"
#include "metadata/exif_orientation.h"

namespace {

// What the walk over the photo's segments up to its frame header found.
struct PhotoHead {
    int frame_code = 0;  // the SOFn marker code, 0 when none was found
    int width = 0;
    int height = 0;
    int orientation = 1;
    int64_t thumb_file_offset = 0;  // the EXIF thumbnail's first byte in the file
    std::vector<uint8_t> thumb;     // its bytes, empty without one
};

int Word(const uint8_t* p) {
    return p[0] << 8 | p[1];
}

bool IsFrameCode(int code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Reads the head segments through the segment walk: the frame header gives
// the size, the first EXIF segment before the scan (before or after the
// frame header, as the orientation reader takes it) the orientation and the
// thumbnail. False when the file is no JPEG, has no frame header before its
// scan, or a segment before the frame header is damaged or cut.
bool ReadPhotoHead(std::FILE* file, PhotoHead* head) {
    uint8_t soi[2];
    if (std::fread(soi, 1, 2, file) != 2 || soi[0] != 0xFF || soi[1] != kMarkerSoi) return false;
    std::unique_ptr<JpegStream> in(new JpegStream);
    JpegStreamBegin(in.get(), file);
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in.get(), 2);
    JpegSegment segment;
    bool exif_seen = false;
    while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
        int code = segment.code;
        if (code == kMarkerSos || code == kMarkerEoi || segment.length < 2) break;
        size_t size = static_cast<size_t>(segment.length - 2);
        if (IsFrameCode(code) && head->frame_code == 0) {
            uint8_t frame[6];
            if (ReadSegmentPayload(&walk, segment, frame, sizeof frame) != sizeof frame) break;
            head->frame_code = code;
            head->height = Word(frame + 1);
            head->width = Word(frame + 3);
            continue;
        }
        if (code != kMarkerApp1 || exif_seen) continue;
        std::vector<uint8_t> data(size);
        data.resize(ReadSegmentPayload(&walk, segment, data.data(), size));
        if (!IsExifPayload(data.data(), data.size())) continue;
        exif_seen = true;
        size_t tiff_size = data.size() - kExifPayloadHeader;
        ExifLayout layout;
        if (!ReadExifLayout(data.data() + kExifPayloadHeader, tiff_size, &layout)) continue;
        if (layout.orientation != 0) head->orientation = layout.orientation;
        // A segment that the end of the file cuts gives no thumbnail, as the
        // transform lists none in it (the photo is cut too).
        bool whole = data.size() == size;
        if (whole && layout.thumb_length > 0 && layout.thumb_offset <= tiff_size &&
            layout.thumb_length <= tiff_size - layout.thumb_offset) {
            const uint8_t* start = data.data() + kExifPayloadHeader + layout.thumb_offset;
            head->thumb.assign(start, start + layout.thumb_length);
            head->thumb_file_offset =
                segment.payload + static_cast<int64_t>(kExifPayloadHeader) + layout.thumb_offset;
        }
    }
    return head->frame_code != 0;
}

// The frame of the thumbnail's own bytes: Huffman-coded sequential 8-bit
// with one or three components, its segments whole inside the bytes and its
// scan's data ended by an end-of-image marker inside them (where the
// decoder, reading on in the file, stops), as the segment walk reads them.
ThumbnailRefusal ReadThumbnailFrame(const std::vector<uint8_t>& bytes, int* width, int* height) {
    size_t size = bytes.size();
    const uint8_t* p = bytes.data();
    if (size < 4 || p[0] != 0xFF || p[1] != kMarkerSoi) return ThumbnailRefusal::Damaged;
    std::unique_ptr<JpegStream> in(new JpegStream);
    JpegStreamBeginMemory(in.get(), p, size);
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in.get(), 2);
    JpegSegment segment;
    bool frame = false;
    while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
        int code = segment.code;
        if (code == kMarkerEoi || segment.length < 2 ||
            static_cast<size_t>(segment.payload) + (segment.length - 2) > size)
            return ThumbnailRefusal::Damaged;
        const uint8_t* s = p + segment.payload;
        if (code == kMarkerSof0 || code == kMarkerSof1) {
            if (segment.length < 8) return ThumbnailRefusal::Damaged;
            if (s[0] != 8 || (s[5] != 1 && s[5] != 3)) return ThumbnailRefusal::NotBaseline;
            *height = Word(s + 1);
            *width = Word(s + 3);
            if (*width == 0 || *height == 0) return ThumbnailRefusal::Damaged;
            frame = true;
        } else if (IsFrameCode(code)) {
            return ThumbnailRefusal::NotBaseline;
        } else if (code == kMarkerSos) {
            if (!frame) return ThumbnailRefusal::Damaged;
            int components = 0;
            PassScan(&walk, &segment, &components);
            // The marker that ends the data must be EOI.
            bool ended =
                NextSegment(&walk, &segment) == SegmentStep::Segment && segment.code == kMarkerEoi;
            return ended ? ThumbnailRefusal::None : ThumbnailRefusal::Damaged;
        }
    }
    return ThumbnailRefusal::Damaged;
}

// The decoded picture as blue-green-red rows, fitted into the cell
// (grown only when grow), in *thumbnail.
bool FitPicture(const uint8_t* header, const uint8_t* pixels, int cell, bool grow,
                Thumbnail* thumbnail) {
    DibHeader dib;
    std::memcpy(&dib, header, sizeof dib);
    int channels = dib.bit_count / 8;
    int64_t stride = PreviewStride(dib.width, channels);
    int width = 0;
    int height = 0;
    FitInBox(dib.width, dib.height, cell, cell, grow, &width, &height);
    thumbnail->width = width;
    thumbnail->height = height;
    thumbnail->stride = PreviewStride(width, 3);
    thumbnail->pixels.assign(static_cast<size_t>(thumbnail->stride * height), 0);
    if (channels == 3)
        return ResamplePixels(pixels, dib.width, dib.height, stride, 3, thumbnail->pixels.data(),
                              width, height, thumbnail->stride);
    std::vector<uint8_t> grey(static_cast<size_t>(PreviewStride(width, 1) * height));
    if (!ResamplePixels(pixels, dib.width, dib.height, stride, 1, grey.data(), width, height,
                        PreviewStride(width, 1)))
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = grey.data() + PreviewStride(width, 1) * y;
        uint8_t* out = thumbnail->pixels.data() + thumbnail->stride * y;
        for (int x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
    }
    return true;
}

// Decodes the EXIF thumbnail where it lies in the file; false when it is
// damaged or does not give the size its frame header says.
bool DecodeExifThumbnail(std::FILE* file, const PhotoHead& head, int width, int height, int cell,
                         Thumbnail* thumbnail) {
    if (!SeekFile(file, head.thumb_file_offset)) return false;
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    bool damaged = false;
    PreviewStatus status = DecodeOwnPreviewStream(file, -1, -1, 1, &header, &pixels, &damaged);
    bool usable = status == PreviewDecoded && !damaged && header != nullptr;
    if (usable) {
        DibHeader dib;
        std::memcpy(&dib, header, sizeof dib);
        usable = dib.width == width && dib.height == height &&
                 FitPicture(header, pixels, cell, true, thumbnail);
    }
    std::free(header);
    std::free(pixels);
    return usable;
}

}  // namespace

bool ExifThumbnailFits(int thumb_width, int thumb_height, int photo_width, int photo_height,
                       int cell, ThumbnailRefusal* refusal) {
    *refusal = ThumbnailRefusal::None;
    if (thumb_width <= 0 || thumb_height <= 0 || photo_width <= 0 || photo_height <= 0) {
        *refusal = ThumbnailRefusal::Damaged;
        return false;
    }
    int longer = thumb_width > thumb_height ? thumb_width : thumb_height;
    if (int64_t{longer} * 4 < int64_t{cell} * 3) {
        *refusal = ThumbnailRefusal::TooSmall;
        return false;
    }
    // (tw / th) / (pw / ph) within [0.98, 1.02].
    int64_t thumb_ratio = int64_t{thumb_width} * photo_height;
    int64_t photo_ratio = int64_t{photo_width} * thumb_height;
    if (thumb_ratio * 100 < photo_ratio * 98 || thumb_ratio * 100 > photo_ratio * 102) {
        *refusal = ThumbnailRefusal::WrongAspect;
        return false;
    }
    return true;
}

bool ReadThumbnailHead(const char* path, ThumbnailHead* head) {
    *head = ThumbnailHead{};
    std::FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) return false;
    PhotoHead read;
    bool ok = ReadPhotoHead(file, &read);
    std::fclose(file);
    if (!ok) return false;
    head->frame_code = read.frame_code;
    head->width = read.width;
    head->height = read.height;
    head->orientation = read.orientation;
    if (!read.thumb.empty()) {
        head->thumb_offset = read.thumb_file_offset;
        head->thumb_length = static_cast<int64_t>(read.thumb.size());
    }
    return true;
}

ThumbnailStatus MakeThumbnail(const char* path, int cell, bool upright, Thumbnail* thumbnail) {
    *thumbnail = Thumbnail{};
    if (cell < 16 || cell > 1024) return ThumbnailStatus::Damaged;
    std::FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) return ThumbnailStatus::CannotOpen;
    PhotoHead head;
    if (!ReadPhotoHead(file, &head)) {
        std::fclose(file);
        return ThumbnailStatus::Damaged;
    }
    thumbnail->photo_width = head.width;
    thumbnail->photo_height = head.height;
    thumbnail->orientation = head.orientation;
    if (head.frame_code != 0xC0 && head.frame_code != 0xC1) {
        std::fclose(file);
        return ThumbnailStatus::NotHandled;
    }
    bool made = false;
    if (head.thumb.empty()) {
        thumbnail->refusal = ThumbnailRefusal::Absent;
    } else {
        int width = 0;
        int height = 0;
        thumbnail->refusal = ReadThumbnailFrame(head.thumb, &width, &height);
        if (thumbnail->refusal == ThumbnailRefusal::None &&
            ExifThumbnailFits(width, height, head.width, head.height, cell, &thumbnail->refusal)) {
            made = DecodeExifThumbnail(file, head, width, height, cell, thumbnail);
            if (!made) thumbnail->refusal = ThumbnailRefusal::Damaged;
        }
    }
    thumbnail->from_exif = made;
    ThumbnailStatus status = ThumbnailStatus::Made;
    if (!made) {
        uint8_t* header = nullptr;
        uint8_t* pixels = nullptr;
        bool damaged = false;
        int divisor = ChoosePreviewDivisor(head.width, head.height, cell, cell);
        PreviewStatus decoded =
            SeekFile(file, 0)
                ? DecodeOwnPreviewStream(file, -1, -1, divisor, &header, &pixels, &damaged)
                : PreviewFailed;
        if (decoded == PreviewNotHandled)
            status = ThumbnailStatus::NotHandled;
        else if (decoded != PreviewDecoded || damaged)
            status = header == nullptr ? ThumbnailStatus::NoMemory : ThumbnailStatus::Damaged;
        else if (!FitPicture(header, pixels, cell, false, thumbnail))
            status = ThumbnailStatus::NoMemory;
        std::free(header);
        std::free(pixels);
    }
    std::fclose(file);
    if (status != ThumbnailStatus::Made) {
        thumbnail->pixels.clear();
        thumbnail->width = thumbnail->height = 0;
        return status;
    }
    TransformFlags flags = UprightFlags(head.orientation);
    if (upright && !IsIdentity(flags)) {
        int32_t width = 0;
        int32_t height = 0;
        uint8_t* turned = TransformPixels(thumbnail->pixels.data(), thumbnail->width,
                                          thumbnail->height, 3, flags, &width, &height);
        if (turned == nullptr) return ThumbnailStatus::NoMemory;
        thumbnail->width = width;
        thumbnail->height = height;
        thumbnail->stride = PreviewStride(width, 3);
        thumbnail->pixels.assign(turned, turned + thumbnail->stride * height);
        std::free(turned);
    }
    return ThumbnailStatus::Made;
}
