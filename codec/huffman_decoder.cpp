// Fast Huffman decoding of baseline JPEG entropy-coded data (portable engine).
// See huffman_decoder.h for the rules; the hot loop is DecodeBlock.
#include "codec/huffman_decoder.h"

#include <cstdlib>
#include <cstring>

#include "base/file_io.h"

namespace {

// Decodes Huffman-coded JPEG blocks from memory or from a file through a 64-bit accumulator whose
// unread bits sit at the top. BuildFastHuffman turns a table into several lookups that resolve a
// code, or codes with their values, in one step. An EntropyReader is initialised first, then
// DecodeBlock or DecodeBlockDc is called per block, with EntropyRestart at restart markers.
// Loading runs ahead of decoding, so the reader also logs where its bytes came from, and
// EntropyPosition works back from that log to the place in the input. Stops and errors take effect
// only once the held bits run out.
constexpr int32_t kStreamBuffer = 64 * 1024;
// This flag tells the two layouts of fast_ac apart: with it, value, size, run and total bits;
// without it, symbol << 16 | length, where the length is too small to reach bit 13.
constexpr int32_t kWholeCoefficient = 1 << 13;  // in FastHuffman::fast_ac

// The entry of the windowed table for the first `length` bits `prefix`, or -1.
// An index outside the table (only a table that breaks the JPEG code-length
// rules can produce one) matches nothing.
inline int WindowLook(const int16_t* lookup, const LookupWindow* windows, int length,
                      uint32_t prefix) {
    const LookupWindow& window = windows[length - 1];
    int64_t index =
        static_cast<int64_t>(prefix & static_cast<uint32_t>(window.mask)) + window.first;
    if (index < 0 || index >= 1024) return -1;
    return lookup[index];
}

// Symbol and length of the code at the top of acc, for codes longer than the
// fast table or none: the bit-at-a-time search from length kFastHuffmanBits+1.
inline int MatchLong(const FastHuffman* table, uint64_t acc, int* length) {
    // No code is longer than 16 bits, so the top 16 bits are enough for every length tried. When
    // none matches, the length is reported as 16 and the caller drops that many bits.
    uint32_t top = static_cast<uint32_t>(acc >> 48);
    for (int l = kFastHuffmanBits + 1; l <= 16; ++l) {
        int entry = WindowLook(table->lookup, table->windows, l, top >> (16 - l));
        if (entry != -1) {
            *length = l;
            return entry;
        }
    }
    *length = 16;
    return -1;
}

inline int Match(const FastHuffman* table, uint64_t acc, int* length) {
    // An entry is length << 8 | symbol. A real code has a length of at least 1, so 0 is free to
    // mean that no code this short matches, even though symbol 0 is valid.
    uint32_t entry = table->fast[acc >> (64 - kFastHuffmanBits)];
    if (entry != 0) {
        *length = static_cast<int>(entry >> 8);
        return static_cast<int>(entry & 0xFF);
    }
    return MatchLong(table, acc, length);
}

// Holds only for pointers into the bytes now held, because base and base_offset move together when
// the buffer is refilled.
inline int64_t OffsetOf(const EntropyReader* r, const uint8_t* p) {
    return r->base_offset + (p - r->base);
}

inline void AddRun(EntropyReader* r, int64_t base) {
    // The log is a ring of 16 runs, each pairing a count of loaded bytes with the input offset of
    // the run's first byte. The accumulator holds at most 8 bytes and a run adds at least one, so
    // the byte last decoded from is still covered.
    r->runs[r->run_count & 15] = {r->loaded, base};
    ++r->run_count;
}

inline void PushByte(EntropyReader* r, uint32_t byte, const uint8_t* after) {
    // Needs bits <= 56, so that the new byte fits below the held bits.
    r->acc |= static_cast<uint64_t>(byte) << (56 - r->bits);
    r->bits += 8;
    // The offset logged is that of the last input byte used. For a stuffed 0xFF 0x00 it is the
    // 0x00, so a position just after this byte lies past both. The run must be added before loaded
    // grows, since it starts at this byte's index.
    AddRun(r, OffsetOf(r, after) - 1);
    ++r->loaded;
}

// Moves the unread bytes to the buffer start and reads more; false when
// nothing more can come.
bool LoadMore(EntropyReader* r) {
    if (r->stream == nullptr || r->stream_done) return false;
    int64_t keep = r->limit - r->next;
    // The new base offset is taken while base still matches next; after the move the old pointers
    // no longer tell where the bytes came from.
    r->base_offset = OffsetOf(r, r->next);
    std::memmove(r->buffer, r->next, static_cast<size_t>(keep));
    r->base = r->buffer;
    r->next = r->buffer;
    size_t got =
        std::fread(r->buffer + keep, 1, static_cast<size_t>(r->capacity - keep), r->stream);
    r->limit = r->buffer + keep + got;
    if (got == 0) r->stream_done = true;
    return got != 0;
}

// Loads data bytes until more than 56 bits are held or a marker or the end
// of the input stops the loading.
void Refill(EntropyReader* r) {
    // On return either more than 56 bits are held or stop says why not. A stop leaves next in
    // front of the marker or at the input's end and keeps the held bits usable.
    while (r->bits <= 56 && r->stop == kEntropyMore) {
        if (r->limit - r->next >= 8) {
            // Eight bytes without 0xFF go in at once.
            uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word = (word << 8) | r->next[i];
            // The shifts AND all eight bits of a byte into its bit 0. 0xFF leaves 1 there, while
            // 0xFE or 0x7F leaves 0; the 0x7F mask keeps a neighbour's bit out.
            uint64_t ones = word & (word >> 1) & 0x7F7F7F7F7F7F7F7FULL;
            ones &= ones >> 2;
            ones &= ones >> 4;  // bit 0 of each byte: the byte is 0xFF
            if ((ones & 0x0101010101010101ULL) == 0) {
                int count = (64 - r->bits) >> 3;
                int keep = r->bits + 8 * count;
                // Only whole bytes count as loaded. With 13 bits held, count is 6 and keep is 61,
                // and the mask clears the 3 bits of the seventh byte, so everything below the held
                // bits stays zero. keep = 64 is handled apart because a shift by 64 is undefined.
                uint64_t top = keep >= 64 ? ~0ULL : ~(~0ULL >> keep);
                r->acc |= (word >> r->bits) & top;
                r->bits = keep;
                AddRun(r, OffsetOf(r, r->next));
                r->loaded += count;
                r->next += count;
                continue;
            }
        }
        // A 0xFF can be judged only with its follower, so two bytes are wanted even across a
        // buffer boundary. The loop repeats because one read may bring a single byte.
        while (r->limit - r->next < 2 && LoadMore(r)) {
        }
        if (r->limit == r->next) {
            r->stop = kEntropyAtEnd;
            // The reason is only kept in end_error here. It becomes the reader's error when a
            // symbol or value needs more bits than are left.
            r->end_error = UnexpectedEnd;
            break;
        }
        uint32_t byte = r->next[0];
        if (byte != 0xFF) {
            PushByte(r, byte, r->next + 1);
            ++r->next;
            continue;
        }
        if (r->limit - r->next < 2) {  // 0xFF as the last byte of the input
            r->stop = kEntropyAtEnd;
            r->end_error = BadMarkerStart;
            break;
        }
        uint32_t second = r->next[1];
        if (second == 0) {
            PushByte(r, 0xFF, r->next + 2);
            r->next += 2;
        } else if (second >= 0xD0 && second <= 0xD7) {
            r->stop = kEntropyAtRestart;
        } else {
            r->stop = kEntropyAtEnd;
            r->end_error = BadMarkerStart;
        }
    }
}

// A restart marker where more bits are needed is passed over.
inline void PassRestartMarker(EntropyReader* r, bool dc) {
    // Call only while stop is kEntropyAtRestart, when next points at the marker's two bytes. The
    // bits still held stay and the data after the marker joins them.
    r->next += 2;
    r->stop = kEntropyMore;
    // Predictors are cleared only when the marker is met while a DC symbol is read; in value bits
    // or AC codes they keep their values.
    if (dc) {
        for (int i = 0; i < 4; ++i) r->dc_pred[i] = 0;
    }
}

// Symbol decoding when fewer than 16 bits may be held.
int DecodeSymbolCareful(EntropyReader* r, const FastHuffman* table, bool dc) {
    for (;;) {
        if (r->bits < 16) Refill(r);
        int length;
        int symbol = Match(table, r->acc, &length);
        // Bits beyond the held ones are zeros, so a match may rest on padding. It counts only if
        // its whole length is held: a 5-bit match with 3 bits left is rejected and looked up again
        // after a restart marker, or fails.
        if (length <= r->bits) {
            r->acc <<= length;
            r->bits -= length;
            return symbol;
        }
        if (r->stop == kEntropyAtRestart) {
            PassRestartMarker(r, dc);
            continue;
        }
        r->error = r->end_error;
        return kEntropyFailed;
    }
}

// n (1 to 16) raw bits.
bool TakeBits(EntropyReader* r, int n, uint32_t* value) {
    // A value may span a restart marker: its first bits come from before the marker and the rest
    // from after. On failure the bits already held are not consumed.
    while (r->bits < n) {
        if (r->stop == kEntropyMore) {
            Refill(r);
        } else if (r->stop == kEntropyAtRestart) {
            PassRestartMarker(r, false);
        } else {
            r->error = r->end_error;
            return false;
        }
    }
    *value = static_cast<uint32_t>(r->acc >> (64 - n));
    r->acc <<= n;
    r->bits -= n;
    return true;
}

inline int32_t Extend(uint32_t v, int n) {
    // The lower half of the range stands for negative values. For n = 3, 5 stays 5, while 2
    // becomes 2 - 8 + 1 = -5. n must be at least 1.
    return v < (1u << (n - 1)) ? static_cast<int32_t>(v) - (1 << n) + 1 : static_cast<int32_t>(v);
}

}  // namespace

