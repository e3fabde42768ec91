// Fuzz target of the preview decoder (portable engine, Linux only): the
// project's own decoder at the scale a pane would choose and at a forced one,
// with the bitmap header checked against the pixels handed out.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "imaging/preview_decoder.h"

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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzPath("preview.jpg");
    if (!WriteFuzzFile(path, data, size)) return 0;
    // The pane's choice for a window of 320 x 240, then the scale forced by
    // the input's size, so that every divisor is reached.
    const int divisors[2] = {0, 1 << (size % 4)};
    for (int divisor : divisors) {
        uint8_t* header = nullptr;
        uint8_t* pixels = nullptr;
        bool damaged = false;
        PreviewStatus status = DecodeOwnPreview(path.c_str(), 320, 240, divisor, &header, &pixels, &damaged);
        CheckDecoded(status, header, pixels);
        std::free(header);
        std::free(pixels);
    }
    return 0;
}
