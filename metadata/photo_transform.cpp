// Turning a photo as the user sees it (portable engine): the composition of
// the transform, the rewritten EXIF and MPF segments and the turned embedded
// images around one run of the lossless engine.
#include "metadata/photo_transform.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/checked_writer.h"
#include "base/file_io.h"
#include "codec/jpeg_transform.h"
#include "codec/segment_walk.h"
#include "metadata/exif_orientation.h"
#include "metadata/mpf_index.h"
#include "metadata/xmp_container.h"

namespace {

constexpr size_t kMaxSegmentData = 65533;

struct Segment {
    int64_t offset = -1;        // of its 0xFF byte
    std::vector<uint8_t> data;  // after the length field
};

// The first EXIF APP1, XMP APP1 and MPF APP2 segment before the scan.
struct HeadSegments {
    Segment exif;
    Segment xmp;
    Segment mpf;
};

bool IsXmpData(const std::vector<uint8_t>& data) {
    return data.size() >= kXmpSegmentHeaderSize &&
           std::memcmp(data.data(), kXmpSegmentHeader, kXmpSegmentHeaderSize) == 0;
}

bool ReadHead(std::FILE* source, HeadSegments* head) {
    if (!SeekFile(source, 2)) return false;
    std::unique_ptr<JpegStream> in(new JpegStream);
    JpegStreamBegin(in.get(), source);
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in.get(), 2);
    JpegSegment segment;
    while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
        if (segment.code == kMarkerSos || segment.code == kMarkerEoi || segment.length < 2) break;
        bool app1 = segment.code == kMarkerApp1 && (head->exif.offset < 0 || head->xmp.offset < 0);
        bool mpf = segment.code == kMarkerApp2 && head->mpf.offset < 0;
        if (!app1 && !mpf) continue;
        std::vector<uint8_t> data(static_cast<size_t>(segment.length - 2));
        if (ReadSegmentPayload(&walk, segment, data.data(), data.size()) != data.size()) break;
        if (app1 && head->exif.offset < 0 && IsExifPayload(data.data(), data.size())) {
            head->exif = {segment.start, std::move(data)};
        } else if (app1 && head->xmp.offset < 0 && IsXmpData(data)) {
            head->xmp = {segment.start, std::move(data)};
        } else if (mpf && IsMpfPayload(data.data(), data.size())) {
            head->mpf = {segment.start, std::move(data)};
        }
    }
    JpegStreamEnd(in.get());
    return true;
}

bool WriteAll(std::FILE* out, const uint8_t* bytes, size_t size) {
    return size == 0 || std::fwrite(bytes, 1, size, out) == size;
}

bool ReadRange(std::FILE* source, int64_t offset, size_t size, std::vector<uint8_t>* bytes) {
    bytes->resize(size);
    return SeekFile(source, offset) &&
           (size == 0 || std::fread(bytes->data(), 1, size, source) == size);
}

// The frame size and MCU size of a JPEG stream, from its markers.
bool ReadFrame(JpegFile* file, std::FILE* stream) {
    ResetJpegFile(file);
    if (!SeekFile(stream, 2) || !ReadMarkers(file, stream, nullptr, false)) return false;
    int32_t kind = UnturnableFrameKind(file, stream);
    if (kind != NoError) {
        file->error = kind;
        return false;
    }
    if (!file->has_frame || file->max_h <= 0 || file->max_v <= 0) {
        file->error = ScanFrameMismatch;
        return false;
    }
    return true;
}

// Whether the setting refuses the transform of this frame.
bool RefusedByEdges(const JpegFile* file, TransformFlags flags, EdgeBlocks edges) {
    if (edges != EdgeBlocks::Refuse) return false;
    EdgeStrips strips =
        StripsOfTransform(file->width, file->height, 8 * file->max_h, 8 * file->max_v, flags);
    return strips.left || strips.top;
}

