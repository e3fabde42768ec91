// The rating in the XMP packet: read in the forms packets write it, written
// into the padding or by growing the packet, added where a packet has none,
// removed, refused for damaged packets; and in a photo's bytes: a new XMP
// segment, the Windows rating tags, the MP index's own size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/mpf_index.h"
#include "metadata/photo_head.h"
#include "metadata/photo_rating.h"
#include "metadata/xmp_container.h"
#include "support/jpeg_bytes.h"

namespace {

const char kBegin[] = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
const char kRdf[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
const char kRdfEnd[] = "</rdf:RDF></x:xmpmeta>";

std::string Packet(const std::string& descriptions, size_t padding) {
    return kBegin + std::string(kRdf) + descriptions + kRdfEnd + "\n" + std::string(padding, ' ') +
           "\n<?xpacket end=\"w\"?>";
}

std::string Rated(const std::string& packet, int rating) {
    std::string rated;
    RatingRefusal refusal = RatingRefusal::None;
    EXPECT_TRUE(RateXmpPacket(packet, rating, &rated, &refusal)) << packet;
    EXPECT_EQ(refusal, RatingRefusal::None);
    return rated;
}

TEST(PhotoRating, ReadsTheRatingInEachForm) {
    const struct {
        const char* name;
        std::string packet;
        int rating;
    } cases[] = {
        {"attribute",
         Packet("<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/>",
                0),
         3},
        {"older prefix, single quotes",
         Packet("<rdf:Description xmlns:xap='http://ns.adobe.com/xap/1.0/' xap:Rating = '5'/>", 0),
         5},
        {"element",
         Packet("<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n <xmp:Rating> 2 "
                "</xmp:Rating>\n</rdf:Description>",
                10),
         2},
        {"rejected",
         Packet("<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"-1\"/>",
                0),
         kRatingRejected},
        {"fraction",
         Packet("<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3.0\"/>",
                0),
         3},
        {"declared on the RDF element",
         kBegin +
             std::string(
                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                 "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                 "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><rdf:Description xmp:Rating=\"4\"/>") +
             kRdfEnd,
         4},
        // The same local name in another namespace, or a prefix bound elsewhere, is no rating.
        {"other namespace",
         Packet("<rdf:Description xmlns:xmp=\"http://example.com/\" xmp:Rating=\"3\"/>", 0),
         kNoRating},
        {"out of range",
         Packet("<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"9\"/>",
                0),
         kNoRating},
        {"none", Packet("<rdf:Description rdf:about=\"\"/>", 0), kNoRating},
    };
    for (const auto& c : cases) EXPECT_EQ(XmpPacketRating(c.packet), c.rating) << c.name;
}

TEST(PhotoRating, WritesIntoThePaddingAndKeepsTheSize) {
    const std::string with = Packet(
        "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\" "
        "xmp:CreatorTool=\"x\"/>",
        200);
    const std::string without = Packet(
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"/>",
        200);
    const std::string elements = Packet(
        "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
        "  <xmp:Rating>1</xmp:Rating>\n  <xmp:Label>Red</xmp:Label>\n"
        "</rdf:Description>",
        200);
    for (const std::string& packet : {with, without, elements}) {
        for (int rating : {kRatingRejected, 0, 1, 5, kNoRating}) {
            std::string rated = Rated(packet, rating);
            EXPECT_EQ(rated.size(), packet.size()) << rating << "\n" << rated;
            EXPECT_EQ(XmpPacketRating(rated), rating) << rated;
            EXPECT_TRUE(XmpPacketWellFormed(rated)) << rated;
            // Everything else stays: the other properties, both instructions.
            EXPECT_NE(rated.find("xpacket end=\"w\""), std::string::npos);
            EXPECT_EQ(rated.compare(0, sizeof kBegin - 1, kBegin), 0);
        }
    }
    // The prefix in scope is the one used; a removed rating leaves the packet as it was.
    std::string added = Rated(without, 4);
    EXPECT_NE(added.find("xap:Rating=\"4\""), std::string::npos) << added;
    EXPECT_EQ(added.find("xmlns:xmp="), std::string::npos);
    EXPECT_EQ(Rated(added, kNoRating), without);
    EXPECT_EQ(Rated(Rated(elements, kNoRating), kNoRating).find("Rating"), std::string::npos);
    EXPECT_NE(Rated(elements, kNoRating).find("<xmp:Label>Red</xmp:Label>"), std::string::npos);
}

TEST(PhotoRating, GrowsAPacketWithoutRoomAndAddsWhatIsMissing) {
    // No padding, and padding too short for the added property.
    for (size_t padding : {size_t{0}, size_t{5}}) {
        std::string packet = Packet("<rdf:Description rdf:about=\"\"/>", padding);
        std::string rated = Rated(packet, 2);
        EXPECT_GT(rated.size(), packet.size());
        EXPECT_EQ(XmpPacketRating(rated), 2);
        EXPECT_NE(rated.find("xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""), std::string::npos);
    }
    // A packet without the instructions, or without any description, takes one.
    std::string bare = std::string(kRdf) + kRdfEnd;
    EXPECT_EQ(XmpPacketRating(Rated(bare, 5)), 5);
    // "xmp" bound to another namespace where the property goes: another prefix.
    std::string taken =
        Packet("<rdf:Description xmlns:xmp=\"http://example.com/\" xmp:Rating=\"1\"/>", 0);
    std::string rated = Rated(taken, 3);
    EXPECT_EQ(XmpPacketRating(rated), 3);
    EXPECT_NE(rated.find("xmp:Rating=\"1\""), std::string::npos);
    // The Windows photo rating beside it follows as a percentage.
    std::string microsoft = Packet(
        "<rdf:Description xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0\" "
        "MicrosoftPhoto:Rating=\"1\"/>",
        100);
    EXPECT_NE(Rated(microsoft, 4).find("MicrosoftPhoto:Rating=\"75\""), std::string::npos);
    EXPECT_EQ(Rated(microsoft, kNoRating).find("MicrosoftPhoto:Rating"), std::string::npos);
    // A new packet reads back, and a sidecar's has no instructions.
    EXPECT_EQ(XmpPacketRating(NewRatingPacket(kRatingRejected, false)), kRatingRejected);
    EXPECT_EQ(NewRatingPacket(1, true).find("<?xpacket"), std::string::npos);
    EXPECT_EQ(XmpPacketRating(NewRatingPacket(1, true)), 1);
}

TEST(PhotoRating, RefusesDamagedPackets) {
    const std::string good = Packet(
        "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"2\">"
        "<xmp:Label>a</xmp:Label></rdf:Description>",
        40);
    ASSERT_TRUE(XmpPacketWellFormed(good));
    const struct {
        const char* name;
        std::string packet;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"end tag of another element",
         Packet("<rdf:Description><xmp:Label>a</xmp:Lbel></rdf:Description>", 0)},
        {"unquoted value", Packet("<rdf:Description xmp:Rating=2/>", 0)},
        {"broken UTF-8", Packet("<rdf:Description dc:title=\"\xC3\x28\"/>", 0)},
        {"a byte in the middle of the tags", Packet("<rdf:Description\x01/>", 0)},
        {"text outside the elements", kBegin + std::string(kRdf) + kRdfEnd + "stray"},
        {"no RDF at all", std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>")},
        {"rating that is not a number",
         Packet(
             "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"three\"/>",
             0)},
        {"empty", std::string()},
    };
    for (const auto& c : cases) {
        std::string rated = "untouched";
        RatingRefusal refusal = RatingRefusal::None;
        EXPECT_FALSE(RateXmpPacket(c.packet, 4, &rated, &refusal)) << c.name;
        EXPECT_EQ(refusal, RatingRefusal::DamagedPacket) << c.name;
        EXPECT_EQ(rated, "untouched") << c.name;
    }
    // NUL bytes after the packet are padding some writers leave.
    EXPECT_TRUE(XmpPacketWellFormed(good + std::string(8, '\0')));
}

Bytes XmpApp1(const std::string& packet) {
    return Segment(0xE1, Join({Bytes(kXmpSegmentHeader, kXmpSegmentHeader + kXmpSegmentHeaderSize),
                               Text(packet)}));
}

Bytes Photo(const std::vector<Bytes>& head) {
    Bytes photo = Soi();
    for (const Bytes& segment : head) photo = Join({photo, segment});
    return Join({photo, Sof0(8, 8, {{1, 0x11, 0}}), Sos({0x12, 0x34}), Eoi()});
}

// The offset of the first XMP segment's 0xFF, or npos.
size_t XmpAt(const Bytes& photo) {
    std::string text(photo.begin(), photo.end());
    size_t at = text.find(kXmpSegmentHeader);
    return at == std::string::npos ? at : at - 4;
}

TEST(PhotoRating, PhotoWithoutXmpGetsASegmentAfterItsExif) {
    Bytes exif = ExifSegment(
        BuildTiff(true, {{0x010F, 2, {}, "Canon"}, {0x4746, 3, {0}}, {0x4749, 3, {0}}}));
    Bytes photo = Photo({Jfif(), exif});
    std::vector<uint8_t> rated;
    RatingRefusal refusal = RatingRefusal::None;
    ASSERT_TRUE(RatePhotoBytes(photo, 4, &rated, &refusal));
    size_t at = XmpAt(rated);
    ASSERT_EQ(at, Soi().size() + Jfif().size() + exif.size());
    EXPECT_EQ(PhotoRatingOfBytes(rated.data(), rated.size()), 4);
    // The photo around the new segment is as it was, but for the two Windows tags' values.
    size_t segment = (size_t{rated[at + 2]} << 8 | rated[at + 3]) + 2;
    Bytes without(rated.begin(), rated.begin() + static_cast<std::ptrdiff_t>(at));
    without.insert(without.end(), rated.begin() + static_cast<std::ptrdiff_t>(at + segment),
                   rated.end());
    ASSERT_EQ(without.size(), photo.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < photo.size(); ++i)
        if (photo[i] != without[i]) changed.push_back(i);
    ASSERT_EQ(changed.size(), 2u);  // Rating 0 -> 4 and RatingPercent 0 -> 75, one low byte each
    EXPECT_EQ(without[changed[0]], 4);
    EXPECT_EQ(without[changed[1]], 75);
    // Removing a rating the photo does not have changes nothing but those tags.
    ASSERT_TRUE(RatePhotoBytes(photo, kNoRating, &rated, &refusal));
    EXPECT_EQ(rated, photo);
}

// An empty EXIF segment before the one with the tags is still the first
// EXIF segment, the one every reader (and the edits' head) takes: the new
// packet goes after it, and the later segment's tags stay as they were.
TEST(PhotoRating, TheFirstExifSegmentCountsWhenEmpty) {
    Bytes empty = {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0};
    Bytes exif = ExifSegment(BuildTiff(true, {{0x4746, 3, {0}}, {0x4749, 3, {0}}}));
    Bytes photo = Photo({Jfif(), empty, exif});
    PhotoHead head;
    ASSERT_TRUE(FindPhotoHead(photo.data(), photo.size(), &head));
    EXPECT_EQ(head.tiff, Soi().size() + Jfif().size() + empty.size());
    std::vector<uint8_t> rated;
    RatingRefusal refusal = RatingRefusal::None;
    ASSERT_TRUE(RatePhotoBytes(photo, 4, &rated, &refusal));
    size_t at = XmpAt(rated);
    ASSERT_EQ(at, Soi().size() + Jfif().size() + empty.size());
    size_t segment = (size_t{rated[at + 2]} << 8 | rated[at + 3]) + 2;
    Bytes without(rated.begin(), rated.begin() + static_cast<std::ptrdiff_t>(at));
    without.insert(without.end(), rated.begin() + static_cast<std::ptrdiff_t>(at + segment),
                   rated.end());
    EXPECT_EQ(without, photo);
    EXPECT_EQ(PhotoRatingOfBytes(rated.data(), rated.size()), 4);
}

TEST(PhotoRating, PhotoRefusalsLeaveNothingWritten) {
    // A packet that a rating would push past one segment.
    std::string full = Packet("<rdf:Description rdf:about=\"\"/>", 0);
    full.insert(full.find("</rdf:RDF>"),
                std::string(65533 - kXmpSegmentHeaderSize - 2 - full.size(), ' '));
    const struct {
        const char* name;
        Bytes photo;
        RatingRefusal refusal;
    } cases[] = {
        {"too large", Photo({XmpApp1(full)}), RatingRefusal::PacketTooLarge},
        {"damaged", Photo({XmpApp1(Packet("<rdf:Description>", 9))}), RatingRefusal::DamagedPacket},
        {"not a JPEG", Text("GIF89a"), RatingRefusal::NotJpeg},
        {"no scan", Join({Soi(), XmpApp1(Packet("", 0))}), RatingRefusal::NotJpeg},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> rated = {1, 2, 3};
        RatingRefusal refusal = RatingRefusal::None;
        EXPECT_FALSE(RatePhotoBytes(c.photo, 3, &rated, &refusal)) << c.name;
        EXPECT_EQ(refusal, c.refusal) << c.name;
        EXPECT_EQ(rated, (std::vector<uint8_t>{1, 2, 3})) << c.name;
        EXPECT_NE(RatingRefusalTextNumber(refusal), 0);
    }
}

// An MPF APP2 segment whose index lists this image (size) and one more.
Bytes MpfSegment(uint32_t first_size) {
    Bytes tiff = {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 2, 0,
                  // NumberOfImages 2; MPEntry: UNDEFINED, 32 bytes, at offset 38
                  0x01, 0xB0, 4, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x02, 0xB0, 7, 0, 32, 0, 0, 0, 38, 0, 0,
                  0, 0, 0, 0, 0};
    Bytes entries(32, 0);
    for (int b = 0; b < 4; ++b) entries[4 + b] = static_cast<uint8_t>(first_size >> (8 * b));
    entries[16 + 4] = 9;   // the second image: 9 bytes
    entries[16 + 8] = 40;  // at 40
    return Segment(0xE2, Join({Text(std::string("MPF\0", 4)), tiff, entries}));
}

TEST(PhotoRating, GrowingPacketKeepsTheMpIndexTrue) {
    std::string packet = Packet("<rdf:Description rdf:about=\"\"/>", 0);
    Bytes before = Photo({XmpApp1(packet), MpfSegment(1000)});
    std::vector<uint8_t> rated;
    RatingRefusal refusal = RatingRefusal::None;
    ASSERT_TRUE(RatePhotoBytes(before, 5, &rated, &refusal));
    size_t growth = rated.size() - before.size();
    ASSERT_GT(growth, 0u);
    std::string text(rated.begin(), rated.end());
    size_t mpf = text.find(std::string("MPF\0", 4));
    MpfIndex index;
    ASSERT_TRUE(ReadMpfIndex(rated.data() + mpf, rated.size() - mpf, &index));
    ASSERT_EQ(index.images.size(), 2u);
    EXPECT_EQ(index.images[0].size, 1000 + growth);
    EXPECT_EQ(index.images[1].offset, 40u);  // relative to the index, which moved with it
    // A packet after the index that would change length is refused.
    Bytes after = Photo({MpfSegment(1000), XmpApp1(packet)});
    EXPECT_FALSE(RatePhotoBytes(after, 5, &rated, &refusal));
    EXPECT_EQ(refusal, RatingRefusal::MovesSecondImages);
}

TEST(PhotoRating, NamesOfRatings) {
    for (int rating = kNoRating; rating <= 5; ++rating) {
        int back = 99;
        ASSERT_TRUE(ParseRatingName(RatingName(rating), &back));
        EXPECT_EQ(back, rating);
    }
    int rating = 0;
    EXPECT_FALSE(ParseRatingName("6", &rating));
    EXPECT_FALSE(ParseRatingName("-1", &rating));
}

}  // namespace
