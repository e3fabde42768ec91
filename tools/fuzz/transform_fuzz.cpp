// Fuzz target for the lossless transform (portable engine, Linux only): the
// input as a file, decoded, re-encoded and assembled for one of the five
// operations, and the fast Huffman decoder on the raw bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/entropy_codec.h"
#include "imaging/huffman_decoder.h"
#include "imaging/jpeg_transform.h"

namespace {

const TransformFlags kFlags[5] = {kMirrorX, kMirrorY, kRotateRight, kRotateHalf, kRotateLeft};

// Standard luminance tables of ISO/IEC 10918-1 Annex K.
const uint8_t kDcCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1};
const uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string in = "/tmp/vistarium-transform-fuzz-" + std::to_string(getpid()) + ".jpg";
    static const std::string out = in + ".out";
    std::FILE* file = std::fopen(in.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    JpegFile* jpeg = CreateJpegFile();
    if (!jpeg) return 0;
    bool ok = TransformJpeg(jpeg, in.c_str(), out.c_str(), kFlags[size % 5]);
    if (ok && jpeg->error != NoError) std::abort();

    // The decoder alone on the raw bytes, tables built from the first bytes.
    if (size > 16) {
        uint8_t counts[16];
        uint8_t symbols[256] = {};
        for (int i = 0; i < 16; ++i) counts[i] = data[i] % 8;  // at most 112 codes
        for (size_t i = 0; i < size && i < 256; ++i) symbols[i] = data[i];
        if (BuildHuffmanLookup(jpeg, 4, kDcCounts, kDcSymbols) && BuildHuffmanLookup(jpeg, 0, counts, symbols)) {
            FastHuffman dc, ac;
            BuildFastHuffman(&jpeg->huffman[4], &dc);
            BuildFastHuffman(&jpeg->huffman[0], &ac);
            EntropyReader reader;
            EntropyReaderInitMemory(&reader, data + 16, static_cast<int64_t>(size - 16), 16, jpeg->dc_pred);
            for (int b = 0; b < 4096; ++b) {
                int16_t block[64] = {};
                if (b % 7 == 6) EntropyRestart(&reader);
                if (!DecodeBlock(&reader, &dc, &ac, b % 3, block, nullptr)) break;
                int64_t position = EntropyPosition(&reader);
                if (position < 16 || position > static_cast<int64_t>(size)) std::abort();
            }
        }
    }
    DestroyJpegFile(jpeg);
    return 0;
}
