// The sharing copy on hand-built photos: the GPS directory unlinked and
// cleared, a GPS pointer into another directory only unlinked, the personal
// entries of the Exif sub-directory, and the XMP properties blanked with the
// packet still well-formed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "metadata/photo_rating.h"
#include "metadata/sharing_copy.h"
#include "support/jpeg_bytes.h"

namespace {

struct Read {
    std::vector<std::pair<int, std::string>> entries;  // tag index, text
    bool has_position = false;
};

Read ReadCopy(const std::vector<uint8_t>& bytes) {
    std::string path = WriteScratch("shared.jpg", bytes);
    JpegFile* file = CreateJpegFile();
    ReadJpegInfo(file, path.c_str(), true);
    Read read;
    for (int32_t i = 0; i < file->exif_entry_count; ++i)
        read.entries.push_back({file->exif_entries[i].tag_index, file->exif_entries[i].text});
    read.has_position = file->gps.has_position;
    DestroyJpegFile(file);
    return read;
}

bool HasTag(const Read& read, uint16_t tag) {
    for (const auto& [index, text] : read.entries)
        if (index < kExifTagCount && kExifTags[index] == tag) return true;
    return false;
}

const std::vector<TiffEntry> kGps = {{0x0001, 2, {}, "N"},
                                     {0x0002, 5, {46, 1, 3, 1, 2500, 100}},
                                     {0x0003, 2, {}, "E"},
                                     {0x0004, 5, {14, 1, 30, 1, 2070, 100}},
                                     {0x0012, 2, {}, "WGS-84"}};

}  // namespace

TEST(SharingCopy, GpsDirectoryGoesAndEverythingElseStays) {
    for (bool little_endian : {true, false}) {
        Bytes photo = Join({Soi(),
                            ExifSegment(BuildTiff(little_endian,
                                                  {{0x010F, 2, {}, "Canon"},
                                                   {0x0110, 2, {}, "EOS 40D"},
                                                   {0x0132, 2, {}, "2008:07:31 10:38:11"}},
                                                  kGps, 0x8825)),
                            Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x12, 0x34}), Eoi()});
        ASSERT_TRUE(ReadCopy(photo).has_position);
        std::vector<uint8_t> copy;
        ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {false}, &copy));
        ASSERT_EQ(copy.size(), photo.size());
        Read read = ReadCopy(copy);
        EXPECT_FALSE(read.has_position);
        ASSERT_EQ(read.entries.size(), 3u);  // Make, Model, Datetime; no GPS row
        EXPECT_EQ(read.entries[2].second, "2008:07:31 10:38:11");
        // The GPS values' bytes are gone from the block, not only unlinked.
        std::string text(copy.begin(), copy.end());
        EXPECT_EQ(text.find("WGS-84"), std::string::npos);
        // From the frame on, every byte as in the photo.
        size_t frame = text.find("\xFF\xC0");
        ASSERT_NE(frame, std::string::npos);
        EXPECT_TRUE(std::equal(copy.begin() + static_cast<std::ptrdiff_t>(frame), copy.end(),
                               photo.begin() + static_cast<std::ptrdiff_t>(frame)));
    }
}

TEST(SharingCopy, PointerIntoAnotherDirectoryIsOnlyUnlinked) {
    // The GPS pointer names the Exif sub-directory: clearing "its" directory
    // would clear the exposure time.
    std::vector<TiffEntry> sub = {{0x829A, 5, {1, 60}}, {0x9003, 2, {}, "2008:05:30 15:56:01"}};
    size_t sub_at = 8 + 2 + 12 * 3 + 4;
    Bytes tiff = BuildTiff(
        true, {{0x010F, 2, {}, "Canon"}, {0x8825, 4, {static_cast<int64_t>(sub_at)}}}, sub);
    Bytes photo = Join({Soi(), ExifSegment(tiff), Eoi()});
    std::vector<uint8_t> copy;
    ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {false}, &copy));
    Read read = ReadCopy(copy);
    EXPECT_TRUE(HasTag(read, 0x829A));
    EXPECT_TRUE(HasTag(read, 0x9003));
    EXPECT_TRUE(HasTag(read, 0x010F));
}