// Fills the lookups in order, since fast_ac, skip and pair are all derived from fast. The table
// keeps a pointer to the slot's lookup for the long codes, so that array must outlive it. A slot
// without a lookup gives false and leaves the table untouched.
bool BuildFastHuffman(const HuffmanSlot* slot, FastHuffman* table) {
    if (slot->lookup == nullptr) return false;
    table->lookup = slot->lookup;
    std::memcpy(table->windows, slot->windows, sizeof table->windows);
    for (uint32_t prefix = 0; prefix < (1u << kFastHuffmanBits); ++prefix) {
        uint16_t entry = 0;
        // Lengths are tried from the shortest, and every prefix that begins with a code gets that
        // code's entry, whatever bits follow it.
        for (int length = 1; length <= kFastHuffmanBits; ++length) {
            int symbol = WindowLook(slot->lookup, slot->windows, length,
                                    prefix >> (kFastHuffmanBits - length));
            if (symbol != -1) {
                entry = static_cast<uint16_t>((length << 8) | (symbol & 0xFF));
                break;
            }
        }
        table->fast[prefix] = entry;
    }
    for (uint32_t prefix = 0; prefix < (1u << kFastHuffmanBits); ++prefix) {
        uint32_t entry = table->fast[prefix];
        int length = static_cast<int>(entry >> 8);
        int symbol = static_cast<int>(entry & 0xFF);
        int size = symbol & 15;
        int32_t packed = entry == 0 ? 0 : (symbol << 16) | length;
        // A code and its value bits are packed together if both fit in the window. Symbol 0x12
        // with a 4-bit code and value bits 11 gives value 3, size 2, run 1 and a total of 6 bits,
        // so the decoder needs no second look.
        if (entry != 0 && size != 0 && length + size <= kFastHuffmanBits) {
            uint32_t raw = (prefix >> (kFastHuffmanBits - length - size)) & ((1u << size) - 1);
            int32_t value = Extend(raw, size);
            packed = static_cast<int32_t>(static_cast<uint32_t>(value) << 16) | kWholeCoefficient |
                     (size << 9) | ((symbol >> 4) << 5) | (length + size);
        }
        table->fast_ac[prefix] = packed;
    }
    // Each skip entry sums up as many whole coefficients as fit: bits used in bits 0 to 3,
    // positions passed from bit 4, and the end of block in bit 11. A 6-bit coefficient with run 1
    // and then a 4-bit end code give 10 | 2 << 4 | 1 << 11, if the window holds both.
    for (uint32_t prefix = 0; prefix < (1u << kSkipHuffmanBits); ++prefix) {
        int used = 0;
        int advanced = 0;
        bool end = false;
        while (used < kSkipHuffmanBits) {
            uint32_t window = (prefix << used) & ((1u << kSkipHuffmanBits) - 1);
            uint32_t entry = table->fast[window >> (kSkipHuffmanBits - kFastHuffmanBits)];
            int length = static_cast<int>(entry >> 8);
            int symbol = static_cast<int>(entry & 0xFF);
            // The shifted window is padded with zeros, so a code longer than the real bits left is
            // no match. What was gathered before it still stands.
            if (entry == 0 || length > kSkipHuffmanBits - used) break;
            int size = symbol & 15;
            if (symbol == 0) {
                used += length;
                end = true;
                break;
            }
            int step = symbol == 0xF0 ? 16 : (symbol >> 4) + 1;
            // Stops before a run without a value other than 0xF0, a value that is not whole, or a
            // total beyond 63 positions. The general path of DecodeBlockAs deals with these.
            if ((size == 0 && symbol != 0xF0) || length + size > kSkipHuffmanBits - used ||
                advanced + step > 63)
                break;
            used += length + size;
            advanced += step;
        }
        table->skip[prefix] = static_cast<uint16_t>(used | (advanced << 4) | (end ? 1 << 11 : 0));
    }
    constexpr uint32_t kPairMask = (1u << kPairHuffmanBits) - 1;
    for (uint32_t prefix = 0; prefix < (1u << kPairHuffmanBits); ++prefix) {
        int used = 0;
        int count = 0;
        int position = 0;  // offset of the next position from the current one
        bool end = false;
        int offset[2] = {0, 0};
        int size_of[2] = {0, 0};
        int32_t value[2] = {0, 0};
        while (count < 2 && used < kPairHuffmanBits) {
            uint32_t rest = (prefix << used) & kPairMask;  // unread bits at the top, zeros below
            uint32_t entry = table->fast[rest >> (kPairHuffmanBits - kFastHuffmanBits)];
            int length = static_cast<int>(entry >> 8);
            int symbol = static_cast<int>(entry & 0xFF);
            int size = symbol & 15;
            if (entry == 0 || length > kPairHuffmanBits - used) break;
            if (symbol == 0) {
                used += length;
                end = true;
                break;
            }
            if (size == 0 || length + size > kPairHuffmanBits - used) break;
            uint32_t raw = (rest >> (kPairHuffmanBits - length - size)) & ((1u << size) - 1);
            // Offsets count from the position where the look starts. Runs of 0 and 2 give offsets
            // 0 and 3 and a position of 4, so a look at 5 stores at 5 and 8 and goes on at 9.
            offset[count] = position + (symbol >> 4);
            size_of[count] = size;
            value[count] = Extend(raw, size);
            position = offset[count] + 1;
            used += length + size;
            ++count;
        }
        // 0 means that nothing whole was found. A lone end of block is not 0, since its code uses
        // at least one bit.
        if (count == 0 && !end) {
            table->pair[prefix] = 0;
            continue;
        }
        // A single coefficient is entered twice, so that the decoder can store two without a
        // branch; the second store repeats the first.
        if (count == 1) {
            offset[1] = offset[0];
            size_of[1] = size_of[0];
            value[1] = value[0];
        }
        table->pair[prefix] =
            static_cast<uint64_t>(used) | static_cast<uint64_t>(count) << 4 |
            static_cast<uint64_t>(end ? 1 : 0) << 6 | static_cast<uint64_t>(position) << 8 |
            static_cast<uint64_t>(offset[0]) << 14 | static_cast<uint64_t>(offset[1]) << 18 |
            static_cast<uint64_t>(size_of[0]) << 24 | static_cast<uint64_t>(size_of[1]) << 28 |
            static_cast<uint64_t>(static_cast<uint16_t>(value[0])) << 32 |
            static_cast<uint64_t>(static_cast<uint16_t>(value[1])) << 48;
    }
    return true;
}

