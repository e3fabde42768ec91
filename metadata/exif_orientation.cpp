// The orientation, dimension and thumbnail entries of an EXIF block (portable
// engine): found through the bounds-checked byte reader, rewritten in place.
#include "metadata/exif_orientation.h"

#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "base/byte_reader.h"
#include "codec/segment_walk.h"
#include "metadata/ifd_walk.h"

namespace {

// Locates the orientation, size and thumbnail entries of a TIFF-structured EXIF block and patches
// them at fixed offsets. ReadExifLayout walks the directories once and records where each value
// lies. RewriteExifBlock, SetThumbnailSize and TurnStripThumbnail then write through those
// recorded offsets without parsing again, so the layout must come from the same bytes they are
// given. Offset 0 marks an absent entry throughout: reading it gives 0 and writing it does
// nothing. ReadPhotoOrientation uses the same reader on a file, stopping at its first EXIF
// segment.
constexpr uint16_t kOrientationTag = 0x0112;
// The two size tags are looked up in IFD0 for the photo and again in IFD1 for its thumbnail, so
// the directory decides which layout field they fill.
constexpr uint16_t kImageWidthTag = 0x0100;
constexpr uint16_t kImageLengthTag = 0x0101;
constexpr uint16_t kPixelXTag = 0xA002;
constexpr uint16_t kPixelYTag = 0xA003;
constexpr uint16_t kThumbOffsetTag = 0x0201;
constexpr uint16_t kThumbLengthTag = 0x0202;
constexpr uint16_t kCompressionTag = 0x0103;
constexpr uint16_t kBitsPerSampleTag = 0x0102;
constexpr uint16_t kPhotometricTag = 0x0106;
constexpr uint16_t kStripOffsetsTag = 0x0111;
constexpr uint16_t kSamplesPerPixelTag = 0x0115;
constexpr uint16_t kRowsPerStripTag = 0x0116;
constexpr uint16_t kStripByteCountsTag = 0x0117;
constexpr uint16_t kPlanarConfigurationTag = 0x011C;
constexpr uint16_t kPhotometricYCbCr = 6;

// The value field of a single SHORT or LONG entry, or {0, 0}.
ExifValueField ValueField(const ByteReader* reader, uint64_t entry) {
    uint16_t type = 0;
    uint32_t count = 0;
    // A directory entry holds its tag at byte 0, type at 2, count at 4 and value at 8. With a
    // count other than 1 the value could be a pointer to data elsewhere, so such an entry counts
    // as absent.
    if (!Read16At(reader, entry + 2, &type) || !Read32At(reader, entry + 4, &count) || count != 1)
        return {0, 0};
    // The full four-byte value cell must lie inside the data, even for a SHORT that fills two
    // bytes of it. Later writes through this offset rely on that check.
    if ((type != 3 && type != 4) || !ByteRangeInside(reader, entry + 8, 4)) return {0, 0};
    return {static_cast<uint32_t>(entry + 8), type};
}

// True when every one of the SHORT values of the entry is `value` (each
// sample of 8 bits); the values lie in the entry or where it points.
bool AllShortsAre(const ByteReader* reader, uint64_t entry, uint32_t count, uint16_t value) {
    uint16_t type = 0;
    uint32_t stored = 0;
    if (!Read16At(reader, entry + 2, &type) || type != 3 || !Read32At(reader, entry + 4, &stored) ||
        stored != count)
        return false;
    // Up to two SHORTs fit in the four-byte value cell. Three need six bytes, so for RGB the cell
    // holds an offset to them instead: with count 3 the samples are read at pointer, pointer + 2
    // and pointer + 4.
    uint64_t at = entry + 8;
    if (count > 2) {
        uint32_t pointer = 0;
        if (!Read32At(reader, entry + 8, &pointer)) return false;
        at = pointer;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t sample = 0;
        if (!Read16At(reader, at + 2 * i, &sample) || sample != value) return false;
    }
    return true;
}

// Returns 0 both for an absent field and for a stored 0. Callers that must tell these apart test
// field.offset first.
uint32_t FieldValue(const ByteReader* reader, const ExifValueField& field) {
    if (field.offset == 0) return 0;
    uint16_t short_value = 0;
    uint32_t long_value = 0;
    if (field.type == 3) return Read16At(reader, field.offset, &short_value) ? short_value : 0;
    return Read32At(reader, field.offset, &long_value) ? long_value : 0;
}

// Stores the low byte first for little-endian data and last otherwise: 0x0112 becomes 12 01 or 01
// 12.
void Put16(uint8_t* p, uint16_t value, bool little_endian) {
    p[little_endian ? 0 : 1] = static_cast<uint8_t>(value);
    p[little_endian ? 1 : 0] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* p, uint32_t value, bool little_endian) {
    for (int i = 0; i < 4; ++i)
        p[little_endian ? i : 3 - i] = static_cast<uint8_t>(value >> (8 * i));
}

// Keeps the width the entry already has, since changing its type would mean rewriting the entry. A
// value above 0xFFFF cannot be held by a SHORT, so that entry keeps its old value rather than a
// truncated one.
void PutField(std::vector<uint8_t>* block, const ExifValueField& field, uint32_t value,
              bool little_endian) {
    if (field.offset == 0) return;
    if (field.type == 3) {
        if (value <= 0xFFFF)
            Put16(block->data() + field.offset, static_cast<uint16_t>(value), little_endian);
    } else {
        Put32(block->data() + field.offset, value, little_endian);
    }
}

}  // namespace

