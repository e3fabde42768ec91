// The preview decoder: baseline Huffman JPEG to a top-down DIB at 1/1, 1/2,
// 1/4 or 1/8 size, one MCU row at a time (portable engine).
//
// Each component is reconstructed at the smallest block size that the scale
// allows, and chroma is reconstructed larger where that saves upsampling (a
// 2x2-subsampled chroma block decoded at half size is output 8x8, the same
// resolution as the luma). Remaining upsampling is the fancy triangle filter
// for doublings, replication otherwise and at eighth size. Three sample bands
// per component are kept: the previous MCU row (for the row above), the
// current one and the next (for the row below).
#include "codec/preview_decoder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "codec/entropy_codec.h"
#include "codec/huffman_decoder.h"
#include "codec/preview_frame.h"
#include "codec/restart_sync.h"
#include "codec/scaled_idct.h"
#include "codec/upsample_color.h"
#include "codec/jpeg_file.h"

namespace {

enum UpsampleMethod { UpsampleFull, UpsampleH2V1, UpsampleH1V2, UpsampleH2V2, UpsampleCopies };

struct ComponentState {
    int dct_size;     // samples per block side at this scale
    int band_width;   // samples per row of a band
    int band_rows;    // sample rows per MCU row
    int valid_width;  // samples per row that belong to the image
    int valid_height;
    int h_expand;  // upsampling factors to the output resolution
    int v_expand;
    UpsampleMethod method;
    InverseDctFunction idct;
    const uint16_t* quant;
    const FastHuffman* dc;
    const FastHuffman* ac;
    uint8_t* bands;   // owned: three bands of band_rows x band_width samples
    uint8_t* up_row;  // owned: one upsampled row
};

struct Decoder {
    PreviewFrame frame;
    ComponentState comp[3];
    int mcus_per_row;
    int mcu_rows;
    int max_h;
    int max_v;
    int out_width;
    int out_height;
    int64_t stride;
    uint8_t* pixels;      // the whole picture, or with a sink the rows of one MCU row
    PreviewRowSink sink;  // null: rows go into pixels at their place
    void* sink_user;
    bool sink_failed;
    bool red_first;      // colour rows red-green-blue instead of the bitmap's blue-green-red
    JpegStream* source;  // owned
    JpegFile* tables;    // owned: holds the Huffman slots the fast tables point into
    FastHuffman dc[4];
    FastHuffman ac[4];
    EntropyReader reader;
    bool reader_open;
    int32_t dc_pred[4];
    std::FILE* file;
    int next_restart;  // number 0 to 7 of the restart marker expected next
    bool
        insufficient;  // the data is damaged or short: blocks stay flat grey until the next restart
    bool data_over;    // no image data is left at all
    bool damaged;
};

inline int DivRoundUp(int64_t a, int64_t b) {
    return static_cast<int>((a + b - 1) / b);
}

// Sample row g of a component, clamped to the image's rows: the row above the
// first and below the last repeat the edge.
inline const uint8_t* ComponentRow(const ComponentState* c, int g) {
    if (g < 0) g = 0;
    if (g > c->valid_height - 1) g = c->valid_height - 1;
    int band = (g / c->band_rows) % 3;
    return c->bands +
           (static_cast<int64_t>(band) * c->band_rows + g % c->band_rows) * c->band_width;
}

PreviewStatus SetUpComponents(Decoder* d, int divisor) {
    PreviewFrame* f = &d->frame;
    int n = f->component_count;
    d->max_h = d->max_v = 1;
    for (int i = 0; i < n; ++i) {
        if (f->components[i].h > d->max_h) d->max_h = f->components[i].h;
        if (f->components[i].v > d->max_v) d->max_v = f->components[i].v;
    }
    int m = 8 / divisor;
    d->mcus_per_row = DivRoundUp(f->width, 8 * d->max_h);
    d->mcu_rows = DivRoundUp(f->height, 8 * d->max_v);
    bool fancy = m > 1;
    for (int i = 0; i < n; ++i) {
        const PreviewComponent* fc = &f->components[i];
        ComponentState* c = &d->comp[i];
        int size = m;
        while (size < 8 && (d->max_h * m) % (fc->h * size * 2) == 0 &&
               (d->max_v * m) % (fc->v * size * 2) == 0)
            size *= 2;
        if ((d->max_h * m) % (fc->h * size) != 0 || (d->max_v * m) % (fc->v * size) != 0)
            return PreviewNotHandled;  // sampling factors that are no integer multiples
        c->dct_size = size;
        c->h_expand = d->max_h * m / (fc->h * size);
        c->v_expand = d->max_v * m / (fc->v * size);
        c->valid_width = DivRoundUp(int64_t{f->width} * fc->h * size, int64_t{d->max_h} * 8);
        c->valid_height = DivRoundUp(int64_t{f->height} * fc->v * size, int64_t{d->max_v} * 8);
        c->band_width = d->mcus_per_row * fc->h * size;
        c->band_rows = fc->v * size;
        c->idct = InverseDctForSize(size);
        c->quant = f->quant[fc->quant_table];
        c->dc = &d->dc[fc->dc_table];
        c->ac = &d->ac[fc->ac_table];
        if (c->h_expand == 1 && c->v_expand == 1)
            c->method = UpsampleFull;
        else if (c->h_expand == 2 && c->v_expand == 1 && fancy && c->valid_width > 2)
            c->method = UpsampleH2V1;
        else if (c->h_expand == 1 && c->v_expand == 2 && fancy)
            c->method = UpsampleH1V2;
        else if (c->h_expand == 2 && c->v_expand == 2 && fancy && c->valid_width > 2)
            c->method = UpsampleH2V2;
        else
            c->method = UpsampleCopies;
        size_t band_bytes = static_cast<size_t>(c->band_width) * static_cast<size_t>(c->band_rows);
        c->bands = static_cast<uint8_t*>(std::calloc(3, band_bytes));
        size_t up_bytes =
            static_cast<size_t>(c->band_width) * static_cast<size_t>(c->h_expand) + 16;
        if (up_bytes < static_cast<size_t>(d->out_width) + 16)
            up_bytes = static_cast<size_t>(d->out_width) + 16;
        c->up_row = static_cast<uint8_t*>(std::malloc(up_bytes));
        if (c->bands == nullptr || c->up_row == nullptr) return PreviewFailed;
    }
    return PreviewDecoded;
}

// Builds the shared fast Huffman tables from the frame's DHT tables.
bool BuildTables(Decoder* d) {
    d->tables = CreateJpegFile();
    if (d->tables == nullptr) return false;
    for (int t = 0; t < 4; ++t) {
        const PreviewHuffmanTable* dc = &d->frame.dc[t];
        const PreviewHuffmanTable* ac = &d->frame.ac[t];
        if (dc->present && (!BuildHuffmanLookup(d->tables, t + 4, dc->counts, dc->symbols) ||
                            !BuildFastHuffman(&d->tables->huffman[t + 4], &d->dc[t])))
            return false;
        if (ac->present && (!BuildHuffmanLookup(d->tables, t, ac->counts, ac->symbols) ||
                            !BuildFastHuffman(&d->tables->huffman[t], &d->ac[t])))
            return false;
    }
    return true;
}

// Clears a block by copying zeros: compilers turn a 128-byte memcpy into
// plain vector moves, a 128-byte memset at times into a slow string instruction.
inline void ClearBlock(int16_t* block) {
    static const int16_t kZeros[64] = {};
    std::memcpy(block, kZeros, sizeof kZeros);
}

inline bool BlockHasAc(const int16_t* block) {
    int16_t any = static_cast<int16_t>(block[1] | block[2] | block[3]);
    uint64_t words[15];
    std::memcpy(words, block + 4, sizeof words);
    uint64_t rest = 0;
    for (uint64_t w : words) rest |= w;
    return any != 0 || rest != 0;
}

// At a restart interval boundary: the next interval's data, found again
// after damage where need be.
void NextRestartInterval(Decoder* d) {
    int expected = d->next_restart;
    d->next_restart = (expected + 1) & 7;
    if (AtExpectedRestart(&d->reader, expected)) {
        EntropyRestart(&d->reader);  // passes the marker, clears the predictions
        d->insufficient = false;
        return;
    }
    d->damaged = true;
    int64_t offset = 0;
    RestartSync sync = FindRestart(d->source, EntropyPosition(&d->reader), expected, &offset);
    EntropyReaderRelease(&d->reader);
    d->reader_open = false;
    d->dc_pred[0] = d->dc_pred[1] = d->dc_pred[2] = d->dc_pred[3] = 0;
    if (sync == RestartDataOver) {
        d->insufficient = true;
        d->data_over = true;
        return;
    }
    d->reader_open = EntropyReaderInitStream(&d->reader, d->file, offset, d->dc_pred);
    d->insufficient = sync == RestartLost || !d->reader_open;
    if (!d->reader_open) d->data_over = true;
}

void DecodeMcuRow(Decoder* d, int row) {
    alignas(16) int16_t block[64];
    std::memset(block, 0, sizeof block);
    const int n = d->frame.component_count;
    const int interval = d->frame.restart_interval;
    for (int col = 0; col < d->mcus_per_row; ++col) {
        if (interval > 0) {
            int64_t index = int64_t{row} * d->mcus_per_row + col;
            if (index > 0 && index % interval == 0 && !d->data_over) NextRestartInterval(d);
        }
        for (int i = 0; i < n; ++i) {
            const PreviewComponent* fc = &d->frame.components[i];
            ComponentState* c = &d->comp[i];
            const int size = c->dct_size;
            uint8_t* band = c->bands + static_cast<int64_t>(row % 3) * c->band_rows * c->band_width;
            for (int v = 0; v < fc->v; ++v) {
                uint8_t* out =
                    band + static_cast<int64_t>(v) * size * c->band_width + col * fc->h * size;
                for (int h = 0; h < fc->h; ++h) {
                    if (size == 1) {
                        // One sample a block: the DC term alone is built.
                        if (!d->insufficient &&
                            !DecodeBlockDc(&d->reader, c->dc, c->ac, i, block)) {
                            d->insufficient = true;
                            d->damaged = true;
                            block[0] = 0;
                        }
                        FillFlatBlock(block[0], c->quant[0], out + h, c->band_width, 1);
                        block[0] = 0;
                        continue;
                    }
                    if (!d->insufficient &&
                        !DecodeBlock(&d->reader, c->dc, c->ac, i, block, nullptr)) {
                        // Damaged or short data: the rest of the interval is left flat.
                        d->insufficient = true;
                        d->damaged = true;
                        ClearBlock(block);
                    }
                    if (size > 1 && BlockHasAc(block)) {
                        c->idct(block, c->quant, out + h * size, c->band_width);
                        ClearBlock(block);
                    } else {
                        FillFlatBlock(block[0], c->quant[0], out + h * size, c->band_width, size);
                        if (size == 1) ClearBlock(block);
                        block[0] = 0;
                    }
                }
            }
        }
    }
}

// The component's samples for output row y, at the output resolution.
const uint8_t* UpsampledRow(ComponentState* c, int y) {
    int g = y / c->v_expand;
    switch (c->method) {
        case UpsampleFull:
            return ComponentRow(c, g);
        case UpsampleH2V1:
            UpsampleH2Fancy(ComponentRow(c, g), c->valid_width, c->up_row);
            break;
        case UpsampleH1V2: {
            bool upper = (y & 1) == 0;
            UpsampleV2Fancy(ComponentRow(c, g), ComponentRow(c, upper ? g - 1 : g + 1),
                            c->valid_width, upper, c->up_row);
            break;
        }
        case UpsampleH2V2: {
            bool upper = (y & 1) == 0;
            UpsampleH2V2Fancy(ComponentRow(c, g), ComponentRow(c, upper ? g - 1 : g + 1),
                              c->valid_width, c->up_row);
            break;
        }
        case UpsampleCopies:
            if (c->h_expand == 1) return ComponentRow(c, g);
            UpsampleReplicate(ComponentRow(c, g), c->valid_width, c->h_expand, c->up_row);
            break;
    }
    return c->up_row;
}

// Where output row y is built: its place in the picture, or with a sink its
// place among the rows of the MCU row.
inline uint8_t* OutputRow(Decoder* d, int y, int first) {
    return d->sink ? d->pixels + (y - first) * d->stride : d->pixels + y * d->stride;
}

void EmitRows(Decoder* d, int mcu_row) {
    int rows_per_mcu = d->comp[0].band_rows * d->comp[0].v_expand;
    int first = mcu_row * rows_per_mcu;
    int last = first + rows_per_mcu;
    if (last > d->out_height) last = d->out_height;
    int row_bytes = d->out_width * d->frame.component_count;
    for (int y = first; y < last && !d->sink_failed; ++y) {
        uint8_t* out = OutputRow(d, y, first);
        if (d->frame.component_count == 1) {
            std::memcpy(out, UpsampledRow(&d->comp[0], y), static_cast<size_t>(d->out_width));
        } else {
            const uint8_t* c0 = UpsampledRow(&d->comp[0], y);
            const uint8_t* c1 = UpsampledRow(&d->comp[1], y);
            const uint8_t* c2 = UpsampledRow(&d->comp[2], y);
            if (d->frame.rgb)
                RgbRowToBgr(c0, c1, c2, d->out_width, d->red_first, out);
            else
                YccRowToBgr(c0, c1, c2, d->out_width, d->red_first, out);
        }
        for (int64_t k = row_bytes; k < d->stride; ++k) out[k] = 0;
        if (d->sink && !d->sink(d->sink_user, y, out)) d->sink_failed = true;
    }
}

// True when no later block can be decoded: the data ran short with no
// restart marker to come back at, or no image data is left at all.
bool DataGoneForGood(const Decoder* d) {
    return d->insufficient && (d->frame.restart_interval <= 0 || d->data_over);
}

// Fills the output rows of MCU rows mcu_row onwards with the last row emitted.
void CopyLastRowDown(Decoder* d, int mcu_row) {
    int rows_per_mcu = d->comp[0].band_rows * d->comp[0].v_expand;
    int64_t first = int64_t{mcu_row} * rows_per_mcu;
    if (first <= 0 || first >= d->out_height) return;
    if (d->sink) {
        // The last row of the MCU row before stands last in the row buffer.
        const uint8_t* last = d->pixels + (rows_per_mcu - 1) * d->stride;
        for (int64_t y = first; y < d->out_height && !d->sink_failed; ++y) {
            if (!d->sink(d->sink_user, static_cast<int>(y), last)) d->sink_failed = true;
        }
        return;
    }
    const uint8_t* last = d->pixels + (first - 1) * d->stride;
    for (int64_t y = first; y < d->out_height; ++y)
        std::memcpy(d->pixels + y * d->stride, last, static_cast<size_t>(d->stride));
}

void ReleaseDecoder(Decoder* d) {
    for (ComponentState& c : d->comp) {
        std::free(c.bands);
        std::free(c.up_row);
    }
    std::free(d->source);
    if (d->reader_open) EntropyReaderRelease(&d->reader);
    if (d->tables != nullptr) DestroyJpegFile(d->tables);
    if (d->sink) std::free(d->pixels);
    std::free(d);
}

// The length of the whole file behind the stream, which stays where it stood.
int64_t StreamLength(std::FILE* file) {
    int64_t here = TellFile(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    int64_t length = TellFile(file);
    return SeekFile(file, here) ? length : -1;
}

PreviewStatus DecodeInto(std::FILE* file, int target_width, int target_height, int divisor,
                         uint8_t** header, uint8_t** pixels, PreviewRowSink sink, void* sink_user,
                         bool red_first, bool* damaged);

}  // namespace

int ChoosePreviewDivisor(int width, int height, int target_width, int target_height) {
    if (target_width == -1 || target_height == -1) return 1;
    float ratio_x = static_cast<float>(width) / static_cast<float>(target_width);
    float ratio_y = static_cast<float>(height) / static_cast<float>(target_height);
    float ratio = ratio_x > ratio_y ? ratio_x : ratio_y;
    if (!std::isfinite(ratio_x) || !std::isfinite(ratio_y) || !(ratio >= 1.0f)) return 1;
    int n = static_cast<int>(std::floor(std::log2(ratio)));
    if (n > 3) n = 3;
    return 1 << n;
}

int64_t PreviewStride(int width, int channels) {
    return (int64_t{width} * channels + 3) & ~int64_t{3};
}

uint8_t* NewPreviewHeader() {
    uint8_t* block = static_cast<uint8_t*>(std::calloc(1, kPreviewHeaderBytes));
    if (block == nullptr) return nullptr;
    DibHeader dib{};
    dib.size = sizeof(DibHeader);
    dib.planes = 1;
    dib.x_pels_per_meter = dib.y_pels_per_meter = kPreviewPixelsPerMeter;
    std::memcpy(block, &dib, sizeof dib);
    return block;
}

void SetPreviewImage(uint8_t* header, int width, int height, int channels) {
    DibHeader dib;
    std::memcpy(&dib, header, sizeof dib);
    dib.width = width;
    dib.height = height;
    dib.bit_count = static_cast<uint16_t>(8 * channels);
    dib.colors_used = channels == 1 ? 256 : 0;
    std::memcpy(header, &dib, sizeof dib);
    for (int i = 0; i < 256; ++i) {
        uint8_t* entry = header + sizeof(DibHeader) + 4 * i;
        uint8_t level = channels == 1 ? static_cast<uint8_t>(i) : 0;
        entry[0] = entry[1] = entry[2] = level;
        entry[3] = 0;
    }
}

PreviewStatus DecodeOwnPreview(const char* path, int target_width, int target_height, int divisor,
                               uint8_t** header, uint8_t** pixels, bool* damaged) {
    *header = nullptr;
    *pixels = nullptr;
    if (damaged != nullptr) *damaged = false;
    if (path == nullptr) return PreviewFailed;
    std::FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) {
        *header = NewPreviewHeader();
        return PreviewFailed;
    }
    PreviewStatus status =
        DecodeOwnPreviewStream(file, target_width, target_height, divisor, header, pixels, damaged);
    std::fclose(file);
    return status;
}

