// Fuzz target of the fast Huffman decoder alone (portable engine, Linux
// only): an AC table built from the input's first bytes, the standard DC
// table, and blocks decoded from the rest with restarts in between.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "codec/entropy_codec.h"
#include "codec/huffman_decoder.h"
#include "codec/jpeg_file.h"

namespace {

// The luminance DC table of ISO/IEC 10918-1 Annex K.
const uint8_t kDcCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1};
const uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size <= 16) return 0;
    JpegFile* file = CreateJpegFile();
    if (!file) return 0;
    // At most 112 codes; the counts may over-subscribe the code space, which
    // the lookup must survive even though the reader refuses such tables.
    uint8_t counts[16];
    uint8_t symbols[256] = {};
    for (int i = 0; i < 16; ++i) counts[i] = data[i] % 8;
    for (size_t i = 0; i < size && i < 256; ++i) symbols[i] = data[i];
    if (BuildHuffmanLookup(file, 4, kDcCounts, kDcSymbols) &&
        BuildHuffmanLookup(file, 0, counts, symbols)) {
        FastHuffman dc;
        FastHuffman ac;
        if (BuildFastHuffman(&file->huffman[4], &dc) && BuildFastHuffman(&file->huffman[0], &ac)) {
            EntropyReader reader;
            EntropyReaderInitMemory(&reader, data + 16, static_cast<int64_t>(size - 16), 16,
                                    file->dc_pred);
            for (int b = 0; b < 4096; ++b) {
                int16_t block[64] = {};
                if (b % 7 == 6) EntropyRestart(&reader);
                if (!DecodeBlock(&reader, &dc, &ac, b % 3, block, nullptr)) break;
                int64_t position = EntropyPosition(&reader);
                FUZZ_CHECK(position >= 16 && position <= static_cast<int64_t>(size));
            }
            EntropyReaderRelease(&reader);
        }
    }
    DestroyJpegFile(file);
    return 0;
}
