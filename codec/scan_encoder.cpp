// Re-encoding of coefficient planes into a baseline scan (portable engine):
// the statistics pass, the table rebuild and the output pass.
#include "codec/scan_encoder.h"

#include "base/checked_writer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const uint8_t kRebuildTemplate[16] = {0, 2, 1, 2, 4, 4, 3, 3, 8, 5, 2, 0, 5, 40, 6, 170};

namespace {

constexpr int32_t kOutputBuffer = 64 * 1024;
constexpr int32_t kBlockRoom = 1024;  // more than one block can ever need

// Codes of one slot ready for writing: the code in the low `length` bits.
// (length << 16) | code for each symbol.
struct EncodeTable {
    uint32_t entry[256];
};

void MakeEncodeTable(const HuffmanSlot& slot, EncodeTable* table) {
    for (int s = 0; s < 256; ++s) {
        uint32_t length = slot.encoding[s].length;
        if (length > 16) length = 16;
        uint32_t code = length == 0 ? 0 : slot.encoding[s].code & ((1u << length) - 1);
        table->entry[s] = (length << 16) | code;
    }
}

// Bits wait in the low end of acc, 64 - free of them; whole 64-bit words go
// out at once, with 0x00 after every 0xFF byte.
struct BitWriter {
    uint64_t acc;
    int free;
    uint8_t* out;
};

inline void PutByte(BitWriter& w, uint8_t byte) {
    *w.out++ = byte;
    if (byte == 0xFF) *w.out++ = 0;
}

inline void EmitWord(BitWriter& w, uint64_t word) {
    uint64_t ones = word & (word >> 1) & 0x7F7F7F7F7F7F7F7FULL;
    ones &= ones >> 2;
    ones &= ones >> 4;
    if ((ones & 0x0101010101010101ULL) == 0) {
        uint64_t big = __builtin_bswap64(word);
        std::memcpy(w.out, &big, 8);
        w.out += 8;
    } else {
        for (int shift = 56; shift >= 0; shift -= 8)
            PutByte(w, static_cast<uint8_t>(word >> shift));
    }
}

// length 0 to 32; value has no bits above length.
inline void PutBits(BitWriter& w, uint32_t value, int length) {
    if (length < w.free) {
        w.acc = (w.acc << length) | value;
        w.free -= length;
        return;
    }
    int over = length - w.free;
    uint64_t word = w.acc << w.free;  // free <= length <= 32 here
    EmitWord(w, word | (static_cast<uint64_t>(value) >> over));
    w.acc = value;  // the bits above `over` leave through the top later
    w.free = 64 - over;
}

// Writes the waiting bits, the last byte completed with 1 bits.
inline void FlushBits(BitWriter& w) {
    int bits = 64 - w.free;
    while (bits >= 8) {
        bits -= 8;
        PutByte(w, static_cast<uint8_t>(w.acc >> bits));
    }
    if (bits > 0) {
        int pad = 8 - bits;
        PutByte(w, static_cast<uint8_t>((w.acc << pad) | ((1u << pad) - 1)));
    }
    w.acc = 0;
    w.free = 64;
}

inline int SignificantBits(uint32_t magnitude) {
    return magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
}

// The set of non-zero coefficients of a block stored in zig-zag order.
inline uint64_t NonzeroMask(const int16_t* zz) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t zero_mask = 0;
    for (int part = 0; part < 4; ++part) {
        __m128i a = _mm_cmpeq_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + part * 16)), zero);
        __m128i b = _mm_cmpeq_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + part * 16 + 8)), zero);
        uint64_t bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
        zero_mask |= bits << (part * 16);
    }
    return ~zero_mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(zz[i] != 0) << i;
    return mask;
#endif
}

struct Walk {
    const int16_t* plane;
    int64_t per_row;  // blocks
    int dc_slot;
    int ac_slot;
};

// The coded bits of a stripe of MCU rows, before byte stuffing: 64-bit
// words, most significant bit first, so that a stripe can be joined at any
// bit offset after the one before it.
struct RawWriter {
    uint64_t acc;
    int free;
    uint64_t* out;
};

