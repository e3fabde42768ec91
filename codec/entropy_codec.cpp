// Huffman lookup building and scan decoding with block placement for the
// lossless transforms (portable engine).
#include "codec/entropy_codec.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "codec/huffman_decoder.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

bool BuildHuffmanLookup(JpegFile* file, int slot, const uint8_t counts[16],
                        const uint8_t* symbols) {
    if (slot < 0 || slot > 7) return false;
    HuffmanSlot& table = file->huffman[slot];
    std::free(table.lookup);
    table.lookup = static_cast<int16_t*>(std::calloc(1024, sizeof(int16_t)));
    std::memset(table.windows, 0, sizeof table.windows);
    std::memset(table.encoding, 0, sizeof table.encoding);
    if (table.lookup == nullptr) return false;
    int16_t* lookup = table.lookup;

    int longest = 0;
    for (int length = 1; length <= 16; ++length) {
        if (counts[length - 1] != 0) longest = length;
    }
    if (longest == 0) return true;

    // Window L covers the L-bit strings not prefixed by a shorter code,
    // indexed by their low bits: the codes of length L, then -1 for each
    // string that begins a longer code.
    uint32_t code = 0;
    uint32_t mask = 1;
    int k = 0;
    int p = 0;
    for (int length = 1; length <= longest; ++length) {
        uint32_t n = counts[length - 1];
        table.windows[length - 1].first = p - static_cast<int32_t>(mask & code);
        table.windows[length - 1].mask = static_cast<int32_t>(mask);
        for (uint32_t m = 0; m < n && p < 1024; ++m) {
            uint8_t symbol = symbols[k++];
            lookup[p++] = symbol;
            table.encoding[symbol].code = static_cast<uint16_t>(code + m);
            table.encoding[symbol].length = static_cast<uint16_t>(length);
        }
        for (uint32_t t = mask & (code + n); t <= mask && p < 1024; ++t) lookup[p++] = -1;
        uint32_t d = mask - (mask & (code + n));
        if (d > 0) {
            uint32_t e = 1;
            while (e <= d / 2) e *= 2;
            mask = 4 * e - 1;
        } else {
            mask = 1;
        }
        code = (code + n) * 2;
        if (p >= 1024) break;
    }
    return true;
}

int64_t PlaneBlocksPerRow(const JpegFile* file, const ScanComponent& component) {
    return static_cast<int64_t>(component.h) * file->mcus_per_row;
}

void ReleaseScanFacts(ScanFacts* facts) {
    for (int k = 0; k < 4; ++k) {
        std::free(facts->dc[k]);
        facts->dc[k] = nullptr;
    }
}

void ReleasePlanes(CoefficientPlane planes[4]) {
    for (int k = 0; k < 4; ++k) {
        std::free(planes[k]);
        planes[k] = nullptr;
    }
}