bool PreviewFrameInProportion(int width, int height, int64_t file_length) {
    if (width <= 0 || height <= 0 || file_length <= 0) return false;
    int64_t pixels = int64_t{width} * height;
    return pixels <= kPreviewMaxPixels && pixels / kPreviewMaxPixelsPerFileByte <= file_length;
}

PreviewStatus DecodeOwnPreviewStream(std::FILE* file, int target_width, int target_height,
                                     int divisor, uint8_t** header, uint8_t** pixels,
                                     bool* damaged) {
    return DecodeInto(file, target_width, target_height, divisor, header, pixels, nullptr, nullptr,
                      false, damaged);
}

PreviewStatus DecodeOwnPreviewRows(std::FILE* file, int divisor, bool red_first, uint8_t** header,
                                   PreviewRowSink sink, void* user, bool* damaged) {
    uint8_t* unused = nullptr;
    if (sink == nullptr) {
        *header = nullptr;
        return PreviewFailed;
    }
    return DecodeInto(file, -1, -1, divisor, header, &unused, sink, user, red_first, damaged);
}

namespace {

PreviewStatus DecodeInto(std::FILE* file, int target_width, int target_height, int divisor,
                         uint8_t** header, uint8_t** pixels, PreviewRowSink sink, void* sink_user,
                         bool red_first, bool* damaged) {
    *header = nullptr;
    *pixels = nullptr;
    if (damaged != nullptr) *damaged = false;
    uint8_t* block = NewPreviewHeader();
    if (block == nullptr) return PreviewFailed;
    *header = block;
    if (divisor != 0 && divisor != 1 && divisor != 2 && divisor != 4 && divisor != 8)
        return PreviewFailed;
    int64_t file_length = StreamLength(file);
    Decoder* d = static_cast<Decoder*>(std::calloc(1, sizeof(Decoder)));
    if (d != nullptr) d->source = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
    if (d == nullptr || d->source == nullptr) {
        if (d != nullptr) ReleaseDecoder(d);
        return PreviewFailed;
    }
    JpegStreamBegin(d->source, file);
    PreviewStatus status = ReadPreviewFrame(d->source, &d->frame);
    if (status == PreviewDecoded &&
        !PreviewFrameInProportion(d->frame.width, d->frame.height, file_length))
        status = PreviewFailed;
    if (status == PreviewDecoded) {
        const PreviewFrame* f = &d->frame;
        if (divisor == 0)
            divisor = ChoosePreviewDivisor(f->width, f->height, target_width, target_height);
        d->out_width = DivRoundUp(f->width, divisor);
        d->out_height = DivRoundUp(f->height, divisor);
        int channels = f->component_count;
        d->stride = PreviewStride(d->out_width, channels);
        SetPreviewImage(block, d->out_width, d->out_height, channels);
        status = SetUpComponents(d, divisor);
        if (status == PreviewDecoded && !BuildTables(d)) status = PreviewFailed;
    }
    if (status == PreviewDecoded && d->stride * d->out_height > kPreviewMaxPixelBytes)
        status = PreviewFailed;
    if (status == PreviewDecoded && sink != nullptr) {
        // The rows of one MCU row, handed to the sink as they are made.
        int rows_per_mcu = d->comp[0].band_rows * d->comp[0].v_expand;
        d->sink = sink;
        d->sink_user = sink_user;
        d->red_first = red_first;
        d->pixels =
            static_cast<uint8_t*>(std::malloc(static_cast<size_t>(d->stride * rows_per_mcu)));
        if (d->pixels == nullptr) status = PreviewFailed;
    } else if (status == PreviewDecoded) {
        d->pixels =
            static_cast<uint8_t*>(std::malloc(static_cast<size_t>(d->stride * d->out_height)));
        *pixels = d->pixels;
        if (d->pixels == nullptr) status = PreviewFailed;
    }
    if (status == PreviewDecoded) {
        d->file = file;
        d->reader_open =
            EntropyReaderInitStream(&d->reader, file, d->frame.data_offset, d->dc_pred);
        if (!d->reader_open) status = PreviewFailed;
    }
    if (status == PreviewDecoded) {
        // Once the data is gone for good, every later MCU row is flat grey,
        // and from the second such row on (the upsampling reaches one row
        // up) every output row equals the one before: the rest is copied
        // instead of being filled block by block, so that a damaged header
        // claiming a huge frame over a few bytes of data ends at once.
        int flat_from = -1;  // first MCU row decoded wholly without data
        DecodeMcuRow(d, 0);
        if (DataGoneForGood(d)) flat_from = 1;
        for (int row = 0; row < d->mcu_rows && !d->sink_failed; ++row) {
            if (flat_from >= 0 && row >= flat_from + 2) {
                CopyLastRowDown(d, row);
                break;
            }
            if (row + 1 < d->mcu_rows) {
                DecodeMcuRow(d, row + 1);
                if (flat_from < 0 && DataGoneForGood(d)) flat_from = row + 2;
            }
            EmitRows(d, row);
        }
        if (damaged != nullptr) *damaged = d->damaged;
        if (d->sink_failed) status = PreviewFailed;
    }
    ReleaseDecoder(d);
    return status;
}

}  // namespace
