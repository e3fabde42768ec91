// Fuzz target of the EXIF block transfer (portable engine, Linux only): the
// segment search on the image and the replacement of its block by another.
// An input starting with SOI is an image whose own block (or a small fixed
// one) goes back in; any other input is split into a block and an image.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "metadata/exif_transfer.h"
#include "codec/jpeg_file.h"

namespace {

const uint8_t kSmallBlock[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSplit parts;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        parts = {kSmallBlock, sizeof kSmallBlock, data, size};
    } else {
        parts = SplitFuzzInput(data, size);
    }
    const std::string& image = FuzzPath("image.jpg");
    const std::string& output = FuzzPath("replaced.jpg");
    const std::string& xif = FuzzPath("block.xif");
    if (!WriteFuzzFile(image, parts.second, parts.second_size)) return 0;
    JpegFile* file = CreateJpegFile();
    if (!file) return 0;

    // The segment search on the bytes after SOI, as the transfer does it.
    int32_t offset = 0;
    int32_t length = 0;
    bool found = false;
    if (parts.second_size >= 2 && parts.second[0] == 0xFF && parts.second[1] == 0xD8) {
        std::FILE* stream = fmemopen(const_cast<uint8_t*>(parts.second), parts.second_size, "rb");
        if (stream) {
            std::fgetc(stream);
            std::fgetc(stream);
            found = FindSegment(file, stream, 0x1E1, &offset, &length);
            // The block starts after "Exif" and two pad bytes, which a cut
            // file may lack.
            if (found)
                FUZZ_CHECK(offset >= 10 && static_cast<size_t>(offset) <= parts.second_size + 2);
            std::fclose(stream);
        }
    }

    // The image's own block, when it has one, is the block of a raw image.
    uint8_t* own = nullptr;
    int32_t own_size = 0;
    if (CopyExifBlock(file, image.c_str(), &own, &own_size)) {
        FUZZ_CHECK(found && own_size > 0 && own_size <= length);
        FUZZ_CHECK(std::memcmp(own, parts.second + offset, static_cast<size_t>(own_size)) == 0);
        if (parts.first == kSmallBlock)
            parts = {own, static_cast<size_t>(own_size), parts.second, parts.second_size};
    }

    bool replaced = ReplaceExifFromMemory(file, image.c_str(), output.c_str(), parts.first,
                                          static_cast<int64_t>(parts.first_size));
    if (replaced) {
        // The output holds exactly the new block where the search finds it.
        uint8_t* back = nullptr;
        int32_t back_size = 0;
        JpegFile* check = CreateJpegFile();
        if (check) {
            FUZZ_CHECK(CopyExifBlock(check, output.c_str(), &back, &back_size));
            FUZZ_CHECK(static_cast<size_t>(back_size) == parts.first_size);
            FUZZ_CHECK(std::memcmp(back, parts.first, parts.first_size) == 0);
            ReleaseExifBlock(back);
            DestroyJpegFile(check);
        }
    } else {
        FUZZ_CHECK(parts.first_size == 0 || file->error != NoError);
    }

    // The same block through a ".xif" file gives the same output.
    if (WriteFuzzFile(xif, parts.first, parts.first_size)) {
        std::string from_memory = replaced ? ReadFuzzFile(output) : std::string();
        bool from_file = ReplaceExifFromFile(file, image.c_str(), output.c_str(), xif.c_str());
        if (parts.first_size > 0) FUZZ_CHECK(from_file == replaced);
        if (replaced && from_file) FUZZ_CHECK(ReadFuzzFile(output) == from_memory);
        SaveExifToFile(file, image.c_str(), xif.c_str());
    }
    ReleaseExifBlock(own);
    DestroyJpegFile(file);
    return 0;
}
