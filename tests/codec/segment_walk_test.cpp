// The segment walk on hand-built bytes: fill bytes, markers that stand
// alone, the end of the data in every place, a scan's entropy-coded data,
// stray bytes for the lenient walk; and the frame and table parser.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/frame_tables.h"
#include "codec/segment_walk.h"
#include "support/jpeg_bytes.h"

namespace {

struct Step {
    SegmentStep step;
    int code;
    int64_t start;
    int32_t length;
    bool operator==(const Step&) const = default;
};

// Every step of the walk over the bytes (from after SOI) up to and including
// the first that is not a segment; scans are passed.
std::vector<Step> Walk(const Bytes& bytes, bool lenient = false) {
    std::unique_ptr<JpegStream> in(new JpegStream);
    JpegStreamBeginMemory(in.get(), bytes.data(), bytes.size());
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in.get(), 2, lenient);
    std::vector<Step> steps;
    for (int guard = 0; guard < 100; ++guard) {
        JpegSegment segment = {};
        SegmentStep step = NextSegment(&walk, &segment);
        if (step != SegmentStep::Segment) {
            steps.push_back({step, 0, 0, 0});
            break;
        }
        steps.push_back({step, segment.code, segment.start, segment.length});
        if (segment.code == kMarkerSos) {
            int components = 0;
            PassScan(&walk, &segment, &components);
        }
    }
    return steps;
}

constexpr SegmentStep kSegment = SegmentStep::Segment;
constexpr SegmentStep kEnd = SegmentStep::End;

}  // namespace

