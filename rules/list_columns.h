// The text that keeps the file list's column order and widths, the
// "Columns" value of the settings file (portable).
#pragma once

#include <cstddef>

// The longest column text kept, in bytes.
constexpr size_t kListColumnsTextSize = 1023;
constexpr int kMaxListColumns = 255;

// "Columns": for k = 0 .. count - 1, "order:width," entries. Columns without an
// entry keep order[i] = i and width[i] = 100. An order that is not a
// permutation of 0 .. count - 1 falls back to order[i] = i, widths kept.
void ParseListColumns(const char* text, int count, int* order, int* width);
// "%d:%d," for each column i: the column shown at position i and the width of column i.
void FormatListColumns(const int* order, const int* width, int count, char* out, size_t size);
