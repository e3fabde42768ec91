// The JpegFile record: creation, reset, release, opening and the small stream helpers (portable
// engine).
#include "codec/jpeg_file.h"

#include <cstdlib>
#include <cstring>

#include "base/checked_writer.h"
#include "base/file_io.h"
#include "base/text_ids.h"

// Creates, clears and frees the JpegFile record, opens a JPEG and checks its first two bytes, and
// offers file-size, byte-copy and error-lookup helpers, next to the zig-zag table. ReadJpegInfo
// ties the first part together: it clears the record, opens the path and hands the stream to the
// marker walk. Failures are left as a code in the record, which the error table at the end turns
// into names and text numbers. In the zig-zag table the index is the coded position and the value
// is row * 8 + column, so index 2 gives 8: row 1, column 0.
const uint8_t kNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,   //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,  //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,  //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

JpegFile* CreateJpegFile() {
    JpegFile* file = static_cast<JpegFile*>(std::calloc(1, sizeof(JpegFile)));
    if (!file) return nullptr;
    file->restart_interval = -1;
    // Zeroed memory is not enough here: 0 is a valid slot number (AC table 0), so unused entries
    // must read 255.
    std::memset(file->dht_slots, 255, sizeof file->dht_slots);
    return file;
}

// Returns the record to its freshly created state except for the EXIF entries, the GPS fix and the
// progress callback, which keep their values. Freed pointers are set to null, so a second call is
// harmless.
void ResetJpegFile(JpegFile* file) {
    for (HuffmanSlot& slot : file->huffman) {
        // Must come before the memset, which wipes the only pointer to this array. Freeing null
        // does nothing, so slots without a lookup need no test.
        std::free(slot.lookup);
        std::memset(&slot, 0, sizeof slot);
    }
    std::free(file->comment);
    file->comment = nullptr;
    file->error = NoError;
    file->has_frame = 0;
    file->width = file->height = 0;
    file->component_count = file->plane_count = 0;
    file->mcus_per_row = file->mcu_rows = 0;
    file->precision = 0;
    file->max_v = file->max_h = 0;
    std::memset(file->components, 0, sizeof file->components);
    file->has_jfif = 0;
    file->density_units = file->x_density = file->y_density = 0;
    file->thumb_width = file->thumb_height = 0;
    std::memset(file->jfif_version, 0, sizeof file->jfif_version);
    std::memset(file->dc_pred, 0, sizeof file->dc_pred);
    std::memset(file->quant, 0, sizeof file->quant);
    std::memset(file->marker_pos, 0, sizeof file->marker_pos);
    std::memset(file->marker_len, 0, sizeof file->marker_len);
    std::memset(file->dht_pos, 0, sizeof file->dht_pos);
    std::memset(file->dht_len, 0, sizeof file->dht_len);
    std::memset(file->dht_slots, 255, sizeof file->dht_slots);
    file->dht_count = 0;
    file->restart_interval = -1;
}

// Accepts null. The EXIF entries are released here because ResetJpegFile does not touch them; each
// entry's text and data go before the array that holds their pointers.
void DestroyJpegFile(JpegFile* file) {
    if (!file) return;
    for (int32_t i = 0; i < file->exif_entry_count; ++i) {
        std::free(file->exif_entries[i].text);
        std::free(file->exif_entries[i].data);
    }
    std::free(file->exif_entries);
    file->exif_entries = nullptr;
    file->exif_entry_count = 0;
    ResetJpegFile(file);
    std::free(file);
}

