// The marker walk on hand-built files: result codes, fields and the guards on damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/checked_writer.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "support/jpeg_bytes.h"

namespace {

// One row of the table behind MarkerWalk. The name serves twice, as the suffix of the test name
// and as the text of a failure; ok is the expected result of ReadJpegInfo and error the code it
// leaves in the record.
struct WalkCase {
    const char* name;
    Bytes bytes;
    bool ok;
    int error;
};

// Builds the payload of one quantization table: the precision and table number byte, then 64
// consecutive values counted up from first, in file order. Since no two values are alike, a reader
// that stores one at the wrong place is caught. The payload is 65 bytes long with 8-bit values and
// 129 with 16-bit ones.
Bytes Dqt(int pq_tq, int first) {
    Bytes payload = {static_cast<uint8_t>(pq_tq)};
    for (int j = 0; j < 64; ++j) {
        int value = first + j;
        // A high nibble other than 0 means two bytes a value, high byte first: 1000 goes out as
        // 0x03 0xE8. With 8-bit values first + 63 has to stay within 255, or the cast drops the
        // upper bits.
        if (pq_tq >= 16) payload.push_back(static_cast<uint8_t>(value >> 8));
        payload.push_back(static_cast<uint8_t>(value));
    }
    return payload;
}

// One DHT table: class/number byte, 16 counts, symbols.
Bytes HuffmanTable(int t, int symbols) {
    Bytes table = {static_cast<uint8_t>(t)};
    // The entry at index k counts the codes of k + 1 bits, so the fill below starts with nine-bit
    // codes.
    Bytes counts(16, 0);
    int left = symbols;
    // At most 128 codes go to one length, which keeps the counts a valid code and lets each fit
    // its byte. 162 symbols become 128 at index 8 and 34 at index 9; 12 symbols stay together at
    // index 8.
    for (int length = 8; length < 16 && left > 0; ++length) {
        int here = left > 128 ? 128 : left;
        counts[length] = static_cast<uint8_t>(here);
        left -= here;
    }
    table.insert(table.end(), counts.begin(), counts.end());
    // The symbols are their own indexes, so a test can tell from values[161] == 161 that the whole
    // list was read in order.
    for (int s = 0; s < symbols; ++s) table.push_back(static_cast<uint8_t>(s));
    return table;
}

// The frame shared by the tests: 640 x 480 with the first component sampled 2x2, hence MCUs of 16
// x 16 pixels, and quantization tables 0, 1 and 1. A test that needs another frame type patches a
// copy.
const Bytes kFrame = Sof0(640, 480, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}});

