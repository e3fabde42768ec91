// The EXIF parser on hand-built blocks: both byte orders, the two directories,
// header failures and the guards on damaged blocks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "metadata/exif_parser.h"
#include "codec/jpeg_file.h"
#include "support/jpeg_bytes.h"

namespace {

using Entries = std::vector<std::pair<uint16_t, std::string>>;

// A copy of what the reader left behind, so that tests can compare it after the JpegFile is gone.
struct Parsed {
    bool ok;
    int error;
    Entries entries;
};

// Goes through a real scratch file and the public reader with EXIF parsing switched on, then
// gathers the entries in the order they were stored.
Parsed ReadFileBytes(const Bytes& bytes) {
    std::string path = WriteScratch("exif.jpg", bytes);
    JpegFile* file = CreateJpegFile();
    Parsed parsed;
    parsed.ok = ReadJpegInfo(file, path.c_str(), true);
    parsed.error = file->error;
    // An index of kExifTagCount or above has no place in kExifTags, so such entries are left out
    // before the lookup.
    for (int32_t i = 0; i < file->exif_entry_count; ++i)
        if (file->exif_entries[i].tag_index < kExifTagCount)
            parsed.entries.push_back(
                {kExifTags[file->exif_entries[i].tag_index], file->exif_entries[i].text});
    // The texts were copied into strings above, so parsed does not point into the file destroyed
    // here.
    DestroyJpegFile(file);
    return parsed;
}

// The block stands alone between SOI and EOI. There is no frame, and the callers still expect the
// read to succeed.
Parsed ReadTiff(const Bytes& tiff) {
    return ReadFileBytes(Join({Soi(), ExifSegment(tiff), Eoi()}));
}

// A row is tag, TIFF type and values, with the text for string data: type 2 is ASCII, 3 SHORT, 4
// LONG, 5 RATIONAL as numerator and denominator. Eight of the nine rows are in the catalogue, and
// the first eight of kCameraEntries must correspond to them.
std::vector<TiffEntry> CameraIfd0() {
    return {
        {0x0102, 3, {8, 8, 8}},    // bits per sample: three SHORTs at an offset
        {0x010F, 2, {}, "Canon"},  // 6 bytes with the zero: at an offset
        {0x0110, 2, {}, "EOS"},    // 4 bytes: in the value field
        {0x0112, 3, {6}},          // orientation in the value field
        {0x011A, 5, {72, 1}},     {0x011B, 5, {300, 1}},
        {0x0128, 3, {2}},         {0x0132, 2, {}, "2008:07:31 10:38:11"},
        {0x9999, 3, {1}},  // not in the catalogue
    };
}

// Type 7 is UNDEFINED and 10 a signed rational. The text of a type 7 row supplies raw bytes, so
// "0220" reads back as "30, 32, 32, 30".
std::vector<TiffEntry> CameraSub() {
    return {
        {0x829A, 5, {1, 60}},      {0x829D, 5, {28, 10}}, {0x9000, 7, {}, "0220"},
        {0x9101, 7, {1, 2, 3, 0}}, {0x9204, 10, {-1, 3}}, {0x9209, 3, {24}},
        {0xA001, 3, {65535}},      {0xA002, 4, {4000}},
    };
}

// The order counts, as whole vectors are compared: eight entries of the 0th directory, then eight
// of the sub-directory. Rationals appear as quotients, 28/10 as "2.8" and 1/60 as "0.016666667s";
// the SHORT 65535 is shown signed, 65535 - 65536 = -1.
const Entries kCameraEntries = {
    {0x0102, "8, 8, 8"},
    {0x010F, "Canon"},
    {0x0110, "EOS"},
    {0x0112, "6"},
    {0x011A, "72"},
    {0x011B, "300"},
    {0x0128, "2 - inches"},
    {0x0132, "2008:07:31 10:38:11"},
    {0x829A, "0.016666667s"},
    {0x829D, "2.8"},
    {0x9000, "30, 32, 32, 30"},
    {0x9101, "01, 02, 03, 00"},
    {0x9204, "-0.33333333"},
    {0x9209, "24 - Flash did not fire, auto mode"},
    {0xA001, "-1 - Uncalibrated"},
    {0xA002, "4000"},
};

}  // namespace

