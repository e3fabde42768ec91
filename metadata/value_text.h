// Value texts: EXIF values with units and enumerations, integers and file
// sizes as the panes show them (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// EXIF type codes.
enum ExifType : int {
    ExifByte = 1,
    ExifAscii = 2,
    ExifShort = 3,
    ExifLong = 4,
    ExifRational = 5,
    ExifUndefined = 7,
    ExifSlong = 9,
    ExifSrational = 10,
};

// Bytes per element of a type; 0 for types whose values are not read.
int ExifElementSize(int type);

// A growing text. Plain record: text is owned (std::malloc) and handed over
// by whoever finishes with it; capacity counts the terminating zero.
struct TextBuffer {
    char* text;
    size_t length;
    size_t capacity;
};

// Appends piece (with ", " before it when with_separator is set and the text
// is not empty). An empty or null piece appends nothing. Returns the number of
// characters appended, 0 when the buffer cannot grow.
size_t AppendText(TextBuffer* buffer, const char* piece, bool with_separator);

// The value text of one EXIF entry from its elements in machine byte order
// (size bytes, followed by one zero byte). Owned by the caller (std::free);
// null when the text is empty.
char* FormatExifValue(int tag_index, int type, uint32_t count, const uint8_t* bytes, size_t size);

// The decimal text of a number.
std::string IntToText(int32_t value);

// The file list's size text ("1.5 KB", "500 ") into out.
void FormatFileSize(uint64_t bytes, char* out, size_t out_size);