// The rows draw the line between a file that just stops and one that is damaged. Running out of
// bytes at a marker, in a length field or in a segment's payload ends the walk with success; a
// missing SOI gives 2, a length below 2 or a byte other than 0xFF where a marker is due gives 3,
// and a frame with unusable components gives 14.
std::vector<WalkCase> WalkCases() {
    // The data ends on an ordinary byte, so the search for the next marker runs off the end: error
    // 3.
    Bytes truncated_data = Join({Soi(), kFrame, Sos({0x12, 0x34, 0x56, 0x78})});
    // The same cut, but the last two bytes read as a marker. The entropy data therefore counts as
    // finished, and the missing length after it is a plain end of file.
    Bytes truncated_ff = Join({Soi(), kFrame, Sos({0x12, 0x34, 0xFF, 0xC4})});
    Bytes dht_256 = Join({Soi(), Segment(0xC4, HuffmanTable(0x00, 256)), Eoi()});
    return {
        {"minimal", Join({Soi(), Eoi()}), true, 0},
        {"no EOI ends with success", Join({Soi(), Jfif()}), true, 0},
        {"bad header", {0xFF, 0xD9, 0xFF, 0xD8}, false, 2},
        {"empty file", {}, false, 2},
        {"segment without 0xFF", Join({Soi(), {0x00, 0xE0, 0x00, 0x02}}), false, 3},
        // An APP0 that is not JFIF (a JFIF extension, a camera's own) is passed over.
        {"JFXX APP0", Join({Soi(), Jfif(), Segment(0xE0, Join({Text("JFXX"), {0, 0x10}})), Eoi()}),
         true, 0},
        {"APP0 too short for JFIF", Join({Soi(), Segment(0xE0, Text("JF")), Eoi()}), true, 0},
        {"truncated inside entropy data", truncated_data, false, 3},
        {"truncated after a 0xFF pair", truncated_ff, true, 0},
        {"entropy data with stuffing and restarts",
         Join({Soi(), kFrame, Sos({1, 0xFF, 0x00, 2, 0xFF, 0xD0, 3, 0xFF, 0xD7, 4}), Eoi()}), true,
         0},
        {"length 0", Join({Soi(), {0xFF, 0xFE, 0x00, 0x00}, Eoi()}), false, 3},
        {"length 1", Join({Soi(), {0xFF, 0xFE, 0x00, 0x01}, Eoi()}), false, 3},
        {"length cut by the end of the file", Join({Soi(), {0xFF, 0xFE, 0x00}}), true, 0},
        {"length past the end of the file", Join({Soi(), {0xFF, 0xFE, 0xFF, 0xF0, 'a'}}), true, 0},
        {"five components refused",
         Join({Soi(),
               Sof0(8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}, {5, 0x11, 0}}),
               Eoi()}),
         false, 14},
        {"no components refused", Join({Soi(), Sof0(8, 8, {}), Eoi()}), false, 14},
        {"sampling factor 0 refused", Join({Soi(), Sof0(8, 8, {{1, 0x01, 0}}), Eoi()}), false, 14},
        {"DHT ignored without parse", Join({Soi(), Segment(0xC4, HuffmanTable(0x00, 256)), Eoi()}),
         true, 0},
        {"truncated SOS header", Join({Soi(), {0xFF, 0xDA, 0x00, 0x0C, 0x03}}), true, 0},
        {"SOS skipping past the end", Join({Soi(), {0xFF, 0xDA, 0x00, 0x0C, 0xFF, 1, 2}}), true, 0},
        {"garbage after EOI", Join({Soi(), Eoi(), {1, 2, 3}}), true, 0},
    };
}

class MarkerWalk : public ::testing::TestWithParam<WalkCase> {};

// Checks the return value and the stored code separately, as callers may look at either one. The
// record is new for each case, so no error code carries over from the row before.
TEST_P(MarkerWalk, EndsWithTheExpectedCode) {
    const WalkCase& c = GetParam();
    std::string path = WriteScratch("walk.jpg", c.bytes);
    JpegFile* file = CreateJpegFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadJpegInfo(file, path.c_str(), true), c.ok) << c.name;
    EXPECT_EQ(file->error, c.error) << c.name;
    DestroyJpegFile(file);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkerWalk, ::testing::ValuesIn(WalkCases()),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, so "length 0" becomes length_0. Two
                             // case names that differ just in punctuation would collide.
                             std::string name;
                             // The cast matters because std::isalnum is undefined for a negative
                             // char.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Runs the walk with parse_huffman on the bytes.
bool WalkWithHuffman(JpegFile* file, const Bytes& bytes) {
    std::string path = WriteScratch("huffman.jpg", bytes);
    // The record may still hold the results of an earlier walk, so it is cleared before the new
    // file is opened with it. The caller creates and destroys the record.
    ResetJpegFile(file);
    std::FILE* stream = OpenJpeg(file, path.c_str());
    if (!stream) return false;
    // The last argument turns on the parsing of Huffman tables. The result is kept in a variable
    // so that the stream can be closed on success and failure alike.
    bool ok = ReadMarkers(file, stream, false, true);
    std::fclose(stream);
    return ok;
}

}  // namespace