void EntropyReaderInitMemory(EntropyReader* reader, const uint8_t* data, int64_t size,
                             int64_t data_offset, int32_t* dc_pred) {
    // No stream is set, so LoadMore brings nothing and the data must stay valid while the reader
    // is in use. The predictors are the caller's array of at least four and are not cleared here.
    std::memset(reader, 0, sizeof *reader);
    reader->base = data;
    reader->next = data;
    reader->limit = data + (size > 0 ? size : 0);
    reader->base_offset = data_offset;
    reader->segment_start = data_offset;
    reader->dc_pred = dc_pred;
}

bool EntropyReaderInitStream(EntropyReader* reader, std::FILE* stream, int64_t offset,
                             int32_t* dc_pred) {
    std::memset(reader, 0, sizeof *reader);
    reader->dc_pred = dc_pred;
    reader->buffer = static_cast<uint8_t*>(std::malloc(kStreamBuffer));
    // Only a failed allocation gives false. A failed seek marks the stream as done, so the reader
    // starts out empty and the first decode finds the input ended.
    if (reader->buffer == nullptr) {
        reader->error = OutOfMemory;
        return false;
    }
    reader->capacity = kStreamBuffer;
    reader->stream = stream;
    reader->base = reader->next = reader->limit = reader->buffer;
    reader->base_offset = offset;
    reader->segment_start = offset;
    reader->stream_done = !SeekFile(stream, offset);
    return true;
}

