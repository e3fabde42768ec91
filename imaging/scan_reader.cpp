// Buffered byte source, bit reader and fast Huffman tables for baseline
// scans (portable engine).
#include "imaging/scan_reader.h"

#include <cstdlib>
#include <cstring>

bool OpenByteSource(ByteSource* source, std::FILE* file) {
    source->file = file;
    source->buffer = static_cast<uint8_t*>(std::malloc(kByteSourceCapacity));
    source->next = source->end = source->buffer;
    source->at_end = false;
    return source->buffer != nullptr;
}

void CloseByteSource(ByteSource* source) {
    std::free(source->buffer);
    source->buffer = nullptr;
    source->next = source->end = nullptr;
}

bool RefillByteSource(ByteSource* source) {
    if (source->at_end || source->buffer == nullptr) return false;
    size_t got = std::fread(source->buffer, 1, kByteSourceCapacity, source->file);
    source->next = source->buffer;
    source->end = source->buffer + got;
    if (got == 0) source->at_end = true;
    return got != 0;
}

bool SkipSourceBytes(ByteSource* source, int64_t count) {
    while (count > 0) {
        if (source->next == source->end && !RefillByteSource(source)) return false;
        int64_t here = source->end - source->next;
        int64_t step = here < count ? here : count;
        source->next += step;
        count -= step;
    }
    return true;
}

bool BuildFastHuffmanTable(FastHuffmanTable* table, const uint8_t counts[16], const uint8_t* symbols, bool dc) {
    std::memset(table, 0, sizeof *table);
    int total = 0;
    for (int i = 0; i < 16; ++i) total += counts[i];
    if (total > 256) return false;
    std::memcpy(table->values, symbols, static_cast<size_t>(total));
    if (dc) {
        for (int i = 0; i < total; ++i)
            if (symbols[i] > 15) return false;
    }
    // Canonical codes (ISO/IEC 10918-1 annex C): codes of each length follow
    // the last code of the previous length plus one, doubled.
    int32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        int n = counts[length - 1];
        table->value_offset[length] = k - code;
        if (n > 0) {
            if (code + n > (int32_t{1} << length)) return false;  // the code space overflows
            for (int m = 0; m < n; ++m, ++k) {
                int32_t c = code + m;
                if (length <= kHuffmanFastBits) {
                    int spread = kHuffmanFastBits - length;
                    int first = c << spread;
                    for (int j = 0; j < (1 << spread); ++j)
                        table->fast[first + j] = static_cast<uint16_t>((length << 8) | symbols[k]);
                }
            }
            table->max_code[length] = code + n - 1;
        } else {
            table->max_code[length] = -1;
        }
        code = (code + n) << 1;
    }
    table->max_code[17] = 0x7FFFFFFF;
    if (!dc) {
        for (int prefix = 0; prefix < (1 << kHuffmanFastBits); ++prefix) {
            unsigned entry = table->fast[prefix];
            if (entry == 0) continue;
            int length = static_cast<int>(entry >> 8);
            int rs = static_cast<int>(entry & 255);
            int size = rs & 15;
            if (size == 0 || length + size > kHuffmanFastBits) continue;
            uint32_t magnitude = static_cast<uint32_t>(prefix >> (kHuffmanFastBits - length - size)) & ((1u << size) - 1);
            int32_t value = ExtendMagnitude(magnitude, size);
            table->fast_ac[prefix] = static_cast<int32_t>((static_cast<uint32_t>(value) << 16) |
                                                          static_cast<uint32_t>((rs >> 4) << 8) |
                                                          static_cast<uint32_t>(length + size));
        }
    }
    return true;
}

void StartScanBits(ScanBits* reader, ByteSource* source) {
    reader->bits = 0;
    reader->count = 0;
    reader->padding_bits = 0;
    reader->marker = 0;
    reader->ran_short = false;
    reader->next_restart = 0;
    reader->source = source;
}

void FillScanBits(ScanBits* reader) {
    ByteSource* source = reader->source;
    uint64_t bits = reader->bits;
    int count = reader->count;
    if (reader->marker == 0 && source->end - source->next >= 8) {
        // Fast path: whole bytes from the buffer until a 0xFF needs a look.
        const uint8_t* p = source->next;
        while (count <= 56 && *p != 0xFF) {
            bits |= static_cast<uint64_t>(*p++) << (56 - count);
            count += 8;
        }
        source->next = p;
        if (count > 56) {
            reader->bits = bits;
            reader->count = count;
            return;
        }
    }
    while (count <= 56) {
        int byte = 0;
        if (reader->marker == 0) {
            byte = ReadSourceByte(source);
            if (byte == 0xFF) {
                int next = ReadSourceByte(source);
                while (next == 0xFF) next = ReadSourceByte(source);  // fill bytes before a marker
                if (next == 0) {
                    byte = 0xFF;  // stuffed data byte
                } else {
                    reader->marker = next < 0 ? 0xD9 : next;  // the end of the file acts as EOI
                    byte = -1;
                }
            } else if (byte < 0) {
                reader->marker = 0xD9;
            }
        } else {
            byte = -1;
        }
        if (byte < 0) {
            // No more data in this scan: supply zero bits and note how many.
            if (count < reader->padding_bits) reader->ran_short = true;
            int real = count < reader->padding_bits ? 0 : count - reader->padding_bits;
            reader->padding_bits = count - real + (64 - count);
            reader->bits = bits;
            reader->count = 64;
            return;
        }
        bits |= static_cast<uint64_t>(byte) << (56 - count);
        count += 8;
    }
    reader->bits = bits;
    reader->count = count;
}

namespace {

// Passes over bytes up to the next marker and records its code.
void FindNextMarker(ScanBits* reader) {
    reader->marker = 0;
    while (reader->marker == 0) {
        int byte = ReadSourceByte(reader->source);
        if (byte < 0) {
            reader->marker = 0xD9;
            break;
        }
        if (byte != 0xFF) continue;
        int next = ReadSourceByte(reader->source);
        while (next == 0xFF) next = ReadSourceByte(reader->source);
        if (next < 0) reader->marker = 0xD9;
        else if (next != 0) reader->marker = next;
    }
}

}  // namespace

bool ReadRestartMarker(ScanBits* reader) {
    reader->bits = 0;
    reader->count = 0;
    reader->padding_bits = 0;
    reader->ran_short = false;
    if (reader->marker == 0) FindNextMarker(reader);
    // Resynchronise as the reference decoder does: a marker that is no
    // marker at all is passed over; a restart marker that lies one or two
    // behind the expected one is passed over too; one or two ahead is left
    // for later (this interval's data is missing); any other restart marker
    // is taken as the expected one.
    const int expected = reader->next_restart;
    for (;;) {
        int m = reader->marker;
        if (m < 0xC0) {
            FindNextMarker(reader);
            continue;
        }
        if (m < 0xD0 || m > 0xD7) return false;
        int n = m - 0xD0;
        if (n == ((expected + 1) & 7) || n == ((expected + 2) & 7)) {
            reader->next_restart = (expected + 1) & 7;
            return false;
        }
        if (n == ((expected - 1) & 7) || n == ((expected - 2) & 7)) {
            FindNextMarker(reader);
            continue;
        }
        reader->marker = 0;
        reader->next_restart = (expected + 1) & 7;
        return true;
    }
}