TEST(MarkerReader, CreateGivesTheEmptyRecord) {
    JpegFile* file = CreateJpegFile();
    ASSERT_NE(file, nullptr);
    // A new record has to differ from one filled by a file, so the mark for "no DRI segment seen"
    // is -1 and not a number that could be an interval.
    EXPECT_EQ(file->restart_interval, -1);
    EXPECT_EQ(file->dht_count, 0);
    // 255 marks an unused entry, since 0 is a real table index: the AC table number 0 lives there.
    for (auto& row : file->dht_slots)
        for (uint8_t slot : row) EXPECT_EQ(slot, 255);
    EXPECT_EQ(file->exif_entries, nullptr);
    EXPECT_EQ(file->comment, nullptr);
    DestroyJpegFile(file);
}

// One file with a segment of each kind the record keeps, read without Huffman parsing. The
// expected values are worked out from the bytes above, so a change to the segment order or to a
// comment text also moves the offsets checked at the end.
TEST(MarkerReader, FillsFrameJfifTablesAndComment) {
    Bytes bytes =
        Join({Soi(), Jfif(1, 2, 1, 300, 150), Segment(0xFE, Text("first")),
              Segment(0xFE, Text("second")), Segment(0xDB, Join({Dqt(0x00, 1), Dqt(0x11, 1000)})),
              Segment(0xDD, {0x01, 0x40}), kFrame, Sos({1, 2, 3}), Eoi()});
    std::string path = WriteScratch("fields.jpg", bytes);
    JpegFile* file = CreateJpegFile();
    ASSERT_TRUE(ReadJpegInfo(file, path.c_str(), false));
    EXPECT_EQ(file->error, 0);
    EXPECT_EQ(file->has_jfif, 1);
    EXPECT_STREQ(file->jfif_version, "1.2");
    EXPECT_EQ(file->density_units, 1);
    EXPECT_EQ(file->x_density, 300);
    EXPECT_EQ(file->y_density, 150);
    // With two COM segments the later one wins; the first text must be replaced, not kept or
    // extended.
    ASSERT_NE(file->comment, nullptr);
    EXPECT_STREQ(file->comment, "second");
    // The two DRI bytes 0x01 0x40 are read high byte first, 320 in decimal.
    EXPECT_EQ(file->restart_interval, 0x140);
    EXPECT_EQ(file->has_frame, 1);
    EXPECT_EQ(file->width, 640);
    EXPECT_EQ(file->height, 480);
    EXPECT_EQ(file->component_count, 3);
    EXPECT_EQ(file->plane_count, 3);
    EXPECT_EQ(file->precision, 8);
    EXPECT_EQ(file->max_h, 2);
    EXPECT_EQ(file->max_v, 2);
    // The largest sampling factors are 2 and 2, so an MCU covers 16 x 16 pixels: 640 / 16 = 40 in
    // a row and 480 / 16 = 30 rows.
    EXPECT_EQ(file->mcus_per_row, 40);
    EXPECT_EQ(file->mcu_rows, 30);
    EXPECT_EQ(file->components[0].h, 2);
    EXPECT_EQ(file->components[0].v, 2);
    EXPECT_EQ(file->components[2].id, 3);
    EXPECT_EQ(file->components[2].quant_table, 1);
    // Two tables in one DQT segment; the second is 16-bit (128 value bytes).
    ASSERT_TRUE(file->quant[0].present);
    ASSERT_TRUE(file->quant[1].present);
    EXPECT_FALSE(file->quant[2].present);
    EXPECT_EQ(file->quant[1].pq_tq, 0x11);
    EXPECT_EQ(file->quant[0].count, 64);
    // The file lists the values in zigzag order and the record holds them in natural order, so the
    // value number j of the file is expected at kNaturalOrder[j].
    for (int j = 0; j < 64; ++j) {
        EXPECT_EQ(file->quant[0].values[kNaturalOrder[j]], 1 + j);
        EXPECT_EQ(file->quant[1].values[kNaturalOrder[j]], 1000 + j);
    }
    // Offsets: SOI 2, JFIF 18, COM 9 and 10 bytes.
    int dqt_at = 2 + 18 + 9 + 10;
    // marker_pos is the offset of the marker's 0xFF byte, here 39. marker_len is the length field
    // as written, which counts its own two bytes but not the marker: 2 + 65 + 129 = 196.
    EXPECT_EQ(file->marker_pos[0xDB], dqt_at);
    EXPECT_EQ(file->marker_len[0xDB], 2 + 65 + 129);
    // The table offset points at the precision and number byte, past two marker and two length
    // bytes: 43 for the first table and 43 + 65 = 108 for the second, which has no marker of its
    // own.
    EXPECT_EQ(file->quant[0].file_offset, dqt_at + 4);
    EXPECT_EQ(file->quant[1].file_offset, dqt_at + 4 + 65);
    EXPECT_EQ(file->marker_pos[0xD9], static_cast<int32_t>(bytes.size()) - 2);
    // The length covers the SOS header with one component (2 + 1 + 2 + 3), not the three data
    // bytes after it.
    EXPECT_EQ(file->marker_len[0xDA], 8);
    DestroyJpegFile(file);
}

