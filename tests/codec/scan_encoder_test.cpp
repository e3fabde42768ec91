// The re-encoder on hand-built planes: bit padding, restart markers, byte
// stuffing, the statistics and the table rebuild from the template.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/checked_writer.h"
#include "codec/entropy_codec.h"
#include "codec/scan_encoder.h"
#include "support/test_paths.h"

namespace {

// Owns one JpegFile for the length of a test. The destructor also runs when a failed ASSERT
// returns early, so the file is destroyed on that way out too.
struct FileHolder {
    JpegFile* file = CreateJpegFile();
    ~FileHolder() { DestroyJpegFile(file); }
};

// Entry i counts the codes of i + 1 bits: one of 2 bits, five of 3, then one each of 4 to 9 bits.
// That makes 12 codes, one per symbol below, and size 9 gets 7 bits.
const uint8_t kDcCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1};  // Annex K luminance DC
const uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kAcCounts[16] = {0, 3, 1};  // EOB 00, 0x01 01, 0xF0 10, 0x11 110
const uint8_t kAcSymbols[4] = {0x00, 0x01, 0xF0, 0x11};

// A greyscale frame of `mcus` 8 x 8 MCUs in one row, with the two tables.
void SetUpFrame(JpegFile* file, int mcus, int restart_interval, ScanComponent* component) {
    file->component_count = 1;
    file->mcus_per_row = mcus;
    file->mcu_rows = 1;
    file->max_h = file->max_v = 1;
    file->restart_interval = restart_interval;
    // Slot 0 takes the AC table and slot 4 the DC table.
    for (int slot : {0, 4}) {
        HuffmanSlot& table = file->huffman[slot];
        table.present = 1;
        const uint8_t* counts = slot == 4 ? kDcCounts : kAcCounts;
        const uint8_t* symbols = slot == 4 ? kDcSymbols : kAcSymbols;
        std::memcpy(table.bits, counts, 16);
        // Must equal the sum of the counts: 1 + 5 + 6 for DC, 3 + 1 for AC.
        table.value_count = slot == 4 ? 12 : 4;
        std::memcpy(table.values, symbols, static_cast<size_t>(table.value_count));
        // ASSERT needs a function that returns void, which is why the component comes back through
        // a pointer.
        ASSERT_TRUE(BuildHuffmanLookup(file, slot, table.bits, table.values));
    }
    *component = {0, 4, 1, 1, 0};
}

// Encodes the plane as a scan of one component into a scratch file and returns the bytes read
// back. The plane must hold 64 coefficients for each MCU set up in the frame.
std::vector<uint8_t> Encode(JpegFile* file, const ScanComponent& component, int16_t* plane) {
    // The test name and process id keep tests that run at the same time from sharing a file.
    std::string path = ScratchDir(std::string("scan-encoder-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                  "-" + std::to_string(getpid())) +
                       "/scan.bin";
    CheckedWriter out;
    EXPECT_TRUE(OpenCheckedWriter(&out, path.c_str()));
    ScanComponent components[4] = {component};
    CoefficientPlane planes[4] = {plane};
    EXPECT_TRUE(EncodeScan(file, &out, kOutputPass, 1, components, planes, nullptr));
    EXPECT_TRUE(CloseCheckedWriter(&out, false));
    std::FILE* in = std::fopen(path.c_str(), "rb");
    // The writer's end position gives the size, so the read below also checks that this many bytes
    // reached the file.
    std::vector<uint8_t> bytes(static_cast<size_t>(out.end));
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), bytes.size());
    std::fclose(in);
    return bytes;
}

TEST(EncodeScan, PadsWithOnesAndWritesNumberedRestartMarkers) {
    FileHolder holder;
    ScanComponent component;
    SetUpFrame(holder.file, 10, 1, &component);
    // Ten MCUs with a restart after each give nine markers, one more than the eight numbers, so
    // the wrap is covered.
    std::vector<int16_t> plane(10 * 64, 0);
    // Each zero block is DC size 0 (00) and EOB (00), completed with 1111.
    std::vector<uint8_t> bytes = Encode(holder.file, component, plane.data());
    std::vector<uint8_t> expected;
    for (int m = 0; m < 10; ++m) {
        if (m > 0) {
            expected.push_back(0xFF);
            // MCU 1 follows 0xD0, MCU 8 follows 0xD7 and MCU 9 follows 0xD0 again. No marker
            // stands before the first MCU or after the last.
            expected.push_back(static_cast<uint8_t>(0xD0 + (m - 1) % 8));
        }
        expected.push_back(0x0F);
    }
    EXPECT_EQ(bytes, expected);
}

