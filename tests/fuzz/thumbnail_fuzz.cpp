// Fuzz target of the thumbnails (portable engine, Linux only): the EXIF
// thumbnail's choice, its decode where it lies in the file and the eighth-size
// decode, in two cell sizes, upright and as stored, with the picture checked
// against the size it claims.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "metadata/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzPath("thumbnail.jpg");
    if (!WriteFuzzFile(path, data, size)) return 0;
    const int cells[2] = {96, 160};
    for (int cell : cells) {
        Thumbnail thumbnail;
        bool upright = cell == 160 || (size & 1) != 0;
        ThumbnailStatus status = MakeThumbnail(path.c_str(), cell, upright, &thumbnail);
        if (status != ThumbnailStatus::Made) {
            FUZZ_CHECK(thumbnail.pixels.empty());
            continue;
        }
        FUZZ_CHECK(thumbnail.width > 0 && thumbnail.height > 0);
        FUZZ_CHECK(thumbnail.width <= cell && thumbnail.height <= cell);
        FUZZ_CHECK(thumbnail.stride >= int64_t{thumbnail.width} * 3 && thumbnail.stride % 4 == 0);
        FUZZ_CHECK(thumbnail.pixels.size() ==
                   static_cast<size_t>(thumbnail.stride * thumbnail.height));
        FUZZ_CHECK(thumbnail.orientation >= 1 && thumbnail.orientation <= 8);
        FUZZ_CHECK(thumbnail.from_exif == (thumbnail.refusal == ThumbnailRefusal::None));
    }
    return 0;
}
