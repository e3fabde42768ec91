// vistarium-cli decode: a JPEG file decoded by the preview decoder, written as
// binary PPM (colour) or PGM (grey), for comparison with djpeg.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/checked_writer.h"
#include "base/file_io.h"
#include "codec/byte_source.h"
#include "codec/preview_frame.h"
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

// The frame size the file claims, when it is out of proportion to the file.
bool ClaimsTooMuch(const char* path, int* width, int* height) {
    std::FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) return false;
    bool too_much = false;
    ByteSource source;
    PreviewFrame frame;
    if (OpenByteSource(&source, file)) {
        if (ReadPreviewFrame(&source, &frame) == PreviewDecoded) {
            std::fseek(file, 0, SEEK_END);
            too_much = !PreviewFrameInProportion(frame.width, frame.height, TellFile(file));
            *width = frame.width;
            *height = frame.height;
        }
        CloseByteSource(&source);
    }
    std::fclose(file);
    return too_much;
}

}  // namespace

int RunDecode(int argc, char** argv) {
    int divisor = 1;
    bool best_effort = false;
    int first = 0;
    while (first < argc && argv[first][0] == '-' && argv[first][1] == '-') {
        if (std::strcmp(argv[first], "--scale") == 0 && first + 1 < argc) {
            divisor = std::atoi(argv[first + 1]);
            if (divisor != 1 && divisor != 2 && divisor != 4 && divisor != 8) return 2;
            first += 2;
        } else if (std::strcmp(argv[first], "--best-effort") == 0) {
            best_effort = true;
            first += 1;
        } else {
            return 2;
        }
    }
    if (argc - first != 2) return 2;
    const char* in = argv[first];
    const char* out = argv[first + 1];
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    bool damaged = false;
    PreviewStatus status = DecodeOwnPreview(in, -1, -1, divisor, &header, &pixels, &damaged);
    int result = 0;
    int width = 0;
    int height = 0;
    if (status == PreviewNotHandled) {
        std::fprintf(stderr,
                     "vistarium-cli: %s: not a baseline JPEG with one or three components\n", in);
        result = 1;
    } else if (status != PreviewDecoded) {
        if (ClaimsTooMuch(in, &width, &height))
            std::fprintf(stderr,
                         "vistarium-cli: %s: damaged: its frame claims %d x %d pixels, out of proportion to the "
                         "file's size\n",
                         in, width, height);
        else
            std::fprintf(stderr, "vistarium-cli: %s: cannot decode\n", in);
        result = 1;
    } else if (damaged && !best_effort) {
        // A damaged picture is no result: nothing is written unless asked for.
        std::fprintf(stderr,
                     "vistarium-cli: %s: damaged image data; no picture written (--best-effort writes it with "
                     "the lost part grey)\n",
                     in);
        result = 1;
    } else {
        if (damaged) std::fprintf(stderr, "vistarium-cli: %s: damaged image data, the lost part grey\n", in);
        if (!WritePortableMap(out, header, pixels)) {
            std::fprintf(stderr, "vistarium-cli: %s: cannot write\n", out);
            result = 1;
        }
    }
    std::free(header);
    std::free(pixels);
    return result;
}