TEST(MarkerReader, JfifVersionTexts) {
    for (auto [minor, text] : {std::pair{1, "1.1"}, std::pair{2, "1.2"}}) {
        std::string path = WriteScratch("jfif.jpg", Join({Soi(), Jfif(1, minor), Eoi()}));
        // A new record for each file, so that the text of the first cannot pass for that of the
        // second.
        JpegFile* file = CreateJpegFile();
        ASSERT_TRUE(ReadJpegInfo(file, path.c_str(), false));
        EXPECT_STREQ(file->jfif_version, text);
        DestroyJpegFile(file);
    }
}

// An SOF2 frame is no error for the walk: it succeeds and notes the marker's position, but
// has_frame stays 0, so code that needs width or components must test has_frame first.
TEST(MarkerReader, ProgressiveFrameIsOnlyRecorded) {
    Bytes sof2 = kFrame;
    // Byte 1 of the segment is the marker code; the payload stays that of the baseline frame.
    sof2[1] = 0xC2;
    std::string path =
        WriteScratch("progressive.jpg", Join({Soi(), Jfif(), sof2, Sos({1}), Eoi()}));
    JpegFile* file = CreateJpegFile();
    ASSERT_TRUE(ReadJpegInfo(file, path.c_str(), false));
    EXPECT_EQ(file->has_frame, 0);
    EXPECT_EQ(file->has_jfif, 1);
    // The frame follows the SOI (2 bytes) and the JFIF segment (18 bytes).
    EXPECT_EQ(file->marker_pos[0xC2], 20);
    DestroyJpegFile(file);
}

