// Fuzz target of the preview decoder (portable engine, Linux only): the
// project's own decoder at the scale a pane would choose and at a forced one,
// with the bitmap header checked against the pixels handed out.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "codec/histogram.h"
#include "codec/preview_decoder.h"

namespace {

void CheckDecoded(PreviewStatus status, const uint8_t* header, const uint8_t* pixels) {
    FUZZ_CHECK(header != nullptr);
    if (status != PreviewDecoded) return;
    DibHeader dib;
    std::memcpy(&dib, header, sizeof dib);
    FUZZ_CHECK(pixels != nullptr);
    FUZZ_CHECK(dib.size == 40 && dib.planes == 1);
    FUZZ_CHECK(dib.bit_count == 8 || dib.bit_count == 24);
    FUZZ_CHECK(dib.width > 0 && dib.height > 0);
    // Touch the last byte of the last row: the buffer must cover every row.
    int64_t stride = PreviewStride(dib.width, dib.bit_count / 8);
    volatile uint8_t last = pixels[stride * dib.height - 1];
    (void)last;
    // The histogram of bitmaps up to 4 M pixels (larger ones only cost time).
    if (int64_t{dib.width} * dib.height > (int64_t{4} << 20)) return;
    int32_t bins[4][kHistogramBins];
    FUZZ_CHECK(ComputeHistogram(dib.width, dib.height, dib.bit_count / 8, pixels, bins[0], bins[1],
                                bins[2], bins[3]));
}

// The largest frame size that any frame header marker in the bytes could
// give: an upper bound whatever the decoder makes of damaged data (it
// passes over bytes that are no marker), or 0 x 0 without one.
void FrameSize(const uint8_t* data, size_t size, int64_t* width, int64_t* height) {
    *width = *height = 0;
    for (size_t i = 0; i + 8 < size; ++i) {
        int code = data[i + 1];
        if (data[i] != 0xFF || code < 0xC0 || code > 0xCF || code == 0xC4 || code == 0xC8 ||
            code == 0xCC)
            continue;
        int64_t h = (data[i + 5] << 8) | data[i + 6];
        int64_t w = (data[i + 7] << 8) | data[i + 8];
        if (w * h > *width * *height) {
            *width = w;
            *height = h;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzPath("preview.jpg");
    if (!WriteFuzzFile(path, data, size)) return 0;
    // The pane's choice for a window of 320 x 240 from the file, then the
    // scale forced by the input's size from a stream, so that every divisor
    // is reached. A decode is left out where the bitmap would pass 8 MB:
    // its size, not the decoder, would then set the time under the
    // sanitizers (the native tests decode large frames).
    int64_t width = 0;
    int64_t height = 0;
    FrameSize(data, size, &width, &height);
    int forced = 1 << (size % 4);
    const int divisors[2] = {0, forced};
    for (int divisor : divisors) {
        int64_t scale = divisor != 0 ? divisor : 8;
        if ((width / scale + 1) * (height / scale + 1) * 3 > (int64_t{8} << 20)) continue;
        if (divisor != 0) {
            std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
            if (!stream) continue;
            uint8_t* header = nullptr;
            uint8_t* pixels = nullptr;
            PreviewStatus status =
                DecodeOwnPreviewStream(stream, -1, -1, divisor, &header, &pixels, nullptr);
            std::fclose(stream);
            CheckDecoded(status, header, pixels);
            std::free(header);
            std::free(pixels);
            continue;
        }
        uint8_t* header = nullptr;
        uint8_t* pixels = nullptr;
        bool damaged = false;
        PreviewStatus status =
            DecodeOwnPreview(path.c_str(), 320, 240, divisor, &header, &pixels, &damaged);
        CheckDecoded(status, header, pixels);
        std::free(header);
        std::free(pixels);
    }
    return 0;
}