// An embedded JPEG image turned by the engine through scratch files. False
// when it is no baseline JPEG the engine can turn, or refused by the edges
// setting.
bool TransformEmbedded(const uint8_t* bytes, size_t size, TransformFlags flags, EdgeBlocks edges,
                       std::vector<uint8_t>* result, bool* trimmed = nullptr) {
    JpegFile* file = CreateJpegFile();
    if (file == nullptr) return false;
    std::FILE* in = OpenScratchFile();
    std::FILE* out = OpenScratchFile();
    bool ok = in != nullptr && out != nullptr && WriteAll(in, bytes, size) &&
              std::fflush(in) == 0 && ReadFrame(file, in) && !RefusedByEdges(file, flags, edges);
    TransformExtras extras = {};
    extras.trim_edges = edges != EdgeBlocks::Keep;
    extras.tail_size = -1;
    if (ok) {
        CheckedWriter writer;
        AdoptCheckedWriter(&writer, DuplicateDescriptor(out));
        int32_t mcu_width = 8 * file->max_h;
        int32_t mcu_height = 8 * file->max_v;
        int32_t kept[2] = {0, 0};
        int32_t cut[2] = {0, 0};
        TransformedSize(file->width, file->height, mcu_width, mcu_height, flags, false, &kept[0],
                        &kept[1]);
        TransformedSize(file->width, file->height, mcu_width, mcu_height, flags, extras.trim_edges,
                        &cut[0], &cut[1]);
        ok = TransformJpegStreams(file, in, &writer, flags, &extras);
        ok = CloseCheckedWriter(&writer, false) && ok;
        if (ok && trimmed != nullptr) *trimmed = cut[0] < kept[0] || cut[1] < kept[1];
    }
    if (ok) {
        int64_t written = StreamSize(file, out);
        ok = written > 0 && ReadRange(out, 0, static_cast<size_t>(written), result);
    }
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    DestroyJpegFile(file);
    return ok;
}

bool CopyWhole(std::FILE* source, CheckedWriter* out, JpegFile* file) {
    int64_t size = StreamSize(file, source);
    bool ok =
        CopyBytes(file, out, source, 0, size) && out->position == size && !CheckedWriterFailed(out);
    if (!ok) file->error = CannotOpenImage;
    return ok;
}

// The second images of an MPF file, turned, and the bytes that replace the
// source from the first of them on.
struct SecondImages {
    std::vector<const MpfImage*> order;        // by position in the file
    std::vector<std::vector<uint8_t>> turned;  // in that order
    int64_t first_position = -1;
};

// The frame size of a JPEG image held in memory; false without a frame
// header before the scan.
bool FrameSizeOf(const std::vector<uint8_t>& jpeg, uint32_t* width, uint32_t* height) {
    bool found = false;
    WalkMemorySegments(jpeg.data(), jpeg.size(),
                       [&](const JpegSegment& segment, const uint8_t* payload, size_t size) {
                           if (segment.code != kMarkerSof0) return true;
                           if (size >= 5) {
                               *height = static_cast<uint32_t>(payload[1] << 8 | payload[2]);
                               *width = static_cast<uint32_t>(payload[3] << 8 | payload[4]);
                               found = true;
                           }
                           return false;
                       });
    return found;
}

// The first segment with code before the scan whose payload the test
// `is_kind` takes and that lies wholly in the bytes: its start and length
// field, or false.
bool FindWholeSegment(const std::vector<uint8_t>& jpeg, int code,
                      bool (*is_kind)(const uint8_t* payload, size_t size), size_t* start,
                      size_t* length) {
    bool found = false;
    WalkMemorySegments(jpeg.data(), jpeg.size(),
                       [&](const JpegSegment& segment, const uint8_t* payload, size_t size) {
                           if (size + 2 != static_cast<size_t>(segment.length))
                               return false;  // cut by the end of the bytes
                           if (segment.code != code || !is_kind(payload, size)) return true;
                           *start = static_cast<size_t>(segment.start);
                           *length = static_cast<size_t>(segment.length);
                           found = true;
                           return false;
                       });
    return found;
}