// Shows how a table's class and number choose its index: AC table n goes to n and DC table n to 4
// + n. The bytes 0x00, 0x10, 0x11 and 0x01 thus land at 4, 0, 1 and 5.
TEST(MarkerReader, HuffmanTablesFillSlotsWhenAsked) {
    Bytes dht = Segment(
        0xC4, Join({HuffmanTable(0x00, 12), HuffmanTable(0x10, 162), HuffmanTable(0x11, 3)}));
    Bytes bytes = Join({Soi(), dht, Segment(0xC4, HuffmanTable(0x01, 5)), kFrame, Sos({1}), Eoi()});
    JpegFile* file = CreateJpegFile();
    ASSERT_TRUE(WalkWithHuffman(file, bytes));
    // The count is of DHT segments, not tables: four tables arrive in two segments.
    EXPECT_EQ(file->dht_count, 2);
    EXPECT_EQ(file->dht_pos[0], 2);
    // The length leaves out the two marker bytes. The first segment is 4 + 29 + 179 + 20 = 232
    // bytes, so its length is 230 and the second one starts at 234.
    EXPECT_EQ(file->dht_len[0], static_cast<int32_t>(dht.size()) - 2);
    EXPECT_EQ(file->dht_pos[1], 2 + static_cast<int32_t>(dht.size()));
    // A row of dht_slots lists the tables of one segment in file order, ended by 255 when there is
    // room left.
    EXPECT_EQ(file->dht_slots[0][0], 4);
    EXPECT_EQ(file->dht_slots[0][1], 0);
    EXPECT_EQ(file->dht_slots[0][2], 1);
    EXPECT_EQ(file->dht_slots[0][3], 255);
    EXPECT_EQ(file->dht_slots[1][0], 5);
    EXPECT_EQ(file->huffman[0].value_count, 162);
    EXPECT_EQ(file->huffman[0].class_id, 0x10);
    EXPECT_EQ(file->huffman[0].segment_no, 0);
    EXPECT_EQ(file->huffman[5].segment_no, 1);
    EXPECT_EQ(file->huffman[4].bits[8], 12);
    EXPECT_EQ(file->huffman[0].values[161], 161);
    EXPECT_FALSE(file->huffman[2].present);

    // Without the flag only the positions are kept.
    std::string path = WriteScratch("huffman-off.jpg", bytes);
    // The same record is read again, so the tables parsed by the walk above must be gone as well
    // as not parsed anew.
    ASSERT_TRUE(ReadJpegInfo(file, path.c_str(), false));
    EXPECT_EQ(file->dht_count, 2);
    EXPECT_FALSE(file->huffman[0].present);
    DestroyJpegFile(file);
}

// Each case breaks one rule of the Huffman parser, which refuses with code 14. The 256-symbol
// table that passes in WalkCases fails here because the tables are now parsed.
TEST(MarkerReader, DamagedHuffmanSegmentsAreRefused) {
    struct Case {
        const char* name;
        Bytes segments;
        int error;
    };
    // Both lists use well-formed small tables, so their number alone, one more than eight, can
    // cause the refusal.
    Bytes nine_tables;
    for (int i = 0; i < 9; ++i)
        nine_tables = Join({nine_tables, HuffmanTable(i % 2 ? 0x10 : 0x00, 2)});
    Bytes nine_segments;
    for (int i = 0; i < 9; ++i)
        nine_segments = Join({nine_segments, Segment(0xC4, HuffmanTable(0x00, 2))});
    // The length field of this segment is 2 + 17 + 10 = 29; less 4 it leaves room for 6 symbols
    // while the counts still add up to 10. Byte 3 is the low byte of the length, and no borrow is
    // needed.
    Bytes short_table = Segment(0xC4, HuffmanTable(0x00, 10));
    short_table[3] -= 4;  // the length field claims fewer symbol bytes than the counts
    // Too many segments are refused whichever comes first, the frame or the segments, so the
    // surplus has to be remembered until a baseline frame turns up.
    const Case cases[] = {
        {"256 symbols", Segment(0xC4, HuffmanTable(0x00, 256)), 14},
        {"nine tables in one segment", Segment(0xC4, nine_tables), 14},
        {"nine segments after a baseline frame", Join({Sof0(8, 8, {{1, 0x11, 0}}), nine_segments}),
         14},
        {"nine segments before a baseline frame", Join({nine_segments, Sof0(8, 8, {{1, 0x11, 0}})}),
         14},
        // Without a baseline frame the file is the codec's to refuse by its frame.
        {"nine segments of a progressive frame", Join({Segment(0xC2, Bytes(9, 0)), nine_segments}),
         0},
        {"table longer than its segment", short_table, 14},
        {"DC table number 4", Segment(0xC4, Join({HuffmanTable(0x00, 2), HuffmanTable(0x04, 2)})),
         14},
        {"AC table number 4 (would land in a DC slot)", Segment(0xC4, HuffmanTable(0x14, 2)), 14},
        {"table class 2", Segment(0xC4, HuffmanTable(0x20, 2)), 14},
    };
    for (const Case& c : cases) {
        JpegFile* file = CreateJpegFile();
        bool ok = WalkWithHuffman(file, Join({Soi(), c.segments, Eoi()}));
        EXPECT_EQ(ok, c.error == 0) << c.name;
        EXPECT_EQ(file->error, c.error) << c.name;
        // The count must stay within eight even where nine segments were met, including the
        // progressive case that succeeds.
        EXPECT_LE(file->dht_count, 8) << c.name;
        DestroyJpegFile(file);
    }
}

