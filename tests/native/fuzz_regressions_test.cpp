// Inputs the fuzz targets found, kept as cases of the normal suite: each file
// of tests/fuzz/regressions and what the engine must do with it now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/checked_writer.h"
#include "codec/jpeg_transform.h"
#include "codec/preview_decoder.h"
#include "metadata/exif_parser.h"
#include "codec/jpeg_file.h"
#include "support/coefficients.h"
#include "support/test_paths.h"

namespace {

std::string Regression(const std::string& name) {
    return std::string(VISTARIUM_SOURCE_DIR) + "/tests/fuzz/regressions/" + name;
}

std::vector<uint8_t> BytesOf(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return bytes;
    for (int byte = std::fgetc(stream); byte != EOF; byte = std::fgetc(stream))
        bytes.push_back(static_cast<uint8_t>(byte));
    std::fclose(stream);
    return bytes;
}

const TransformFlags kAllOperations[5] = {kMirrorX, kMirrorY, kRotateRight, kRotateHalf,
                                          kRotateLeft};

// A frame header claiming 65535 x 65535 pixels over 16 bytes of scan data.
// 8192 x 8192 pixels claimed by 706 bytes: refused before any pixel memory is claimed.
TEST(FuzzRegressions, HugeFrameOverFewBytesIsRefused) {
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    bool damaged = false;
    PreviewStatus status =
        DecodeOwnPreview(Regression("preview_fuzz/huge-frame-few-bytes.jpg").c_str(), -1, -1, 8,
                         &header, &pixels, &damaged);
    EXPECT_EQ(status, PreviewFailed);
    EXPECT_EQ(pixels, nullptr);
    std::free(header);
    std::free(pixels);
}

struct RefusedTransform {
    const char* file;
    int32_t error;
};

// Files every operation refuses, with the code it leaves and no output.
TEST(FuzzRegressions, TransformRefusesDamagedFrames) {
    const RefusedTransform cases[] = {
        {"transform_fuzz/huge-frame-few-bytes.jpg", UnexpectedEnd},  // asked for 8 GB of planes
        {"transform_fuzz/frame-after-scan.jpg",
         ScanFrameMismatch},  // its rewrite landed in the scan
        {"transform_fuzz/oversubscribed-table.jpg",
         InvalidValue},  // its codes could not be read back
        {"transform_fuzz/short-scan-header.jpg",
         ScanFrameMismatch},  // component bytes taken from the data
        {"transform_fuzz/several-scans.jpg", ScanFrameMismatch},  // earlier scans' tables rewritten
        {"transform_fuzz/marker-at-restart-boundary.jpg",
         BadMarkerStart},  // an APP marker where RST1 is due
        {"transform_fuzz/huffman-table-after-scan.jpg",
         ScanFrameMismatch},  // decoded with a table not its own
        // Outputs that every reader refuses, as it refuses the source:
        {"transform_fuzz/frame-of-no-rows.jpg", ScanFrameMismatch},  // height 0 (left to a DNL)
        {"transform_fuzz/baseline-frame-of-12-bits.jpg",
         TwelveBitRefused},                                           // a baseline frame of 12 bits
        {"transform_fuzz/two-frame-headers.jpg", ScanFrameMismatch},  // decoded by the second
        {"transform_fuzz/progressive-scan-under-baseline-frame.jpg",
         ScanFrameMismatch},                                            // Ss, Se, Ah, Al kept
        {"transform_fuzz/dc-table-symbol-above-15.jpg", InvalidValue},  // the table written again
        {"transform_fuzz/reserved-marker.jpg", BadMarkerStart},         // copied into the output
        {"transform_fuzz/scan-component-named-twice.jpg",
         ScanComponentNotInFrame},  // another component left without data
        {"transform_fuzz/quant-table-not-defined.jpg",
         InvalidValue},  // a component's table 0xFF, which no reader decodes with
    };
    std::string output = ScratchDir("fuzz_regressions") + "/out.jpg";
    for (const RefusedTransform& c : cases) {
        for (const TransformFlags& flags : kAllOperations) {
            JpegFile* file = CreateJpegFile();
            EXPECT_FALSE(TransformJpeg(file, Regression(c.file).c_str(), output.c_str(), flags))
                << c.file;
            EXPECT_EQ(file->error, c.error) << c.file;
            DestroyJpegFile(file);
        }
    }
}

// A damaged scan whose DC values, summed from its differences, wrap around:
// in another order of the blocks two neighbours lie more than 15 bits apart,
// a difference no DC table has a symbol for, though their difference modulo
// 2^16 (which decoders add) is in range. Every turn goes through, and turns
// back, and djpeg reads the same coefficients from the turn and its inverse
// as from the source.
TEST(FuzzRegressions, WrappedDcValuesTurnAndTurnBack) {
    std::string source = Regression("transform_fuzz/dc-values-16-bits-apart-after-a-mirror.jpg");
    std::string scratch = ScratchDir("fuzz_regressions_dc");
    Coefficients original;
    ASSERT_TRUE(ReadCoefficients(source, &original));
    const TransformFlags inverse[5] = {kMirrorX, kMirrorY, kRotateLeft, kRotateHalf, kRotateRight};
    for (int k = 0; k < 5; ++k) {
        std::string turned = scratch + "/turned.jpg";
        std::string back = scratch + "/back.jpg";
        JpegFile* file = CreateJpegFile();
        ASSERT_TRUE(TransformJpeg(file, source.c_str(), turned.c_str(), kAllOperations[k]))
            << k << " " << file->error;
        ASSERT_TRUE(TransformJpeg(file, turned.c_str(), back.c_str(), inverse[k]))
            << k << " " << file->error;
        DestroyJpegFile(file);
        Coefficients returned;
        ASSERT_TRUE(ReadCoefficients(back, &returned)) << k;
        EXPECT_EQ(returned.planes, original.planes) << k;
    }
}

// A second frame header of 142 components after a good one. Before the
// scan it is the photo's frame: the read fails and leaves no frame behind,
// not even the first. After the scan (as the fuzz target found it) it is no
// frame of the photo: the read gives the frame before the scan, as the
// preview decoder, djpeg and exiftool do.
TEST(FuzzRegressions, RefusedSecondFrameLeavesNoFrame) {
    std::string found = Regression("info_fuzz/refused-second-frame.jpg");
    std::vector<uint8_t> bytes = BytesOf(found);
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(ReadJpegInfo(file, found.c_str(), true)) << file->error;
    EXPECT_TRUE(file->has_frame);
    int32_t sos = file->marker_pos[0xDA];
    ASSERT_GT(sos, 0);
    EXPECT_GT(file->marker_pos[0xC0], sos);  // where the transform sees a frame after the scan
    // The frame header last before the scan (the EXIF thumbnail holds another).
    const uint8_t sof[] = {0xFF, 0xC0};
    auto first = std::find_end(bytes.begin(), bytes.begin() + sos, sof, sof + 2) - bytes.begin();
    ASSERT_LT(first, sos);
    EXPECT_EQ(file->height, bytes[first + 5] << 8 | bytes[first + 6]);
    EXPECT_EQ(file->width, bytes[first + 7] << 8 | bytes[first + 8]);
    DestroyJpegFile(file);

    std::vector<uint8_t> refused = {0xFF, 0xC0, 0x01, 0xB2, 8, 0, 16, 0, 16, 142};
    refused.resize(2 + 0x1B2, 0x11);
    bytes.insert(bytes.begin() + sos, refused.begin(), refused.end());
    std::string before = ScratchDir("fuzz_regressions_frame") + "/refused-before-scan.jpg";
    std::FILE* out = std::fopen(before.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    ASSERT_EQ(std::fclose(out), 0);
    file = CreateJpegFile();
    EXPECT_FALSE(ReadJpegInfo(file, before.c_str(), true));
    EXPECT_EQ(file->error, InvalidValue);
    EXPECT_FALSE(file->has_frame);
    DestroyJpegFile(file);
}

// A segment whose length points past the end of a memory stream, which
// refuses such a seek, over data longer than the walk's 32 KB block: the
// walk must end there rather than read the bytes of the old position (an
// EXIF segment placed at 32 KB) as if they stood past the end.
TEST(FuzzRegressions, SeekPastTheEndOfAMemoryStreamEndsTheSearch) {
    std::vector<uint8_t> bytes(40000, 0);
    const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xFE, 0xFF, 0xFF};
    std::memcpy(bytes.data(), head, sizeof head);
    const uint8_t app1[] = {0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0,
                            0,    'M',  'M',  0,    42,  0,   0,   0,   8};
    std::memcpy(bytes.data() + 2 + 32768, app1, sizeof app1);  // the walk starts after SOI
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fseek(stream, 2, SEEK_SET), 0);
    JpegFile* file = CreateJpegFile();
    int32_t offset = 0;
    int32_t length = 0;
    EXPECT_FALSE(FindSegment(file, stream, 0x1E1, &offset, &length)) << offset;
    ASSERT_EQ(std::fseek(stream, 2, SEEK_SET), 0);
    EXPECT_TRUE(ReadMarkers(file, stream, true, false));
    EXPECT_EQ(file->marker_pos[0xE1], 0);
    EXPECT_EQ(file->exif_entry_count, 0);
    DestroyJpegFile(file);
    std::fclose(stream);
}