TEST(ExifParser, CatalogueIsSortedAndComplete) {
    EXPECT_EQ(kExifTags[0], 0x0100);
    EXPECT_EQ(kExifTags[kExifTagCount - 1], 0xA420);
    // Finding each tag at its own index also rules out duplicates, since a repeated tag could
    // return only one of its two positions.
    for (int i = 0; i < kExifTagCount; ++i) EXPECT_EQ(ExifTagIndex(kExifTags[i]), i);
    // 0x8769 is the pointer to the Exif sub-directory, which is followed and gives no entry
    // itself. The next two values lie below and above the catalogue's range.
    EXPECT_EQ(ExifTagIndex(0x8769), -1);
    EXPECT_EQ(ExifTagIndex(0x0000), -1);
    EXPECT_EQ(ExifTagIndex(0xFFFF), -1);
}

TEST(ExifParser, BothByteOrdersGiveTheSameEntriesInFileOrder) {
    for (bool little_endian : {true, false}) {
        Parsed parsed = ReadTiff(BuildTiff(little_endian, CameraIfd0(), CameraSub()));
        EXPECT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.error, 0);
        EXPECT_EQ(parsed.entries, kCameraEntries) << (little_endian ? "II" : "MM");
    }
}

TEST(ExifParser, WithoutExifPointerOnlyTheZerothDirectory) {
    Parsed parsed = ReadTiff(BuildTiff(true, CameraIfd0()));
    // The uncatalogued 0x9999 row leaves no trace, so exactly the first eight expected entries
    // remain.
    EXPECT_EQ(parsed.entries, Entries(kCameraEntries.begin(), kCameraEntries.begin() + 8));
}

// The second value neither replaces the first nor is dropped as a duplicate; the 0th directory's
// entry comes first.
TEST(ExifParser, TagInBothDirectoriesGivesTwoEntries) {
    Parsed parsed =
        ReadTiff(BuildTiff(false, {{0x010F, 2, {}, "Nikon"}}, {{0x010F, 2, {}, "Again"}}));
    EXPECT_EQ(parsed.entries, (Entries{{0x010F, "Nikon"}, {0x010F, "Again"}}));
}

TEST(ExifParser, EmptyAndUnreadableValuesGiveNoEntry) {
    // The unusable rows stand ahead of the good one, so the test also shows that the reader moves
    // on after each of them.
    Parsed parsed = ReadTiff(BuildTiff(true, {{0x010F, 2, {}, ""},  // only the zero byte
                                              {0x0110, 11, {1}},    // FLOAT: no element size
                                              {0x0112, 8, {1}},     // SSHORT: no element size
                                              {0x0131, 3, {}},      // count 0
                                              {0x0132, 2, {}, "kept"}}));
    EXPECT_EQ(parsed.entries, (Entries{{0x0132, "kept"}}));
}

TEST(ExifParser, SeveralExifSegmentsAccumulate) {
    // The two blocks differ in byte order, so the order found in the first must not carry over to
    // the second.
    Bytes first = ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "One"}}));
    Bytes second = ExifSegment(BuildTiff(false, {{0x0110, 2, {}, "Two"}}));
    Parsed parsed = ReadFileBytes(Join({Soi(), first, second, Eoi()}));
    EXPECT_EQ(parsed.entries, (Entries{{0x010F, "One"}, {0x0110, "Two"}}));
}