TEST(EncodeScan, StuffsZeroAfterEveryFFByte) {
    FileHolder holder;
    ScanComponent component;
    SetUpFrame(holder.file, 1, -1, &component);
    std::vector<int16_t> plane(64, 0);
    // DC 511: size 9 (code 1111110), value bits 111111111, EOB 00, then 1s:
    // 11111101 11111111 00111111, the 0xFF byte followed by 0x00.
    plane[0] = 511;
    std::vector<uint8_t> bytes = Encode(holder.file, component, plane.data());
    std::vector<uint8_t> expected = {0xFD, 0xFF, 0x00, 0x3F};
    EXPECT_EQ(bytes, expected);
}

TEST(RebuildHuffmanTables, MostFrequentSymbolsGetTheShortestTemplateCodes) {
    FileHolder holder;
    JpegFile* file = holder.file;
    ScanComponent component;
    SetUpFrame(file, 1, -1, &component);
    // The AC slot is asked for symbols it lacks.
    HuffmanSlot& ac = file->huffman[0];
    // Each entry is a count and then its symbol. With all counts at zero, just the four symbols
    // set below are in use; 0x23 and 0x05 have no code in the present table.
    for (int s = 0; s < 256; ++s) ac.frequencies[s] = {0, s};
    ac.frequencies[0x00].count = 50;
    ac.frequencies[0x23].count = 90;
    ac.frequencies[0x01].count = 70;
    ac.frequencies[0x05].count = 10;
    // The DC slot has codes for every counted symbol: it stays as it is.
    HuffmanSlot& dc = file->huffman[4];
    for (int s = 0; s < 256; ++s) dc.frequencies[s] = {0, s};
    dc.frequencies[3].count = 5;
    // The rebuild works in place, so the old counts are copied before the call.
    uint8_t dc_bits[16];
    std::memcpy(dc_bits, dc.bits, 16);
    ASSERT_TRUE(RebuildHuffmanTables(file));
    EXPECT_EQ(std::memcmp(dc.bits, dc_bits, 16), 0);
    // Ranked by count the symbols are 0x23, 0x01, 0x00, 0x05. The first two take the 2-bit codes,
    // the third 3 bits and the fourth 4 bits, and the counts stop there.
    const uint8_t bits[16] = {0, 2, 1, 1};
    EXPECT_EQ(std::memcmp(ac.bits, bits, 16), 0);
    EXPECT_EQ(ac.value_count, 4);
    EXPECT_EQ(ac.values[0], 0x23);
    EXPECT_EQ(ac.values[1], 0x01);
    EXPECT_EQ(ac.values[2], 0x00);
    EXPECT_EQ(ac.values[3], 0x05);
    EXPECT_EQ(ac.encoding[0x23].length, 2);
    EXPECT_EQ(ac.encoding[0x00].length, 3);
    EXPECT_EQ(ac.encoding[0x05].length, 4);
    EXPECT_EQ(ac.encoding[0xF0].length, 0) << "symbols without counts lose their codes";
}

TEST(RebuildHuffmanTables, TheTemplateHoldsAtMost255Codes) {
    FileHolder holder;
    JpegFile* file = holder.file;
    ScanComponent component;
    SetUpFrame(file, 1, -1, &component);
    HuffmanSlot& ac = file->huffman[0];
    // The counts fall from 1000 to 745 without ties, so rank equals symbol value. All 256 symbols
    // are in use, one more than the template has codes for.
    for (int s = 0; s < 256; ++s) ac.frequencies[s] = {1000 - s, s};
    ASSERT_TRUE(RebuildHuffmanTables(file));
    EXPECT_EQ(std::memcmp(ac.bits, kRebuildTemplate, 16), 0);
    EXPECT_EQ(ac.value_count, 255);
    EXPECT_EQ(ac.encoding[0].length, 2);
    EXPECT_EQ(ac.encoding[254].length, 16);
    // The rarest symbol is the one left without a code, shown by length 0, and the rebuild still
    // reports success.
    EXPECT_EQ(ac.encoding[255].length, 0);
}

}  // namespace