inline void PutBits(RawWriter& w, uint32_t value, int length) {
    if (length < w.free) {
        w.acc = (w.acc << length) | value;
        w.free -= length;
        return;
    }
    int over = length - w.free;
    *w.out++ = (w.acc << w.free) | (static_cast<uint64_t>(value) >> over);
    w.acc = value;
    w.free = 64 - over;
}

template <typename Writer>
inline void PutSymbol(Writer& w, const EncodeTable& table, int symbol) {
    uint32_t entry = table.entry[symbol];
    PutBits(w, entry & 0xFFFF, static_cast<int>(entry >> 16));
}

// The DC difference as decoders add it to their prediction, modulo 2^16 as
// they keep the values: a damaged scan's DC values are wrapped sums of its
// differences, so two of them can lie more than 15 bits apart in the new
// order of the blocks while their wrapped difference does not.
inline int32_t DcDifference(int32_t value, int32_t pred) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value - pred)));
}

template <typename Writer>
void EncodeBlock(const int16_t* zz, uint64_t nonzero, int32_t* pred, const EncodeTable& dc,
                 const EncodeTable& ac, Writer& writer) {
    // A local copy: the byte stores through out could otherwise alias it.
    Writer w = writer;
    int32_t diff = DcDifference(zz[0], *pred);
    *pred = zz[0];
    uint32_t magnitude = static_cast<uint32_t>(diff < 0 ? -diff : diff);
    int size = SignificantBits(magnitude);
    uint32_t bits = static_cast<uint32_t>(diff < 0 ? diff - 1 : diff) & ((1u << size) - 1);
    PutSymbol(w, dc, size);
    if (size) PutBits(w, bits, size);

    // Sizes and value bits of all 64 coefficients at once, so that the loop
    // below only looks them up.
    alignas(16) uint16_t sizes[64];
    alignas(16) uint16_t values[64];
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(126);
    for (int part = 0; part < 8; ++part) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + part * 8));
        __m128i sign = _mm_srai_epi16(v, 15);
        __m128i magnitude16 = _mm_sub_epi16(_mm_xor_si128(v, sign), sign);
        _mm_store_si128(reinterpret_cast<__m128i*>(values + part * 8), _mm_add_epi16(v, sign));
        // The float exponent of the magnitude is its bit count + 126.
        __m128i low = _mm_srli_epi32(
            _mm_castps_si128(_mm_cvtepi32_ps(_mm_unpacklo_epi16(magnitude16, zero))), 23);
        __m128i high = _mm_srli_epi32(
            _mm_castps_si128(_mm_cvtepi32_ps(_mm_unpackhi_epi16(magnitude16, zero))), 23);
        _mm_store_si128(reinterpret_cast<__m128i*>(sizes + part * 8),
                        _mm_subs_epu16(_mm_packs_epi32(low, high), bias));
    }
#else
    for (int j = 0; j < 64; ++j) {
        int32_t value = zz[j];
        int32_t sign = value >> 31;
        sizes[j] =
            static_cast<uint16_t>(SignificantBits(static_cast<uint32_t>((value ^ sign) - sign)));
        values[j] = static_cast<uint16_t>(value + sign);
    }
#endif
    uint64_t rest = nonzero & ~1ULL;
    int i = 1;
    while (rest != 0) {
        int position = __builtin_ctzll(rest);
        rest &= rest - 1;
        int run = position - i;
        while (run > 15) {
            PutSymbol(w, ac, 0xF0);
            run -= 16;
        }
        size = sizes[position];
        uint32_t entry = ac.entry[run * 16 + size];
        uint32_t value_bits = values[position] & ((1u << size) - 1);
        PutBits(w, ((entry & 0xFFFF) << size) | value_bits, static_cast<int>(entry >> 16) + size);
        i = position + 1;
    }
    if (i < 64) PutSymbol(w, ac, 0);
    writer = w;
}

void CountBlockInto(const int16_t zz[64], uint64_t nonzero, int32_t* pred, int32_t* dc,
                    int32_t* ac) {
    int32_t diff = DcDifference(zz[0], *pred);
    *pred = zz[0];
    dc[SignificantBits(static_cast<uint32_t>(diff < 0 ? -diff : diff))]++;
    uint64_t rest = nonzero & ~1ULL;
    int i = 1;
    while (rest != 0) {
        int position = __builtin_ctzll(rest);
        rest &= rest - 1;
        int run = position - i;
        while (run > 15) {
            ac[0xF0]++;
            run -= 16;
        }
        int32_t value = zz[position];
        ac[run * 16 + SignificantBits(static_cast<uint32_t>(value < 0 ? -value : value))]++;
        i = position + 1;
    }
    if (i < 64) ac[0]++;
}

