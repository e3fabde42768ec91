// The IFD walk on hand-built TIFF blocks: which directories it enters and in
// what order, its guard against pointers that run in a circle, and damaged
// directories.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "metadata/ifd_walk.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* data, size_t at, uint16_t value) {
    if (data->size() < at + 2) data->resize(at + 2);
    (*data)[at] = static_cast<uint8_t>(value);
    (*data)[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(Bytes* data, size_t at, uint32_t value) {
    Put16(data, at, static_cast<uint16_t>(value));
    Put16(data, at + 2, static_cast<uint16_t>(value >> 16));
}

struct Entry {
    uint16_t tag;
    uint32_t value;  // a LONG in the value field
};

// A little-endian directory of LONG entries at offset `at`, then its next offset.
void PutDirectory(Bytes* data, size_t at, const std::vector<Entry>& entries, uint32_t next = 0) {
    Put16(data, at, static_cast<uint16_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t entry = at + 2 + 12 * i;
        Put16(data, entry, entries[i].tag);
        Put16(data, entry + 2, 4);
        Put32(data, entry + 4, 1);
        Put32(data, entry + 8, entries[i].value);
    }
    Put32(data, at + 2 + 12 * entries.size(), next);
}

Bytes Header(uint32_t first_ifd) {
    Bytes data = {'I', 'I', 42, 0};
    Put32(&data, 4, first_ifd);
    return data;
}

using Visits = std::vector<std::pair<Ifd, uint16_t>>;

struct Walked {
    bool whole;
    Visits visits;
};

Walked Walk(const Bytes& data, unsigned directories) {
    ByteReader reader = {};
    uint32_t first = 0;
    EXPECT_EQ(ReadTiffHeader(data.data(), data.size(), &reader, &first), TiffHeader::Valid);
    Walked walked;
    walked.whole = WalkIfds(&reader, first, directories, [&](const IfdEntry& entry) {
        walked.visits.push_back({entry.ifd, entry.tag});
    });
    return walked;
}

// 0th at 8 pointing to Exif (100), GPS (200) and the 1st (300); Exif points to Interop (400).
Bytes FiveDirectories() {
    Bytes data = Header(8);
    PutDirectory(&data, 8, {{0x0112, 1}, {0x8825, 200}, {0x8769, 100}}, 300);
    PutDirectory(&data, 100, {{0x829A, 1}, {0xA005, 400}});
    PutDirectory(&data, 200, {{0x0001, 1}, {0x0002, 2}});
    PutDirectory(&data, 300, {{0x0201, 1}});
    PutDirectory(&data, 400, {{0x0001, 7}});
    return data;
}

}  // namespace

