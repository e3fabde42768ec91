// The sharing copy on hand-built photos: the GPS directory unlinked and
// cleared, a GPS pointer into another directory only unlinked, the personal
// entries of the Exif sub-directory, and the XMP properties blanked with the
// packet still well-formed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "metadata/photo_rating.h"
#include "metadata/sharing_copy.h"
#include "support/exiftool_json.h"
#include "support/jpeg_bytes.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"

namespace {

// Builds small JPEG byte strings in memory, passes them to MakeSharingCopy and checks what is left
// in the copy. A copy is judged in up to three ways: ReadCopy writes it to a scratch file and
// reads it back with the JPEG reader, a plain byte search looks for values that were unlinked but
// not cleared, and exiftool gives a second opinion where GPS pointers stand in odd places. Several
// tests first show that the photo itself has a position, since a missing position in the copy
// proves nothing otherwise. The later helpers write TIFF directories byte by byte, for layouts
// whose offsets the test must control.
struct Read {
    std::vector<std::pair<int, std::string>> entries;  // tag index, text
    bool has_position = false;
};

// Goes through a real file because the reader takes a path. The results of interest are copied
// into Read before DestroyJpegFile, so the returned value does not depend on the reader's object.
// The scratch name is the same on each call, which works because a call has finished reading
// before the next one writes.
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

// Entries carry an index into kExifTags, not the tag number, so the number is looked up here. The
// bound check keeps an index past the table from being used, and such an entry never matches.
bool HasTag(const Read& read, uint16_t tag) {
    for (const auto& [index, text] : read.entries)
        if (index < kExifTagCount && kExifTags[index] == tag) return true;
    return false;
}

// Degrees, minutes and seconds as numerator and denominator pairs: 46/1, 3/1, 2500/100 is 46° 3'
// 25" north, and 14/1, 30/1, 2070/100 is 14° 30' 20.7" east. The datum text "WGS-84" doubles as a
// marker that the tests search for in the copy's bytes.
const std::vector<TiffEntry> kGps = {{0x0001, 2, {}, "N"},
                                     {0x0002, 5, {46, 1, 3, 1, 2500, 100}},
                                     {0x0003, 2, {}, "E"},
                                     {0x0004, 5, {14, 1, 30, 1, 2070, 100}},
                                     {0x0012, 2, {}, "WGS-84"}};

}  // namespace

TEST(SharingCopy, GpsDirectoryGoesAndEverythingElseStays) {
    // Both byte orders are run, because tags, counts and offsets must be read and rewritten in the
    // order the TIFF header declares.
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
        // Stops here if the frame marker is missing, as npos would be used as an iterator offset
        // below. The offset found in the copy also fits the photo because the sizes were asserted
        // equal.
        ASSERT_NE(frame, std::string::npos);
        EXPECT_TRUE(std::equal(copy.begin() + static_cast<std::ptrdiff_t>(frame), copy.end(),
                               photo.begin() + static_cast<std::ptrdiff_t>(frame)));
    }
}