bool RebuildSlot(JpegFile* file, int index) {
    HuffmanSlot& slot = file->huffman[index];
    bool complete = true;
    for (int s = 0; s < 256; ++s) {
        if (slot.frequencies[s].count > 0 && slot.encoding[s].length == 0) complete = false;
    }
    if (complete) return true;
    SymbolFrequency sorted[256];
    std::memcpy(sorted, slot.frequencies, sizeof sorted);
    std::stable_sort(sorted, sorted + 256, [](const SymbolFrequency& a, const SymbolFrequency& b) {
        return a.count > b.count;
    });
    int used = 0;
    uint8_t symbols[256];
    while (used < 256 && sorted[used].count > 0) {
        symbols[used] = static_cast<uint8_t>(sorted[used].symbol);
        ++used;
    }
    uint8_t counts[16];
    int left = used;
    for (int length = 0; length < 16; ++length) {
        int n = std::min<int>(kRebuildTemplate[length], left);
        counts[length] = static_cast<uint8_t>(n);
        left -= n;
    }
    int given = used - left;
    std::memcpy(slot.bits, counts, 16);
    std::memset(slot.values, 0, sizeof slot.values);
    std::memcpy(slot.values, symbols, static_cast<size_t>(given));
    slot.value_count = given;
    return BuildHuffmanLookup(file, index, slot.bits, slot.values);
}

// True when every entry that a window can reach was written by the build, so
// that every symbol the decoder can return has a code.
bool LookupCoversWindows(const HuffmanSlot& slot) {
    uint32_t code = 0;
    uint32_t mask = 1;
    int64_t p = 0;
    for (int length = 1; length <= 16 && p < 1024; ++length) {
        uint32_t n = slot.bits[length - 1];
        bool longer = false;
        for (int l = length; l <= 16; ++l) longer = longer || slot.bits[l - 1] != 0;
        if (!longer) break;
        p += n;
        if (p > 1024) p = 1024;
        uint32_t low = mask & (code + n);
        if (low <= mask) p += mask - low + 1;
        if (p > 1024) p = 1024;
        uint32_t d = mask - low;
        if (d > 0) {
            uint32_t e = 1;
            while (e <= d / 2) e *= 2;
            mask = 4 * e - 1;
        } else {
            mask = 1;
        }
        code = (code + n) * 2;
    }
    for (const LookupWindow& window : slot.windows) {
        if (window.first < 0 || static_cast<int64_t>(window.first) + window.mask >= p) return false;
    }
    return p > 0;
}

// Whether the AC symbols that the output pass will write provably all have
// codes, so that counting them cannot change any table.
bool AcSymbolsCovered(const JpegFile* file, int count, const ScanComponent components[4],
                      const ScanFacts* facts) {
    if (facts == nullptr) return false;
    for (int k = 0; k < count; ++k) {
        const HuffmanSlot& slot = file->huffman[components[k].ac_slot];
        // Every symbol that some run before a coefficient of a met size needs.
        uint32_t sizes = facts->transposed ? facts->ac_sizes : 0xFFFE;
        bool every = slot.encoding[0].length != 0 && slot.encoding[0xF0].length != 0;
        for (int size = 1; size < 16 && every; ++size) {
            if (!(sizes & (1u << size))) continue;
            for (int run = 0; run < 16 && every; ++run)
                every = slot.encoding[run * 16 + size].length != 0;
        }
        if (every) continue;
        // Without transposition a canonically coded scan is written again
        // with exactly the symbols that were decoded.
        if (facts->transposed || facts->noncanonical || !LookupCoversWindows(slot)) return false;
    }
    return true;
}

