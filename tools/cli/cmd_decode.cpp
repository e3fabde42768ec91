// vistarium-cli decode: a JPEG file decoded by the preview decoder, written as
// binary PPM (colour) or PGM (grey), for comparison with djpeg.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/checked_writer.h"
#include "codec/preview_decoder.h"
#include "tools/cli/commands.h"

namespace {

bool WritePortableMap(const char* path, const uint8_t* header, const uint8_t* pixels) {
    DibHeader dib;
    std::memcpy(&dib, header, sizeof dib);
    int channels = dib.bit_count / 8;
    int64_t stride = PreviewStride(dib.width, channels);
    CheckedWriter out;
    if (!OpenCheckedWriter(&out, path)) return false;
    char head[64];
    int head_length = std::snprintf(head, sizeof head, "P%d\n%d %d\n255\n", channels == 1 ? 5 : 6, dib.width,
                                    dib.height);
    WriteChecked(&out, head, static_cast<size_t>(head_length));
    uint8_t* row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride)));
    bool ok = row != nullptr && !CheckedWriterFailed(&out);
    for (int y = 0; ok && y < dib.height; ++y) {
        const uint8_t* in = pixels + y * stride;
        if (channels == 1) {
            std::memcpy(row, in, static_cast<size_t>(dib.width));
        } else {
            for (int x = 0; x < dib.width; ++x) {  // blue-green-red to red-green-blue
                row[3 * x] = in[3 * x + 2];
                row[3 * x + 1] = in[3 * x + 1];
                row[3 * x + 2] = in[3 * x];
            }
        }
        ok = WriteChecked(&out, row, static_cast<size_t>(dib.width) * channels);
    }
    std::free(row);
    return CloseCheckedWriter(&out, false) && ok;
}

}  // namespace

int RunDecode(int argc, char** argv) {
    int divisor = 1;
    int first = 0;
    if (argc >= 2 && std::strcmp(argv[0], "--scale") == 0) {
        divisor = std::atoi(argv[1]);
        if (divisor != 1 && divisor != 2 && divisor != 4 && divisor != 8) return 2;
        first = 2;
    }
    if (argc - first != 2) return 2;
    const char* in = argv[first];
    const char* out = argv[first + 1];
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    bool damaged = false;
    PreviewStatus status = DecodeOwnPreview(in, -1, -1, divisor, &header, &pixels, &damaged);
    int result = 0;
    if (status == PreviewNotHandled) {
        std::fprintf(stderr,
                     "vistarium-cli: %s: not a baseline JPEG with one or three components\n", in);
        result = 1;
    } else if (status != PreviewDecoded) {
        std::fprintf(stderr, "vistarium-cli: %s: cannot decode\n", in);
        result = 1;
    } else {
        if (damaged) std::fprintf(stderr, "vistarium-cli: %s: damaged image data\n", in);
        if (!WritePortableMap(out, header, pixels)) {
            std::fprintf(stderr, "vistarium-cli: %s: cannot write\n", out);
            result = 1;
        }
    }
    std::free(header);
    std::free(pixels);
    return result;
}
