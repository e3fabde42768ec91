// Every reader of a JPEG file held against the others on one file (test
// support, header only: the native tests and the readers fuzz target both
// use it). The marker walk of the information rows, the rows themselves, the
// transform's walk with its Huffman tables, the preview decoder's header,
// the segment search, the date reader, the orientation reader, the
// thumbnail view's head, the in-place edits' head, the rating reader and the
// transform's list of embedded images must give one answer on the frame
// size, the EXIF block's place, the orientation, the XMP packet, the EXIF
// thumbnail's place, the date taken and whether the file is damaged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/texts.h"
#include "codec/jpeg_file.h"
#include "codec/jpeg_stream.h"
#include "codec/preview_frame.h"
#include "codec/segment_walk.h"
#include "metadata/date_taken.h"
#include "metadata/exif_orientation.h"
#include "metadata/exif_parser.h"
#include "metadata/info_rows.h"
#include "metadata/photo_head.h"
#include "metadata/photo_rating.h"
#include "metadata/photo_transform.h"
#include "metadata/thumbnail.h"

namespace reader_agreement {

inline std::string Number(int64_t value) {
    return std::to_string(value);
}

struct Walked {
    bool ok = false;
    int32_t error = 0;
    bool has_frame = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frame_at = 0;
    std::vector<std::string> exif;  // the EXIF rows' texts
};

inline Walked WalkOf(JpegFile* file) {
    Walked walked;
    walked.error = file->error;
    walked.has_frame = file->has_frame != 0;
    walked.width = file->width;
    walked.height = file->height;
    walked.frame_at = file->marker_pos[0xC0];
    for (int32_t i = 0; i < file->exif_entry_count; ++i)
        walked.exif.push_back(file->exif_entries[i].text);
    return walked;
}

// The first segment search's answer from the start of the file.
inline bool FindFromStart(const char* path, int marker, int32_t* offset, int32_t* length) {
    JpegFile* file = CreateJpegFile();
    std::FILE* stream = file ? OpenJpeg(file, path) : nullptr;
    bool found = stream && FindSegment(file, stream, marker, offset, length);
    if (stream) std::fclose(stream);
    DestroyJpegFile(file);
    return found;
}

// Where the preview's header and the transform's walk differ on the tables
// and the restart interval defined before the first scan (at sos): each
// table the walk last took from a segment before the scan is the preview's.
inline std::string PreviewTablesDiffer(const PreviewFrame& frame, const JpegFile& walked,
                                       int64_t sos) {
    for (int t = 0; t < 4; ++t) {
        const QuantSlot& slot = walked.quant[t];
        if (!slot.present || slot.file_offset >= sos) continue;
        if (!frame.quant_present[t] ||
            std::memcmp(frame.quant[t], slot.values, sizeof slot.values) != 0)
            return "quantization table " + Number(t) + " differs in the preview";
    }
    for (int s = 0; s < 8; ++s) {
        const HuffmanSlot& slot = walked.huffman[s];
        if (!slot.present || slot.segment_no < 0 || slot.segment_no >= walked.dht_count ||
            walked.dht_pos[slot.segment_no] >= sos)
            continue;
        const PreviewHuffmanTable& table = s < 4 ? frame.ac[s] : frame.dc[s - 4];
        if (!table.present || std::memcmp(table.counts, slot.bits, 16) != 0 ||
            std::memcmp(table.symbols, slot.values, static_cast<size_t>(slot.value_count)) != 0)
            return std::string(s < 4 ? "AC" : "DC") + " Huffman table " + Number(s % 4) +
                   " differs in the preview";
    }
    int32_t dri = walked.marker_pos[kMarkerDri];
    if (dri < sos) {
        int expected = dri > 0 && walked.restart_interval > 0 ? walked.restart_interval : 0;
        if (frame.restart_interval != expected)
            return "restart interval " + Number(frame.restart_interval) + " in the preview, " +
                   Number(expected) + " in the walk";
    }
    return "";
}

inline std::vector<uint8_t> FileBytes(const char* path) {
    std::vector<uint8_t> bytes;
    std::FILE* in = OpenFileUtf8(path, "rb");
    if (!in) return bytes;
    uint8_t piece[1 << 16];
    size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0)
        bytes.insert(bytes.end(), piece, piece + got);
    std::fclose(in);
    return bytes;
}

