// The search for the end of entropy-coded data (portable engine), vectorised
// with SSE2 and, where the processor has it, AVX2 chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

// The index of the first 0xFF among data[0 .. size - 2] whose next byte is
// neither 0x00 (a stuffed 0xFF) nor a restart marker code 0xD0-0xD7: the
// marker that ends the entropy-coded data. When there is none, size - 1 (the
// last byte, whose follower is not in the range), or 0 for an empty range.
//
// The test of each position looks only at that byte and the next, which
// gives the same answer as a walk that passes over each 0xFF and its
// follower in turn: a follower that is passed over is 0x00 or 0xD0-0xD7,
// never a 0xFF that could start a marker of its own.
size_t FindEntropyEnd(const uint8_t* data, size_t size);

// The same by one byte at a time, the reference of the tests.
size_t FindEntropyEndByBytes(const uint8_t* data, size_t size);