// --- The output pass over stripes of MCU rows ----------------------------
//
// Stripes are coded side by side on the processor's cores, each into its
// own unstuffed bit string from the DC predictions and restart count at its
// first MCU; the calling thread joins them in order, at whatever bit offset
// the stripe before left, with the byte stuffing, the padding and the RSTn
// markers at restarts done there, so the bytes are those of one pass from
// the first MCU to the last.

constexpr int kMaxEncodeThreads = 8;
constexpr int kStripesPerThread = 8;

// Whether the stripes may be coded on threads of their own. The fuzz build's
// comparison tracing records every compare in tables that all threads share,
// so there coder threads fight over the same cache lines at each compare (a
// camera file's transforms took eight times the processor time of one
// thread): that build codes the same stripes, joined the same way, on the
// calling thread.
#if defined(VISTARIUM_CODER_ON_CALLING_THREAD)
constexpr bool kCoderThreads = false;
#else
constexpr bool kCoderThreads = true;
#endif
constexpr size_t kRawBlockRoom = kBlockRoom / 8;  // words one block can need

// Where the join stops inside a stripe's bits.
struct StripeEvent {
    uint64_t bit;  // bits of the stripe before the event
    bool restart;  // a restart (padding and RSTn) here, else the end of a row
};

struct Stripe {
    int32_t first_row;
    int32_t end_row;
    uint64_t* words;  // owned
    size_t capacity;  // words
    uint64_t bits;
    StripeEvent* events;  // owned; one per row end and per restart
    size_t event_count;
    size_t event_capacity;
    bool failed;             // memory was short
    std::atomic<int> state;  // 0 waiting, 1 taken, 2 done
};

struct StripeJob {
    const JpegFile* file;
    int count;
    const ScanComponent* components;
    const Walk* walks;
    const EncodeTable* tables;
    Stripe* stripes;
    int stripe_count;
    std::atomic<int> next;
    std::atomic<bool> stop;
    std::mutex lock;
    std::condition_variable finished;
    // The coders stay at most `ahead` stripes in front of the join, so that
    // the coded stripes waiting in memory stay a few, not the whole scan.
    int joined;  // under lock
    int ahead;
    std::condition_variable progressed;
};

bool GrowWords(Stripe* stripe, size_t used) {
    if (used + kRawBlockRoom + 1 <= stripe->capacity) return true;
    size_t capacity = std::max(stripe->capacity * 2, used + kRawBlockRoom + 1 + 4096);
    void* grown = std::realloc(stripe->words, capacity * sizeof(uint64_t));
    if (grown == nullptr) return false;
    stripe->words = static_cast<uint64_t*>(grown);
    stripe->capacity = capacity;
    return true;
}

bool AddEvent(Stripe* stripe, uint64_t bit, bool restart) {
    if (stripe->event_count == stripe->event_capacity) {
        size_t capacity = stripe->event_capacity * 2 + 64;
        void* grown = std::realloc(stripe->events, capacity * sizeof(StripeEvent));
        if (grown == nullptr) return false;
        stripe->events = static_cast<StripeEvent*>(grown);
        stripe->event_capacity = capacity;
    }
    stripe->events[stripe->event_count++] = {bit, restart};
    return true;
}

