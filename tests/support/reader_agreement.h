// Every reader of a JPEG file held against the others on one file (test
// support, header only: the native tests and the readers fuzz target both
// use it). The marker walk of the information rows, the rows themselves, the
// transform's walk with its Huffman tables, the preview decoder's header,
// the segment search, the date reader and the orientation reader must give
// one answer on the frame size, the EXIF block's place, the date taken and
// whether the file is damaged.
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
#include "metadata/date_taken.h"
#include "metadata/exif_orientation.h"
#include "metadata/exif_parser.h"
#include "metadata/info_rows.h"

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
    file = CreateJpegFile();
    if (!file) return "";
    std::FILE* stream = OpenJpeg(file, path);
    Walked coded;
    if (stream) {
        coded.ok = ReadMarkers(file, stream, false, true);
        bool ok = coded.ok;
        coded = WalkOf(file);
        coded.ok = ok;
        std::fclose(stream);
    }
    DestroyJpegFile(file);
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
    // (it stopped at none) and found a frame, the same size. A frame header
    // after the first scan is the photo's for neither.
    if (info.ok && info.has_frame && has_scan && info.frame_at > 0) {
        JpegStream* in = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
        std::FILE* preview_stream = OpenFileUtf8(path, "rb");
        if (in && preview_stream) {
            JpegStreamBegin(in, preview_stream);
            PreviewFrame frame;
            if (ReadPreviewFrame(in, &frame) == PreviewDecoded &&
                (frame.width != info.width || frame.height != info.height))
                return "the preview's frame " + Number(frame.width) + "x" + Number(frame.height) +
                       " differs from the walk's " + Number(info.width) + "x" + Number(info.height);
        }
        if (preview_stream) std::fclose(preview_stream);
        std::free(in);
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
    return "";
}
