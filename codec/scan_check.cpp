// The whole-scan check of a JPEG image (portable engine): the preview
// decoder's frame reader and Huffman decoder, passing the AC coefficients
// without building them.
#include "codec/scan_check.h"

#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "codec/entropy_codec.h"
#include "codec/huffman_decoder.h"
#include "codec/jpeg_stream.h"
#include "codec/preview_frame.h"
#include "codec/restart_sync.h"

namespace {

int64_t DivRoundUp(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// Whether the bytes from offset on begin the marker that ends the scan's
// data as the segment walk finds it: restart markers standing right there
// (fill bytes included) are passed over, as they belong to the data, and
// then a marker other than a stuffed 0x00 must follow at once. A byte
// between a restart marker and that marker is extraneous data.
bool MarkerAt(std::FILE* stream, int64_t offset) {
    if (!SeekFile(stream, offset)) return false;
    for (;;) {
        if (std::fgetc(stream) != 0xFF) return false;
        int code = std::fgetc(stream);
        while (code == 0xFF) code = std::fgetc(stream);
        if (code == EOF || code == 0) return false;
        if (code < 0xD0 || code > 0xD7) return true;
    }
}

struct Tables {
    JpegFile* slots = nullptr;
    FastHuffman dc[4];
    FastHuffman ac[4];
    ~Tables() {
        if (slots != nullptr) DestroyJpegFile(slots);
    }
};

bool BuildTables(const PreviewFrame& frame, Tables* tables) {
    tables->slots = CreateJpegFile();
    if (tables->slots == nullptr) return false;
    for (int t = 0; t < 4; ++t) {
        const PreviewHuffmanTable& dc = frame.dc[t];
        const PreviewHuffmanTable& ac = frame.ac[t];
        if (dc.present && (!BuildHuffmanLookup(tables->slots, t + 4, dc.counts, dc.symbols) ||
                           !BuildFastHuffman(&tables->slots->huffman[t + 4], &tables->dc[t])))
            return false;
        if (ac.present && (!BuildHuffmanLookup(tables->slots, t, ac.counts, ac.symbols) ||
                           !BuildFastHuffman(&tables->slots->huffman[t], &tables->ac[t])))
            return false;
    }
    return true;
}

}  // namespace

ScanCheck CheckJpegScan(std::FILE* stream, int64_t start) {
    if (!SeekFile(stream, start)) return ScanCheck::Damaged;
    JpegStream* source = static_cast<JpegStream*>(std::malloc(sizeof(JpegStream)));
    if (source == nullptr) return ScanCheck::NotChecked;
    JpegStreamBegin(source, stream);
    PreviewFrame frame = {};
    PreviewStatus status = ReadPreviewFrame(source, &frame);
    JpegStreamEnd(source);
    std::free(source);
    if (status == PreviewNotHandled) return ScanCheck::NotChecked;
    if (status != PreviewDecoded) return ScanCheck::Damaged;
    const int n = frame.component_count;
    for (int i = 0; i < n; ++i) {
        const PreviewComponent& c = frame.components[i];
        if (!frame.dc[c.dc_table].present || !frame.ac[c.ac_table].present)
            return ScanCheck::Damaged;
    }
    Tables tables;
    if (!BuildTables(frame, &tables)) return ScanCheck::NotChecked;

    // One block an MCU in a scan of one component, the sampling factors'
    // blocks of each component in an interleaved one.
    int max_h = 1;
    int max_v = 1;
    for (int i = 0; i < n; ++i) {
        if (frame.components[i].h > max_h) max_h = frame.components[i].h;
        if (frame.components[i].v > max_v) max_v = frame.components[i].v;
    }
    int64_t mcus_per_row = DivRoundUp(frame.width, 8 * max_h);
    int64_t mcu_rows = DivRoundUp(frame.height, 8 * max_v);
    if (n == 1) {
        mcus_per_row = DivRoundUp(frame.width, 8);
        mcu_rows = DivRoundUp(frame.height, 8);
    }
    int32_t dc_pred[4] = {0, 0, 0, 0};
    EntropyReader reader;
    if (!EntropyReaderInitStream(&reader, stream, frame.data_offset, dc_pred))
        return ScanCheck::NotChecked;
    int16_t block[64];
    std::memset(block, 0, sizeof block);
    const int64_t interval = frame.restart_interval;
    int expected = 0;
    bool whole = true;
    int64_t index = 0;
    for (int64_t row = 0; row < mcu_rows && whole; ++row) {
        for (int64_t column = 0; column < mcus_per_row && whole; ++column, ++index) {
            if (interval > 0 && index > 0 && index % interval == 0) {
                if (!AtExpectedRestart(&reader, expected)) {
                    whole = false;
                    break;
                }
                expected = (expected + 1) & 7;
                EntropyRestart(&reader);
            }
            for (int i = 0; i < n && whole; ++i) {
                const PreviewComponent& c = frame.components[i];
                int blocks = n == 1 ? 1 : c.h * c.v;
                for (int b = 0; b < blocks; ++b) {
                    if (!DecodeBlockDc(&reader, &tables.dc[c.dc_table], &tables.ac[c.ac_table], i,
                                       block)) {
                        whole = false;
                        break;
                    }
                }
            }
        }
    }
    // Whole bytes left unused before the marker are extraneous.
    bool at_marker = whole && MarkerAt(stream, EntropyPosition(&reader));
    EntropyReaderRelease(&reader);
    return at_marker ? ScanCheck::Whole : ScanCheck::Damaged;
}
