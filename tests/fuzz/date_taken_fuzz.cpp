// Fuzz target of the date taken (portable engine, Linux only): the segment
// walk and the date tags of a whole file, then the same bytes as an EXIF
// block; a date that comes out is a calendar date with its fields in range.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "metadata/date_taken.h"

namespace {

void CheckDate(const DateTaken& date) {
    char text[kDateTakenTextSize];
    FormatDateTaken(&date, text, sizeof text);
    FUZZ_CHECK(std::memchr(text, 0, sizeof text));
    if (date.source == NoDateTaken) {
        FUZZ_CHECK(std::strcmp(text, "-") == 0);
        FUZZ_CHECK(DateTakenSortKey(&date) == INT64_MAX);
        return;
    }
    FUZZ_CHECK(date.source <= FromDateTime);
    FUZZ_CHECK(date.year >= 1 && date.year <= 9999);
    FUZZ_CHECK(date.month >= 1 && date.month <= 12);
    FUZZ_CHECK(date.day >= 1 && date.day <= 31);
    FUZZ_CHECK(date.hour <= 23 && date.minute <= 59 && date.second <= 59);
    FUZZ_CHECK(date.millisecond >= -1 && date.millisecond <= 999);
    FUZZ_CHECK(!date.has_offset ||
               (date.offset_minutes > -24 * 60 && date.offset_minutes < 24 * 60));
    FUZZ_CHECK(std::strlen(text) >= 19);
    FUZZ_CHECK(DateTakenSortKey(&date) < INT64_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzPath("date_taken.jpg");
    if (!WriteFuzzFile(path, data, size)) return 0;
    DateTaken date;
    bool ok = ReadDateTaken(path.c_str(), &date);
    FUZZ_CHECK(ok == (size >= 2 && data[0] == 0xFF && data[1] == 0xD8));
    CheckDate(date);
    ParseDateTaken(data, size, &date);
    CheckDate(date);
    return 0;
}