void EntropyReaderRelease(EntropyReader* reader) {
    // The stream is not closed here. For a memory reader the buffer is null, which free accepts,
    // and clearing the pointer makes a second call harmless.
    std::free(reader->buffer);
    reader->buffer = nullptr;
}

int64_t EntropyPosition(const EntropyReader* reader) {
    // Whole unread bytes are taken off; a byte of which some bits are used counts as read. With 8
    // loaded and 13 bits held, 7 are read, and a run starting at 0 with offset 100 gives position
    // 100 + 6 + 1 = 107.
    uint32_t fetched = reader->loaded - static_cast<uint32_t>(reader->bits >> 3);
    if (fetched == 0) return reader->segment_start;
    uint32_t last = fetched - 1;
    // Runs are searched from the newest, so the first one that starts at or before the byte
    // contains it.
    for (uint32_t back = 1; back <= 16 && back <= reader->run_count; ++back) {
        const EntropyReader::Run& run = reader->runs[(reader->run_count - back) & 15];
        if (run.start <= last) return run.base + (last - run.start) + 1;
    }
    return reader->segment_start;  // not reached: the runs cover the held bytes
}

bool EntropyAtRestartMarker(EntropyReader* r) {
    int64_t at = EntropyPosition(r);
    int64_t held = r->limit - r->base;
    int bytes[2] = {-1, -1};
    // The position can lie before base: bytes waiting in the accumulator may have left the buffer
    // when LoadMore moved the rest to its start.
    if (at >= r->base_offset && at + 2 <= r->base_offset + held) {
        bytes[0] = r->base[at - r->base_offset];
        bytes[1] = r->base[at - r->base_offset + 1];
    } else if (r->stream != nullptr) {
        // Read past what is held; EntropyRestart seeks again for what follows.
        int64_t back = TellFile(r->stream);
        if (SeekFile(r->stream, at)) {
            bytes[0] = std::fgetc(r->stream);
            bytes[1] = std::fgetc(r->stream);
        }
        // The file position is put back so that the next LoadMore goes on right after the held
        // bytes.
        if (back >= 0) SeekFile(r->stream, back);
    }
    return bytes[0] == 0xFF && bytes[1] >= 0xD0 && bytes[1] <= 0xD7;
}

