// Readable value texts: the EXIF values people read in other programs
// (exposure time as a fraction, f/ numbers, versions, decoded comments), the
// texts of the window when "Readable values" is on (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Which value texts a parse builds: those of the original table (the three
// original export formats, and the window with the setting off) or the
// readable ones.
enum class ExifTexts : uint8_t {
    Original,
    Readable,
};

// Undefined values longer than this are shown as their size.
constexpr size_t kReadableMaxUndefinedBytes = 64;

// The readable text of one catalogue entry from its elements in machine byte
// order (size bytes followed by one zero byte; Undefined bytes as stored).
// little_endian is the block's byte order, for the 16-bit characters of a
// Unicode comment. *as_size is set when the text is the value's size and its
// bytes are for the data display. Owned by the caller (std::free); null when
// the tag has no readable form of this value (the original text stands) and
// also, with *empty set, when the readable text is empty (a comment of blank
// padding: the entry is not shown).
char* FormatReadableExifValue(int tag_index, int type, uint32_t count, const uint8_t* bytes,
                              size_t size, bool little_endian, bool* as_size, bool* empty);

// The text of a character-coded Undefined value (a user comment, a GPS
// processing method): an 8-byte header "ASCII", "UNICODE", "JIS" (JIS X 0208,
// metadata/jis_x0208.h) or eight zero bytes, then the characters, blank
// padding at the end trimmed. False when the header is none of these or the
// characters cannot be shown.
bool DecodeCharacterCode(const uint8_t* bytes, size_t size, bool little_endian, std::string* text);

// The focal length text with its 35 mm equivalent appended ("50.0 mm
// (35 mm equivalent: 80 mm)"); owned by the caller, null when memory is short.
char* AppendFocalLength35(const char* focal_text, uint32_t millimetres);

// A count with the language's thousands separator ("3,072", "3.072").
std::string GroupedNumber(uint64_t value);