inline std::string DateText(const DateTaken& date) {
    char text[kDateTakenTextSize];
    FormatDateTaken(&date, text, sizeof text);
    return text;
}

}  // namespace reader_agreement

// An empty text when every reader agrees on the file at path, else what
// differs.
inline std::string ReaderDisagreement(const char* path) {
    using namespace reader_agreement;
    // The information rows' walk, with EXIF.
    JpegFile* file = CreateJpegFile();
    if (!file) return "";
    Walked info;
    info.ok = ReadJpegInfo(file, path, true);
    info = [&] {
        Walked w = WalkOf(file);
        w.ok = info.ok;
        return w;
    }();
    DestroyJpegFile(file);

    // The rows: the same code, and the frame's size in the rows.
    int rows_error = -1;
    std::vector<InfoRow> rows = BuildInfoRows(path, true, true, kEnglish, &rows_error);
    if (rows_error != info.error)
        return "rows error " + Number(rows_error) + ", walk " + Number(info.error);
    if (info.error == NoError && info.has_frame &&
        (rows.size() < 2 || rows[0].value != Number(info.width) ||
         rows[1].value != Number(info.height)))
        return "rows frame differs from the walk's";

    // The transform's walk (Huffman tables parsed, no EXIF): it refuses more,
    // never less, and where both succeed they saw the same frame.
    JpegFilePtr coded_file = MakeJpegFile();
    if (!coded_file) return "";
    std::FILE* stream = OpenJpeg(coded_file.get(), path);
    Walked coded;
    if (stream) {
        coded.ok = ReadMarkers(coded_file.get(), stream, false, true);
        bool ok = coded.ok;
        coded = WalkOf(coded_file.get());
        coded.ok = ok;
        std::fclose(stream);
    }
    bool opened = info.error != CannotOpenImage && info.error != BadFileHeader;
    if (opened && coded.ok && !info.ok)
        return "the transform's walk read what the rows' walk refused";
    // Where the rows' walk failed, the transform's failed with the same code
    // or earlier on a table it refuses.
    if (opened && !info.ok && coded.error != info.error && coded.error != InvalidValue)
        return "walk errors differ: " + Number(coded.error) + " and " + Number(info.error);
    if (coded.ok && info.ok &&
        (coded.has_frame != info.has_frame || coded.width != info.width ||
         coded.height != info.height))
        return "the walks' frames differ";

    // The first scan and the first EXIF segment by the segment search.
    int32_t sos = 0, sos_length = 0, exif = 0, exif_length = 0;
    bool has_scan = FindFromStart(path, 0xDA, &sos, &sos_length);
    bool has_exif = FindFromStart(path, 0x1E1, &exif, &exif_length);
    bool exif_in_head = has_exif && (!has_scan || exif < sos);

    // The preview decoder's header: where the walk passed the same segments
    // (it stopped at none) and found a frame, the same size, and the tables
    // and restart interval the transform's walk holds from before the first
    // scan. A frame header after the first scan is the photo's for neither.
    bool preview_read = false;
    if (info.ok && info.has_frame && has_scan && info.frame_at > 0) {
        JpegStream* in = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
        std::FILE* preview_stream = OpenFileUtf8(path, "rb");
        std::string differs;
        if (in && preview_stream) {
            JpegStreamBegin(in, preview_stream);
            PreviewFrame frame;
            if (ReadPreviewFrame(in, &frame) == PreviewDecoded) {
                preview_read = true;
                if (frame.width != info.width || frame.height != info.height)
                    differs = "the preview's frame " + Number(frame.width) + "x" +
                              Number(frame.height) + " differs from the walk's " +
                              Number(info.width) + "x" + Number(info.height);
                else if (coded.ok)
                    differs = PreviewTablesDiffer(frame, *coded_file, sos);
            }
        }
        if (preview_stream) std::fclose(preview_stream);
        std::free(in);
        if (!differs.empty()) return differs;
    }

    // The date and the orientation come from the first EXIF block before the
    // scan, the one the segment search finds; the walk's EXIF rows start
    // with that block's.
    std::vector<uint8_t> block;
    if (exif_in_head && exif_length >= 0) {
        std::FILE* in = OpenFileUtf8(path, "rb");
        block.resize(static_cast<size_t>(exif_length) + 2);
        size_t got =
            in && SeekFile(in, exif - 2) ? std::fread(block.data(), 1, block.size(), in) : 0;
        block.resize(got);
        if (in) std::fclose(in);
    }
    DateTaken expected_date;
    ParseDateTaken(block.data(), block.size(), &expected_date);
    DateTaken date;
    ReadDateTaken(path, &date);
    if (DateText(date) != DateText(expected_date))
        return "date " + DateText(date) + ", the EXIF block's " + DateText(expected_date);
    ExifLayout layout;
    int expected_orientation = 1;
    if (block.size() >= 2 && ReadExifLayout(block.data() + 2, block.size() - 2, &layout) &&
        layout.orientation != 0)
        expected_orientation = layout.orientation;
    int orientation = ReadPhotoOrientation(path);
    if (orientation != expected_orientation)
        return "orientation " + Number(orientation) + ", the EXIF block's " +
               Number(expected_orientation);
    if (info.ok && exif_in_head && block.size() >= 10) {
        JpegFile* alone = CreateJpegFile();
        if (!alone) return "";
        ParseExifData(alone, block.data(), block.size());
        Walked first = WalkOf(alone);
        DestroyJpegFile(alone);
        bool prefix = first.exif.size() <= info.exif.size();
        for (size_t i = 0; prefix && i < first.exif.size(); ++i)
            prefix = first.exif[i] == info.exif[i];
        if (!prefix) return "the walk's EXIF rows do not start with the first EXIF block's";
    }

    // The thumbnail view's head: the orientation reader's value, and where
    // the preview read the walk's frame (the first frame header decides for
    // both: one of another kind before it is not handled), that frame.
    ThumbnailHead thumbnail;
    bool thumbnail_head = ReadThumbnailHead(path, &thumbnail);
    if (preview_read &&
        (!thumbnail_head || thumbnail.width != info.width || thumbnail.height != info.height))
        return "the thumbnail's frame " + Number(thumbnail.width) + "x" + Number(thumbnail.height) +
               " differs from the walk's";
    if (thumbnail_head && thumbnail.orientation != orientation)
        return "the thumbnail's orientation " + Number(thumbnail.orientation) + ", the reader's " +
               Number(orientation);

    // The head of the in-place edits (a photo in memory): the same first
    // EXIF block, and the packet the rating reader reads.
    std::vector<uint8_t> bytes = FileBytes(path);
    PhotoHead head;
    if (FindPhotoHead(bytes.data(), bytes.size(), &head)) {
        size_t expected_tiff = exif_in_head ? static_cast<size_t>(exif) : 0;
        if (head.tiff != expected_tiff)
            return "the edits' EXIF block at " + Number(static_cast<int64_t>(head.tiff)) +
                   ", the segment search's at " + Number(static_cast<int64_t>(expected_tiff));
        int expected_rating =
            head.xmp == 0
                ? kNoRating
                : XmpPacketRating(std::string(
                      reinterpret_cast<const char*>(bytes.data()) + head.xmp, head.xmp_size));
        int rating = PhotoRatingOfBytes(bytes.data(), bytes.size());
        if (rating != expected_rating)
            return "rating " + Number(rating) + ", the edits' packet's " + Number(expected_rating);
    }
    if (ReadPhotoRating(path) != PhotoRatingOfBytes(bytes.data(), bytes.size()))
        return "the rating read from the file differs from the rating of its bytes";

    // The transform's list of embedded images: the EXIF thumbnail where the
    // first EXIF block, whole, says it lies, and where the thumbnail view
    // finds it.
    std::vector<JpegPart> parts;
    if (std::FILE* in = OpenFileUtf8(path, "rb")) {
        parts = JpegPartsOf(in);
        std::fclose(in);
    }
    if (thumbnail_head && thumbnail.thumb_length > 0 &&
        (parts.size() < 2 || parts[1].offset != thumbnail.thumb_offset ||
         parts[1].size != thumbnail.thumb_length))
        return "the thumbnail view's EXIF thumbnail is not the transform's";
    bool whole_block = exif_in_head && block.size() == static_cast<size_t>(exif_length) + 2;
    if (whole_block && block.size() >= 2 &&
        ReadExifLayout(block.data() + 2, block.size() - 2, &layout) && layout.thumb_length > 0) {
        if (parts.size() < 2 || parts[1].offset != exif + int64_t{layout.thumb_offset} ||
            parts[1].size != int64_t{layout.thumb_length})
            return "the transform's EXIF thumbnail is not where the first EXIF block says";
    }
    return "";
}
