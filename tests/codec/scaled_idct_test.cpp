// The vector 8x8 and 4x4 inverse DCTs against the scalar ones: the same samples on
// sparse and dense blocks, 8- and 16-bit tables, and values at the edge of
// the 16-bit range, where the vector form must hand over to the scalar one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "codec/scaled_idct.h"

namespace {

struct BlockKind {
    const char* name;
    int nonzero;      // coefficients set, of 64
    int magnitude;    // largest coefficient
    int quant_limit;  // largest table value
    bool vector;      // (nearly) every block such takes the vector form
};

struct Transform {
    const char* name;
    int size;
    void (*full)(const int16_t*, const uint16_t*, uint8_t*, int);
    void (*scalar)(const int16_t*, const uint16_t*, uint8_t*, int);
#if defined(__SSE2__)
    bool (*vector)(const int16_t*, const uint16_t*, uint8_t*, int);
#endif
};

TEST(InverseDct, VectorFormGivesTheScalarSamples) {
#if defined(__SSE2__)
    const Transform transforms[] = {
        {"8x8", 8, InverseDct8x8, InverseDct8x8Scalar, InverseDct8x8Sse2},
        {"4x4", 4, InverseDct4x4, InverseDct4x4Scalar, InverseDct4x4Sse2}};
#else
    const Transform transforms[] = {{"8x8", 8, InverseDct8x8, InverseDct8x8Scalar},
                                    {"4x4", 4, InverseDct4x4, InverseDct4x4Scalar}};
#endif
    for (const Transform& transform : transforms) {
        SCOPED_TRACE(transform.name);
        const BlockKind kinds[] = {
            {"sparse camera-like", 10, 60, 40, true},
            {"dense small", 64, 12, 16, true},
            {"dense large", 64, 1023, 8, false},
            {"8-bit table", 20, 200, 255, false},
            {"16-bit table", 20, 30, 1000, false},
            {"table past 32767", 8, 3, 65535, false},
            {"products past 16 bits", 16, 2047, 255, false},
            {"extreme values", 64, 32767, 65535, false},
        };
        std::mt19937 random(64);
        for (const BlockKind& kind : kinds) {
            int vector_blocks = 0;
            for (int trial = 0; trial < 3000; ++trial) {
                int16_t block[64] = {};
                uint16_t quant[64];
                for (uint16_t& value : quant)
                    value = static_cast<uint16_t>(1 + random() % kind.quant_limit);
                for (int n = 0; n < kind.nonzero; ++n) {
                    // Low frequencies first, as real blocks have them.
                    int index = kind.nonzero == 64
                                    ? n
                                    : static_cast<int>(random() % (8 + 56 * (random() % 4 == 0)));
                    block[index] = static_cast<int16_t>(
                        static_cast<int>(random() % (2 * kind.magnitude + 1)) - kind.magnitude);
                }
                uint8_t expected[8 * 11];
                uint8_t got[8 * 11];
                std::memset(expected, 7, sizeof expected);
                std::memset(got, 7, sizeof got);
                transform.scalar(block, quant, expected, 11);
                transform.full(block, quant, got, 11);
                ASSERT_EQ(std::memcmp(expected, got, sizeof got), 0)
                    << kind.name << " trial " << trial;
#if defined(__SSE2__)
                uint8_t direct[8 * 11];
                std::memset(direct, 7, sizeof direct);
                if (transform.vector(block, quant, direct, 11)) {
                    ++vector_blocks;
                    ASSERT_EQ(std::memcmp(expected, direct, sizeof direct), 0)
                        << kind.name << " trial " << trial;
                }
#endif
            }
#if defined(__SSE2__)
            // Ordinary blocks take the vector form.
            if (kind.vector) {
                EXPECT_GE(vector_blocks, 2900)
                    << kind.name;  // nearly all: the 4x4 form takes less range
            }
            if (std::strcmp(kind.name, "table past 32767") == 0) {
                EXPECT_LT(vector_blocks, 3000) << kind.name;
            }
#endif
        }
    }
}

}  // namespace
