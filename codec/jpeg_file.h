// The parsed model of one JPEG file and its error codes (portable engine).
//
// A caller creates a JpegFile, runs one operation on it (a marker walk, an
// EXIF transfer or a lossless transform), reads the fields or the error code,
// and destroys it. Plain record: the functions that own its memory are
// CreateJpegFile, ResetJpegFile and DestroyJpegFile.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

struct CheckedWriter;

// The error codes left in JpegFile::error. What each means to the user (its
// message text, or none) stands in the one table of JpegErrorInfoOf.
enum JpegError : int32_t {
    NoError = 0,
    OutOfMemory = 1,
    BadFileHeader = 2,
    BadMarkerStart = 3,
    NoJfifIdentifier = 4,
    BadJpegVersion = 5,
    NotEightBit = 6,
    BadExifMarker = 7,
    BadExifHeader = 8,
    BadExifVersion = 9,
    NoExifBlock = 10,
    FileReadError = 11,
    CannotOpenImage = 12,
    CannotOpenExifFile = 13,
    InvalidValue = 14,
    UnsupportedComponentCount = 15,
    ScanFrameMismatch = 16,
    ScanComponentNotInFrame = 17,
    UnexpectedEnd = 18,
    Cancelled = 19,
    // Refusals of the photo-level transform, with messages of their own.
    EdgeBlocksRefused = 20,     // partial edge blocks would show and the setting says refuse
    EmbeddedImageRefused = 21,  // a thumbnail or second image cannot be turned
    ExifBlockTooLarge = 22,     // the turned photo's EXIF block or XMP packet exceeds a segment
    // Valid files of a kind the lossless transform does not turn, said in
    // words (texts 1200 to 1203).
    ProgressiveRefused = 23,  // a progressive frame
    ArithmeticRefused = 24,   // arithmetic coding
    TwelveBitRefused = 25,    // samples of more (or fewer) than 8 bits
    CmykRefused = 26,         // four components: CMYK or YCCK
};

// One code of the table of errors: its name, the text of its message
// (base/text_ids.h; 0 for the codec's own codes, which have none) and what
// vistarium-cli names it when it has no message.
struct JpegErrorInfo {
    JpegError code;
    const char* name;
    int text;
    const char* cli_name;
};
// The table's entry of code; null for a number that is no code.
const JpegErrorInfo* JpegErrorInfoOf(int code);

// Called by the lossless transform with a pass number (0 decoding,
// 1 re-encoding) and a percentage 0 to 100; returns false to stop.
using ProgressCallback = bool (*)(void* user, int pass, int percent);

// One displayed EXIF entry: an index into the tag catalogue (0 to 75) or
// one of the GPS rows after it, and its value text.
struct ExifEntry {
    uint8_t tag_index;
    char* text;     // owned, UTF-8 or the file's own bytes; never empty
    uint8_t* data;  // owned (std::malloc): the value's bytes when the text is its size, else null
    uint32_t data_size;
};

// The position a GPS directory states, in signed decimal degrees (north and
// east positive) and metres above sea level.
struct GpsFix {
    uint8_t has_position;
    uint8_t has_altitude;
    double latitude;
    double longitude;
    double altitude;
};

struct FrameComponent {
    int32_t id;           // component identifier Ci
    int32_t v;            // vertical sampling factor (low nibble)
    int32_t h;            // horizontal sampling factor (high nibble)
    int32_t quant_table;  // Tq
};

struct QuantSlot {
    uint8_t present;
    int32_t file_offset;  // offset of the Pq/Tq byte in the file
    int32_t pq_tq;        // precision in the high nibble, table number in the low
    int32_t count;        // always 64
    uint16_t values[64];  // natural (row-major) order
};

struct LookupWindow {
    int32_t first;  // first index into HuffmanSlot::lookup
    int32_t mask;
};

struct HuffmanCode {
    uint16_t code;
    uint16_t length;  // 0: the symbol has no code
};

struct SymbolFrequency {
    int32_t count;
    int32_t symbol;
};