// An EXIF block of 2000 entries that all point at the same 40 KB of BYTE
// values: the texts stop growing at a megabyte instead of taking hundreds
// of megabytes and seconds, and the first entries are still there.
TEST(FuzzRegressions, EntriesSharingOneValueStopAtTheTextBudget) {
    const uint32_t entries = 2000;
    const uint32_t values_at = 8 + 2 + 12 * entries + 4;
    const uint32_t count = 40000;
    std::vector<uint8_t> block = {0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, entries & 0xFF, entries >> 8};
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t entry[12] = {0x00,
                                   0x01,
                                   1,
                                   0,
                                   count & 0xFF,
                                   count >> 8,
                                   0,
                                   0,
                                   values_at & 0xFF,
                                   (values_at >> 8) & 0xFF,
                                   0,
                                   0};
        block.insert(block.end(), entry, entry + 12);
    }
    block.insert(block.end(), 4, 0);
    block.insert(block.end(), count, 7);
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(ParseExifData(file, block.data(), block.size()));
    ASSERT_GT(file->exif_entry_count, 0);
    EXPECT_LT(file->exif_entry_count, 20);
    size_t total = 0;
    for (int32_t i = 0; i < file->exif_entry_count; ++i)
        total += std::strlen(file->exif_entries[i].text);
    EXPECT_LT(total, size_t{2} << 20);
    EXPECT_EQ(std::string(file->exif_entries[0].text, 10), "7, 7, 7, 7");
    DestroyJpegFile(file);
}