std::FILE* OpenJpeg(JpegFile* file, const char* path) {
    std::FILE* stream = OpenFileUtf8(path, "rb");
    if (!stream) {
        file->error = CannotOpenImage;
        return nullptr;
    }
    // Kept as int so that the end of the file (EOF, a negative value) stays distinct from a 0xFF
    // byte; a file shorter than two bytes thus fails as BadFileHeader.
    int first = std::fgetc(stream);
    int second = std::fgetc(stream);
    if (first != 0xFF || second != 0xD8) {
        file->error = BadFileHeader;
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

bool ReadJpegInfo(JpegFile* file, const char* path, ExifBlockParser parse_exif) {
    // Comes first because it also clears the error code, which OpenJpeg may then set.
    ResetJpegFile(file);
    std::FILE* stream = OpenJpeg(file, path);
    if (!stream) return false;
    bool ok = ReadMarkers(file, stream, parse_exif, false);
    std::fclose(stream);
    return ok;
}

// Measures by seeking to the end, then returns the stream to where it stood. A result of 0 means
// either an empty file or a failed measurement.
int64_t StreamSize(JpegFile*, std::FILE* stream) {
    int64_t here = TellFile(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
    int64_t size = TellFile(stream);
    SeekFile(stream, here);
    return size < 0 ? 0 : size;
}

bool CopyBytes(JpegFile*, CheckedWriter* out, std::FILE* in, int64_t offset, int64_t count) {
    if (count <= 0) return true;
    if (!SeekFile(in, offset)) return false;
    uint8_t piece[4096];
    while (count > 0) {
        // Compared as 64-bit values before narrowing, so a large count is not cut short. A count
        // of 10000 is asked for as 4096, 4096 and 1808 bytes.
        size_t want =
            count < static_cast<int64_t>(sizeof piece) ? static_cast<size_t>(count) : sizeof piece;
        size_t got = std::fread(piece, 1, want, in);
        if (got == 0) break;
        if (!WriteChecked(out, piece, got)) return false;
        // Subtracts what was read, not what was asked for, so a partial read is followed by
        // another for the remainder.
        count -= static_cast<int64_t>(got);
    }
    return true;
}

namespace {

// Every code, in the order of its number.
constexpr JpegErrorInfo kJpegErrors[] = {
    {NoError, "NoError", 0, "NoError (a Huffman table of the scan is missing)"},
    {OutOfMemory, "OutOfMemory", kTextNotEnoughMemory, "OutOfMemory"},
    {BadFileHeader, "BadFileHeader", kTextBadFileHeader, "BadFileHeader"},
    {BadMarkerStart, "BadMarkerStart", kTextBadMarkerStart, "BadMarkerStart"},
    {NoJfifIdentifier, "NoJfifIdentifier", kTextNoJfifIdentifier, "NoJfifIdentifier"},
    {BadJpegVersion, "BadJpegVersion", kTextBadJpegVersion, "BadJpegVersion"},
    {NotEightBit, "NotEightBit", kTextNotEightBit, "NotEightBit"},
    {BadExifMarker, "BadExifMarker", kTextBadExifMarker, "BadExifMarker"},
    {BadExifHeader, "BadExifHeader", kTextBadExifHeader, "BadExifHeader"},
    {BadExifVersion, "BadExifVersion", kTextBadExifVersion, "BadExifVersion"},
    {NoExifBlock, "NoExifBlock", kTextNoExifBlock, "NoExifBlock"},
    {FileReadError, "FileReadError", kTextFileReadError, "FileReadError"},
    {CannotOpenImage, "CannotOpenImage", kTextCannotOpenImage, "CannotOpenImage"},
    {CannotOpenExifFile, "CannotOpenExifFile", kTextCannotOpenExifFile, "CannotOpenExifFile"},
    {InvalidValue, "InvalidValue", kTextInvalidValue, "InvalidValue"},
    {UnsupportedComponentCount, "UnsupportedComponentCount", 0, "UnsupportedComponentCount"},
    {ScanFrameMismatch, "ScanFrameMismatch", 0, "ScanFrameMismatch"},
    {ScanComponentNotInFrame, "ScanComponentNotInFrame", 0, "ScanComponentNotInFrame"},
    {UnexpectedEnd, "UnexpectedEnd", 0, "UnexpectedEnd"},
    {Cancelled, "Cancelled", 0, "Cancelled"},
    {EdgeBlocksRefused, "EdgeBlocksRefused", kTextEdgeBlocksRefused, "EdgeBlocksRefused"},
    {EmbeddedImageRefused, "EmbeddedImageRefused", kTextEmbeddedImageRefused,
     "EmbeddedImageRefused"},
    {ExifBlockTooLarge, "ExifBlockTooLarge", kTextExifBlockTooLarge, "ExifBlockTooLarge"},
    {ProgressiveRefused, "ProgressiveRefused", kTextProgressiveRefused, "ProgressiveRefused"},
    {ArithmeticRefused, "ArithmeticRefused", kTextArithmeticRefused, "ArithmeticRefused"},
    {TwelveBitRefused, "TwelveBitRefused", kTextTwelveBitRefused, "TwelveBitRefused"},
    {CmykRefused, "CmykRefused", kTextCmykRefused, "CmykRefused"},
};

// Runs at compile time. JpegErrorInfoOf uses the code as an index, so a row out of order would
// give the wrong message; a new code needs its row at the matching position.
constexpr bool EveryCodeInItsPlace() {
    for (int i = 0; i < static_cast<int>(sizeof kJpegErrors / sizeof kJpegErrors[0]); ++i)
        if (kJpegErrors[i].code != i) return false;
    return true;
}
static_assert(EveryCodeInItsPlace(), "the table of errors holds every code at its number");

}  // namespace

// The pointer refers to the constant table: it stays valid for the whole run and must not be
// freed.
const JpegErrorInfo* JpegErrorInfoOf(int code) {
    if (code < 0 || code >= static_cast<int>(sizeof kJpegErrors / sizeof kJpegErrors[0]))
        return nullptr;
    return &kJpegErrors[code];
}

// Gives 0 both for a number outside the table, such as -1, and for a code whose row has no text,
// such as 18.
int ErrorTextNumber(int code) {
    const JpegErrorInfo* info = JpegErrorInfoOf(code);
    return info ? info->text : 0;
}
