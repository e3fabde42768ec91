// Fuzz target for the JPEG reader (portable engine, Linux only): the marker
// walk with and without the table hooks, the segment search, the EXIF parser
// on the raw bytes and the value formatter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "metadata/exif_parser.h"
#include "codec/jpeg_file.h"
#include "metadata/value_text.h"

namespace {

// A stream over the bytes standing after a SOI, as OpenJpeg leaves it.
std::FILE* OpenAfterSoi(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return nullptr;
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream) {
        std::fgetc(stream);
        std::fgetc(stream);
    }
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JpegFile* file = CreateJpegFile();
    if (!file) return 0;
    for (int pass = 0; pass < 2; ++pass) {
        ResetJpegFile(file);
        std::FILE* stream = OpenAfterSoi(data, size);
        if (!stream) break;
        ReadMarkers(file, stream, pass == 0, pass == 1);
        std::fclose(stream);
    }
    std::FILE* stream = OpenAfterSoi(data, size);
    if (stream) {
        int32_t offset = 0, length = 0;
        if (FindSegment(file, stream, 0x1E1, &offset, &length) && (offset < 0 || length < 0))
            std::abort();
        std::fclose(stream);
    }
    // The bytes as an EXIF block, and as one value of every tag and type.
    ParseExifData(file, data, size);
    if (size >= 4) {
        uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size - 3));
        if (bytes) {
            for (size_t i = 4; i < size; ++i) bytes[i - 4] = data[i];
            bytes[size - 4] = 0;
            char* text = FormatExifValue(data[0] % kExifTagCount, data[1] % 12,
                                         data[2] | (data[3] << 8), bytes, size - 4);
            std::free(text);
            std::free(bytes);
        }
    }
    DestroyJpegFile(file);
    return 0;
}