// A scan header whose approximation byte is 0xFF: the walk takes the data
// as starting after the whole header (the file reads), and the transform
// refuses the scan, which is no sequential one, as libjpeg does.
TEST(FuzzRegressions, ByteFFInTheScanHeaderIsNoMarker) {
    std::string scratch = ScratchDir("fuzz_regressions_ff");
    std::string source = Regression("transform_fuzz/ff-in-scan-header.jpg");
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(ReadJpegInfo(file, source.c_str(), false)) << file->error;
    DestroyJpegFile(file);
    file = CreateJpegFile();
    EXPECT_FALSE(
        TransformJpeg(file, source.c_str(), (scratch + "/turned.jpg").c_str(), kRotateRight));
    EXPECT_EQ(file->error, ScanFrameMismatch);
    DestroyJpegFile(file);
}

// Turns source into path without the read-back of TransformJpeg, as the
// photo transform writes.
bool TurnInto(JpegFile* file, const std::string& source, const std::string& path,
              TransformFlags flags) {
    CheckedWriter out;
    if (!OpenCheckedWriter(&out, path.c_str())) return false;
    bool ok = TransformJpegInto(file, source.c_str(), &out, flags);
    return CloseCheckedWriter(&out, false) && ok;
}

// Fill bytes after a scan's data, then a stuffed zero and an ICC profile's
// bytes: the walk ends the data at the first fill byte and reads a segment
// of code 0 there. The turned file must carry the bytes from that point, as
// the walk saw them, so that it turns again as its source did; carrying them
// from the next 0xFF pair that is no stuffing (a reserved marker deep in the
// profile) made a result that its own inverse turn refused. The source reads
// as damaged to a whole decode, so TransformJpeg, which reads its result
// back, refuses it and leaves no file.
TEST(FuzzRegressions, BytesAfterTheScanAreKeptFromWhereTheWalkEndsIt) {
    std::string scratch = ScratchDir("fuzz_regressions_tail");
    std::string source = Regression("transform_fuzz/fill-bytes-then-stuffed-zero-after-scan.jpg");
    std::vector<uint8_t> bytes = BytesOf(source);
    const uint8_t fill[] = {0xFF, 0xFF};
    auto run = std::search(bytes.begin() + 2, bytes.end(), fill, fill + 2);
    ASSERT_NE(run, bytes.end());
    std::vector<uint8_t> tail(run, bytes.end());
    const TransformFlags inverse[5] = {kMirrorX, kMirrorY, kRotateLeft, kRotateHalf, kRotateRight};
    std::string turned = scratch + "/turned.jpg";
    std::string back = scratch + "/back.jpg";
    for (int k = 0; k < 5; ++k) {
        JpegFile* file = CreateJpegFile();
        ASSERT_TRUE(TurnInto(file, source, turned, kAllOperations[k])) << k << " " << file->error;
        std::vector<uint8_t> output = BytesOf(turned);
        ASSERT_GE(output.size(), tail.size());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), output.end() - tail.size())) << k;
        EXPECT_TRUE(TurnInto(file, turned, back, inverse[k])) << k << " " << file->error;
        std::remove(turned.c_str());
        EXPECT_FALSE(TransformJpeg(file, source.c_str(), turned.c_str(), kAllOperations[k]));
        EXPECT_EQ(file->error, InvalidValue);
        EXPECT_EQ(std::fopen(turned.c_str(), "rb"), nullptr);
        DestroyJpegFile(file);
    }
}

}  // namespace