// Codes the rows of one stripe, in the state the one pass would have at its
// first MCU.
void EncodeStripe(const StripeJob& job, Stripe* stripe) {
    const JpegFile* file = job.file;
    int32_t pred[4] = {0, 0, 0, 0};
    int64_t first_mcu = static_cast<int64_t>(stripe->first_row) * file->mcus_per_row;
    int32_t interval = file->restart_interval;
    int32_t restart_counter = 0;
    if (interval > 0) {
        restart_counter = static_cast<int32_t>(first_mcu % interval);
        if (first_mcu > 0 && restart_counter == 0) restart_counter = interval;
    }
    if (first_mcu > 0) {
        // The prediction of each component: the DC of its last block in the
        // MCU before (a restart right here clears them again below).
        int32_t row = stripe->first_row - 1;
        int32_t column = file->mcus_per_row - 1;
        for (int k = 0; k < job.count; ++k) {
            const Walk& walk = job.walks[k];
            const ScanComponent& component = job.components[k];
            int64_t by = static_cast<int64_t>(row) * component.v + component.v - 1;
            int64_t bx = static_cast<int64_t>(column) * component.h + component.h - 1;
            pred[k] = walk.plane[(by * walk.per_row + bx) * 64];
        }
    }
    RawWriter writer = {0, 64, nullptr};
    auto bits_now = [&] {
        return static_cast<uint64_t>(writer.out - stripe->words) * 64 + (64 - writer.free);
    };
    if (!GrowWords(stripe, 0)) {
        stripe->failed = true;
        return;
    }
    writer.out = stripe->words;
    for (int32_t row = stripe->first_row; row < stripe->end_row; ++row) {
        if (job.stop.load(std::memory_order_relaxed)) return;
        for (int32_t column = 0; column < file->mcus_per_row; ++column) {
            if (interval > 0 && restart_counter == interval) {
                restart_counter = 0;
                if (!AddEvent(stripe, bits_now(), true)) {
                    stripe->failed = true;
                    return;
                }
                for (int i = 0; i < 4; ++i) pred[i] = 0;
            }
            for (int k = 0; k < job.count; ++k) {
                const Walk& walk = job.walks[k];
                const ScanComponent& component = job.components[k];
                for (int v = 0; v < component.v; ++v) {
                    int64_t by = static_cast<int64_t>(row) * component.v + v;
                    const int16_t* line = walk.plane + by * walk.per_row * 64;
                    for (int h = 0; h < component.h; ++h) {
                        int64_t bx = static_cast<int64_t>(column) * component.h + h;
                        const int16_t* zz = line + bx * 64;
                        size_t now = static_cast<size_t>(writer.out - stripe->words);
                        if (!GrowWords(stripe, now)) {
                            stripe->failed = true;
                            return;
                        }
                        writer.out = stripe->words + now;
                        EncodeBlock(zz, NonzeroMask(zz), &pred[k], job.tables[walk.dc_slot],
                                    job.tables[walk.ac_slot], writer);
                    }
                }
            }
            ++restart_counter;
        }
        if (!AddEvent(stripe, bits_now(), false)) {
            stripe->failed = true;
            return;
        }
    }
    stripe->bits = bits_now();
    // The waiting bits, at the top of one more word; one zero word after it
    // lets the join read 64 bits from any position.
    size_t now = static_cast<size_t>(writer.out - stripe->words);
    stripe->words[now] = writer.free == 64 ? 0 : writer.acc << writer.free;
    stripe->words[now + 1] = 0;
}

// Takes the next stripe nobody has taken; false when all are taken.
bool TakeStripe(StripeJob* job, int* index) {
    for (;;) {
        int i = job->next.load();
        if (i >= job->stripe_count) return false;
        if (job->next.compare_exchange_weak(i, i + 1)) {
            job->stripes[i].state.store(1);
            *index = i;
            return true;
        }
    }
}

void FinishStripe(StripeJob* job, Stripe* stripe) {
    {
        std::lock_guard<std::mutex> hold(job->lock);
        stripe->state.store(2);
    }
    job->finished.notify_all();
}

// Waits until the next stripe is near enough to the join (or none is left).
void WaitForRoom(StripeJob* job) {
    std::unique_lock<std::mutex> hold(job->lock);
    job->progressed.wait(hold, [&] {
        int next = job->next.load();
        return job->stop.load() || next >= job->stripe_count || next < job->joined + job->ahead;
    });
}

void EncodeWorker(StripeJob* job) {
    int index;
    for (;;) {
        WaitForRoom(job);
        if (job->stop.load() || !TakeStripe(job, &index)) break;
        EncodeStripe(*job, &job->stripes[index]);
        FinishStripe(job, &job->stripes[index]);
    }
}

// Appends bits [from, to) of a stripe to the stuffed output.
void JoinBits(BitWriter& w, const uint64_t* words, uint64_t from, uint64_t to) {
    while (from < to) {
        size_t index = static_cast<size_t>(from / 64);
        int offset = static_cast<int>(from % 64);
        uint64_t window = offset == 0
                              ? words[index]
                              : (words[index] << offset) | (words[index + 1] >> (64 - offset));
        uint64_t left = to - from;
        int take = left < 32 ? static_cast<int>(left) : 32;
        PutBits(w, static_cast<uint32_t>(window >> (64 - take)), take);
        from += static_cast<uint64_t>(take);
    }
}