TEST(SharingCopy, PersonalEntriesGoWithTheSecondChoice) {
    std::vector<TiffEntry> sub = {
        {0x829A, 5, {1, 60}},          {0x927C, 7, {}, std::string(80, 'M')},
        {0xA430, 2, {}, "Jana Novak"}, {0xA431, 2, {}, "0123456789"},
        {0xA435, 2, {}, "LENS-42"},    {0xA420, 2, {}, "unique-id"}};
    Bytes photo =
        Join({Soi(), ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "Canon"}}, sub)), Eoi()});
    std::vector<uint8_t> kept, cleared;
    ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {false}, &kept));
    EXPECT_EQ(kept, photo);  // nothing of a place to take
    ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {true}, &cleared));
    Read read = ReadCopy(cleared);
    EXPECT_TRUE(HasTag(read, 0x829A));
    EXPECT_TRUE(HasTag(read, 0xA420));
    EXPECT_FALSE(HasTag(read, 0x927C));
    std::string text(cleared.begin(), cleared.end());
    for (const char* gone : {"Jana Novak", "0123456789", "LENS-42", "MMMMMMMM"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

TEST(SharingCopy, XmpLocationIsBlankedAndThePacketStaysWellFormed) {
    std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
        "xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" "
        "exif:GPSLatitude=\"46,3.4N\" exif:GPSLongitude='14,30.3E' xmp:Rating=\"3\" "
        "photoshop:City=\"Ljubljana\">"
        "<exif:GPSAltitude>295/1</exif:GPSAltitude><Iptc4xmpExt:LocationShown><rdf:Bag><rdf:li>x</"
        "rdf:li>"
        "</rdf:Bag></Iptc4xmpExt:LocationShown><aux:SerialNumber>0123</aux:SerialNumber>"
        "<photoshop:Country/><dc:title>Trg</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end=\"w\"?>";
    Bytes photo =
        Join({Soi(), Segment(0xE1, Join({Text("http://ns.adobe.com/xap/1.0/"), {0}, Text(packet)})),
              Eoi()});
    for (bool personal : {false, true}) {
        std::vector<uint8_t> copy;
        ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {personal}, &copy));
        ASSERT_EQ(copy.size(), photo.size());
        std::string shared(copy.end() - static_cast<std::ptrdiff_t>(packet.size() + 2),
                           copy.end() - 2);
        EXPECT_TRUE(XmpPacketWellFormed(shared)) << shared;
        for (const char* gone : {"GPS", "Ljubljana", "LocationShown", "Country"})
            EXPECT_EQ(shared.find(gone), std::string::npos) << gone;
        for (const char* kept : {"xmp:Rating=\"3\"", "<dc:title>Trg</dc:title>", "rdf:about=\"\""})
            EXPECT_NE(shared.find(kept), std::string::npos) << kept;
        EXPECT_EQ(shared.find("0123") == std::string::npos, personal);
    }
}

TEST(SharingCopy, EveryExifSegmentTheReaderMeetsIsStripped) {
    // A second EXIF segment between two scans, and one whose pad bytes after
    // "Exif" are not zero: the reader takes both, so the copy strips both.
    Bytes gps_tiff = BuildTiff(true, {{0x010F, 2, {}, "Canon"}}, kGps, 0x8825);
    Bytes odd_pad = Join({Text("Exif"), {0, '('}, gps_tiff});
    for (const Bytes& second : {ExifSegment(gps_tiff), Segment(0xE1, odd_pad)}) {
        Bytes photo =
            Join({Soi(), ExifSegment(BuildTiff(true, {{0x0110, 2, {}, "EOS"}})),
                  Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x12, 0x34}), second, Sos({0x56}), Eoi()});
        ASSERT_TRUE(ReadCopy(photo).has_position);
        std::vector<uint8_t> copy;
        ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {false}, &copy));
        EXPECT_EQ(copy.size(), photo.size());
        EXPECT_FALSE(ReadCopy(copy).has_position);
        std::string text(copy.begin(), copy.end());
        EXPECT_EQ(text.find("WGS-84"), std::string::npos);
    }
}