TEST(SharingCopy, PointerIntoAnotherDirectoryIsOnlyUnlinked) {
    // The GPS pointer names the Exif sub-directory: clearing "its" directory
    // would clear the exposure time.
    std::vector<TiffEntry> sub = {{0x829A, 5, {1, 60}}, {0x9003, 2, {}, "2008:05:30 15:56:01"}};
    // Offset of the sub-directory from the start of the TIFF block: 8 header bytes, a 2-byte
    // count, three 12-byte entries and the 4-byte next offset, so 50. The third entry is the
    // pointer to `sub` itself, besides the two listed below. Adding an entry to the first
    // directory means changing the 3, or the GPS pointer no longer names the sub-directory.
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
    // The entries mix what must go with what must stay. The maker note (0x927C), owner names and
    // serial numbers are personal, while the exposure time (0x829A) and the image's unique ID
    // (0xA420) are expected to survive. One serial number, 0xC62F, sits in the first directory, so
    // clearing only the sub-directory would not pass.
    std::vector<TiffEntry> sub = {
        {0x829A, 5, {1, 60}},          {0x927C, 7, {}, std::string(80, 'M')},
        {0xA430, 2, {}, "Jana Novak"}, {0xA431, 2, {}, "0123456789"},
        {0xA435, 2, {}, "LENS-42"},    {0xA420, 2, {}, "unique-id"},
        {0xFDE8, 2, {}, "Ana Kos"},    {0xFDE9, 2, {}, "PS-SERIAL"}};
    Bytes photo = Join({Soi(),
                        ExifSegment(BuildTiff(
                            true, {{0x010F, 2, {}, "Canon"}, {0xC62F, 2, {}, "DNG-SERIAL"}}, sub)),
                        Eoi()});
    std::vector<uint8_t> kept, cleared;
    ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {false}, &kept));
    EXPECT_EQ(kept, photo);  // nothing of a place to take
    ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {true}, &cleared));
    Read read = ReadCopy(cleared);
    EXPECT_TRUE(HasTag(read, 0x829A));
    EXPECT_TRUE(HasTag(read, 0xA420));
    EXPECT_FALSE(HasTag(read, 0x927C));
    std::string text(cleared.begin(), cleared.end());
    // Searches the raw bytes because HasTag can only see entries the reader lists; a value whose
    // entry was merely unlinked would still be found here.
    for (const char* gone :
         {"Jana Novak", "0123456789", "LENS-42", "MMMMMMMM", "Ana Kos", "PS-SERIAL", "DNG-SERIAL"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

TEST(SharingCopy, XmpLocationIsBlankedAndThePacketStaysWellFormed) {
    // The location properties come in the forms a blanking pass has to handle: attributes in
    // double and in single quotes, an element with text, an element with nested children and an
    // empty element. The spelling GpsLongtitude is deliberate input and must be matched as it
    // stands.
    std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
        "xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:drone-dji=\"http://www.dji.com/drone-dji/1.0/\" "
        "drone-dji:GpsLatitude=\"+46.05\" drone-dji:GpsLongtitude='+14.50' "
        "drone-dji:AbsoluteAltitude=\"+295.12\" drone-dji:RelativeAltitude=\"+30.00\" "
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
        // The packet is the last thing before the 2-byte end-of-image marker, so it is cut out by
        // counting back from the end. This holds only because the copy keeps the photo's size.
        std::string shared(copy.end() - static_cast<std::ptrdiff_t>(packet.size() + 2),
                           copy.end() - 2);
        EXPECT_TRUE(XmpPacketWellFormed(shared)) << shared;
        // Property names must vanish as well as values, and both "GPS" and "Gps" are listed
        // because the search is case-sensitive.
        for (const char* gone :
             {"GPS", "Gps", "AbsoluteAltitude", "+295", "Ljubljana", "LocationShown", "Country"})
            EXPECT_EQ(shared.find(gone), std::string::npos) << gone;
        for (const char* kept : {"xmp:Rating=\"3\"", "<dc:title>Trg</dc:title>", "rdf:about=\"\"",
                                 "xmlns:drone-dji=\"http://www.dji.com/drone-dji/1.0/\"",
                                 "drone-dji:RelativeAltitude=\"+30.00\""})
            EXPECT_NE(shared.find(kept), std::string::npos) << kept;
        // One comparison covers both runs: the serial number must still be there when personal is
        // false and be gone when it is true.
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
        // The first EXIF segment has no GPS directory, so a position here can only come from the
        // second one. That confirms the reader takes it, even after a scan or with the odd pad
        // byte.
        ASSERT_TRUE(ReadCopy(photo).has_position);
        std::vector<uint8_t> copy;
        ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {false}, &copy));
        EXPECT_EQ(copy.size(), photo.size());
        EXPECT_FALSE(ReadCopy(copy).has_position);
        std::string text(copy.begin(), copy.end());
        EXPECT_EQ(text.find("WGS-84"), std::string::npos);
    }
}