TEST(IfdWalk, EntersTheAskedDirectoriesInOneOrder) {
    const Bytes data = FiveDirectories();
    const Visits zeroth = {{Ifd::Zeroth, 0x0112}, {Ifd::Zeroth, 0x8825}, {Ifd::Zeroth, 0x8769}};
    const Visits exif = {{Ifd::Exif, 0x829A}, {Ifd::Exif, 0xA005}};
    const Visits gps = {{Ifd::Gps, 0x0001}, {Ifd::Gps, 0x0002}};
    const Visits interop = {{Ifd::Interop, 0x0001}};
    const Visits first = {{Ifd::First, 0x0201}};
    auto join = [](std::initializer_list<Visits> parts) {
        Visits all;
        for (const Visits& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        unsigned directories;
        Visits expected;
    };
    const Case cases[] = {
        {kIfdMain, join({zeroth, exif})},
        {kIfdMain | IfdBit(Ifd::Gps), join({zeroth, exif, gps})},
        // Interoperability is reached through Exif, whose entries are then not visited.
        {IfdBit(Ifd::Interop), interop},
        {IfdBit(Ifd::Gps), gps},
        {~0u, join({zeroth, exif, gps, interop, first})},
    };
    for (const Case& c : cases) {
        Walked walked = Walk(data, c.directories);
        EXPECT_TRUE(walked.whole) << c.directories;
        EXPECT_EQ(walked.visits, c.expected) << c.directories;
    }
    for (const IfdPointerTag& pointer : kIfdPointerTags) {
        EXPECT_TRUE(IsIfdPointer(pointer.tag, pointer.in));
        EXPECT_FALSE(IsIfdPointer(pointer.tag, Ifd::First));
    }
}

TEST(IfdWalk, PointersInACircleEnterEachDirectoryOnce) {
    // Exif points back at the 0th, GPS at Exif, the 1st at GPS: every
    // directory is read once, under the kind that reached it first.
    Bytes data = Header(8);
    PutDirectory(&data, 8, {{0x8769, 8}, {0x8825, 100}}, 100);
    PutDirectory(&data, 100, {{0xA005, 100}, {0x0001, 1}});
    Walked walked = Walk(data, ~0u);
    EXPECT_TRUE(walked.whole);
    const Visits expected = {
        {Ifd::Zeroth, 0x8769}, {Ifd::Zeroth, 0x8825}, {Ifd::Gps, 0xA005}, {Ifd::Gps, 0x0001}};
    EXPECT_EQ(walked.visits, expected);
    // A directory inside the header is none.
    Bytes inside = Header(4);
    EXPECT_TRUE(Walk(inside, ~0u).visits.empty());
}

TEST(IfdWalk, DamagedDirectoriesEndWhereTheDataEnds) {
    Bytes data = FiveDirectories();
    // 200 entries claimed at the 1st, which ends the data: its one entry is
    // visited, and the walk says it was not whole.
    data.resize(300 + 2 + 12 + 4);
    Put16(&data, 300, 200);
    Walked walked = Walk(data, IfdBit(Ifd::First));
    EXPECT_FALSE(walked.whole);
    EXPECT_EQ(walked.visits, (Visits{{Ifd::First, 0x0201}}));
    // Exif pointing past the end: not entered, and not whole.
    Bytes outside = FiveDirectories();
    Put32(&outside, 8 + 2 + 24 + 8, 0x7FFFFFF0);
    walked = Walk(outside, kIfdMain);
    EXPECT_FALSE(walked.whole);
    EXPECT_EQ(walked.visits.size(), 3u);
    // Headers.
    ByteReader reader = {};
    uint32_t first = 0;
    const uint8_t motorola[] = {'M', 'M', 0, 42, 0, 0, 0, 8};
    EXPECT_EQ(ReadTiffHeader(motorola, sizeof motorola, &reader, &first), TiffHeader::Valid);
    EXPECT_FALSE(reader.little_endian);
    EXPECT_EQ(first, 8u);
    const uint8_t magic[] = {'I', 'I', 43, 0, 8, 0, 0, 0};
    EXPECT_EQ(ReadTiffHeader(magic, sizeof magic, &reader, &first), TiffHeader::BadMagic);
    EXPECT_EQ(ReadTiffHeader(magic, 7, &reader, &first), TiffHeader::TooShort);
    const uint8_t order[] = {'I', 'M', 42, 0, 8, 0, 0, 0};
    EXPECT_EQ(ReadTiffHeader(order, sizeof order, &reader, &first), TiffHeader::BadByteOrder);
}

TEST(IfdWalk, ValueRangeInTheFieldOrAtItsOffset) {
    Bytes data = Header(8);
    PutDirectory(&data, 8, {{0x010F, 26}, {0x0110, 0x41424344}});
    data.resize(40);
    ByteReader reader = {data.data(), data.size(), true};
    IfdEntry at_offset = {Ifd::Zeroth, 0x010F, 2, 6, 10};
    IfdEntry in_field = {Ifd::Zeroth, 0x0110, 2, 4, 22};
    uint64_t offset = 0, size = 0;
    EXPECT_TRUE(IfdValueRange(&reader, at_offset, 1, &offset, &size));
    EXPECT_EQ(offset, 26u);
    EXPECT_EQ(size, 6u);
    EXPECT_TRUE(IfdValueRange(&reader, in_field, 1, &offset, &size));
    EXPECT_EQ(offset, 22u + 8);
    at_offset.count = 15;  // runs past the end
    EXPECT_FALSE(IfdValueRange(&reader, at_offset, 1, &offset, &size));
    at_offset.count = 0xFFFFFFFF;  // 8 * count does not overflow
    EXPECT_FALSE(IfdValueRange(&reader, at_offset, 8, &offset, &size));
    in_field.count = 0;
    EXPECT_FALSE(IfdValueRange(&reader, in_field, 1, &offset, &size));
}