namespace {

constexpr int64_t kMaxScanBlocks = (int64_t{1} << 32) / (64 * sizeof(int16_t));

// The planes are zero-filled blocks of tens of megabytes that the decode
// writes page after page; on Linux a helper thread has the kernel map their
// pages ahead of the decode (MADV_POPULATE_WRITE maps them as a write would
// without changing a byte), so the page faults leave the decoding thread.
// The helper keeps at most two of its steps ahead of the rows decoded, so
// that the memory taken follows the data that arrives, not what the frame
// header claims: a damaged header claiming 65,535 rows over a photo's data
// takes what the photo's rows take. Elsewhere, or when the call fails, the
// decode's own writes fault the pages.
class PlanePrefault {
   public:
    // The decode reports its progress as rows out of `rows`.
    void Start(CoefficientPlane planes[4], const size_t bytes[4], int count, int32_t rows) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE) && \
    !defined(VISTARIUM_CODER_ON_CALLING_THREAD)
        size_t total = 0;
        for (int k = 0; k < count; ++k) total += bytes[k];
        if (total < (size_t{16} << 20)) return;
        std::vector<Range> ranges;
        for (int k = 0; k < count; ++k) {
            if (planes[k] != nullptr)
                ranges.push_back({reinterpret_cast<uintptr_t>(planes[k]), bytes[k]});
        }
        rows_ = rows > 0 ? rows : 1;
        try {
            worker_ = std::thread(Populate, this, std::move(ranges));
        } catch (...) {
            // No thread: the decode faults the pages itself.
        }
#else
        (void)planes;
        (void)bytes;
        (void)count;
        (void)rows;
#endif
    }
    void Decoded(int32_t rows) {
        decoded_.store(rows, std::memory_order_relaxed);
    }
    ~PlanePrefault() {
        done_.store(true, std::memory_order_relaxed);
        if (worker_.joinable()) worker_.join();
    }

   private:
    struct Range {
        uintptr_t start;
        size_t bytes;
    };
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // The planes in steps of the same share of each, in the order the decode
    // of the interleaved scan reaches them.
    static void Populate(PlanePrefault* self, std::vector<Range> ranges) {
        constexpr uintptr_t kPage = 4096;
        constexpr int kSteps = 256;
        constexpr int kAhead = 2;
        for (int step = 0; step < kSteps; ++step) {
            // Wait for the decode to come within kAhead steps.
            while (static_cast<int64_t>(self->decoded_.load(std::memory_order_relaxed)) * kSteps <
                   static_cast<int64_t>(step - kAhead) * self->rows_) {
                if (self->done_.load(std::memory_order_relaxed)) return;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (self->done_.load(std::memory_order_relaxed)) return;
            for (const Range& range : ranges) {
                uintptr_t end = range.start + range.bytes;
                uintptr_t from = range.start + range.bytes / kSteps * step;
                uintptr_t to =
                    step + 1 == kSteps ? end : range.start + range.bytes / kSteps * (step + 1);
                from = (from + kPage - 1) & ~(kPage - 1);
                to &= ~(kPage - 1);
                if (to > from &&
                    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0)
                    return;
            }
        }
    }
#endif
    std::thread worker_;
    int32_t rows_ = 1;
    std::atomic<int32_t> decoded_{0};
    std::atomic<bool> done_{false};
};

// Geometry of one plane in the source orientation and where its blocks go.
struct Placement {
    int64_t blocks_x;  // Bx = H x mcus_per_row
    int64_t blocks_y;  // By = V x mcu_rows
    int64_t per_row;   // blocks per row of the target plane
    BlockMap map;
};

void MakePlacement(const JpegFile* file, const ScanComponent& component, TransformFlags flags,
                   Placement* out) {
    out->blocks_x = static_cast<int64_t>(component.h) * file->mcus_per_row;
    out->blocks_y = static_cast<int64_t>(component.v) * file->mcu_rows;
    out->per_row = flags.transpose ? out->blocks_y : out->blocks_x;
    out->map.negate = 0;
    out->map.in_order = !flags.transpose;
    int zigzag_of[64];
    for (int i = 0; i < 64; ++i) zigzag_of[kNaturalOrder[i]] = i;
    for (int i = 0; i < 64; ++i) {
        int natural = kNaturalOrder[i];
        int u = natural & 7;
        int v = natural >> 3;
        out->map.offset[i] = flags.transpose ? zigzag_of[u * 8 + v] : i;
        bool negate = (flags.mirror_x && (u & 1)) != (flags.mirror_y && (v & 1));
        if (negate) out->map.negate |= 1ULL << i;
    }
}

// Offset of the target block of source block (bx, by).
inline int64_t TargetBlock(const Placement& place, TransformFlags flags, int64_t bx, int64_t by) {
    int64_t tx = flags.mirror_x ? place.blocks_x - 1 - bx : bx;
    int64_t ty = flags.mirror_y ? place.blocks_y - 1 - by : by;
    if (flags.transpose) return (tx * place.per_row + ty) * 64;
    return (ty * place.per_row + tx) * 64;
}

void TransposeTable(uint16_t values[64]) {
    for (int r = 0; r < 8; ++r) {
        for (int c = r + 1; c < 8; ++c) {
            uint16_t t = values[r * 8 + c];
            values[r * 8 + c] = values[c * 8 + r];
            values[c * 8 + r] = t;
        }
    }
}

