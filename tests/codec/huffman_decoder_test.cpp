// The Huffman lookup and the fast entropy decoder against a decoder that
// takes one bit at a time, on hand-built tables and byte streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/entropy_codec.h"
#include "codec/huffman_decoder.h"
#include "codec/jpeg_file.h"
#include "support/test_paths.h"

namespace {

// Owns a JpegFile for one scope. The ASSERT macros return from the middle of a function, and the
// destructor still destroys the file then.
struct FileHolder {
    JpegFile* file = CreateJpegFile();
    ~FileHolder() { DestroyJpegFile(file); }
};

// Entry l - 1 is the number of codes of length l: one of 2 bits, five of 3 bits and one each of 4
// to 9 bits, which makes the 12 symbols below.
const uint8_t kLumaDcCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kLumaDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

TEST(BuildHuffmanLookup, StandardLuminanceDcTable) {
    FileHolder holder;
    ASSERT_TRUE(BuildHuffmanLookup(holder.file, 4, kLumaDcCounts, kLumaDcSymbols));
    const HuffmanSlot& slot = holder.file->huffman[4];
    // Each pair is the first entry and the mask for one code length; a code's symbol stands at
    // lookup[first + (code & mask)]. For length 3, code 010 gives 4 + (2 & 7) = 6, and entry 6
    // holds symbol 1. For length 4, code 1110 gives 12 + (14 & 1) = 12, which holds symbol 6.
    const int windows[9][2] = {{0, 1},  {2, 3},  {4, 7},  {12, 1}, {14, 1},
                               {16, 1}, {18, 1}, {20, 1}, {22, 1}};
    for (int l = 0; l < 9; ++l) {
        EXPECT_EQ(slot.windows[l].first, windows[l][0]) << "length " << l + 1;
        EXPECT_EQ(slot.windows[l].mask, windows[l][1]) << "length " << l + 1;
    }
    // Lengths 10 to 16 have no codes. With a mask of 0 the bits read drop out of the index, and a
    // search at such a length looks at the single entry at first.
    for (int l = 9; l < 16; ++l) EXPECT_EQ(slot.windows[l].mask, 0);
    // -1 means that no code of this length matches. Entry 11 is 111, the start of the longer
    // codes; entries 4 and 5 are 000 and 001, which cannot occur because 00 is already a code.
    const int entries[24] = {-1, -1, 0, -1, -1, -1, 1, 2,  3,  4,  5,  -1,
                             6,  -1, 7, -1, 8,  -1, 9, -1, 10, -1, 11, -1};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(slot.lookup[i], entries[i]) << "entry " << i;
    // Canonical codes: 00, 010..110, 1110, 11110, ...
    EXPECT_EQ(slot.encoding[0].code, 0);
    EXPECT_EQ(slot.encoding[0].length, 2);
    EXPECT_EQ(slot.encoding[5].code, 6);
    EXPECT_EQ(slot.encoding[5].length, 3);
    // The encoding side is indexed by symbol. Symbol 11 has the last code, eight ones and a zero,
    // which is 0x1FE in 9 bits.
    EXPECT_EQ(slot.encoding[11].code, 0x1FE);
    EXPECT_EQ(slot.encoding[11].length, 9);
    // Symbol 12 is not in the table, and length 0 marks it so.
    EXPECT_EQ(slot.encoding[12].length, 0);
}

TEST(BuildHuffmanLookup, EmptyTableAndRebuildReleaseTheOldArray) {
    FileHolder holder;
    const uint8_t none[16] = {};
    ASSERT_TRUE(BuildHuffmanLookup(holder.file, 0, none, nullptr));
    // A table without codes still gets an array, so a search in it finds -1 entries instead of a
    // null pointer.
    ASSERT_NE(holder.file->huffman[0].lookup, nullptr);
    EXPECT_EQ(holder.file->huffman[0].windows[0].mask, 0);
    // Building again replaces the array (the sanitizer build catches a leak).
    ASSERT_TRUE(BuildHuffmanLookup(holder.file, 0, kLumaDcCounts, kLumaDcSymbols));
    EXPECT_EQ(holder.file->huffman[0].lookup[2], 0);
}

// ---------------------------------------------------------------------------
// The reference: one bit at a time, each code looked up once per bit.

struct Reference {
    // Borrowed: the vector must outlive the reference. pos is the next byte not yet loaded.
    const std::vector<uint8_t>* data;
    size_t pos = 0;
    // Bits of current not yet handed out. current is shifted left after each one, so the next bit
    // is always bit 7.
    int left = 0;
    uint32_t current = 0;
    int32_t pred[4] = {};
    int error = 0;
};

bool RefBit(Reference& r, bool dc, int* bit) {
    // A byte is loaded only when a bit is needed. pos therefore stays just after the byte of the
    // last bit used, which is the position Compare expects of the fast readers, and a marker
    // behind the last block causes no error until something reads on.
    if (r.left == 0) {
        for (;;) {
            if (r.pos >= r.data->size()) {
                r.error = UnexpectedEnd;
                return false;
            }
            uint32_t c = (*r.data)[r.pos++];
            if (c == 0xFF) {
                // A 0xFF with nothing after it is a marker error, not an unexpected end.
                if (r.pos >= r.data->size()) {
                    r.error = BadMarkerStart;
                    return false;
                }
                uint32_t b = (*r.data)[r.pos++];
                if (b >= 0xD0 && b <= 0xD7) {
                    // Only a marker met while reading a DC code clears the predictions; within AC
                    // codes or value bits it is skipped and they stay. The loop then looks at the
                    // next byte, so several markers in a row pass.
                    if (dc) std::memset(r.pred, 0, sizeof r.pred);
                    continue;
                }
                if (b != 0) {
                    r.error = BadMarkerStart;
                    return false;
                }
            }
            // After a stuffed pair c is still 0xFF, and the 0x00 is dropped.
            r.current = c;
            r.left = 8;
            break;
        }
    }
    *bit = (r.current >> 7) & 1;
    r.current = (r.current << 1) & 0xFF;
    --r.left;
    return true;
}

// -2 on failure.
int RefSymbol(Reference& r, const HuffmanSlot& slot, bool dc) {
    // Collects the bits read so far, the first one highest, and tries the window of each length in
    // turn, so the shortest matching code wins.
    uint32_t acc = 0;
    for (int l = 1; l <= 16; ++l) {
        int bit;
        if (!RefBit(r, dc, &bit)) return -2;
        acc = acc * 2 + static_cast<uint32_t>(bit);
        int64_t index =
            static_cast<int64_t>(acc & static_cast<uint32_t>(slot.windows[l - 1].mask)) +
            slot.windows[l - 1].first;
        // An index outside 0 to 1023 counts as no match, and the search goes on with one more bit.
        int entry = index >= 0 && index < 1024 ? slot.lookup[index] : -1;
        if (entry != -1) return entry;
    }
    // All 16 bits are used up without a match. This differs from -2: the data has not ended, and
    // RefBlock carries on after it.
    return -1;
}

bool RefReceive(Reference& r, int n, int32_t* value) {
    // Exact for any n: the value modulo 2^16 from the first bit and the last 16.
    uint32_t low = 0;
    // n can exceed 16 because a DC symbol is used whole as the size, up to 255 in a random table.
    // A first bit of 0 means the negative value low - 2^n + 1; for n over 16, 2^n vanishes modulo
    // 2^16 and low + 1 remains.
    int first = 0;
    for (int i = 0; i < n; ++i) {
        int bit;
        if (!RefBit(r, false, &bit)) return false;
        if (i == 0) first = bit;
        low = ((low << 1) | static_cast<uint32_t>(bit)) & 0xFFFF;
    }
    if (n == 0) {
        *value = 0;
    } else if (n <= 16) {
        // The upper half of the range is positive, the lower half negative. For n = 2, bits 11
        // give 3 and 10 give 2, while 01 gives 1 - 4 + 1 = -2 and 00 gives -3.
        uint32_t v = low;
        *value =
            v < (1u << (n - 1)) ? static_cast<int32_t>(v) - (1 << n) + 1 : static_cast<int32_t>(v);
    } else {
        *value = static_cast<int32_t>(first == 0 ? (low + 1) & 0xFFFF : low);
    }
    return true;
}

// Decodes one block: the DC difference, then AC symbols until position 63 is passed or an end of
// block comes. Only decoded positions are written, so the caller must pass a zeroed block. On
// false r.error is set and the block may be partly filled.
bool RefBlock(Reference& r, const HuffmanSlot& dc, const HuffmanSlot& ac, int k,
              int16_t block[64]) {
    int s = RefSymbol(r, dc, true);
    if (s == -2) return false;
    int32_t diff = 0;
    // Both size 0 and -1, no matching code, leave the difference at 0, so the block repeats the
    // prediction.
    if (s > 0 && !RefReceive(r, s, &diff)) return false;
    // The prediction wraps to 16 bits: 32767 + 1 becomes -32768.
    int32_t value =
        static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(r.pred[k] + diff)));
    r.pred[k] = value;
    block[0] = static_cast<int16_t>(value);
    int i = 1;
    while (i < 64) {
        s = RefSymbol(r, ac, false);
        if (s == -2) return false;
        if (s == 0) break;
        // The 16 unmatched bits are gone, but the position in the block does not move.
        if (s == -1) continue;
        // libjpeg's loop: a size-0 symbol other than ZRL ends the block, and
        // a run past the end puts its value on the last position.
        int run = s >> 4;
        // The high four bits are the zeros to skip, the low four the size of the value: 0x11 skips
        // one position and reads one bit.
        if ((s & 15) == 0) {
            if (s != 0xF0) break;
            i += 16;
            continue;
        }
        // From position 60 a run of 15 would reach 75; the value goes to 63 instead, and the block
        // ends after it.
        i = i + run > 63 ? 63 : i + run;
        int32_t coefficient;
        if (!RefReceive(r, s & 15, &coefficient)) return false;
        block[kNaturalOrder[i]] = static_cast<int16_t>(coefficient);
        ++i;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Random tables and streams.

void RandomTable(std::mt19937& random, bool valid, bool dc, uint8_t counts[16],
                 uint8_t symbols[256]) {
    // Only the first total symbols are written, where total is the sum of the counts; the rest of
    // the array is left as it was.
    std::memset(counts, 0, 16);
    int total;
    if (valid) {
        // A complete or incomplete prefix code: take codes off a Kraft budget.
        int want = dc ? 1 + static_cast<int>(random() % 17) : 2 + static_cast<int>(random() % 200);
        // A code of length L costs 2^(16 - L): length 1 takes 32768, half the budget, and length
        // 16 takes 1. A sum within 65536 is what lets a prefix code with these lengths exist.
        uint64_t budget = 1ULL << 16;  // in units of 2^-16
        total = 0;
        for (int i = 0; i < want; ++i) {
            int length = 1 + static_cast<int>(random() % 16);
            // The first third gets lengths 2 to 7, so that short codes are common.
            if (i < want / 3) length = 2 + static_cast<int>(random() % 6);
            while (length <= 16 && (1ULL << (16 - length)) > budget) ++length;
            // Length 16 costs only 1, so passing it means the budget is spent and the code is
            // complete.
            if (length > 16) break;
            budget -= 1ULL << (16 - length);
            counts[length - 1]++;
            ++total;
        }
    } else {
        total = 0;
        for (int l = 0; l < 16; ++l) {
            int n = static_cast<int>(random() % 6);
            if (random() % 3 == 0) n = static_cast<int>(random() % 40);
            // These counts ignore the budget, so there may be 39 codes of length 1. The cap of 255
            // keeps the index within the 256 symbols of the pool.
            if (total + n > 255) n = 255 - total;
            counts[l] = static_cast<uint8_t>(n);
            total += n;
        }
    }
    std::vector<int> pool;
    for (int s = 0; s < 256; ++s) pool.push_back(s);
    std::shuffle(pool.begin(), pool.end(), random);
    if (dc) {
        // A valid DC table has at most 17 codes, so its symbols are all sizes 0 to 16. An invalid
        // one can be longer and take any byte from the rest of the pool.
        for (int i = 0; i < 17; ++i) pool[i] = i;  // sizes first
        std::shuffle(pool.begin(), pool.begin() + 17, random);
    }
    for (int i = 0; i < total; ++i) {
        symbols[i] = static_cast<uint8_t>(pool[i]);
        if (random() % 40 == 0 && i > 0) symbols[i] = symbols[i - 1];  // duplicates
    }
}

// The style sets how often 0xFF or 0x00 occurs. Each 0xFF drawn is mostly followed by 0x00,
// sometimes by a restart code and rarely by something that ends the data. The result may stop
// short of length or exceed it by a few bytes.
std::vector<uint8_t> RandomStream(std::mt19937& random, size_t length) {
    std::vector<uint8_t> data;
    int style = static_cast<int>(random() % 4);
    while (data.size() < length) {
        uint8_t byte = static_cast<uint8_t>(random());
        if (style == 1 && random() % 3 == 0) byte = 0xFF;
        if (style == 2) byte = static_cast<uint8_t>(random() % 2 ? 0x00 : byte);
        if (byte != 0xFF) {
            data.push_back(byte);
        } else {
            data.push_back(0xFF);
            uint32_t pick = random() % 100;
            if (pick < 85) {
                data.push_back(0x00);
            } else if (pick < 97) {
                data.push_back(static_cast<uint8_t>(0xD0 + random() % 8));
            } else if (pick < 99) {
                data.push_back(0xD9);
            } else {
                // ends right after 0xFF, or 0xFF 0xFF
                if (random() % 2) break;
                data.push_back(0xFF);
            }
        }
        // Restart markers also come independently of the bytes drawn, so every style has some.
        if (random() % 200 == 0) {
            data.push_back(0xFF);
            data.push_back(static_cast<uint8_t>(0xD0 + random() % 8));
        }
    }
    return data;
}

struct Case {
    uint8_t dc_counts[16], dc_symbols[256];
    uint8_t ac_counts[16], ac_symbols[256];
    std::vector<uint8_t> data;
    // Blocks between two calls of EntropyRestart.
    int restart_blocks;  // 0: none
};

// Decodes up to `blocks` blocks with both decoders, and with the DC-only
// decode on a reader of its own, and compares every step.
void Compare(const Case& c, int blocks, bool from_stream, const std::string& label) {
    FileHolder holder;
    JpegFile* file = holder.file;
    ASSERT_TRUE(BuildHuffmanLookup(file, 4, c.dc_counts, c.dc_symbols));
    ASSERT_TRUE(BuildHuffmanLookup(file, 0, c.ac_counts, c.ac_symbols));
    FastHuffman dc, ac;
    ASSERT_TRUE(BuildFastHuffman(&file->huffman[4], &dc));
    ASSERT_TRUE(BuildFastHuffman(&file->huffman[0], &ac));

    // The data stands at offset 100 of its file.
    const int64_t offset = 100;
    // The two readers keep separate positions and predictions, file->dc_pred and dc_only_pred, so
    // neither can hide an error of the other.
    EntropyReader reader;
    EntropyReader dc_reader;
    int32_t dc_only_pred[4] = {0, 0, 0, 0};
    std::FILE* stream = nullptr;
    std::FILE* dc_stream = nullptr;
    if (from_stream) {
        // The test name and process id keep test processes that run at the same time from writing
        // the same file.
        std::string path =
            ScratchDir(std::string("entropy-stream-") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                       std::to_string(getpid())) +
            "/data.bin";
        stream = std::fopen(path.c_str(), "w+b");
        ASSERT_NE(stream, nullptr);
        // A reader that ignored the offset would decode these bytes and disagree with the
        // reference.
        std::vector<uint8_t> prefix(offset, 0x55);
        std::fwrite(prefix.data(), 1, prefix.size(), stream);
        std::fwrite(c.data.data(), 1, c.data.size(), stream);
        // dc_stream opens the same path separately and sees only what has left the buffer of this
        // stream.
        std::fflush(stream);
        ASSERT_TRUE(EntropyReaderInitStream(&reader, stream, offset, file->dc_pred));
        dc_stream = std::fopen(path.c_str(), "rb");
        ASSERT_NE(dc_stream, nullptr);
        ASSERT_TRUE(EntropyReaderInitStream(&dc_reader, dc_stream, offset, dc_only_pred));
    } else {
        EntropyReaderInitMemory(&reader, c.data.data(), static_cast<int64_t>(c.data.size()), offset,
                                file->dc_pred);
        EntropyReaderInitMemory(&dc_reader, c.data.data(), static_cast<int64_t>(c.data.size()),
                                offset, dc_only_pred);
    }
    bool dc_only_going = true;
    Reference ref;
    ref.data = &c.data;
    for (int b = 0; b < blocks; ++b) {
        if (c.restart_blocks > 0 && b > 0 && b % c.restart_blocks == 0) {
            EntropyRestart(&reader);
            if (dc_only_going) EntropyRestart(&dc_reader);
            // The reference restarts by dropping the bits left, stepping over two bytes without
            // looking at them and clearing the predictions. The readers must land on the same
            // byte, whether or not a marker stands there.
            ref.pos = std::min(ref.pos + 2, c.data.size());
            ref.left = 0;
            std::memset(ref.pred, 0, sizeof ref.pred);
        }
        int k = b % 3;
        int16_t fast_block[64] = {};
        int16_t ref_block[64] = {};
        // The reference runs on the plain slots, the readers on the tables built from them. All
        // three must agree on success before any values are compared.
        bool fast_ok = DecodeBlock(&reader, &dc, &ac, k, fast_block, nullptr);
        bool ref_ok = RefBlock(ref, file->huffman[4], file->huffman[0], k, ref_block);
        ASSERT_EQ(fast_ok, ref_ok) << label << " block " << b;
        // The DC-only decode reads the same bits, fails alike and builds the
        // DC value alone.
        int16_t dc_block[64] = {};
        bool dc_ok = DecodeBlockDc(&dc_reader, &dc, &ac, k, dc_block);
        ASSERT_EQ(dc_ok, ref_ok) << label << " block " << b << " (DC only)";
        if (dc_ok) {
            EXPECT_EQ(dc_block[0], ref_block[0]) << label << " block " << b << " (DC only)";
            for (int i = 1; i < 64; ++i)
                ASSERT_EQ(dc_block[i], 0) << label << " block " << b << " (DC only)";
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(dc_only_pred[i], ref.pred[i]) << label << " block " << b;
            // The position is that of the last byte used, however far ahead a reader has loaded.
            ASSERT_EQ(EntropyPosition(&dc_reader), offset + static_cast<int64_t>(ref.pos))
                << label << " block " << b << " (DC only)";
        } else {
            EXPECT_EQ(dc_reader.error, ref.error) << label << " block " << b << " (DC only)";
            dc_only_going = false;
        }
        // After a failure only the error code is compared, since the block may be half filled, and
        // there is nothing further to decode.
        if (!ref_ok) {
            EXPECT_EQ(reader.error, ref.error) << label << " block " << b;
            break;
        }
        ASSERT_EQ(std::memcmp(fast_block, ref_block, sizeof ref_block), 0)
            << label << " block " << b;
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(file->dc_pred[i], ref.pred[i]) << label << " block " << b;
        ASSERT_EQ(EntropyPosition(&reader), offset + static_cast<int64_t>(ref.pos))
            << label << " block " << b;
    }
    // The readers are released while their streams are still open.
    EntropyReaderRelease(&reader);
    EntropyReaderRelease(&dc_reader);
    if (stream) std::fclose(stream);
    if (dc_stream) std::fclose(dc_stream);
}

TEST(FastDecoder, MatchesBitAtATimeDecoderOnRandomTablesAndStreams) {
    std::mt19937 random(1234);
    for (int round = 0; round < 600; ++round) {
        Case c;
        // Every fourth round uses tables that break the prefix rule. The streamed rounds are
        // multiples of 50, thus even, and so have valid tables.
        bool valid = round % 4 != 3;
        RandomTable(random, valid, true, c.dc_counts, c.dc_symbols);
        RandomTable(random, valid, false, c.ac_counts, c.ac_symbols);
        c.data = RandomStream(random, 20 + random() % 3000);
        c.restart_blocks = round % 3 == 0 ? 1 + static_cast<int>(random() % 7) : 0;
        std::string label = "round " + std::to_string(round);
        Compare(c, 400, false, label);
        if (round % 50 == 0) Compare(c, 400, true, label + " (stream)");
        // A failed ASSERT leaves only Compare, so the loop has to stop by itself.
        if (HasFatalFailure()) return;
    }
}

TEST(FastDecoder, MatchesAcrossStreamBufferBoundaries) {
    std::mt19937 random(99);
    for (int round = 0; round < 4; ++round) {
        Case c;
        RandomTable(random, true, true, c.dc_counts, c.dc_symbols);
        RandomTable(random, true, false, c.ac_counts, c.ac_symbols);
        c.data = RandomStream(random, 300000);
        c.restart_blocks = round % 2 ? 5 : 0;
        // The block limit is never reached: each block uses at least one bit, and the stream has
        // about 2.4 million. The run ends with the error both decoders must report.
        Compare(c, 1 << 30, true, "stream round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

// Hand-built cases of the rules, on the standard DC table and a small AC table
// (EOB = 00, symbol 0x01 = 01, 0xF0 = 10, symbol 0x11 = 110).
struct HandCase {
    const char* name;
    std::vector<uint8_t> data;
    int blocks;
    int error;  // of the last block
};

TEST(FastDecoder, HandBuiltRules) {
    // Three codes of 2 bits and one of 3. 111 is left without a code, which the case of unmatched
    // bits relies on.
    const uint8_t ac_counts[16] = {0, 3, 1};
    const uint8_t ac_symbols[4] = {0x00, 0x01, 0xF0, 0x11};
    // The stuffed case reads 1111110 for size 9, nine ones for 511, then 00. In the cases starting
    // with 0x40, the bits are 010 and 0 for a DC of -1, 00 for EOB and 00 for the second DC; the
    // AC code after it needs a new byte, and what stands there decides the error.
    const HandCase cases[] = {
        // DC size 0 (00), EOB (00): a zero block per nibble.
        {"zero blocks", {0x00, 0x00}, 4, 0},
        // DC size 9 with value 511, whose bits run through a stuffed 0xFF.
        {"stuffed 0xFF is data", {0xFD, 0xFF, 0x00, 0x00}, 2, 0},
        {"restart marker between blocks is passed over", {0x00, 0xFF, 0xD3, 0x00}, 4, 0},
        {"end of data", {0x40}, 3, UnexpectedEnd},
        {"marker where data is needed", {0x40, 0xFF, 0xD9}, 3, BadMarkerStart},
        {"0xFF as the last byte", {0x40, 0xFF}, 3, BadMarkerStart},
        {"ZRL runs to the end of the block", {0x2A, 0xAA, 0xA8, 0x00}, 2, 0},
        // DC 0, then 16 bits that match no AC code (consumed), then EOB.
        {"bits that match no code", {0x3F, 0xFF, 0x00, 0xC0}, 2, 0},
        // DC 0, three ZRL, six 0x11 and three 0x01 fill the block to position
        // 63; the 00 after the last value is the next block's DC, not an EOB.
        {"a value at position 63 ends the block", {0x2A, 0xDD, 0xDD, 0xDD, 0x6D, 0x80, 0x7F}, 3, 0},
    };
    for (const HandCase& hand : cases) {
        Case c;
        std::memcpy(c.dc_counts, kLumaDcCounts, 16);
        std::memcpy(c.dc_symbols, kLumaDcSymbols, 12);
        std::memcpy(c.ac_counts, ac_counts, 16);
        std::memcpy(c.ac_symbols, ac_symbols, 4);
        c.data = hand.data;
        c.restart_blocks = 0;
        Compare(c, hand.blocks, false, hand.name);
        // The reference itself must end as the case says.
        FileHolder holder;
        ASSERT_TRUE(BuildHuffmanLookup(holder.file, 4, c.dc_counts, c.dc_symbols));
        ASSERT_TRUE(BuildHuffmanLookup(holder.file, 0, c.ac_counts, c.ac_symbols));
        Reference ref;
        ref.data = &c.data;
        // Stays 0 when all blocks decode, which is what the cases without an error expect.
        int error = 0;
        for (int b = 0; b < hand.blocks; ++b) {
            int16_t block[64] = {};
            if (!RefBlock(ref, holder.file->huffman[4], holder.file->huffman[0], 0, block)) {
                error = ref.error;
                break;
            }
        }
        EXPECT_EQ(error, hand.error) << hand.name;
    }
}

TEST(FastDecoder, RestartMarkerInADcCodeClearsPredictions) {
    // Block 1: DC size 2 (011), value 11 = 3, EOB (00): pred 3. Then the
    // marker falls inside the next DC code 011: the prediction restarts.
    const uint8_t ac_counts[16] = {0, 3, 1};
    const uint8_t ac_symbols[4] = {0x00, 0x01, 0xF0, 0x11};
    FileHolder holder;
    ASSERT_TRUE(BuildHuffmanLookup(holder.file, 4, kLumaDcCounts, kLumaDcSymbols));
    ASSERT_TRUE(BuildHuffmanLookup(holder.file, 0, ac_counts, ac_symbols));
    FastHuffman dc, ac;
    ASSERT_TRUE(BuildFastHuffman(&holder.file->huffman[4], &dc));
    ASSERT_TRUE(BuildFastHuffman(&holder.file->huffman[0], &ac));
    // 011 11 00 0 | 11 11 00 ..: 0x78 then marker then 0xF0 (bits 1111 0000)
    const uint8_t data[] = {0x78, 0xFF, 0xD5, 0xF0, 0x00};
    EntropyReader reader;
    EntropyReaderInitMemory(&reader, data, sizeof data, 0, holder.file->dc_pred);
    int16_t block[64] = {};
    ASSERT_TRUE(DecodeBlock(&reader, &dc, &ac, 0, block, nullptr));
    EXPECT_EQ(block[0], 3);
    // Cleared so that the 3 checked below cannot be left over from the first block. With the old
    // prediction kept, the second block would give 3 + 3 = 6.
    std::memset(block, 0, sizeof block);
    ASSERT_TRUE(DecodeBlock(&reader, &dc, &ac, 0, block, nullptr));
    EXPECT_EQ(block[0], 3) << "prediction cleared by the marker, so 0 + 3";
}

}  // namespace