void EntropyRestart(EntropyReader* r) {
    // The two marker bytes are passed without a look at them; EntropyAtRestartMarker is the test
    // for that. Bits left over before the marker are dropped.
    int64_t target = EntropyPosition(r) + 2;
    int64_t held = r->limit - r->base;
    // Loading may have gone past the target, so next can move back as well as forward within the
    // held bytes.
    if (target >= r->base_offset && target <= r->base_offset + held) {
        r->next = r->base + (target - r->base_offset);
    } else if (r->stream == nullptr) {
        // Memory cannot be loaded again, so a target outside it is clamped to the nearer end, and
        // target is recomputed to keep segment_start in step.
        r->next = target < r->base_offset ? r->base : r->limit;
        target = OffsetOf(r, r->next);
    } else {
        r->base = r->next = r->limit = r->buffer;
        r->base_offset = target;
        r->stream_done = !SeekFile(r->stream, target);
    }
    if (r->stream != nullptr && r->next == r->limit) {
        // The two bytes may have run past the end of the file.
        while (r->next == r->limit && LoadMore(r)) {
        }
    }
    // Accumulator, byte count and run log start afresh together: run starts count loaded bytes
    // since segment_start, so an old run would give wrong positions.
    r->acc = 0;
    r->bits = 0;
    r->stop = kEntropyMore;
    r->loaded = 0;
    r->run_count = 0;
    r->segment_start = target;
    for (int i = 0; i < 4; ++i) r->dc_pred[i] = 0;
}

int DecodeSymbol(EntropyReader* r, const FastHuffman* table, bool dc) {
    // With 16 bits held even the longest code is whole, so the length needs no check after Match.
    // A code that matches nothing takes 16 bits and returns -1.
    if (r->bits < 16) return DecodeSymbolCareful(r, table, dc);
    int length;
    int symbol = Match(table, r->acc, &length);
    r->acc <<= length;
    r->bits -= length;
    return symbol;
}

bool ReceiveExtend(EntropyReader* r, int n, int32_t* value) {
    if (n <= 0) {
        *value = 0;
        return true;
    }
    if (n <= 16) {
        uint32_t v;
        if (!TakeBits(r, n, &v)) return false;
        *value = Extend(v, n);
        return true;
    }
    // Wider than any JPEG size: only the value modulo 2^16 matters. The
    // first bit decides the extension, the last 16 bits are the low bits.
    uint32_t first;
    if (!TakeBits(r, 1, &first)) return false;
    int left = n - 1;
    uint32_t low = first;
    while (left > 0) {
        int take = left > 16 ? 16 : left;
        uint32_t part;
        if (!TakeBits(r, take, &part)) return false;
        // With 17 bits and a first bit of 0, the full value would be v - 2^17 + 1, which modulo
        // 2^16 is the low 16 bits plus 1. That is why the higher bits can fall off here.
        low = ((low << take) | part) & 0xFFFF;
        left -= take;
    }
    *value = static_cast<int32_t>(first == 0 ? (low + 1) & 0xFFFF : low);
    return true;
}

