// Fuzz target of the lossless transforms (portable engine, Linux only): each
// of the five operations on the input, the output read back, and a transform
// that succeeded undone by its inverse.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "imaging/jpeg_transform.h"
#include "jpeg/jpeg_file.h"

namespace {

struct Operation {
    TransformFlags flags;
    TransformFlags inverse;
};

const Operation kOperations[5] = {
    {kMirrorX, kMirrorX},         {kMirrorY, kMirrorY},       {kRotateRight, kRotateLeft},
    {kRotateHalf, kRotateHalf},   {kRotateLeft, kRotateRight},
};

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
    int32_t width = check->width;
    int32_t height = check->height;
    for (const Operation& operation : kOperations) {
        bool ok = TransformJpeg(file, source.c_str(), output.c_str(), operation.flags);
        if (!ok) continue;
        // A written output is a readable JPEG of the turned size.
        ResetJpegFile(check);
        FUZZ_CHECK(ReadJpegInfo(check, output.c_str(), true));
        FUZZ_CHECK(check->has_frame);
        if (operation.flags.transpose) {
            FUZZ_CHECK(check->width == height && check->height == width);
        } else {
            FUZZ_CHECK(check->width == width && check->height == height);
        }
        // And it transforms again, back to the source's size.
        FUZZ_CHECK(TransformJpeg(file, output.c_str(), back.c_str(), operation.inverse));
        ResetJpegFile(check);
        FUZZ_CHECK(ReadJpegInfo(check, back.c_str(), false));
        FUZZ_CHECK(check->width == width && check->height == height);
    }
    DestroyJpegFile(check);
    DestroyJpegFile(file);
    return 0;
}
