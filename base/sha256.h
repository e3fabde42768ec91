// SHA-256 of a byte stream fed in pieces, for telling copies of a photo apart
// by content (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha256 {
    uint32_t state[8];
    uint8_t block[64];
    size_t block_used;
    uint64_t total_bytes;
};

void Sha256Begin(Sha256* hash);
void Sha256Update(Sha256* hash, const void* data, size_t size);
// The digest as 64 lower-case hexadecimal digits; the record is spent afterwards.
std::string Sha256FinishHex(Sha256* hash);