namespace {

// Tops the bit buffer up with whole bytes when the next eight input bytes
// hold no 0xFF; otherwise the careful loading of Refill. (At a stop the next
// byte is the 0xFF of a marker or there are fewer than eight bytes, so the
// quick path never passes a stop.)
inline void TopUp(EntropyReader* r, uint64_t& acc, int& bits, const uint8_t*& next) {
    // Works on the caller's local copies of the reader's fields. It is called with fewer than 32
    // bits held, so the shifts by bits are in range and at least four bytes go in.
    if (r->limit - next >= 8) {
        uint64_t word;
        std::memcpy(&word, next, 8);
        // The byte swap puts the first input byte at the top of the word on a little-endian
        // machine, which is the order the accumulator needs.
        word = __builtin_bswap64(word);
        uint64_t ones = word & (word >> 1) & 0x7F7F7F7F7F7F7F7FULL;
        ones &= ones >> 2;
        ones &= ones >> 4;
        if ((ones & 0x0101010101010101ULL) == 0) {
            int count = (64 - bits) >> 3;
            int keep = bits + 8 * count;
            uint64_t top = keep >= 64 ? ~0ULL : ~(~0ULL >> keep);
            acc |= (word >> bits) & top;
            bits = keep;
            r->runs[r->run_count & 15] = {r->loaded, OffsetOf(r, next)};
            ++r->run_count;
            r->loaded += count;
            next += count;
            return;
        }
    }
    // Refill works on the record and may move the buffer, so the locals are written out before it
    // and read back after it, next above all.
    r->acc = acc;
    r->bits = bits;
    r->next = next;
    Refill(r);
    acc = r->acc;
    bits = r->bits;
    next = r->next;
}

}  // namespace