int EncodeThreads(const JpegFile* file) {
    unsigned cores = std::thread::hardware_concurrency();
    int threads = cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxEncodeThreads));
    // Small pictures are not worth a thread.
    int64_t mcus = static_cast<int64_t>(file->mcus_per_row) * file->mcu_rows;
    if (mcus < 4096) threads = 1;
    return threads;
}

// The output pass. False when the progress callback stops it (code 19),
// memory is short (code 1) or a write fails (no code: the caller's).
bool EncodeOutput(JpegFile* file, CheckedWriter* out, int count, const ScanComponent components[4],
                  const Walk walks[4], const EncodeTable* tables) {
    int threads = EncodeThreads(file);
    int stripe_count =
        std::min<int>(file->mcu_rows, threads == 1 ? 1 : threads * kStripesPerThread);
    if (stripe_count < 1) stripe_count = 1;
    Stripe* stripes = new (std::nothrow) Stripe[stripe_count];
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(kOutputBuffer));
    if (stripes == nullptr || buffer == nullptr) {
        delete[] stripes;
        std::free(buffer);
        file->error = OutOfMemory;
        return false;
    }
    for (int i = 0; i < stripe_count; ++i) {
        Stripe& stripe = stripes[i];
        stripe.first_row =
            static_cast<int32_t>(static_cast<int64_t>(file->mcu_rows) * i / stripe_count);
        stripe.end_row =
            static_cast<int32_t>(static_cast<int64_t>(file->mcu_rows) * (i + 1) / stripe_count);
        stripe.words = nullptr;
        stripe.capacity = 0;
        stripe.bits = 0;
        stripe.events = nullptr;
        stripe.event_count = 0;
        stripe.event_capacity = 0;
        stripe.failed = false;
        stripe.state.store(0);
    }
    StripeJob job;
    job.file = file;
    job.count = count;
    job.components = components;
    job.walks = walks;
    job.tables = tables;
    job.stripes = stripes;
    job.stripe_count = stripe_count;
    job.next.store(0);
    job.stop.store(false);
    job.joined = 0;
    job.ahead = threads + 2;
    // The calling thread joins; the others code. Without threads (none could
    // be started, or one core) the calling thread codes each stripe itself.
    std::vector<std::thread> workers;
    for (int t = 0; t < threads && threads > 1 && kCoderThreads; ++t) {
        try {
            workers.emplace_back(EncodeWorker, &job);
        } catch (const std::system_error&) {
            break;
        }
    }

    BitWriter writer = {0, 64, buffer};
    int restart_number = 0;
    int32_t row = 0;
    bool ok = true;
    bool written = true;
    auto drain = [&] {
        size_t size = static_cast<size_t>(writer.out - buffer);
        if (!WriteChecked(out, buffer, size)) written = false;
        writer.out = buffer;
    };
    for (int i = 0; i < stripe_count && ok; ++i) {
        Stripe& stripe = stripes[i];
        int index;
        if (stripe.state.load() == 0 && TakeStripe(&job, &index)) {
            EncodeStripe(job, &stripes[index]);
            FinishStripe(&job, &stripes[index]);
        }
        {
            std::unique_lock<std::mutex> hold(job.lock);
            job.finished.wait(hold, [&] { return stripe.state.load() == 2; });
        }
        if (stripe.failed) {
            file->error = OutOfMemory;
            ok = false;
            break;
        }
        uint64_t at = 0;
        for (size_t e = 0; e < stripe.event_count && ok; ++e) {
            const StripeEvent& event = stripe.events[e];
            // Each piece in parts that fit the buffer.
            while (at < event.bit) {
                if (writer.out - buffer > kOutputBuffer - kBlockRoom) drain();
                uint64_t to = std::min<uint64_t>(event.bit, at + 64 * 32);
                JoinBits(writer, stripe.words, at, to);
                at = to;
            }
            if (event.restart) {
                if (writer.out - buffer > kOutputBuffer - kBlockRoom) drain();
                FlushBits(writer);
                *writer.out++ = 0xFF;
                *writer.out++ = static_cast<uint8_t>(0xD0 + restart_number);
                restart_number = (restart_number + 1) & 7;
                continue;
            }
            if (file->progress != nullptr &&
                !file->progress(
                    file->progress_user, 1,
                    static_cast<int>(static_cast<int64_t>(row) * 100 / file->mcu_rows))) {
                file->error = Cancelled;
                ok = false;
            }
            ++row;
        }
        while (ok && at < stripe.bits) {
            if (writer.out - buffer > kOutputBuffer - kBlockRoom) drain();
            uint64_t to = std::min<uint64_t>(stripe.bits, at + 64 * 32);
            JoinBits(writer, stripe.words, at, to);
            at = to;
        }
        std::free(stripe.words);
        stripe.words = nullptr;
        {
            std::lock_guard<std::mutex> hold(job.lock);
            job.joined = i + 1;
        }
        job.progressed.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(job.lock);
        job.stop.store(true);
    }
    job.progressed.notify_all();
    for (std::thread& worker : workers) worker.join();
    if (ok) FlushBits(writer);
    drain();
    for (int i = 0; i < stripe_count; ++i) {
        std::free(stripes[i].words);
        std::free(stripes[i].events);
    }
    delete[] stripes;
    std::free(buffer);
    return ok && written;
}

