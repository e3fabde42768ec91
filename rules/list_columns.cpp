// The "Columns" text of the file list (portable).
#include "rules/list_columns.h"

#include <cstdio>
#include <cstring>

#include "base/profile_file.h"

namespace {

// Reads the integer at text the way atoi does (blanks, sign, digits), clamped.
int ParseNumber(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') return ProfileParseInt(text + 1);
    return ProfileParseInt(text);
}

}  // namespace

void ParseListColumns(const char* text, int count, int* order, int* width) {
    if (count > kMaxListColumns) count = kMaxListColumns;
    for (int i = 0; i < count; ++i) {
        order[i] = i;
        width[i] = 100;
    }
    if (!text) return;
    // At most 1022 characters are read.
    char value[kListColumnsTextSize];
    size_t length = std::strlen(text);
    if (length > sizeof value - 1) length = sizeof value - 1;
    std::memcpy(value, text, length);
    value[length] = '\0';

    const char* position = value;
    for (int k = 0; k < count; ++k) {
        const char* colon = std::strchr(position, ':');
        if (!colon) break;
        order[k] = ParseNumber(position);
        width[k] = ParseNumber(colon + 1);
        const char* comma = std::strchr(position, ',');
        if (!comma) break;
        position = comma + 1;
    }

    // The display order must name every column once; a hand-edited value that
    // does not is replaced by the natural order.
    bool seen[kMaxListColumns] = {};
    for (int i = 0; i < count; ++i) {
        if (order[i] < 0 || order[i] >= count || seen[order[i]]) {
            for (int j = 0; j < count; ++j) order[j] = j;
            return;
        }
        seen[order[i]] = true;
    }
}

void FormatListColumns(const int* order, const int* width, int count, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (count > kMaxListColumns) count = kMaxListColumns;
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        char entry[32];
        int n = std::snprintf(entry, sizeof entry, "%d:%d,", order[i], width[i]);
        if (n <= 0 || length + static_cast<size_t>(n) >= size) break;
        std::memcpy(out + length, entry, static_cast<size_t>(n) + 1);
        length += static_cast<size_t>(n);
    }
}