namespace {

// Where DecodeBlockAs stores: natural order (no map), the map's order with
// offset[i] == i (mirrors: only signs change), any map (transpositions), or
// the DC value alone with the AC coefficients read and dropped.
enum class Target { kNatural, kInOrder, kMapped, kDcOnly };

// Accumulator, bit count and input pointer live in locals for speed and go back to the record
// before each return. Only the DC value and coded coefficients are written, so the block must hold
// zeros beforehand. On failure it may be partly filled and the predictor already changed.
template <Target kTarget>
bool DecodeBlockAs(EntropyReader* r, const FastHuffman* dc, const FastHuffman* ac, int k,
                   int16_t* block, const BlockMap* map) {
    uint64_t acc = r->acc;
    int bits = r->bits;
    const uint8_t* next = r->next;
    // Around every call that works on the record.
    auto save = [&] {
        r->acc = acc;
        r->bits = bits;
        r->next = next;
    };
    auto load = [&] {
        acc = r->acc;
        bits = r->bits;
        next = r->next;
    };
    if (bits < 32) TopUp(r, acc, bits, next);

    // DC difference.
    int size;
    int32_t diff = 0;
    // 32 bits cover the longest DC code, 16 bits, with a value of up to 16 bits, so neither needs
    // a check. A code that matches nothing gives -1 and leaves the difference at 0.
    if (bits >= 32) {
        int length;
        size = Match(dc, acc, &length);
        acc <<= length;
        bits -= length;
        if (size > 0) {
            if (size <= 16) {
                diff = Extend(static_cast<uint32_t>(acc >> (64 - size)), size);
                acc <<= size;
                bits -= size;
            } else {
                save();
                if (!ReceiveExtend(r, size, &diff)) return false;
                load();
            }
        }
    } else {
        // Near a marker or the end of the input fewer bits may be left, so each step is checked
        // against what is held.
        save();
        size = DecodeSymbolCareful(r, dc, true);
        if (size == kEntropyFailed) return false;
        if (size > 0 && !ReceiveExtend(r, size, &diff)) return false;
        load();
    }
    // The sum wraps to 16 bits before it is kept: 32767 + 1 becomes -32768. This also makes the
    // modulo 2^16 result of ReceiveExtend sufficient.
    int32_t value =
        static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(r->dc_pred[k] + diff)));
    r->dc_pred[k] = value;
    block[kTarget == Target::kMapped ? map->offset[0] : 0] = static_cast<int16_t>(value);

    // AC coefficients.
    const uint16_t* fast = ac->fast;
    const int32_t* fast_ac = ac->fast_ac;
    // Bit n of negate flips the sign of coefficient n in coded order. The map is null for the
    // natural and DC-only targets, so it must not be read for them.
    const uint64_t negate =
        kTarget == Target::kNatural || kTarget == Target::kDcOnly ? 0 : map->negate;
    uint32_t sizes = 0;
    // Set by a run of 16 zeros and cleared by the next coefficient. If it is still set at the end,
    // the block closed with zeros that an end of block alone could have expressed.
    bool zrl_pending = false;
    bool noncanonical = false;
    auto store = [&](int index, int32_t coefficient) {
        if constexpr (kTarget == Target::kDcOnly) {
            (void)index;
            (void)coefficient;
        } else if constexpr (kTarget == Target::kNatural) {
            block[kNaturalOrder[index]] = static_cast<int16_t>(coefficient);
        } else {
            // flip is 0 or -1, and (c ^ -1) + 1 is -c, so 5 becomes -6 + 1 = -5 without a branch.
            int32_t flip = -static_cast<int32_t>((negate >> index) & 1);
            coefficient = (coefficient ^ flip) - flip;
            if constexpr (kTarget == Target::kInOrder) {
                block[index] = static_cast<int16_t>(coefficient);
            } else {
                block[map->offset[index]] = static_cast<int16_t>(coefficient);
            }
        }
    };
    int i = 1;
    while (i < 64) {
        int symbol;
        int length;
        if constexpr (kTarget != Target::kDcOnly) {
            // Up to two whole coefficients, and the end of the block after
            // them, with one look.
            if (bits < kPairHuffmanBits) TopUp(r, acc, bits, next);
            if (bits >= kPairHuffmanBits) {
                uint64_t entry = ac->pair[acc >> (64 - kPairHuffmanBits)];
                int advanced = static_cast<int>((entry >> 8) & 63);
                // An end of block is a code only where positions are left:
                // after position 63 the next bits are the next block's.
                if (entry != 0 && i + advanced + static_cast<int>((entry >> 6) & 1) <= 64) {
                    int used = static_cast<int>(entry & 15);
                    acc <<= used;
                    bits -= used;
                    // Both stores run whatever the count. A lone end of block writes 0 at position
                    // i, which the bound above keeps inside the block.
                    store(i + static_cast<int>((entry >> 14) & 15),
                          static_cast<int16_t>(entry >> 32));
                    store(i + static_cast<int>((entry >> 18) & 31),
                          static_cast<int16_t>(entry >> 48));
                    // Size 0 comes only from an entry without coefficients, so its bit is cleared.
                    if constexpr (kTarget == Target::kMapped)
                        sizes |=
                            ((1u << ((entry >> 24) & 15)) | (1u << ((entry >> 28) & 15))) & ~1u;
                    if constexpr (kTarget == Target::kInOrder) {
                        if (entry & (3u << 4)) zrl_pending = false;
                    }
                    i += advanced;
                    if (entry & (1u << 6)) break;
                    continue;
                }
            }
        }
        if constexpr (kTarget == Target::kDcOnly) {
            // Several whole coefficients passed with one look.
            if (bits < kSkipHuffmanBits) TopUp(r, acc, bits, next);
            if (bits >= kSkipHuffmanBits) {
                uint32_t entry = ac->skip[acc >> (64 - kSkipHuffmanBits)];
                int advanced = static_cast<int>((entry >> 4) & 127);
                // The total must stay below 64, so that an end of block in the entry still has a
                // position left. A sum of exactly 64 goes the slower way.
                if (entry != 0 && i + advanced < 64) {
                    int used = static_cast<int>(entry & 15);
                    acc <<= used;
                    bits -= used;
                    i += advanced;
                    if (entry & (1u << 11)) break;
                    continue;
                }
            }
        }
        // A whole coefficient needs at most kFastHuffmanBits bits, any other
        // code with its value bits at most 31.
        if (bits < kFastHuffmanBits) TopUp(r, acc, bits, next);
        if (bits >= kFastHuffmanBits) {
            int32_t whole = fast_ac[acc >> (64 - kFastHuffmanBits)];
            if ((whole & kWholeCoefficient) && i + ((whole >> 5) & 15) < 64) {
                int total = whole & 31;
                acc <<= total;
                bits -= total;
                i += (whole >> 5) & 15;
                if constexpr (kTarget == Target::kMapped) sizes |= 1u << ((whole >> 9) & 15);
                if constexpr (kTarget == Target::kInOrder) zrl_pending = false;
                store(i, whole >> 16);
                ++i;
                continue;
            }
        }
        // 31 is the longest code, 16 bits, plus the largest AC size, 15. With that many held, the
        // value bits below are present too.
        if (bits < 31) TopUp(r, acc, bits, next);
        if (bits >= 31) {
            uint32_t index = static_cast<uint32_t>(acc >> (64 - kFastHuffmanBits));
            // Looked up again because the first look may have lacked bits, or refused a run that
            // leaves the block.
            int32_t whole = fast_ac[index];
            if ((whole & kWholeCoefficient) && i + ((whole >> 5) & 15) < 64) {
                int total = whole & 31;
                acc <<= total;
                bits -= total;
                i += (whole >> 5) & 15;
                if constexpr (kTarget == Target::kMapped) sizes |= 1u << ((whole >> 9) & 15);
                if constexpr (kTarget == Target::kInOrder) zrl_pending = false;
                store(i, whole >> 16);
                ++i;
                continue;
            }
            // The packed entry has no separate code length, so the plain table supplies it and the
            // value bits are handled further down.
            if (whole & kWholeCoefficient) {  // a run past the block's end
                uint32_t entry = fast[index];
                length = static_cast<int>(entry >> 8);
                symbol = static_cast<int>(entry & 0xFF);
            } else if (whole != 0) {
                length = whole & 31;
                symbol = whole >> 16;
            } else {
                symbol = MatchLong(ac, acc, &length);
            }
            acc <<= length;
            bits -= length;
        } else {
            save();
            symbol = DecodeSymbolCareful(r, ac, false);
            if (symbol == kEntropyFailed) return false;
            load();
        }
        if (symbol < 0) {  // no code matched: nothing stored
            // The 16 bits are gone but the position stays; decoding goes on at the next bit until
            // the block or the input ends.
            noncanonical = true;
            continue;
        }
        size = symbol & 15;
        if (size == 0) {
            if (symbol == 0) break;
            if (symbol == 0xF0) {
                i += 16;
                zrl_pending = true;
                if (i >= 64) break;
            } else {
                // A run without a value other than a ZRL ends the block, as
                // libjpeg reads it.
                noncanonical = true;
                break;
            }
            continue;
        }
        i += symbol >> 4;
        if (i >= 64) {
            // A run past the block's end: the value bits still follow, and
            // the value lands on the last position, as libjpeg reads it, so
            // that the next block starts where every other decoder starts it.
            noncanonical = true;
            i = 63;
        }
        int32_t coefficient;
        if constexpr (kTarget == Target::kDcOnly) {
            // The value bits are passed, not read.
            if (bits >= size) {
                acc <<= size;
                bits -= size;
                ++i;
                continue;
            }
        }
        if (bits >= size) {
            coefficient = Extend(static_cast<uint32_t>(acc >> (64 - size)), size);
            acc <<= size;
            bits -= size;
        } else {
            save();
            if (!ReceiveExtend(r, size, &coefficient)) return false;
            load();
        }
        sizes |= 1u << size;
        zrl_pending = false;
        store(i, coefficient);
        ++i;
    }
    // The flag is set but not cleared here, so it gathers over all blocks decoded with this
    // reader, as ac_sizes does for mapped blocks.
    if (kTarget == Target::kInOrder && (zrl_pending || noncanonical)) r->noncanonical = true;
    if (kTarget == Target::kMapped) r->ac_sizes |= sizes;
    // Unread bits belong to the next block and stay in the record.
    save();
    return true;
}

}  // namespace

bool DecodeBlock(EntropyReader* r, const FastHuffman* dc, const FastHuffman* ac, int k,
                 int16_t* block, const BlockMap* map) {
    // One template instance per kind of map keeps the choice of order and sign out of the
    // coefficient loop. in_order may be set only where offset[i] == i, since that path does not
    // read the offsets.
    if (map == nullptr) return DecodeBlockAs<Target::kNatural>(r, dc, ac, k, block, map);
    if (map->in_order) return DecodeBlockAs<Target::kInOrder>(r, dc, ac, k, block, map);
    return DecodeBlockAs<Target::kMapped>(r, dc, ac, k, block, map);
}

bool DecodeBlockDc(EntropyReader* r, const FastHuffman* dc, const FastHuffman* ac, int k,
                   int16_t* block) {
    // The AC codes are still decoded to find where the next block starts, but only block[0] is
    // written.
    return DecodeBlockAs<Target::kDcOnly>(r, dc, ac, k, block, nullptr);
}
