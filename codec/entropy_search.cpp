// The search for the end of entropy-coded data (portable engine).
#include "codec/entropy_search.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Scans entropy-coded JPEG bytes for the first marker that ends them and gives its index, or the
// last index when there is none. This test defines a hit from two adjacent bytes; the vector
// searches apply it to 16 or 64 positions at once. Each hands the tail it cannot load whole to a
// narrower search: AVX2 to SSE2, SSE2 to the byte loop. The public functions answer an empty range
// themselves, because the helpers need at least one byte.
inline bool EndsData(const uint8_t* at) {
    return at[0] == 0xFF && at[1] != 0x00 && (at[1] & 0xF8) != 0xD0;
}

// size must be at least 1, or size - 1 wraps. When from is already the last index the loop tests
// nothing and that index is the answer.
size_t FinishByBytes(const uint8_t* data, size_t from, size_t size) {
    for (size_t i = from; i + 1 < size; ++i) {
        if (EndsData(data + i)) return i;
    }
    return size - 1;
}

#if defined(__SSE2__)
// 16 positions a step: the 0xFF bytes, less those whose follower (the same
// load one byte on) is 0x00 or a restart code.
size_t FindSse2(const uint8_t* data, size_t size) {
    const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i zero = _mm_setzero_si128();
    const __m128i high5 = _mm_set1_epi8(static_cast<char>(0xF8));
    const __m128i restart = _mm_set1_epi8(static_cast<char>(0xD0));
    size_t i = 0;
    // A step reads data[i] to data[i + 16], the last one only as a follower, hence 17 bytes. At
    // least one byte is left for the tail: of 17 bytes, one step tests 0 to 15 and leaves index
    // 16.
    for (; i + 17 <= size; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ff)));
        if (marks == 0) continue;
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        __m128i data_code = _mm_or_si128(_mm_cmpeq_epi8(next, zero),
                                         _mm_cmpeq_epi8(_mm_and_si128(next, high5), restart));
        marks &= ~static_cast<unsigned>(_mm_movemask_epi8(data_code));
        // Bit n of marks stands for position i + n, so the lowest set bit is the earliest hit.
        if (marks != 0) return i + static_cast<size_t>(__builtin_ctz(marks));
    }
    return FinishByBytes(data, i, size);
}

#if defined(__GNUC__)
// 64 positions a step in two 32-byte halves.
__attribute__((target("avx2"))) size_t FindAvx2(const uint8_t* data, size_t size) {
    const __m256i ff = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i high5 = _mm256_set1_epi8(static_cast<char>(0xF8));
    const __m256i restart = _mm256_set1_epi8(static_cast<char>(0xD0));
    size_t i = 0;
    for (; i + 65 <= size; i += 64) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
        uint64_t marks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, ff))) |
                         static_cast<uint64_t>(static_cast<uint32_t>(
                             _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, ff))))
                             << 32;
        if (marks == 0) continue;
        // The low half goes first so that the earlier hit wins, and followers are loaded only for
        // a half that holds a 0xFF.
        for (int half = 0; half < 2; ++half) {
            uint32_t part = static_cast<uint32_t>(marks >> (32 * half));
            if (part == 0) continue;
            __m256i next =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32 * half + 1));
            __m256i data_code =
                _mm256_or_si256(_mm256_cmpeq_epi8(next, zero),
                                _mm256_cmpeq_epi8(_mm256_and_si256(next, high5), restart));
            part &= ~static_cast<uint32_t>(_mm256_movemask_epi8(data_code));
            if (part != 0)
                return i + 32 * static_cast<size_t>(half) +
                       static_cast<size_t>(__builtin_ctz(part));
        }
    }
    // The tail's answer counts from data + i, so i is added back, also when it means that nothing
    // was found.
    size_t rest = FindSse2(data + i, size - i);
    return i + rest;
}
#endif
#endif

}  // namespace

size_t FindEntropyEndByBytes(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    return FinishByBytes(data, 0, size);
}

size_t FindEntropyEnd(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
#if defined(__SSE2__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? FindAvx2(data, size) : FindSse2(data, size);
#elif defined(__SSE2__)
    return FindSse2(data, size);
#else
    return FinishByBytes(data, 0, size);
#endif
}