// One Huffman table slot: AC tables Th 0-3 in slots 0-3, DC tables in Th + 4.
struct HuffmanSlot {
    // Filled by the marker walk from the DHT segment.
    uint8_t present;
    int32_t segment_no;   // ordinal of the DHT segment that defined it
    int32_t class_id;     // the Tc/Th byte
    uint8_t bits[16];     // number of codes of each length 1 to 16
    uint8_t values[256];  // symbols in code order
    int32_t value_count;  // sum of bits
    // Derived by the entropy codec (BuildHuffmanLookup). The walk frees an
    // earlier lookup (std::free) and clears it before refilling a slot, and
    // ResetJpegFile frees it with std::free: allocate it with std::malloc.
    int16_t* lookup;  // owned, 1024 entries: symbol, or -1 for a prefix of a longer code
    HuffmanCode encoding[256];
    LookupWindow windows[16];
    SymbolFrequency frequencies[256];
};

struct JpegFile {
    ExifEntry* exif_entries;  // owned; null when none
    int32_t exif_entry_count;
    GpsFix gps;     // from the EXIF block's GPS directory
    int32_t error;  // last JpegError; 0 = none
    uint8_t has_frame;
    int32_t width;
    int32_t height;
    int32_t component_count;  // 1 to 4 once has_frame is set (other frames are refused, code 14)
    int32_t plane_count;
    int32_t mcus_per_row;
    int32_t mcu_rows;
    int32_t precision;
    int32_t max_v;
    int32_t max_h;
    FrameComponent components[4];
    char* comment;  // owned; text of the last COM segment
    uint8_t has_jfif;
    int32_t density_units;
    int32_t x_density;
    int32_t y_density;
    int32_t thumb_width;
    int32_t thumb_height;
    char jfif_version[8];
    HuffmanSlot huffman[8];
    int32_t dc_pred[4];
    QuantSlot quant[4];
    ProgressCallback progress;
    void* progress_user;
    int32_t marker_pos[256];  // file offset of the 0xFF of the last segment per code
    int32_t marker_len[256];  // its 16-bit length field
    int32_t dht_pos[8];
    int32_t dht_len[8];
    uint8_t dht_slots[8][8];   // 255 = no table
    int32_t dht_count;         // at most 8: later DHT segments are not recorded (and
                               // refused with code 14 when the tables are parsed)
    int32_t restart_interval;  // -1 without a DRI segment
};

// The zig-zag to natural order table of ISO/IEC 10918-1 (figure A.6).
extern const uint8_t kNaturalOrder[64];

// Creation and release. CreateJpegFile returns null when memory is short.
JpegFile* CreateJpegFile();
void ResetJpegFile(JpegFile* file);
void DestroyJpegFile(JpegFile* file);

// A JpegFile owned for one command, destroyed on every path; null when
// memory is short.
struct JpegFileDeleter {
    void operator()(JpegFile* file) const { DestroyJpegFile(file); }
};
using JpegFilePtr = std::unique_ptr<JpegFile, JpegFileDeleter>;
inline JpegFilePtr MakeJpegFile() {
    return JpegFilePtr(CreateJpegFile());
}

// Paths are UTF-8. OpenJpeg returns a stream standing after SOI, or null with
// the error code set (12 cannot open, 2 bad header); the caller closes it.
std::FILE* OpenJpeg(JpegFile* file, const char* path);
// Parses the block of an APP1 EXIF segment into the record (the metadata
// layer's ParseExifData); null leaves EXIF segments unread.
using ExifBlockParser = bool (*)(JpegFile* file, const uint8_t* block, size_t size);
// The marker walk over the whole file, every byte of its scans searched for
// the marker that ends them.
bool ReadJpegInfo(JpegFile* file, const char* path, ExifBlockParser parse_exif);
// The walk (segment_walk.h) reads through its own block buffer and leaves the
// stream at the position after the last byte it consumed. marker_pos holds
// the offset of the 0xFF just before a segment's code (fill bytes stand
// before it); a length field cut off by the end of the file ends the walk
// with success (marker_len stays 0 for it; an EOI is recorded with length 0).
// An APP0 segment that is not JFIF is passed over.
bool ReadMarkers(JpegFile* file, std::FILE* stream, ExifBlockParser parse_exif, bool parse_huffman);
int64_t StreamSize(JpegFile* file, std::FILE* stream);
// False only when the input cannot be positioned or the output not written;
// a short input ends the copy early with true.
bool CopyBytes(JpegFile* file, CheckedWriter* out, std::FILE* in, int64_t offset, int64_t count);
// marker 0x1E1 finds the first APP1 segment holding EXIF data.
bool FindSegment(JpegFile* file, std::FILE* stream, int marker, int32_t* offset, int32_t* length);
// Text number of a JpegError code's message (from the table), or 0 when it has none.
int ErrorTextNumber(int code);
