// Fuzz target for the preview decoder (portable engine, Linux only): the
// marker reading, the entropy decoding with restart resynchronisation, every
// scale, and the histogram of the result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "imaging/histogram.h"
#include "imaging/preview_decoder.h"

namespace {

// Frames larger than this are left out: their pixel buffers, not the
// decoder, would exhaust the fuzzer's memory.
bool FrameTooLarge(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 8 < size; ++i) {
        if (data[i] == 0xFF && (data[i + 1] == 0xC0 || data[i + 1] == 0xC1)) {
            int height = (data[i + 5] << 8) | data[i + 6];
            int width = (data[i + 7] << 8) | data[i + 8];
            if (int64_t{width} * height > 1024 * 1024) return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || FrameTooLarge(data, size)) return 0;
    const int divisors[4] = {1, 2, 4, 8};
    int divisor = divisors[data[size - 1] & 3];
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr) return 0;
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    bool damaged = false;
    PreviewStatus status =
        DecodeOwnPreviewStream(stream, -1, -1, divisor, &header, &pixels, &damaged);
    std::fclose(stream);
    if (status == PreviewDecoded) {
        if (header == nullptr || pixels == nullptr) std::abort();
        DibHeader dib;
        __builtin_memcpy(&dib, header, sizeof dib);
        int32_t h[4][kHistogramBins];
        ComputeHistogram(dib.width, dib.height, dib.bit_count / 8, pixels, h[0], h[1], h[2], h[3]);
    }
    std::free(header);
    std::free(pixels);
    return 0;
}