TEST(SegmentWalk, StepsThroughFillBytesAloneMarkersAndScans) {
    const Bytes com = Segment(0xFE, Text("ab"));  // 6 bytes
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"plain",
         Join({Soi(), com, Eoi()}),
         {{kSegment, 0xFE, 2, 4}, {kSegment, 0xD9, 8, 0}, {kEnd, 0, 0, 0}}},
        // Any number of fill bytes: the segment starts at the 0xFF before its code.
        {"fill bytes",
         Join({Soi(), {0xFF, 0xFF}, com, {0xFF}, Eoi()}),
         {{kSegment, 0xFE, 4, 4}, {kSegment, 0xD9, 11, 0}, {kEnd, 0, 0, 0}}},
        // TEM, RST0-7 and a second SOI carry nothing.
        {"alone",
         Join({Soi(), {0xFF, 0x01, 0xFF, 0xD3, 0xFF, 0xD8}, com}),
         {{kSegment, 0xFE, 8, 4}, {kEnd, 0, 0, 0}}},
        // The scan's data ends at its first marker that is no restart and no stuffed 0xFF.
        {"scan",
         Join({Soi(), Sos({1, 0xFF, 0x00, 2, 0xFF, 0xD1, 3, 0xFF, 0xFF}), Eoi()}),
         {{kSegment, 0xDA, 2, 8}, {kSegment, 0xD9, 21, 0}, {kEnd, 0, 0, 0}}},
        {"no 0xFF", Join({Soi(), {0x12, 0xFE}}), {{SegmentStep::BadStart, 0, 0, 0}}},
        {"length 1", Join({Soi(), {0xFF, 0xFE, 0x00, 0x01}}), {{SegmentStep::BadLength, 0, 0, 0}}},
        {"cut in the length field",
         Join({Soi(), {0xFF, 0xFE, 0x00}}),
         {{kSegment, 0xFE, 2, -1}, {kEnd, 0, 0, 0}}},
        {"cut after fill bytes", Join({Soi(), {0xFF, 0xFF, 0xFF}}), {{kEnd, 0, 0, 0}}},
        {"length past the end",
         Join({Soi(), {0xFF, 0xFE, 0x10, 0x00, 'a'}}),
         {{kSegment, 0xFE, 2, 4096}, {kEnd, 0, 0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(c.bytes), c.steps) << c.name;
    // The lenient walk passes stray bytes and a stuffed zero.
    Bytes stray = Join({Soi(), {0x12, 0x34, 0xFF, 0x00}, com});
    EXPECT_EQ(Walk(stray, true), (std::vector<Step>{{kSegment, 0xFE, 6, 4}, {kEnd, 0, 0, 0}}));
    EXPECT_EQ(Walk(stray).front().step, SegmentStep::BadStart);
}

TEST(SegmentWalk, MemorySegmentsUpToTheScanAndPayloadTests) {
    Bytes exif = Segment(0xE1, Join({Text("Exif"), {0, 0}, Text("II")}));
    Bytes bytes =
        Join({Soi(), Jfif(), {0xFF}, exif, Sos({1, 2}), Segment(0xFE, Text("after")), Eoi()});
    std::vector<int> codes;
    EXPECT_TRUE(
        WalkMemorySegments(bytes.data(), bytes.size(),
                           [&](const JpegSegment& segment, const uint8_t* payload, size_t size) {
                               codes.push_back(segment.code);
                               if (segment.code == kMarkerApp0) {
                                   EXPECT_TRUE(IsJfifPayload(payload, size));
                               }
                               if (segment.code == kMarkerApp1) {
                                   EXPECT_TRUE(IsExifPayload(payload, size));
                               }
                               return true;
                           }));
    EXPECT_EQ(codes, (std::vector<int>{0xE0, 0xE1}));
    EXPECT_FALSE(
        WalkMemorySegments(bytes.data() + 2, bytes.size() - 2,
                           [](const JpegSegment&, const uint8_t*, size_t) { return true; }));
    const uint8_t short_exif[] = {'E', 'x', 'i', 'f', 0};
    EXPECT_FALSE(IsExifPayload(short_exif, sizeof short_exif));
    const uint8_t jfxx[] = {'J', 'F', 'X', 'X', 0};
    EXPECT_FALSE(IsJfifPayload(jfxx, sizeof jfxx));
}

TEST(FrameTables, FrameAndTablesByTheRules) {
    FrameHeader frame;
    const uint8_t sof[] = {8, 0x01, 0xE0, 0x02, 0x80, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    ParseFrameHeader(sof, sizeof sof, &frame);
    EXPECT_FALSE(frame.cut);
    EXPECT_EQ(frame.height, 480);
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.components[0].h, 2);
    EXPECT_EQ(frame.components[2].quant_table, 1);
    ParseFrameHeader(sof, sizeof sof - 1, &frame);  // the last component cut
    EXPECT_TRUE(frame.cut);

    // Huffman: two codes of length 1 fill the code space; a third overflows it.
    Bytes dht = {0x10, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 9};
    size_t at = 0;
    HuffmanTableDef table;
    EXPECT_EQ(NextHuffmanTable(dht.data(), dht.size(), &at, &table), TableRead::Table);
    EXPECT_EQ(table.table_class, 1);
    EXPECT_EQ(table.symbol_count, 2);
    EXPECT_EQ(NextHuffmanTable(dht.data(), dht.size(), &at, &table), TableRead::End);
    struct Bad {
        const char* name;
        Bytes payload;
    };
    const Bad bad[] = {
        {"class 2", {0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}},
        {"number 4", {0x04, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}},
        {"code space overflow", {0x00, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
        {"symbols past the end", {0x00, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"counts cut", {0x00, 1, 0, 0}},
    };
    for (const Bad& b : bad) {
        at = 0;
        EXPECT_EQ(NextHuffmanTable(b.payload.data(), b.payload.size(), &at, &table),
                  TableRead::Invalid)
            << b.name;
    }

    // Quantization: an 8-bit and a 16-bit table in zig-zag order; a
    // precision of 2 is refused, a cut table ends the segment.
    Bytes dqt = {0x00};
    for (int j = 0; j < 64; ++j) dqt.push_back(static_cast<uint8_t>(j + 1));
    dqt.push_back(0x11);
    for (int j = 0; j < 64; ++j) {
        dqt.push_back(1);
        dqt.push_back(static_cast<uint8_t>(j));
    }
    QuantTableDef quant;
    at = 0;
    ASSERT_EQ(NextQuantTable(dqt.data(), dqt.size(), &at, &quant), TableRead::Table);
    EXPECT_EQ(quant.values[8], 3);  // zig-zag position 2 is row 1, column 0
    ASSERT_EQ(NextQuantTable(dqt.data(), dqt.size(), &at, &quant), TableRead::Table);
    EXPECT_EQ(quant.number, 1);
    EXPECT_EQ(quant.at, 65u);
    EXPECT_EQ(quant.values[63], 256 + 63);
    EXPECT_EQ(NextQuantTable(dqt.data(), dqt.size(), &at, &quant), TableRead::End);
    const uint8_t wide[] = {0x20, 1, 2};
    at = 0;
    EXPECT_EQ(NextQuantTable(wide, sizeof wide, &at, &quant), TableRead::Invalid);
    const uint8_t cut[] = {0x00, 1, 2};
    at = 0;
    EXPECT_EQ(NextQuantTable(cut, sizeof cut, &at, &quant), TableRead::End);
}