// A turned second image (a gain map, a depth map) whose own XMP states its
// size: the dimension properties set to the turned frame.
void FixXmpDimensions(std::vector<uint8_t>* jpeg) {
    uint32_t width = 0;
    uint32_t height = 0;
    if (!FrameSizeOf(*jpeg, &width, &height)) return;
    size_t header = kXmpSegmentHeaderSize;  // with its terminating zero
    size_t at = 0;
    size_t length = 0;
    auto is_xmp = [](const uint8_t* payload, size_t size) {
        return size > kXmpSegmentHeaderSize &&
               std::memcmp(payload, kXmpSegmentHeader, kXmpSegmentHeaderSize) == 0;
    };
    if (!FindWholeSegment(*jpeg, kMarkerApp1, is_xmp, &at, &length)) return;
    std::string xmp(jpeg->begin() + static_cast<std::ptrdiff_t>(at + 4 + header),
                    jpeg->begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    // New digits are taken from or given to the packet's padding where it has room.
    std::vector<XmpEdit> edits;
    for (const char* name : {"exif:PixelXDimension", "tiff:ImageWidth"}) {
        for (const XmpNumber& number : FindXmpNumbers(xmp, name)) edits.push_back({number, width});
    }
    for (const char* name : {"exif:PixelYDimension", "tiff:ImageLength"}) {
        for (const XmpNumber& number : FindXmpNumbers(xmp, name)) edits.push_back({number, height});
    }
    xmp = EditXmpNumbers(xmp, edits);
    size_t new_length = 2 + header + xmp.size();
    if (new_length > 0xFFFF) return;
    std::vector<uint8_t> segment = {0xFF, 0xE1, static_cast<uint8_t>(new_length >> 8),
                                    static_cast<uint8_t>(new_length & 0xFF)};
    segment.insert(segment.end(), kXmpSegmentHeader, kXmpSegmentHeader + header);
    segment.insert(segment.end(), xmp.begin(), xmp.end());
    jpeg->erase(jpeg->begin() + static_cast<std::ptrdiff_t>(at),
                jpeg->begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    jpeg->insert(jpeg->begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
}

// The EXIF block (the TIFF data) of an image turned by flags into width x
// height pixels: Orientation 1, the dimensions, and the thumbnail turned the
// same way with its own dimensions. NoError, or the code that refuses the file.
int32_t TurnExifBlock(const uint8_t* tiff, size_t size, const ExifLayout& layout,
                      TransformFlags flags, EdgeBlocks edges, uint32_t width, uint32_t height,
                      std::vector<uint8_t>* block, bool* thumbnail_trimmed = nullptr) {
    std::vector<uint8_t> thumbnail;
    if (layout.thumb_length > 0 &&
        !TransformEmbedded(tiff + layout.thumb_offset, layout.thumb_length, flags, edges,
                           &thumbnail, thumbnail_trimmed))
        return EmbeddedImageRefused;
    *block =
        RewriteExifBlock(tiff, size, layout, width, height,
                         layout.thumb_length > 0 ? thumbnail.data() : nullptr, thumbnail.size());
    uint32_t thumb_width = 0;
    uint32_t thumb_height = 0;
    if (layout.thumb_length > 0 && FrameSizeOf(thumbnail, &thumb_width, &thumb_height))
        SetThumbnailSize(block, layout, thumb_width, thumb_height);
    // An uncompressed thumbnail in a form other than one simple strip stays as it is.
    if (layout.strip_length > 0) TurnStripThumbnail(block, layout, flags);
    return block->size() + 6 > kMaxSegmentData ? ExifBlockTooLarge : NoError;
}

// The APP1 segment that holds an EXIF block.
std::vector<uint8_t> ExifSegment(const std::vector<uint8_t>& block) {
    size_t length = block.size() + 8;
    std::vector<uint8_t> segment(block.size() + 10);
    const uint8_t head[] = {0xFF,
                            0xE1,
                            static_cast<uint8_t>(length >> 8),
                            static_cast<uint8_t>(length),
                            'E',
                            'x',
                            'i',
                            'f',
                            0,
                            0};
    std::memcpy(segment.data(), head, sizeof head);
    if (!block.empty()) std::memcpy(segment.data() + sizeof head, block.data(), block.size());
    return segment;
}

// A turned second image with an EXIF block of its own: the block made true
// for the turned frame as the photo's own is.
int32_t FixSecondImageExif(std::vector<uint8_t>* jpeg, TransformFlags flags, EdgeBlocks edges) {
    uint32_t width = 0;
    uint32_t height = 0;
    if (!FrameSizeOf(*jpeg, &width, &height)) return NoError;
    size_t at = 0;
    size_t length = 0;
    // The first EXIF segment, as every reader of the image takes it.
    if (!FindWholeSegment(*jpeg, kMarkerApp1, IsExifPayload, &at, &length)) return NoError;
    const uint8_t* data = jpeg->data() + at + 4;
    ExifLayout layout;
    if (!ReadExifLayout(data + 6, length - 8, &layout)) return NoError;
    std::vector<uint8_t> block;
    int32_t code = TurnExifBlock(data + 6, length - 8, layout, flags, edges, width, height, &block);
    if (code != NoError) return code;
    std::vector<uint8_t> segment = ExifSegment(block);
    jpeg->erase(jpeg->begin() + static_cast<std::ptrdiff_t>(at),
                jpeg->begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    jpeg->insert(jpeg->begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
    return NoError;
}

int32_t TurnSecondImages(std::FILE* source, int64_t source_size, int64_t mp_header,
                         const MpfIndex& index, TransformFlags flags, EdgeBlocks edges,
                         EdgeBlocks embedded_edges, bool upright, SecondImages* images) {
    for (size_t i = 1; i < index.images.size(); ++i) {
        if (index.images[i].size > 0) images->order.push_back(&index.images[i]);
    }
    std::sort(images->order.begin(), images->order.end(),
              [](const MpfImage* a, const MpfImage* b) { return a->offset < b->offset; });
    int64_t end = 0;
    for (const MpfImage* image : images->order) {
        int64_t position = mp_header + image->offset;
        if (image->offset == 0 || position < end || position + image->size > source_size)
            return EmbeddedImageRefused;
        end = position + image->size;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> turned;
        if (!ReadRange(source, position, image->size, &bytes) ||
            !TransformEmbedded(bytes.data(), bytes.size(), flags, edges, &turned))
            return EmbeddedImageRefused;
        // The plain transform leaves the metadata of every image as it is.
        if (upright) {
            FixXmpDimensions(&turned);
            int32_t code = FixSecondImageExif(&turned, flags, embedded_edges);
            if (code != NoError) return code;
        }
        images->turned.push_back(std::move(turned));
    }
    if (!images->order.empty()) images->first_position = mp_header + images->order.front()->offset;
    return NoError;
}

// Where a byte of the source from the first second image on lands in the
// tail: -1 inside a turned image, whose bytes have no counterpart.
int64_t TailPosition(const SecondImages& images, const std::vector<size_t>& tail_positions,
                     int64_t mp_header, int64_t source_size, int64_t position) {
    for (size_t i = images.order.size(); i-- > 0;) {
        int64_t start = mp_header + images.order[i]->offset;
        int64_t end = start + images.order[i]->size;
        if (position == start) return static_cast<int64_t>(tail_positions[i]);
        if (position < start) continue;
        if (position < end) return -1;
        if (position > source_size) return -1;
        return static_cast<int64_t>(tail_positions[i] + images.turned[i].size()) + (position - end);
    }
    return -1;
}

// The edits that make the photo's XMP container directory true for the
// turned second images: each item that is one of them gets its new length,
// and a video located from the end of the file its new distance.
std::vector<XmpEdit> ContainerEdits(const XmpContainer& container, const MpfIndex& index,
                                    const SecondImages& images,
                                    const std::vector<size_t>& tail_positions, size_t tail_size,
                                    int64_t mp_header, int64_t source_size) {
    std::vector<XmpEdit> edits;
    std::vector<bool> matched(images.order.size(), false);
    std::vector<bool> edited(container.items.size(), false);
    // Items follow one another from the end of the primary image, the one
    // the MP index's first entry covers.
    int64_t position = index.images[0].size;
    for (size_t k = 0; k < container.items.size(); ++k) {
        const XmpContainerItem& item = container.items[k];
        if (k > 0 && !item.length.present) position = -1;
        if (k > 0 && position >= 0) {
            for (size_t i = 0; i < images.order.size(); ++i) {
                if (!matched[i] && mp_header + images.order[i]->offset == position &&
                    images.order[i]->size == item.length.value) {
                    matched[i] = edited[k] = true;
                    edits.push_back({item.length, images.turned[i].size()});
                    break;
                }
            }
        }
        if (position >= 0 && k > 0) position += static_cast<int64_t>(item.length.value);
        if (position >= 0 && item.padding.present)
            position += static_cast<int64_t>(item.padding.value);
    }
    // Items whose place the lengths do not give: the next second image of
    // the same length, in order.
    size_t next = 0;
    for (size_t k = 1; k < container.items.size(); ++k) {
        const XmpContainerItem& item = container.items[k];
        if (edited[k] || !item.length.present) continue;
        for (size_t i = next; i < images.order.size(); ++i) {
            if (!matched[i] && images.order[i]->size == item.length.value) {
                matched[i] = true;
                next = i + 1;
                edits.push_back({item.length, images.turned[i].size()});
                break;
            }
        }
    }
    const XmpNumber& video = container.micro_video_offset;
    if (video.present && video.value > 0 && static_cast<int64_t>(video.value) <= source_size) {
        int64_t start = source_size - static_cast<int64_t>(video.value);
        int64_t distance = -1;
        if (start < images.first_position && start >= static_cast<int64_t>(index.images[0].size)) {
            distance = (images.first_position - start) + static_cast<int64_t>(tail_size);
        } else {
            int64_t landed = TailPosition(images, tail_positions, mp_header, source_size, start);
            if (landed >= 0) distance = static_cast<int64_t>(tail_size) - landed;
        }
        if (distance > 0) edits.push_back({video, static_cast<uint64_t>(distance)});
    }
    return edits;
}

}  // namespace

std::vector<JpegPart> JpegPartsOf(std::FILE* stream) {
    std::vector<JpegPart> parts;
    int64_t size = -1;
    if (SeekFile(stream, 0) && std::fseek(stream, 0, SEEK_END) == 0) size = TellFile(stream);
    if (size <= 0) return parts;
    parts.push_back({0, size});
    HeadSegments head;
    ReadHead(stream, &head);
    ExifLayout layout = {};
    const std::vector<uint8_t>& exif = head.exif.data;
    if (head.exif.offset >= 0 && ReadExifLayout(exif.data() + 6, exif.size() - 6, &layout) &&
        layout.thumb_length > 0)
        parts.push_back({head.exif.offset + 10 + static_cast<int64_t>(layout.thumb_offset),
                         layout.thumb_length});
    MpfIndex index;
    if (head.mpf.offset >= 0 && ReadMpfIndex(head.mpf.data.data(), head.mpf.data.size(), &index)) {
        int64_t mp_header = head.mpf.offset + 4 + static_cast<int64_t>(kMpfHeaderStart);
        for (size_t i = 1; i < index.images.size(); ++i) {
            const MpfImage& image = index.images[i];
            if (image.offset == 0 || image.size == 0) continue;
            // One that lies outside the file is listed too: no reader reaches it.
            parts.push_back({mp_header + image.offset, image.size});
        }
    }
    return parts;
}

void TransformedSize(int32_t width, int32_t height, int32_t mcu_width, int32_t mcu_height,
                     TransformFlags flags, bool trim, int32_t* new_width, int32_t* new_height) {
    int32_t w = width;
    int32_t h = height;
    // Under a trim, an axis without a whole MCU is not mirrored (the engine
    // keeps the partial blocks in place, as jpegtran -trim does).
    if (trim && width < mcu_width) flags.mirror_x = false;
    if (trim && height < mcu_height) flags.mirror_y = false;
    auto round_up = [](int32_t value, int32_t unit) {
        return unit > 0 ? (value + unit - 1) / unit * unit : value;
    };
    if (flags.mirror_x) w = round_up(width, mcu_width);
    if (flags.mirror_y) h = round_up(height, mcu_height);
    EdgeStrips strips = StripsOfTransform(width, height, mcu_width, mcu_height,
                                          {flags.mirror_x, flags.mirror_y, false});
    // A trim only takes place where the grid has a second MCU to keep.
    if (trim && strips.left && w > mcu_width) w -= mcu_width;
    if (trim && strips.top && h > mcu_height) h -= mcu_height;
    *new_width = flags.transpose ? h : w;
    *new_height = flags.transpose ? w : h;
}

PhotoResult TransformPhoto(JpegFile* file, const char* source_path, const char* output_path,
                           TransformFlags operation, const PhotoTransformOptions& options) {
    // A source that cannot be opened creates no output and keeps its own code.
    ResetJpegFile(file);
    std::FILE* source = OpenJpeg(file, source_path);
    if (source == nullptr) return PhotoResult::Failed;
    std::fclose(source);
    CheckedWriter out;
    if (!OpenCheckedWriter(&out, output_path)) {
        file->error = CannotOpenImage;
        return PhotoResult::Failed;
    }
    PhotoResult result = TransformPhotoInto(file, source_path, &out, operation, options);
    if (!CloseCheckedWriter(&out, false) && result != PhotoResult::Failed) {
        file->error = CannotOpenImage;
        result = PhotoResult::Failed;
    }
    // A damaged source can still turn into data no reader decodes whole:
    // such a result is not written.
    if (result == PhotoResult::Turned && !WrittenJpegDecodesWhole(output_path)) {
        file->error = InvalidValue;
        result = PhotoResult::Failed;
    }
    if (result == PhotoResult::Failed) RemoveFileUtf8(output_path);
    return result;
}

PhotoResult TransformPhotoInto(JpegFile* file, const char* source_path, CheckedWriter* out,
                               TransformFlags operation, const PhotoTransformOptions& options) {
    ResetJpegFile(file);
    if (options.report != nullptr) *options.report = {};
    std::FILE* source = OpenJpeg(file, source_path);
    if (source == nullptr) return PhotoResult::Failed;
    int64_t source_size = StreamSize(file, source);
    HeadSegments head;
    ExifLayout layout = {};
    bool has_exif = false;
    TransformFlags flags = operation;
    // The MPF index is made true in every mode: its offsets follow the
    // turned photo, and its second images are turned with it.
    ReadHead(source, &head);
    if (options.upright) {
        const std::vector<uint8_t>& data = head.exif.data;
        has_exif =
            head.exif.offset >= 0 && ReadExifLayout(data.data() + 6, data.size() - 6, &layout);
        if (has_exif) flags = ComposeFlags(UprightFlags(layout.orientation), operation);
        if (IsIdentity(flags) && (!has_exif || layout.orientation <= 1)) {
            // Nothing to turn and nothing to make true.
            bool copied = CopyWhole(source, out, file);
            std::fclose(source);
            return copied ? PhotoResult::Upright : PhotoResult::Failed;
        }
    }
    auto fail = [&](int32_t code) {
        if (code != NoError) file->error = code;
        std::fclose(source);
        return PhotoResult::Failed;
    };
    if (!ReadFrame(file, source)) return fail(NoError);
    if (RefusedByEdges(file, flags, options.edges)) return fail(EdgeBlocksRefused);
    bool trim = options.edges != EdgeBlocks::Keep;
    // The thumbnail and second images follow the main image's choice, except
    // that a thumbnail is trimmed rather than refused: it only previews.
    EdgeBlocks embedded_edges =
        options.edges == EdgeBlocks::Refuse ? EdgeBlocks::Trim : options.edges;

    std::vector<SegmentReplacement> replacements;
    std::vector<uint8_t> exif_segment;
    if (options.upright && has_exif) {
        int32_t width = 0;
        int32_t height = 0;
        TransformedSize(file->width, file->height, 8 * file->max_h, 8 * file->max_v, flags, trim,
                        &width, &height);
        const uint8_t* tiff = head.exif.data.data() + 6;
        size_t tiff_size = head.exif.data.size() - 6;
        std::vector<uint8_t> block;
        bool trimmed = false;
        int32_t code = TurnExifBlock(tiff, tiff_size, layout, flags, embedded_edges,
                                     static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                     &block, &trimmed);
        if (options.report != nullptr) options.report->thumbnail_trimmed = trimmed;
        if (code != NoError) return fail(code);
        exif_segment = ExifSegment(block);
        replacements.push_back({head.exif.offset, static_cast<int64_t>(head.exif.data.size()) + 4,
                                exif_segment.data(), static_cast<int64_t>(exif_segment.size()), 0});
    }

    MpfIndex index;
    SecondImages seconds;
    std::vector<uint8_t> tail;
    std::vector<size_t> tail_positions;
    std::vector<uint8_t> xmp_segment;
    bool has_mpf = head.mpf.offset >= 0 &&
                   ReadMpfIndex(head.mpf.data.data(), head.mpf.data.size(), &index) &&
                   index.images.size() > 1;
    // An index that cannot be read cannot be made true for the turned photo.
    if (head.mpf.offset >= 0 && !has_mpf && index.images.empty()) return fail(EmbeddedImageRefused);
    int64_t mp_header = head.mpf.offset + 4 + static_cast<int64_t>(kMpfHeaderStart);
    if (has_mpf) {
        int32_t code = TurnSecondImages(source, source_size, mp_header, index, flags, options.edges,
                                        embedded_edges, options.upright, &seconds);
        if (code != NoError) return fail(code);
        // The turned images in their order, with the bytes between them kept.
        for (size_t i = 0; i < seconds.order.size(); ++i) {
            tail_positions.push_back(tail.size());
            tail.insert(tail.end(), seconds.turned[i].begin(), seconds.turned[i].end());
            int64_t end = mp_header + seconds.order[i]->offset + seconds.order[i]->size;
            int64_t next = i + 1 < seconds.order.size() ? mp_header + seconds.order[i + 1]->offset
                                                        : source_size;
            std::vector<uint8_t> between;
            if (!ReadRange(source, end, static_cast<size_t>(next - end), &between))
                return fail(FileReadError);
            tail.insert(tail.end(), between.begin(), between.end());
        }
        // The XMP container directory states the second images' lengths.
        XmpContainer container;
        std::string packet;
        if (head.xmp.offset >= 0) {
            packet.assign(
                head.xmp.data.begin() + static_cast<std::ptrdiff_t>(kXmpSegmentHeaderSize),
                head.xmp.data.end());
        }
        if (!packet.empty() && ReadXmpContainer(packet, &container)) {
            std::vector<XmpEdit> edits = ContainerEdits(container, index, seconds, tail_positions,
                                                        tail.size(), mp_header, source_size);
            if (!edits.empty()) {
                std::string edited = EditXmpNumbers(packet, edits);
                size_t length = 2 + kXmpSegmentHeaderSize + edited.size();
                if (length > 0xFFFF) return fail(ExifBlockTooLarge);
                xmp_segment = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length)};
                xmp_segment.insert(xmp_segment.end(), kXmpSegmentHeader,
                                   kXmpSegmentHeader + kXmpSegmentHeaderSize);
                xmp_segment.insert(xmp_segment.end(), edited.begin(), edited.end());
                replacements.push_back(
                    {head.xmp.offset, static_cast<int64_t>(head.xmp.data.size()) + 4,
                     xmp_segment.data(), static_cast<int64_t>(xmp_segment.size()), 0});
            }
        }
        // The segment goes through as it is, to learn where it lands; its
        // index is rewritten once the sizes are known.
        SegmentReplacement mpf = {head.mpf.offset, static_cast<int64_t>(head.mpf.data.size()) + 4,
                                  nullptr, static_cast<int64_t>(head.mpf.data.size()) + 4, 0};
        replacements.push_back(mpf);
    }
    std::vector<uint8_t> mpf_segment;
    if (has_mpf) {
        size_t length = head.mpf.data.size() + 2;
        mpf_segment = {0xFF, 0xE2, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        mpf_segment.insert(mpf_segment.end(), head.mpf.data.begin(), head.mpf.data.end());
        replacements.back().bytes = mpf_segment.data();
    }
    std::sort(replacements.begin(), replacements.end(),
              [](const SegmentReplacement& a, const SegmentReplacement& b) {
                  return a.offset < b.offset;
              });

    TransformExtras extras = {};
    extras.trim_edges = trim;
    extras.replacements = replacements.data();
    extras.replacement_count = static_cast<int>(replacements.size());
    extras.tail_size = -1;
    if (has_mpf && seconds.first_position >= 0) {
        extras.tail_from = seconds.first_position;
        extras.tail = tail.data();
        extras.tail_size = static_cast<int64_t>(tail.size());
    }
    bool ok = TransformJpegStreams(file, source, out, flags, &extras);
    if (ok && has_mpf && seconds.first_position >= 0) {
        // New sizes and offsets: the first image grew or shrank by what the
        // second images moved; each offset counts from the MP header.
        int64_t moved = extras.tail_output_offset - seconds.first_position;
        int64_t mpf_out = 0;
        for (const SegmentReplacement& replacement : replacements) {
            if (replacement.offset == head.mpf.offset) mpf_out = replacement.output_offset;
        }
        int64_t header_out = mpf_out + 4 + static_cast<int64_t>(kMpfHeaderStart);
        uint8_t* data = mpf_segment.data() + 4;
        const MpfImage& first = index.images[0];
        WriteMpfEntry(data, index, first, static_cast<uint32_t>(first.size + moved), first.offset);
        for (size_t i = 0; i < seconds.order.size(); ++i) {
            int64_t position = extras.tail_output_offset + static_cast<int64_t>(tail_positions[i]);
            WriteMpfEntry(data, index, *seconds.order[i],
                          static_cast<uint32_t>(seconds.turned[i].size()),
                          static_cast<uint32_t>(position - header_out));
        }
        ok = mpf_out > 0 && SeekChecked(out, mpf_out) &&
             WriteChecked(out, mpf_segment.data(), mpf_segment.size());
    }
    std::fclose(source);
    if (ok && CheckedWriterFailed(out)) {
        // A write that failed (a full disk) must not pass for success.
        file->error = CannotOpenImage;
        ok = false;
    }
    return ok ? PhotoResult::Turned : PhotoResult::Failed;
}