TEST(ExifParser, HeaderFailuresSetTheCodeButTheWalkGoesOn) {
    struct Case {
        const char* name;
        Bytes tiff;
        int error;
    };
    Bytes bad_order = BuildTiff(true, {{0x010F, 2, {}, "X"}});
    // "IM" is neither "II" nor "MM".
    bad_order[0] = 'I';
    bad_order[1] = 'M';
    Bytes no_42 = BuildTiff(false, {{0x010F, 2, {}, "X"}});
    // In a big-endian header the 42 is stored as 0, 42, so its low byte is at index 3.
    no_42[3] = 43;
    // The seven-byte block is one short of the 8-byte TIFF header and also has the bad byte order.
    // Its expected code is 11 and not 8, so the length has to be judged before the order.
    const Case cases[] = {
        {"byte order", bad_order, 8},
        {"no 42", no_42, 9},
        {"seven bytes", Bytes(bad_order.begin(), bad_order.begin() + 7), 11},
        {"nothing after Exif", {}, 11},
    };
    for (const Case& c : cases) {
        // A good block first: its entries stay; the frame after the bad block is still read.
        Bytes good = ExifSegment(BuildTiff(true, {{0x0110, 2, {}, "Good"}}));
        Bytes bad = Segment(0xE1, Join({Text("Exif"), {0, 0}, c.tiff}));
        std::string path = WriteScratch(
            "exif-bad.jpg", Join({Soi(), good, bad, Sof0(16, 8, {{1, 0x11, 0}}), Eoi()}));
        JpegFile* file = CreateJpegFile();
        // A bad EXIF header does not make the read fail: the result stays true and only the error
        // field tells of it.
        EXPECT_TRUE(ReadJpegInfo(file, path.c_str(), true)) << c.name;
        EXPECT_EQ(file->error, c.error) << c.name;
        EXPECT_EQ(file->has_frame, 1) << c.name;
        // Has to be an ASSERT, because the next check reads entry 0.
        ASSERT_EQ(file->exif_entry_count, 1) << c.name;
        EXPECT_STREQ(file->exif_entries[0].text, "Good");
        DestroyJpegFile(file);
    }
}

TEST(ExifParser, NotParsedWhenNotAsked) {
    // The block is a good one, so the zero count below can come only from the false argument.
    std::string path = WriteScratch(
        "exif-off.jpg", Join({Soi(), ExifSegment(BuildTiff(true, CameraIfd0())), Eoi()}));
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(ReadJpegInfo(file, path.c_str(), false));
    EXPECT_EQ(file->exif_entry_count, 0);
    DestroyJpegFile(file);
}

