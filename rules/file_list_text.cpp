// Texts and rules of the file list that need no window (portable engine).
#include "rules/file_list_text.h"

#include <cstdio>
#include <cstring>

#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/photo_rating.h"

namespace {

// Bytes from 0x80 up pass unchanged, so the parts of a UTF-8 letter compare as they are; 'Q' (81)
// becomes 'q' (113).
unsigned char Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace

bool FileNameHasExtension(const char* name, const char* ext) {
    // The text compared starts at the dot, so ext must bring its own; a name without a dot gives
    // null and thus false.
    const char* dot = std::strrchr(name, '.');
    return dot && CompareNoCase(dot, ext) == 0;
}

int CompareNoCase(const char* a, const char* b) {
    auto* x = reinterpret_cast<const unsigned char*>(a);
    auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        int d = Lower(*x) - Lower(*y);
        // The zero test ends equal strings; of unequal lengths, the shorter one's zero byte
        // already differs: "ab" and "abc" give 0 - 99 = -99.
        if (d != 0 || *x == 0) return d;
    }
}

void FormatListTime(int year, int month, int day, int hour, int minute, int second, char* out) {
    std::snprintf(out, 32, "%.4d-%.2d-%.2d   %.2d:%.2d:%.2d", year, month, day, hour, minute,
                  second);
}

int CompareFileListCells(int column, const char* a, const char* b, bool descending) {
    // Returns before the negation below, which would carry empty dates to the top; two empty cells
    // go on and compare equal.
    if (column == kDateTakenColumn && (a[0] == 0) != (b[0] == 0)) return a[0] == 0 ? 1 : -1;
    int result = CompareNoCase(a, b);
    return descending ? -result : result;
}

std::string RatingCellText(int rating) {
    if (rating == kRatingRejected) return LoadText(kTextRejected);
    std::string stars;
    for (int i = 0; i < rating && i < 5; ++i) stars += "\xE2\x98\x85";
    return stars;
}

std::string PairCellText(bool raw, bool sidecar) {
    if (raw && sidecar) return "RAW + XMP";
    return raw ? "RAW" : sidecar ? "XMP" : "";
}

bool RatingPassesFilter(int rating, int filter) {
    if (filter == kFilterRejected) return rating == kRatingRejected;
    if (filter == kFilterUnrated) return rating == kNoRating || rating == 0;
    // The filter's value is its star count: filter 3 passes 3, 4 and 5.
    if (filter >= kFilterAtLeast1 && filter <= kFilterFive) return rating >= filter;
    return true;
}

int CompareRatings(int a, int b, bool descending) {
    if ((a == kRatingRejected) != (b == kRatingRejected)) return a == kRatingRejected ? 1 : -1;
    // A negative rating counts as 0, so it ties with 0 instead of forming its own group.
    int x = a < 0 ? 0 : a;
    int y = b < 0 ? 0 : b;
    int result = x < y ? -1 : x > y ? 1 : 0;
    return descending ? -result : result;
}