// Clears the layout before checking the header, so a false return leaves each field absent.
// Entries are first collected in directory order, and the thumbnail is judged after the walk
// because its checks combine several entries. When a tag repeats within a directory, the last one
// visited wins.
bool ReadExifLayout(const uint8_t* tiff, size_t size, ExifLayout* layout) {
    *layout = {};
    ByteReader reader = {};
    uint32_t ifd0 = 0;
    if (ReadTiffHeader(tiff, size, &reader, &ifd0) != TiffHeader::Valid) return false;
    layout->little_endian = reader.little_endian;
    ExifValueField offset_field = {0, 0};
    ExifValueField length_field = {0, 0};
    ExifValueField compression = {0, 0}, photometric = {0, 0}, samples = {0, 0}, planar = {0, 0};
    ExifValueField strip_offsets = {0, 0}, strip_counts = {0, 0};
    // Kept as an entry position rather than a value field, because BitsPerSample has one value per
    // sample and ValueField accepts a count of 1 only.
    uint64_t bits_entry = 0;
    bool has_ifd1 = false;
    WalkIfds(&reader, ifd0, IfdBit(Ifd::Zeroth) | IfdBit(Ifd::Exif) | IfdBit(Ifd::First),
             [&](const IfdEntry& e) {
                 uint16_t tag = e.tag;
                 uint64_t entry = e.at;
                 if (e.ifd == Ifd::Zeroth) {
                     if (tag == kOrientationTag)
                         layout->orientation_field = ValueField(&reader, entry);
                     if (tag == kImageWidthTag)
                         layout->width_fields[0] = ValueField(&reader, entry);
                     if (tag == kImageLengthTag)
                         layout->height_fields[0] = ValueField(&reader, entry);
                 } else if (e.ifd == Ifd::Exif) {
                     if (tag == kPixelXTag) layout->width_fields[1] = ValueField(&reader, entry);
                     if (tag == kPixelYTag) layout->height_fields[1] = ValueField(&reader, entry);
                 } else {
                     // The walk was asked for three directories, so what is neither IFD0 nor Exif
                     // here is IFD1.
                     has_ifd1 = true;
                     if (tag == kOrientationTag)
                         layout->thumb_orientation_field = ValueField(&reader, entry);
                     if (tag == kThumbOffsetTag) offset_field = ValueField(&reader, entry);
                     if (tag == kThumbLengthTag) length_field = ValueField(&reader, entry);
                     if (tag == kImageWidthTag)
                         layout->thumb_width_field = ValueField(&reader, entry);
                     if (tag == kImageLengthTag)
                         layout->thumb_height_field = ValueField(&reader, entry);
                     if (tag == kCompressionTag) compression = ValueField(&reader, entry);
                     if (tag == kPhotometricTag) photometric = ValueField(&reader, entry);
                     if (tag == kSamplesPerPixelTag) samples = ValueField(&reader, entry);
                     if (tag == kPlanarConfigurationTag) planar = ValueField(&reader, entry);
                     if (tag == kRowsPerStripTag)
                         layout->rows_per_strip_field = ValueField(&reader, entry);
                     if (tag == kStripOffsetsTag) strip_offsets = ValueField(&reader, entry);
                     if (tag == kStripByteCountsTag) strip_counts = ValueField(&reader, entry);
                     if (tag == kBitsPerSampleTag) bits_entry = entry;
                 }
             });
    if (has_ifd1) {
        // An uncompressed thumbnail is turned only in the simple form: one
        // strip of 8-bit chunky grey or RGB samples, exactly width x height.
        uint32_t sample_count = samples.offset != 0 ? FieldValue(&reader, samples) : 1;
        uint32_t strip_width = FieldValue(&reader, layout->thumb_width_field);
        uint32_t strip_height = FieldValue(&reader, layout->thumb_height_field);
        uint32_t strip = FieldValue(&reader, strip_offsets);
        uint32_t strip_length = FieldValue(&reader, strip_counts);
        uint32_t rows_per_strip = FieldValue(&reader, layout->rows_per_strip_field);
        // Absent RowsPerStrip, PlanarConfiguration, PhotometricInterpretation and BitsPerSample
        // entries are accepted, but Compression must be present and equal 1. The product is taken
        // in 64 bits: 65535 x 65535 x 3 is 12884508675, which would wrap in 32 bits and could
        // match a wrong strip length. The exact match is what lets TurnStripThumbnail index pixels
        // without checking each one. A strip offset below 8 would overlap the TIFF header.
        bool simple =
            compression.offset != 0 && FieldValue(&reader, compression) == 1 &&
            (layout->rows_per_strip_field.offset == 0 || rows_per_strip >= strip_height) &&
            (sample_count == 1 || sample_count == 3) &&
            (planar.offset == 0 || FieldValue(&reader, planar) == 1) &&
            (photometric.offset == 0 || FieldValue(&reader, photometric) != kPhotometricYCbCr) &&
            (bits_entry == 0 || AllShortsAre(&reader, bits_entry, sample_count, 8)) &&
            strip_width > 0 && strip_height > 0 && strip_width <= 0xFFFF &&
            strip_height <= 0xFFFF &&
            uint64_t{strip_width} * strip_height * sample_count == strip_length && strip >= 8 &&
            ByteRangeInside(&reader, strip, strip_length);
        // A nonzero strip_length is the sign that this form was found, and TurnStripThumbnail
        // tests it before using the other strip values.
        if (simple) {
            layout->strip_offset = strip;
            layout->strip_length = strip_length;
            layout->strip_width = strip_width;
            layout->strip_height = strip_height;
            layout->strip_samples = sample_count;
        }
        uint32_t offset = FieldValue(&reader, offset_field);
        uint32_t length = FieldValue(&reader, length_field);
        // Both entries must be LONG because RewriteExifBlock writes them back as four bytes. If
        // any condition fails, thumb_length stays 0 and the rewrite leaves the thumbnail alone.
        if (offset_field.type == 4 && length_field.type == 4 && offset >= 8 && length > 0 &&
            ByteRangeInside(&reader, offset, length)) {
            layout->thumb_offset_field = offset_field.offset;
            layout->thumb_length_field = length_field.offset;
            layout->thumb_offset = offset;
            layout->thumb_length = length;
        }
    }
    // A missing entry and a stored value such as 0 or 9 both end up as orientation 0, but
    // orientation_field is still kept for the latter, so a rewrite can set it to 1.
    uint32_t orientation = FieldValue(&reader, layout->orientation_field);
    layout->orientation =
        orientation >= 1 && orientation <= 8 ? static_cast<int32_t>(orientation) : 0;
    return true;
}