// --- The statistics pass over stripes of MCU rows --------------------------

struct CountJob {
    const JpegFile* file;
    int count;
    const ScanComponent* components;
    const Walk* walks;
    const ScanFacts* facts;
    bool count_ac;
};

// Symbol counts of one stripe, per slot, from the DC predictions the one
// pass has at its first MCU (as the output pass's stripes start).
void CountStripe(const CountJob& job, int32_t first_row, int32_t end_row, int32_t (*counts)[256]) {
    const JpegFile* file = job.file;
    int64_t first_mcu = static_cast<int64_t>(first_row) * file->mcus_per_row;
    int32_t interval = file->restart_interval;
    int32_t restart_counter = 0;
    if (interval > 0) {
        restart_counter = static_cast<int32_t>(first_mcu % interval);
        if (first_mcu > 0 && restart_counter == 0) restart_counter = interval;
    }
    auto dc_of = [&](int k, int64_t by, int64_t bx) {
        const Walk& walk = job.walks[k];
        const int16_t* values = job.facts != nullptr ? job.facts->dc[k] : nullptr;
        return values ? values[by * walk.per_row + bx] : walk.plane[(by * walk.per_row + bx) * 64];
    };
    int32_t pred[4] = {0, 0, 0, 0};
    if (first_mcu > 0) {
        for (int k = 0; k < job.count; ++k) {
            const ScanComponent& component = job.components[k];
            pred[k] = dc_of(k, static_cast<int64_t>(first_row) * component.v - 1,
                            static_cast<int64_t>(file->mcus_per_row) * component.h - 1);
        }
    }
    for (int32_t row = first_row; row < end_row; ++row) {
        for (int32_t column = 0; column < file->mcus_per_row; ++column) {
            if (interval > 0 && restart_counter == interval) {
                restart_counter = 0;
                for (int i = 0; i < 4; ++i) pred[i] = 0;
            }
            for (int k = 0; k < job.count; ++k) {
                const Walk& walk = job.walks[k];
                const ScanComponent& component = job.components[k];
                int32_t* dc = counts[walk.dc_slot];
                for (int v = 0; v < component.v; ++v) {
                    int64_t by = static_cast<int64_t>(row) * component.v + v;
                    const int16_t* line = walk.plane + by * walk.per_row * 64;
                    for (int h = 0; h < component.h; ++h) {
                        int64_t bx = static_cast<int64_t>(column) * component.h + h;
                        if (!job.count_ac) {
                            int32_t value = dc_of(k, by, bx);
                            int32_t diff = DcDifference(value, pred[k]);
                            pred[k] = value;
                            dc[SignificantBits(static_cast<uint32_t>(diff < 0 ? -diff : diff))]++;
                            continue;
                        }
                        const int16_t* zz = line + bx * 64;
                        CountBlockInto(zz, NonzeroMask(zz), &pred[k], dc, counts[walk.ac_slot]);
                    }
                }
            }
            ++restart_counter;
        }
    }
}

