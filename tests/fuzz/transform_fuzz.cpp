// Fuzz target of the lossless transforms (portable engine, Linux only): each
// of the five operations on the input, the output read back, its scan decoded
// whole (every block of the frame's MCU count, no extraneous bytes), and a
// transform that succeeded undone by its inverse.
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "codec/jpeg_transform.h"
#include "codec/jpeg_file.h"
#include "codec/scan_check.h"
#include "metadata/exif_parser.h"

namespace {

struct Operation {
    TransformFlags flags;
    TransformFlags inverse;
};

const Operation kOperations[5] = {
    {kMirrorX, kMirrorX},       {kMirrorY, kMirrorY},        {kRotateRight, kRotateLeft},
    {kRotateHalf, kRotateHalf}, {kRotateLeft, kRotateRight},
};

struct Size {
    int32_t width;
    int32_t height;
};

struct Frame {
    int32_t width;
    int32_t height;
    int32_t max_h;
    int32_t max_v;
};

Frame FrameOf(const JpegFile* file) {
    return {file->width, file->height, file->max_h, file->max_v};
}

int32_t RoundUp(int32_t value, int32_t unit) {
    return unit > 0 ? (value + unit - 1) / unit * unit : value;
}

// The frame size after a transform: a mirror takes in the padding of the
// MCU grid along its axis, a transposition exchanges the two.
Size TurnedSize(const Frame& frame, TransformFlags flags) {
    Size size = {frame.width, frame.height};
    if (flags.mirror_x) size.width = RoundUp(size.width, 8 * frame.max_h);
    if (flags.mirror_y) size.height = RoundUp(size.height, 8 * frame.max_v);
    if (flags.transpose) size = {size.height, size.width};
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& source = FuzzPath("source.jpg");
    const std::string& output = FuzzPath("output.jpg");
    const std::string& back = FuzzPath("back.jpg");
    if (!WriteFuzzFile(source, data, size)) return 0;
    JpegFile* file = CreateJpegFile();
    JpegFile* check = CreateJpegFile();
    if (!file || !check) {
        DestroyJpegFile(file);
        DestroyJpegFile(check);
        return 0;
    }
    ReadJpegInfo(check, source.c_str(), false);
    Frame source_frame = FrameOf(check);
    for (const Operation& operation : kOperations) {
        bool ok = TransformJpeg(file, source.c_str(), output.c_str(), operation.flags);
        if (!ok) continue;
        // A written output is a readable JPEG of the turned size.
        Size turned = TurnedSize(source_frame, operation.flags);
        ResetJpegFile(check);
        FUZZ_CHECK(ReadJpegInfo(check, output.c_str(), true));
        FUZZ_CHECK(check->has_frame);
        FUZZ_CHECK(check->width == turned.width && check->height == turned.height);
        // Its entropy-coded data decodes to its end.
        std::FILE* written = std::fopen(output.c_str(), "rb");
        FUZZ_CHECK(written != nullptr);
        ScanCheck scan = CheckJpegScan(written, 0);
        std::fclose(written);
        FUZZ_CHECK(scan == ScanCheck::Whole);
        // And it transforms again, by the inverse operation.
        Size back_size = TurnedSize(FrameOf(check), operation.inverse);
        FUZZ_CHECK(TransformJpeg(file, output.c_str(), back.c_str(), operation.inverse));
        ResetJpegFile(check);
        FUZZ_CHECK(ReadJpegInfo(check, back.c_str(), false));
        FUZZ_CHECK(check->width == back_size.width && check->height == back_size.height);
    }
    DestroyJpegFile(check);
    DestroyJpegFile(file);
    return 0;
}