std::vector<uint8_t> RewriteExifBlock(const uint8_t* tiff, size_t size, const ExifLayout& layout,
                                      uint32_t width, uint32_t height, const uint8_t* thumbnail,
                                      size_t thumbnail_size) {
    // Works on a copy, so the caller's bytes stay unchanged and the layout's offsets hold in the
    // copy as they did in the source.
    std::vector<uint8_t> block(tiff, tiff + size);
    bool le = layout.little_endian;
    PutField(&block, layout.orientation_field, 1, le);
    PutField(&block, layout.thumb_orientation_field, 1, le);
    // The same width goes to the IFD0 and the Exif entry, whichever of them exist. The IFD1 sizes
    // are left to SetThumbnailSize.
    for (const ExifValueField& field : layout.width_fields) PutField(&block, field, width, le);
    for (const ExifValueField& field : layout.height_fields) PutField(&block, field, height, le);
    if (thumbnail == nullptr || layout.thumb_length == 0) return block;
    uint32_t offset = layout.thumb_offset;
    // With a thumbnail at 500 of length 100, old_end is 600. A 600-byte block is cut at 500 and
    // extended with the new bytes, whatever their length, while a longer block must keep what
    // follows byte 600.
    size_t old_end = size_t{layout.thumb_offset} + layout.thumb_length;
    if (old_end == size) {
        // The thumbnail ends the block (the usual case): the block ends with the new one.
        block.resize(offset);
        block.insert(block.end(), thumbnail, thumbnail + thumbnail_size);
    } else if (thumbnail_size <= layout.thumb_length) {
        // Data follows it: the new one takes its place and the rest of the old one is zeroed.
        std::memcpy(block.data() + offset, thumbnail, thumbnail_size);
        // An 80-byte replacement for 100 bytes at 500 clears bytes 580 to 599, so nothing of the
        // old picture remains there and the data from 600 on does not move.
        std::memset(block.data() + offset + thumbnail_size, 0,
                    layout.thumb_length - thumbnail_size);
    } else {
        // Too large for its place: appended at an even offset, the old bytes left unused.
        if (block.size() % 2 != 0) block.push_back(0);
        // Taken after the padding byte and before the insert, so it is the new thumbnail's start:
        // a block of 801 bytes is padded to 802 and the thumbnail begins at 802.
        offset = static_cast<uint32_t>(block.size());
        block.insert(block.end(), thumbnail, thumbnail + thumbnail_size);
    }
    Put32(block.data() + layout.thumb_offset_field, offset, le);
    Put32(block.data() + layout.thumb_length_field, static_cast<uint32_t>(thumbnail_size), le);
    return block;
}