void ApplyHeaderUpdates(JpegFile* file, ScanComponent* components, int count,
                        TransformFlags flags) {
    if (flags.mirror_x) {
        int32_t unit = 8 * file->max_h;
        file->width = (file->width + unit - 1) / unit * unit;
    }
    if (flags.mirror_y) {
        int32_t unit = 8 * file->max_v;
        file->height = (file->height + unit - 1) / unit * unit;
    }
    if (flags.transpose) {
        std::swap(file->width, file->height);
        std::swap(file->mcus_per_row, file->mcu_rows);
        std::swap(file->max_h, file->max_v);
        for (FrameComponent& component : file->components) std::swap(component.h, component.v);
        for (int k = 0; k < count; ++k) std::swap(components[k].h, components[k].v);
        for (QuantSlot& slot : file->quant) TransposeTable(slot.values);
    }
}

}  // namespace

int DecodeScan(JpegFile* file, std::FILE* source, ScanComponent components[4], int64_t scan_start,
               int32_t sos_length, CoefficientPlane planes[4], TransformFlags flags,
               ScanFacts* facts) {
    for (int k = 0; k < 4; ++k) facts->dc[k] = nullptr;
    if (!SeekFile(source, scan_start)) {
        file->error = UnexpectedEnd;
        return 0;
    }
    int count = std::fgetc(source);
    if (count != file->component_count) {
        file->error = ScanFrameMismatch;
        return 0;
    }
    if (count != 1 && count != 3) {
        file->error = UnsupportedComponentCount;
        return 0;
    }
    // The header holds its count, two bytes per component and three more:
    // a shorter one would have the component bytes read from the entropy
    // data, which the re-encoding then replaces.
    if (sos_length < 6 + 2 * count) {
        file->error = ScanFrameMismatch;
        return 0;
    }
    // The grid must be usable: sampling factors 1 to 4 give planes of sane shape.
    if (file->mcus_per_row <= 0 || file->mcu_rows <= 0) {
        file->error = ScanFrameMismatch;
        return 0;
    }
    // No block is coded in fewer than two bits (a DC code and an end of
    // block), so data shorter than a quarter byte per block must run out:
    // such a scan is refused before its planes are allocated, which keeps a
    // damaged frame header claiming a huge picture from taking gigabytes.
    int64_t data_start = scan_start + sos_length - 2;
    int64_t source_size = StreamSize(file, source);
    int64_t data_bytes = source_size > data_start ? source_size - data_start : 0;
    int64_t scan_blocks = 0;
    Placement placement[3];
    size_t plane_bytes[4] = {0, 0, 0, 0};
    unsigned seen = 0;  // the frame components the scan has named
    for (int k = 0; k < count; ++k) {
        int id = std::fgetc(source);
        int selectors = std::fgetc(source);
        if (id == EOF || selectors == EOF) {
            file->error = UnexpectedEnd;
            return 0;
        }
        // A component named twice (libjpeg: "Invalid component ID in SOS")
        // leaves another without data: no reader decodes the result.
        const FrameComponent* frame = nullptr;
        for (int j = 0; j < file->component_count && j < 4; ++j) {
            if (file->components[j].id == id) {
                if (seen & (1u << j)) break;
                seen |= 1u << j;
                frame = &file->components[j];
                break;
            }
        }
        if (frame == nullptr) {
            file->error = ScanComponentNotInFrame;
            return 0;
        }
        if (frame->h < 1 || frame->h > 4 || frame->v < 1 || frame->v > 4) {
            file->error = ScanFrameMismatch;
            return 0;
        }
        ScanComponent& component = components[k];
        component.ac_slot = selectors & 15;
        component.dc_slot = (selectors >> 4) + 4;
        component.v = frame->v;
        component.h = frame->h;
        component.quant_table = frame->quant_table;
        MakePlacement(file, component, flags, &placement[k]);
        scan_blocks += static_cast<int64_t>(placement[k].blocks_x) * placement[k].blocks_y;
        if (scan_blocks > 4 * data_bytes) {
            file->error = UnexpectedEnd;
            return 0;
        }
        // And a ceiling whatever the file's length: 4 GiB of planes hold a
        // photo of some 1.4 gigapixels (4:2:0).
        if (scan_blocks > kMaxScanBlocks) {
            file->error = OutOfMemory;
            return 0;
        }
        size_t coefficients = static_cast<size_t>(placement[k].blocks_x) *
                              static_cast<size_t>(placement[k].blocks_y) * 64;
        planes[k] = static_cast<int16_t*>(std::calloc(coefficients, sizeof(int16_t)));
        plane_bytes[k] = coefficients * sizeof(int16_t);
        if (planes[k] == nullptr) {
            file->error = OutOfMemory;
            return 0;
        }
        facts->dc[k] = static_cast<int16_t*>(std::malloc(coefficients / 64 * sizeof(int16_t)));
    }

    // A sequential scan covers coefficients 0 to 63 in one pass; other
    // values (of a progressive scan under a baseline frame) are refused as
    // every reader refuses them.
    int spectral_start = std::fgetc(source);
    int spectral_end = std::fgetc(source);
    int approximation = std::fgetc(source);
    if (spectral_start != 0 || spectral_end != 63 || approximation != 0) {
        file->error = ScanFrameMismatch;
        return 0;
    }

    PlanePrefault prefault;
    prefault.Start(planes, plane_bytes, count, file->mcu_rows);

    // Tables: a selector above 3 or a slot without lookup fails without a code.
    FastHuffman* tables = static_cast<FastHuffman*>(std::malloc(sizeof(FastHuffman) * 2 * count));
    if (tables == nullptr) {
        file->error = OutOfMemory;
        return 0;
    }
    bool usable = true;
    for (int k = 0; k < count; ++k) {
        const ScanComponent& component = components[k];
        if (component.ac_slot > 3 || component.dc_slot > 7 ||
            !BuildFastHuffman(&file->huffman[component.dc_slot], &tables[2 * k]) ||
            !BuildFastHuffman(&file->huffman[component.ac_slot], &tables[2 * k + 1])) {
            usable = false;
        }
    }

    EntropyReader reader;
    for (int i = 0; i < 4; ++i) file->dc_pred[i] = 0;
    if (!EntropyReaderInitStream(&reader, source, scan_start + sos_length - 2, file->dc_pred)) {
        std::free(tables);
        file->error = OutOfMemory;
        return 0;
    }
    int result = count;
    int32_t restart_counter = 0;
    for (int32_t row = 0; row < file->mcu_rows && result != 0; ++row) {
        for (int32_t column = 0; column < file->mcus_per_row; ++column) {
            if (file->restart_interval > 0 && restart_counter == file->restart_interval) {
                restart_counter = 0;
                // Another marker where a restart marker is due is not data: decoding
                // on would carry the segments behind it into the output as image data.
                if (!EntropyAtRestartMarker(&reader)) {
                    file->error = BadMarkerStart;
                    result = 0;
                    break;
                }
                EntropyRestart(&reader);
            }
            if (!usable) {
                result = 0;
                break;
            }
            for (int k = 0; k < count && result != 0; ++k) {
                const ScanComponent& component = components[k];
                const Placement& place = placement[k];
                int16_t* plane = planes[k];
                int16_t* dc = facts->dc[k];
                for (int v = 0; v < component.v && result != 0; ++v) {
                    int64_t by = static_cast<int64_t>(row) * component.v + v;
                    for (int h = 0; h < component.h; ++h) {
                        int64_t bx = static_cast<int64_t>(column) * component.h + h;
                        int64_t target = TargetBlock(place, flags, bx, by);
                        int16_t* block = plane + target;
                        if (!DecodeBlock(&reader, &tables[2 * k], &tables[2 * k + 1], k, block,
                                         &place.map)) {
                            file->error = reader.error;
                            result = 0;
                            break;
                        }
                        if (dc != nullptr) dc[target / 64] = block[0];
                    }
                }
            }
            if (result == 0) break;
            ++restart_counter;
        }
        prefault.Decoded(row + 1);
        if (result != 0 && file->progress != nullptr &&
            !file->progress(file->progress_user, 0,
                            static_cast<int>(static_cast<int64_t>(row) * 100 / file->mcu_rows))) {
            file->error = Cancelled;
            result = 0;
        }
    }
    facts->end = EntropyPosition(&reader);
    // The reader reads ahead; leave the source just after the bytes used.
    SeekFile(source, facts->end);
    facts->ac_sizes = reader.ac_sizes;
    facts->noncanonical = reader.noncanonical;
    facts->transposed = flags.transpose;
    EntropyReaderRelease(&reader);
    std::free(tables);
    if (result != 0) ApplyHeaderUpdates(file, components, count, flags);
    return result;
}