namespace {

// Offsets inside the hand-built block: header 8, 0th directory at 8.
constexpr size_t kFirstEntry = 8 + 2;

// Writes the low byte first, so it suits only blocks built little-endian. It overwrites in place,
// and at + 3 must lie inside the block.
void Put32(Bytes* tiff, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*tiff)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// Damage inside the directories is milder than a bad header: each case must succeed with error 0
// and keep the entries that are intact.
TEST(ExifParser, DamagedBlocksArePassedOver) {
    struct Case {
        const char* name;
        Bytes tiff;
        Entries entries;
    };
    std::vector<Case> cases;
    {
        // The first entry's count makes 8 * count overflow 32 bits; the second is intact.
        Bytes tiff =
            BuildTiff(true, {{0x011A, 5, {72, 1}, "", 0x20000001}, {0x0110, 2, {}, "Fine"}});
        // 8 * 0x20000001 is 0x100000008, which cut to 32 bits is 8, the size of a single rational.
        // A wrapped product would therefore pass a size check.
        cases.push_back({"count overflowing", tiff, {{0x0110, "Fine"}}});
    }
    {
        Bytes tiff = BuildTiff(true, {{0x010F, 2, {}, "Outside"}, {0x0110, 2, {}, "Fine"}});
        Put32(&tiff, kFirstEntry + 8, 0xFFFFFFF0u);
        cases.push_back({"value offset outside", tiff, {{0x0110, "Fine"}}});
    }
    {
        Bytes tiff =
            BuildTiff(true, {{0x010F, 2, {}, "Longer than the block"}, {0x0110, 2, {}, "Fine"}});
        // The offset itself is inside the block but leaves 4 bytes, while the text with its zero
        // needs 22. Checking only the start would not be enough.
        Put32(&tiff, kFirstEntry + 8, static_cast<uint32_t>(tiff.size() - 4));
        cases.push_back({"value running past the end", tiff, {{0x0110, "Fine"}}});
    }
    {
        Bytes tiff = BuildTiff(true, {{0x010F, 2, {}, "X"}});
        // Bytes 4 to 7 of the header hold the offset of the 0th directory.
        Put32(&tiff, 4, 0x7FFFFFFF);
        cases.push_back({"0th directory outside", tiff, {}});
    }
    {
        Bytes tiff = BuildTiff(true, {{0x0110, 2, {}, "Fine"}}, {{0x829A, 5, {1, 60}}});
        // The Exif pointer is the 0th directory's second entry.
        Put32(&tiff, kFirstEntry + 12 + 8, 0xFFFF0000u);
        cases.push_back({"sub-directory outside", tiff, {{0x0110, "Fine"}}});
    }
    {
        Bytes tiff = BuildTiff(true, {{0x0110, 2, {}, "Once"}}, {{0x829A, 5, {1, 60}}});
        // Offset 8 is the 0th directory itself. Following it would give "Once" a second time and
        // meet the same pointer again.
        Put32(&tiff, kFirstEntry + 12 + 8, 8);
        cases.push_back({"sub-directory is the 0th", tiff, {{0x0110, "Once"}}});
    }
    {
        Bytes tiff = BuildTiff(true, {{0x0110, 2, {}, "Fin"}, {0x0112, 3, {1}}});
        tiff[8] = 0xFF;  // 255 entries claimed, two present and then the end
        tiff[9] = 0x00;
        // Ends the block right behind the second entry. Both values fit in their 4-byte value
        // fields, so the cut loses neither of them.
        tiff.resize(kFirstEntry + 24);
        cases.push_back({"entry count beyond the block", tiff, {{0x0110, "Fin"}, {0x0112, "1"}}});
    }
    {
        Bytes tiff = BuildTiff(true, {{0x0110, 2, {}, "Fin"}, {0x0112, 3, {1}}});
        // Keeps 28 bytes: the first entry whole and 6 of the second one's 12.
        tiff.resize(kFirstEntry + 12 + 6);  // the second entry cut in the middle
        cases.push_back({"entry cut by the end", tiff, {{0x0110, "Fin"}}});
    }
    for (const Case& c : cases) {
        Parsed parsed = ReadTiff(c.tiff);
        EXPECT_TRUE(parsed.ok) << c.name;
        EXPECT_EQ(parsed.error, 0) << c.name;
        EXPECT_EQ(parsed.entries, c.entries) << c.name;
    }
}

TEST(ExifParser, ValuesOutsideTheSegmentAreNotRead) {
    // The value offset points past the APP1 segment into the bytes that follow
    // it in the file: the entry is skipped, though the bytes exist.
    Bytes tiff = BuildTiff(true, {{0x010F, 2, {}, "Inside"}});
    // Ten bytes past the block lands beyond the next segment's marker and length, among its
    // letters. A reader bounded only by the file would return them as text.
    Put32(&tiff, kFirstEntry + 8, static_cast<uint32_t>(tiff.size() + 10));
    Bytes after = Segment(0xFE, Text("abcdefghijklmnopqrstuvwxyz"));
    Parsed parsed = ReadFileBytes(Join({Soi(), ExifSegment(tiff), after, Eoi()}));
    EXPECT_TRUE(parsed.entries.empty());
}

TEST(ExifParser, ParseFromMemoryAndStream) {
    Bytes tiff = BuildTiff(false, CameraIfd0(), CameraSub());
    // Both parsers take the block from the two zero bytes that follow "Exif" in a segment, ahead
    // of the TIFF header.
    Bytes block = Join({{0, 0}, tiff});
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(ParseExifData(file, block.data(), block.size()));
    EXPECT_EQ(file->exif_entry_count, static_cast<int32_t>(kCameraEntries.size()));
    std::string path = WriteScratch("block.bin", block);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    EXPECT_TRUE(ParseExifBlock(file, stream, static_cast<int32_t>(block.size())));
    std::fclose(stream);
    // The second parse adds to the entries of the first: 16 become 32.
    EXPECT_EQ(file->exif_entry_count, 2 * static_cast<int32_t>(kCameraEntries.size()));
    EXPECT_FALSE(AppendExifEntry(file, 0, nullptr));
    DestroyJpegFile(file);
}