void SetThumbnailSize(std::vector<uint8_t>* block, const ExifLayout& layout, uint32_t width,
                      uint32_t height) {
    PutField(block, layout.thumb_width_field, width, layout.little_endian);
    PutField(block, layout.thumb_height_field, height, layout.little_endian);
}

bool TurnStripThumbnail(std::vector<uint8_t>* block, const ExifLayout& layout,
                        TransformFlags flags) {
    // The length is checked against the block passed in, since it may have changed size after the
    // layout was read.
    if (layout.strip_length == 0 ||
        size_t{layout.strip_offset} + layout.strip_length > block->size())
        return false;
    uint32_t width = layout.strip_width;
    uint32_t height = layout.strip_height;
    size_t samples = layout.strip_samples;
    uint8_t* pixels = block->data() + layout.strip_offset;
    // The turn writes over the same strip it reads, so the pixels come from a copy; otherwise
    // later steps would read pixels already replaced.
    std::vector<uint8_t> source(pixels, pixels + layout.strip_length);
    uint32_t new_width = flags.transpose ? height : width;
    // TIFF rows are not padded: pixel (x, y) lies at (y * width + x) * samples.
    for (uint32_t y = 0; y < height; ++y) {
        // Mirroring is applied in source coordinates first and the axes are swapped afterwards;
        // the reverse order would give a different turn for a single mirror. For a 4 x 3 thumbnail
        // with transpose and mirror_x, source pixel (0, 0) gets mx 3 and my 0, so it lands at
        // column 0, row 3 of the 3-wide result, which is pixel index 9.
        uint32_t my = flags.mirror_y ? height - 1 - y : y;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t mx = flags.mirror_x ? width - 1 - x : x;
            uint32_t tx = flags.transpose ? my : mx;
            uint32_t ty = flags.transpose ? mx : my;
            std::memcpy(pixels + (size_t{ty} * new_width + tx) * samples,
                        &source[(size_t{y} * width + x) * samples], samples);
        }
    }
    // Sizes are updated only after the pixels have moved. The strip keeps its byte length, because
    // exchanging width and height leaves their product unchanged.
    uint32_t new_height = flags.transpose ? width : height;
    SetThumbnailSize(block, layout, new_width, new_height);
    // The one strip holds every row of the turned thumbnail as it did before.
    PutField(block, layout.rows_per_strip_field, new_height, layout.little_endian);
    return true;
}

// Failure to open, allocate or find a usable value ends in the default 1, so callers cannot tell
// an error from an upright photo.
int ReadPhotoOrientation(const char* path) {
    std::FILE* stream = OpenFileUtf8(path, "rb");
    if (stream == nullptr) return 1;
    int orientation = 1;
    uint8_t head[2];
    JpegStream* in = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
    // The two bytes of the start marker are consumed here, which is why the segment walk is begun
    // at position 2.
    if (in && std::fread(head, 1, 2, stream) == 2 && head[0] == 0xFF && head[1] == kMarkerSoi) {
        JpegStreamBegin(in, stream);
        SegmentWalk walk;
        BeginSegmentWalk(&walk, in, 2);
        JpegSegment segment;
        // Segments up to the scan; the first one that holds EXIF data decides.
        while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
            // The segment length counts its own two bytes, so a smaller value would make the
            // subtraction below wrap to a huge allocation.
            if (segment.code == kMarkerSos || segment.code == kMarkerEoi || segment.length < 2)
                break;
            // APP1 also carries other data such as XMP, so a segment that fails the EXIF check
            // further down does not end the search.
            if (segment.code != kMarkerApp1) continue;
            std::vector<uint8_t> data(static_cast<size_t>(segment.length - 2));
            // Shrinks the buffer to the bytes actually read, so a file cut short inside the
            // segment is parsed within what it really holds.
            data.resize(ReadSegmentPayload(&walk, segment, data.data(), data.size()));
            if (IsExifPayload(data.data(), data.size())) {
                ExifLayout layout;
                if (ReadExifLayout(data.data() + kExifPayloadHeader,
                                   data.size() - kExifPayloadHeader, &layout) &&
                    layout.orientation != 0)
                    orientation = layout.orientation;
                // Stops even if this block was damaged or had no valid orientation; a later EXIF
                // segment is not consulted.
                break;
            }
        }
    }
    std::free(in);
    std::fclose(stream);
    return orientation;
}