// The statistics pass: stripes counted side by side, the counts added up
// (a sum, so the same whatever the split).
void CountSymbols(JpegFile* file, int count, const ScanComponent components[4], const Walk walks[4],
                  const ScanFacts* facts, bool count_ac) {
    CountJob job = {file, count, components, walks, facts, count_ac};
    int threads = EncodeThreads(file);
    if (threads > file->mcu_rows) threads = file->mcu_rows < 1 ? 1 : file->mcu_rows;
    std::vector<int32_t> counts(static_cast<size_t>(threads) * 8 * 256, 0);
    auto counts_of = [&](int t) {
        return reinterpret_cast<int32_t(*)[256]>(counts.data() + static_cast<size_t>(t) * 8 * 256);
    };
    auto rows_of = [&](int t, int32_t* first, int32_t* end) {
        *first = static_cast<int32_t>(static_cast<int64_t>(file->mcu_rows) * t / threads);
        *end = static_cast<int32_t>(static_cast<int64_t>(file->mcu_rows) * (t + 1) / threads);
    };
    std::vector<std::thread> workers;
    std::vector<bool> started(static_cast<size_t>(threads), false);
    for (int t = 1; t < threads && kCoderThreads; ++t) {
        int32_t first, end;
        rows_of(t, &first, &end);
        try {
            workers.emplace_back(
                [&job, first, end, slots = counts_of(t)] { CountStripe(job, first, end, slots); });
            started[static_cast<size_t>(t)] = true;
        } catch (const std::system_error&) {
            break;
        }
    }
    for (int t = 0; t < threads; ++t) {
        if (t > 0 && started[static_cast<size_t>(t)]) continue;
        int32_t first, end;
        rows_of(t, &first, &end);
        CountStripe(job, first, end, counts_of(t));
    }
    for (std::thread& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) {
        int32_t(*slots)[256] = counts_of(t);
        for (int index = 0; index < 8; ++index) {
            for (int symbol = 0; symbol < 256; ++symbol)
                file->huffman[index].frequencies[symbol].count += slots[index][symbol];
        }
    }
}

}  // namespace

bool RebuildHuffmanTables(JpegFile* file) {
    for (int index = 0; index < 8; ++index) {
        if (file->huffman[index].present && !RebuildSlot(file, index)) {
            file->error = OutOfMemory;
            return false;
        }
    }
    return true;
}

bool EncodeScan(JpegFile* file, CheckedWriter* out, EncodePass pass, int count,
                const ScanComponent components[4], CoefficientPlane const planes[4],
                const ScanFacts* facts) {
    bool output = pass == kOutputPass;
    bool count_ac = !output && !AcSymbolsCovered(file, count, components, facts);
    for (int i = 0; i < 4; ++i) file->dc_pred[i] = 0;
    if (!output) {
        for (HuffmanSlot& slot : file->huffman) {
            if (!slot.present) continue;
            for (int s = 0; s < 256; ++s) slot.frequencies[s] = {0, s};
        }
    }
    Walk walks[4];
    for (int k = 0; k < count; ++k) {
        walks[k].plane = planes[k];
        walks[k].per_row = PlaneBlocksPerRow(file, components[k]);
        walks[k].dc_slot = components[k].dc_slot;
        walks[k].ac_slot = components[k].ac_slot;
    }
    if (output) {
        // Slots are at most 0-3 (AC) and 4-7 (DC) here: DecodeScan checked them.
        EncodeTable* tables = static_cast<EncodeTable*>(std::malloc(sizeof(EncodeTable) * 8));
        if (tables == nullptr) {
            file->error = OutOfMemory;
            return false;
        }
        for (int index = 0; index < 8; ++index)
            MakeEncodeTable(file->huffman[index], &tables[index]);
        bool ok = EncodeOutput(file, out, count, components, walks, tables);
        std::free(tables);
        return ok;
    }

    CountSymbols(file, count, components, walks, facts, count_ac);
    // A wrapped DC difference of -32768 needs 16 bits: no DC table may hold
    // a symbol above 15, so no decoder would read such a scan.
    for (int index = 4; index < 8; ++index) {
        if (file->huffman[index].present && file->huffman[index].frequencies[16].count > 0) {
            file->error = InvalidValue;
            return false;
        }
    }
    return RebuildHuffmanTables(file);
}
