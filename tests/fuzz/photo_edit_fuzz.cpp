// libFuzzer target of the in-place edits of a photo: the date-taken shift
// and the copy for sharing on any bytes. Neither may read or write outside
// the photo; a shift changes only digits and its opposite gives the photo
// back; a sharing copy keeps the length, carries no GPS position, and a
// second pass over it changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/jpeg_file.h"
#include "fuzz/fuzz_support.h"
#include "metadata/date_taken_shift.h"
#include "metadata/exif_parser.h"
#include "metadata/sharing_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The last byte picks the offset, up to about a year either way; the
    // photo is the whole input, so that the seeds stay photos.
    int64_t seconds = (int64_t{data[size - 1]} - 128) * 250007;
    std::vector<uint8_t> photo(data, data + size);

    DateShiftPlan plan;
    bool planned = PlanDateShift(photo.data(), photo.size(), seconds, &plan);
    FUZZ_CHECK(planned == (plan.refusal == DateShiftRefusal::None));
    FUZZ_CHECK(planned || plan.patches.empty());
    if (planned) {
        for (const DatePatch& patch : plan.patches) {
            FUZZ_CHECK(patch.offset <= photo.size() &&
                       patch.text.size() <= photo.size() - patch.offset);
            for (size_t i = 0; i < patch.text.size(); ++i) {
                char was = static_cast<char>(photo[patch.offset + i]);
                // Only digits change; the separators stay where they were.
                FUZZ_CHECK(was == patch.text[i] || (was >= '0' && was <= '9'));
            }
        }
        std::vector<uint8_t> shifted = photo;
        ApplyDateShift(&shifted, plan);
        FUZZ_CHECK(shifted.size() == photo.size());
        DateShiftPlan back;
        if (PlanDateShift(shifted.data(), shifted.size(), -seconds, &back)) {
            ApplyDateShift(&shifted, back);
            FUZZ_CHECK(shifted == photo);
        }
    }

    std::vector<uint8_t> copy;
    for (bool personal : {false, true}) {
        if (!MakeSharingCopy(photo.data(), photo.size(), {personal}, &copy)) continue;
        FUZZ_CHECK(copy.size() == photo.size());
        std::vector<uint8_t> again;
        FUZZ_CHECK(MakeSharingCopy(copy.data(), copy.size(), {personal}, &again));
        FUZZ_CHECK(again == copy);
        std::string path = FuzzPath("shared.jpg");
        if (!WriteFuzzFile(path, copy.data(), copy.size())) continue;
        JpegFile* file = CreateJpegFile();
        if (!file) return 0;
        ReadJpegInfo(file, path.c_str(), true);
        FUZZ_CHECK(!file->gps.has_position);
        DestroyJpegFile(file);
    }
    return 0;
}