TEST(MarkerReader, ManyHuffmanSegmentsForDisplay) {
    // A progressive file defines tables before each scan: more than eight
    // segments read for display without failing, and the positions stay in the table.
    Bytes bytes = Soi();
    for (int i = 0; i < 12; ++i)
        bytes = Join({bytes, Segment(0xC4, HuffmanTable(0x00, 2)), Sos({1, 2})});
    bytes = Join({bytes, Eoi()});
    std::string path = WriteScratch("many-dht.jpg", bytes);
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(ReadJpegInfo(file, path.c_str(), false));
    EXPECT_EQ(file->error, 0);
    // Twelve segments were read but the count stops at eight, so it says how many entries are
    // filled, not how many segments the file has.
    EXPECT_EQ(file->dht_count, 8);
    DestroyJpegFile(file);
}

TEST(MarkerReader, FindSegmentLocatesTheExifApp1) {
    // XMP also lives in an APP1 segment and is put before the Exif one, so a search by marker code
    // alone would stop too early.
    Bytes xmp = Segment(0xE1, Join({Text("http://ns.adobe.com/xap/1.0/"), {0}, Text("<x/>")}));
    Bytes exif = Segment(0xE1, Join({Text("Exif"), {0, 0}, Text("II*"), {0, 8, 0, 0, 0}}));
    Bytes with_exif = Join({Soi(), Jfif(), xmp, exif, kFrame, Sos({1, 2}), Eoi()});
    std::string path = WriteScratch("find.jpg", with_exif);
    JpegFile* file = CreateJpegFile();
    std::FILE* stream = OpenJpeg(file, path.c_str());
    ASSERT_NE(stream, nullptr);
    int32_t offset = 0, length = 0;
    ASSERT_TRUE(FindSegment(file, stream, 0x1E1, &offset, &length));
    int32_t exif_at = 2 + 18 + static_cast<int32_t>(xmp.size());
    // For Exif the result starts behind marker (2), length (2) and the six signature bytes, at the
    // TIFF header. The length covers what is left of the segment, here 18 - 10 = 8 bytes.
    EXPECT_EQ(offset, exif_at + 10);
    EXPECT_EQ(length, static_cast<int32_t>(exif.size()) - 10);
    std::fclose(stream);

    // Each search gets a newly opened stream, so none depends on where the one before left the
    // position.
    stream = OpenJpeg(file, path.c_str());
    ASSERT_TRUE(FindSegment(file, stream, 0xDB + 0, &offset, &length) == false);
    std::fclose(stream);

    stream = OpenJpeg(file, path.c_str());
    ASSERT_TRUE(FindSegment(file, stream, 0xC0, &offset, &length));
    // A search by plain marker code has no signature to skip: the offset is the first payload byte
    // and the length is the segment less its marker and length field.
    EXPECT_EQ(offset, exif_at + static_cast<int32_t>(exif.size()) + 4);
    EXPECT_EQ(length, static_cast<int32_t>(kFrame.size()) - 4);
    std::fclose(stream);

    std::string plain =
        WriteScratch("find-none.jpg", Join({Soi(), Jfif(), xmp, kFrame, Sos({1}), Eoi()}));
    stream = OpenJpeg(file, plain.c_str());
    EXPECT_FALSE(FindSegment(file, stream, 0x1E1, &offset, &length));
    std::fclose(stream);
    DestroyJpegFile(file);
}

