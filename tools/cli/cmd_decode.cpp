// vistarium-cli decode: a JPEG file decoded by the preview decoder, written as
// binary PPM (colour) or PGM (grey), for comparison with djpeg.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/checked_writer.h"
#include "base/safe_write.h"
#include "base/file_io.h"
#include "codec/jpeg_stream.h"
#include "codec/preview_frame.h"
#include "codec/preview_decoder.h"
#include "tools/cli/commands.h"

namespace {

// Writes the picture as it is decoded into a new file beside the output,
// begun at the first row; each row (decoded in red-green-blue order) goes
// out as it arrives. The new file takes the output's place only when the
// picture is whole, so a failure leaves an existing output as it was.
struct MapWriter {
    const char* path;
    uint8_t** header;
    DurableReplace out;
    bool opened;
    bool open_failed;
    int width;
    int channels;
};

bool WriteRow(void* user, int y, const uint8_t* in) {
    MapWriter* w = static_cast<MapWriter*>(user);
    if (y == 0) {
        DibHeader dib;
        std::memcpy(&dib, *w->header, sizeof dib);
        w->width = dib.width;
        w->channels = dib.bit_count / 8;
        w->opened = BeginWholeFileReplace(&w->out, w->path);
        if (!w->opened) {
            w->open_failed = true;
            return false;
        }
        char head[64];
        int head_length = std::snprintf(head, sizeof head, "P%d\n%d %d\n255\n",
                                        w->channels == 1 ? 5 : 6, dib.width, dib.height);
        WriteChecked(&w->out.writer, head, static_cast<size_t>(head_length));
    }
    WriteChecked(&w->out.writer, in,
                 static_cast<size_t>(w->width) * static_cast<size_t>(w->channels));
    return !CheckedWriterFailed(&w->out.writer);
}

// The frame size the file claims, when it is out of proportion to the file.
bool ClaimsTooMuch(const char* path, int* width, int* height) {
    std::FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) return false;
    bool too_much = false;
    JpegStream* source = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
    PreviewFrame frame;
    if (source != nullptr) {
        JpegStreamBegin(source, file);
        if (ReadPreviewFrame(source, &frame) == PreviewDecoded) {
            std::fseek(file, 0, SEEK_END);
            too_much = !PreviewFrameInProportion(frame.width, frame.height, TellFile(file));
            *width = frame.width;
            *height = frame.height;
        }
        std::free(source);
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
    bool damaged = false;
    std::FILE* file = OpenFileUtf8(in, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "vistarium-cli: %s: cannot decode\n", in);
        return 1;
    }
    MapWriter writer = {out, &header, {}, false, false, 0, 0};
    PreviewStatus status =
        DecodeOwnPreviewRows(file, divisor, true, &header, WriteRow, &writer, &damaged);
    std::fclose(file);
    bool write_failed = writer.open_failed;
    // A damaged picture is no result unless asked for: it is not put in place.
    if (writer.opened && status == PreviewDecoded && (!damaged || best_effort)) {
        write_failed = !CommitDurableReplace(&writer.out, nullptr, nullptr);
    } else if (writer.opened) {
        write_failed = CheckedWriterFailed(&writer.out.writer);
        AbandonDurableReplace(&writer.out);
    }
    int result = 0;
    int width = 0;
    int height = 0;
    if (write_failed) {
        std::fprintf(stderr, "vistarium-cli: %s: cannot write\n", out);
        result = 1;
    } else if (status == PreviewNotHandled) {
        std::fprintf(stderr,
                     "vistarium-cli: %s: not a baseline JPEG with one or three components\n", in);
        result = 1;
    } else if (status != PreviewDecoded) {
        if (ClaimsTooMuch(in, &width, &height))
            std::fprintf(stderr,
                         "vistarium-cli: %s: damaged: its frame claims %d x %d pixels, out of "
                         "proportion to the "
                         "file's size\n",
                         in, width, height);
        else
            std::fprintf(stderr, "vistarium-cli: %s: cannot decode\n", in);
        result = 1;
    } else if (damaged && !best_effort) {
        // A damaged picture is no result: nothing is written unless asked for.
        std::fprintf(stderr,
                     "vistarium-cli: %s: damaged image data; no picture written (--best-effort "
                     "writes it with "
                     "the lost part grey)\n",
                     in);
        result = 1;
    } else if (damaged) {
        std::fprintf(stderr, "vistarium-cli: %s: damaged image data, the lost part grey\n", in);
    }
    std::free(header);
    return result;
}
