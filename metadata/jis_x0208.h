// JIS X 0208, the character set of a user comment whose character code is
// "JIS": two bytes of 0x21 to 0x7E each, a row and a cell (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kJisX0208Rows = 94;
extern const uint16_t kJisX0208Characters[kJisX0208Rows * kJisX0208Rows];

// The UTF-8 text of JIS X 0208 characters, two bytes each, where the
// ISO-2022-JP escapes may switch to ASCII (ESC ( B, ESC ( J) and back (ESC $ B,
// ESC $ @). False when a pair is no character of the set or an escape is
// another one.
bool DecodeJisX0208(const uint8_t* bytes, size_t size, std::string* text);
