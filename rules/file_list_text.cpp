// Texts and rules of the file list that need no window (portable engine).
#include "rules/file_list_text.h"

#include <cstdio>
#include <cstring>

#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/photo_rating.h"

namespace {

unsigned char Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace

bool FileNameHasExtension(const char* name, const char* ext) {
    const char* dot = std::strrchr(name, '.');
    return dot && CompareNoCase(dot, ext) == 0;
}

int CompareNoCase(const char* a, const char* b) {
    auto* x = reinterpret_cast<const unsigned char*>(a);
    auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        int d = Lower(*x) - Lower(*y);
        if (d != 0 || *x == 0) return d;
    }
}

void FormatListTime(int year, int month, int day, int hour, int minute, int second, char* out) {
    std::snprintf(out, 32, "%.4d-%.2d-%.2d   %.2d:%.2d:%.2d", year, month, day, hour, minute,
                  second);
}

namespace {

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Two runs of text as Explorer orders them: runs of digits by their value
// (fewer leading zeros first when equal), everything else ASCII
// case-insensitively; a run that is the start of the other comes first.
int CompareNatural(const unsigned char* x, const unsigned char* x_end, const unsigned char* y,
                   const unsigned char* y_end) {
    int zeros = 0;  // the first difference in leading zeros, for a tie
    while (x < x_end && y < y_end) {
        if (IsDigit(*x) && IsDigit(*y)) {
            const unsigned char* x_start = x;
            const unsigned char* y_start = y;
            while (x < x_end && *x == '0') ++x;
            while (y < y_end && *y == '0') ++y;
            const unsigned char* x_digits = x;
            const unsigned char* y_digits = y;
            while (x < x_end && IsDigit(*x)) ++x;
            while (y < y_end && IsDigit(*y)) ++y;
            if (x - x_digits != y - y_digits) return (x - x_digits) < (y - y_digits) ? -1 : 1;
            for (const unsigned char *p = x_digits, *q = y_digits; p < x; ++p, ++q)
                if (*p != *q) return *p < *q ? -1 : 1;
            if (zeros == 0 && x_digits - x_start != y_digits - y_start)
                zeros = (x_digits - x_start) < (y_digits - y_start) ? -1 : 1;
            continue;
        }
        int d = Lower(*x) - Lower(*y);
        if (d != 0) return d;
        ++x;
        ++y;
    }
    if (x < x_end || y < y_end) return x < x_end ? 1 : -1;
    return zeros;
}

const unsigned char* End(const char* text) {
    return reinterpret_cast<const unsigned char*>(text + std::strlen(text));
}

// Where the extension starts: the last dot, or the end.
const unsigned char* ExtensionOf(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot ? reinterpret_cast<const unsigned char*>(dot) : End(name);
}

}  // namespace

int CompareFileNames(const char* a, const char* b) {
    auto* x = reinterpret_cast<const unsigned char*>(a);
    auto* y = reinterpret_cast<const unsigned char*>(b);
    const unsigned char* x_dot = ExtensionOf(a);
    const unsigned char* y_dot = ExtensionOf(b);
    int result = CompareNatural(x, x_dot, y, y_dot);
    if (result == 0) result = CompareNatural(x_dot, End(a), y_dot, End(b));
    // Names alike but for case keep one order.
    return result != 0 ? result : std::strcmp(a, b);
}

int CompareFileListCells(int column, const char* a, const char* b, bool descending) {
    if (column == kDateTakenColumn && (a[0] == 0) != (b[0] == 0)) return a[0] == 0 ? 1 : -1;
    int result = column == 0 ? CompareFileNames(a, b) : CompareNoCase(a, b);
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
    if (filter >= kFilterAtLeast1 && filter <= kFilterFive) return rating >= filter;
    return true;
}

int CompareRatings(int a, int b, bool descending) {
    if ((a == kRatingRejected) != (b == kRatingRejected)) return a == kRatingRejected ? 1 : -1;
    int x = a < 0 ? 0 : a;
    int y = b < 0 ? 0 : b;
    int result = x < y ? -1 : x > y ? 1 : 0;
    return descending ? -result : result;
}