namespace {

// One little-endian directory at offset `at` with its values after it:
// entries of tag, type, count and value bytes (four or fewer inline).
struct RawEntry {
    uint16_t tag, type;
    // Number of values of the type, not of bytes: three rationals have count 3 but fill 24 bytes.
    // Directory writes it as given and does not compare it with the value's length.
    uint32_t count;
    std::string value;
};

// Low byte first, whatever the host's byte order; bits above the lowest 16 are dropped.
void Put16(Bytes* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// `at` must be the offset at which the caller really places the result, since value offsets count
// from the start of the TIFF block. With the five entries of kRawGps the fixed part is 2 + 60 + 4
// = 66 bytes, so the latitude lands at `at` + 66 and the longitude, 24 bytes later, at `at` + 90.
Bytes Directory(const std::vector<RawEntry>& entries, uint32_t at, uint32_t next = 0) {
    Bytes out, data;
    uint32_t data_at = at + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    Put16(&out, static_cast<uint32_t>(entries.size()));
    for (const RawEntry& e : entries) {
        Put16(&out, e.tag);
        Put16(&out, e.type);
        Put32(&out, e.count);
        if (e.value.size() <= 4) {
            // TIFF keeps values of up to four bytes in the entry's own offset field, left-aligned,
            // so "N\0" becomes 4E 00 00 00. The padding keeps the entry at 12 bytes.
            std::string inline_value = e.value;
            inline_value.resize(4, '\0');
            out.insert(out.end(), inline_value.begin(), inline_value.end());
        } else {
            Put32(&out, data_at + static_cast<uint32_t>(data.size()));
            data.insert(data.end(), e.value.begin(), e.value.end());
        }
    }
    // The offset of the next directory in the chain; 0 ends it.
    Put32(&out, next);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Built from a byte range, so zero bytes inside the number do not end the string.
std::string Le32Text(uint32_t v) {
    Bytes b;
    Put32(&b, v);
    return std::string(b.begin(), b.end());
}

std::string RationalText(std::initializer_list<uint32_t> parts) {
    std::string text;
    for (uint32_t part : parts) text += Le32Text(part);
    return text;
}

// The explicit lengths keep the closing NUL in the value; without them the string would stop
// before it and no longer match the count, 7 for "WGS-84".
const std::vector<RawEntry> kRawGps = {{0x0001, 2, 2, std::string("N\0", 2)},
                                       {0x0002, 5, 3, RationalText({46, 1, 3, 1, 2500, 100})},
                                       {0x0003, 2, 2, std::string("E\0", 2)},
                                       {0x0004, 5, 3, RationalText({14, 1, 30, 1, 2070, 100})},
                                       {0x0012, 2, 7, std::string("WGS-84\0", 7)}};

// The GPS pointer in the Exif sub-directory, or in the thumbnail's
// directory, where it does not belong but exiftool follows it.
Bytes MisplacedGpsTiff(bool in_first) {
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const std::string make("Canon\0", 6);
    // 0th: Make and the Exif pointer; then the Exif sub-directory; then
    // IFD1; then the GPS directory (sizes fixed by the entry counts).
    uint32_t zeroth = 8, exif = zeroth + 2 + 12 * 2 + 4 + 6;
    // The final 8 is the exposure time's rational, the only value here too long to sit inline. The
    // GPS pointer is an inline value and costs just its 12-byte entry, in whichever directory
    // takes it.
    uint32_t exif_size = 2 + 12 * (in_first ? 1 : 2) + 4 + 8;
    uint32_t first = exif + exif_size;
    uint32_t first_size = 2 + 12 * (in_first ? 2 : 1) + 4;
    // Comes to 100 either way. With the pointer in IFD1 the Exif sub-directory is at 44, IFD1 at
    // 70 and is 30 bytes long; otherwise IFD1 is at 82 and is 18 bytes long.
    uint32_t gps = first + first_size;
    std::vector<RawEntry> exif_entries = {{0x829A, 5, 1, RationalText({1, 60})}};
    std::vector<RawEntry> first_entries = {{0x0103, 3, 1, std::string("\6\0", 2)}};
    (in_first ? first_entries : exif_entries).push_back({0x8825, 4, 1, Le32Text(gps)});
    // The parts are joined in the order of their offsets and without gaps, so each must be exactly
    // as long as computed above or every later pointer misses its directory.
    for (const Bytes& part :
         {Directory({{0x010F, 2, 6, make}, {0x8769, 4, 1, Le32Text(exif)}}, zeroth, first),
          Directory(exif_entries, exif), Directory(first_entries, first), Directory(kRawGps, gps)})
        tiff.insert(tiff.end(), part.begin(), part.end());
    return tiff;
}

// Lists duplicates too (-a) and names each tag's specific group (-G1), which the filter relies on.
// The list is also empty when exiftool's output does not hold exactly one file, so an empty result
// means something only next to a non-empty one for the source photo.
std::vector<ExiftoolTag> GpsTagsOf(const std::string& path) {
    std::vector<ExiftoolFile> files;
    EXPECT_TRUE(ParseExiftoolJson(
        RunShell("exiftool -j -G1 -a " + ShellQuote(path), ErrorOutput::Dropped).out, &files));
    std::vector<ExiftoolTag> gps;
    if (files.size() == 1)
        for (const ExiftoolTag& tag : files[0].tags)
            if (tag.group == "GPS") gps.push_back(tag);
    return gps;
}

}  // namespace

TEST(SharingCopy, GpsDirectoryGoesWhereverItsPointerStands) {
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    for (bool in_first : {false, true}) {
        Bytes photo = Join({Soi(), ExifSegment(MisplacedGpsTiff(in_first)),
                            Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x12, 0x34}), Eoi()});
        std::string name = in_first ? "gps-in-ifd1" : "gps-in-exif";
        // Shows that exiftool does follow the misplaced pointer in the photo; without this the
        // empty list for the copy would prove nothing.
        EXPECT_FALSE(GpsTagsOf(WriteScratch(name + ".jpg", photo)).empty()) << name;
        std::vector<uint8_t> copy;
        ASSERT_TRUE(MakeSharingCopy(photo.data(), photo.size(), {false}, &copy));
        ASSERT_EQ(copy.size(), photo.size());
        for (const ExiftoolTag& tag : GpsTagsOf(WriteScratch(name + "-shared.jpg", copy)))
            ADD_FAILURE() << name << " keeps GPS:" << tag.name;
        std::string text(copy.begin(), copy.end());
        EXPECT_EQ(text.find("WGS-84"), std::string::npos) << name;
        EXPECT_TRUE(HasTag(ReadCopy(copy), 0x829A)) << name;  // the exposure time stays
    }
}