// Of the codes tried here, 1, 3 and 14 map to 653 + code, while 0, 15, 19 and a negative code give
// 0, which means there is no text to show.
TEST(MarkerReader, ErrorTextNumbers) {
    EXPECT_EQ(ErrorTextNumber(0), 0);
    EXPECT_EQ(ErrorTextNumber(1), 654);
    EXPECT_EQ(ErrorTextNumber(3), 656);
    EXPECT_EQ(ErrorTextNumber(14), 667);
    EXPECT_EQ(ErrorTextNumber(15), 0);
    EXPECT_EQ(ErrorTextNumber(19), 0);
    EXPECT_EQ(ErrorTextNumber(-1), 0);
    // The one table: every code at its number with a name of its own, and a
    // message in both languages where it has a text.
    std::set<std::string> names;
    // The loop needs the codes to run without gaps from NoError to CmykRefused; a code added after
    // CmykRefused must move this bound and the one checked below.
    for (int code = NoError; code <= CmykRefused; ++code) {
        const JpegErrorInfo* info = JpegErrorInfoOf(code);
        ASSERT_NE(info, nullptr) << code;
        EXPECT_EQ(info->code, code);
        EXPECT_TRUE(names.insert(info->name).second) << info->name;
        EXPECT_NE(std::string(info->cli_name).find(info->name), std::string::npos) << code;
        EXPECT_EQ(ErrorTextNumber(code), info->text);
        if (info->text) {
            EXPECT_STRNE(LoadText(info->text), "") << info->name;
            // The second language uses the same number shifted by kSlovenian, so a text has to be
            // added in both places.
            EXPECT_STRNE(LoadText(info->text + kSlovenian), "") << info->name;
        }
    }
    EXPECT_EQ(JpegErrorInfoOf(CmykRefused + 1), nullptr);
    EXPECT_EQ(JpegErrorInfoOf(-1), nullptr);
}

TEST(MarkerReader, StreamSizeAndCopyBytes) {
    Bytes bytes;
    // Stepping by 7 modulo 256 gives 256 different bytes before the pattern repeats, so a copy
    // that starts a few bytes off is noticed.
    for (int i = 0; i < 10000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
    std::string path = WriteScratch("copy-in.bin", bytes);
    std::string out_path = path + ".out";
    std::FILE* in = OpenFileUtf8(path.c_str(), "rb");
    CheckedWriter out;
    ASSERT_TRUE(in && OpenCheckedWriter(&out, out_path.c_str()));
    // An odd starting position shows that StreamSize puts the stream back where it was, and that
    // CopyBytes seeks to its own offset.
    SeekFile(in, 123);
    EXPECT_EQ(StreamSize(nullptr, in), 10000);
    EXPECT_EQ(TellFile(in), 123);
    EXPECT_TRUE(CopyBytes(nullptr, &out, in, 100, 9000));
    EXPECT_TRUE(CopyBytes(nullptr, &out, in, 9990, 500));  // stops at the end
    EXPECT_TRUE(CloseCheckedWriter(&out, false));
    std::fclose(in);
    std::FILE* check = OpenFileUtf8(out_path.c_str(), "rb");
    // The buffer is larger than the 9010 bytes expected (9000 and the last 10), so surplus output
    // would show up as well.
    Bytes copied(20000);
    copied.resize(std::fread(copied.data(), 1, copied.size(), check));
    std::fclose(check);
    Bytes expected(bytes.begin() + 100, bytes.begin() + 9100);
    expected.insert(expected.end(), bytes.begin() + 9990, bytes.end());
    EXPECT_EQ(copied, expected);
}
