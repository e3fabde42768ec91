// The GPS rows: hand-built directories for the references, damaged values
// and loops, and every corpus photo and generated GPS photo against
// exiftool's numeric values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/texts.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "metadata/gps_rows.h"
#include "metadata/info_rows.h"
#include "support/exiftool_json.h"
#include "support/jpeg_bytes.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

using RowTexts = std::map<int, std::string>;  // row -> text

// What one parse of a photo leaves behind, copied out so that it outlives the JpegFile: the GPS
// rows by row number, the position fix, and a count of the entries that are not GPS rows.
struct GpsRead {
    RowTexts rows;
    GpsFix fix;
    int catalogue_entries = 0;
};

// Reads the photo through the same JpegFile calls for each test and splits its entry list in two.
// A row that came twice would keep its last text, since the map is keyed by row number.
GpsRead ReadGps(const std::string& path) {
    GpsRead read;
    JpegFile* file = CreateJpegFile();
    // Row texts hold words such as "above sea level", so the language is set before the parse that
    // makes them. The tests compare against English.
    SetLanguageOffset(kEnglish);
    ReadJpegInfo(file, path.c_str(), true);
    for (int32_t i = 0; i < file->exif_entry_count; ++i) {
        const ExifEntry& entry = file->exif_entries[i];
        // Both kinds of entry share one index range: below kExifTagCount it is a catalogue tag,
        // from there on a GPS row. Subtracting the count gives the kGps...Row numbers the tests
        // use as keys.
        if (entry.tag_index >= kExifTagCount)
            read.rows[entry.tag_index - kExifTagCount] = entry.text;
        else
            ++read.catalogue_entries;
    }
    // The fix is copied by value here because the file is destroyed on the next line.
    read.fix = file->gps;
    DestroyJpegFile(file);
    return read;
}

// Writes the smallest photo the tests need, a start marker, one EXIF segment and an end marker,
// and returns its path. The second directory hangs from tag 0x8825, the GPS pointer. The loop
// tests pass it empty and put their own 0x8825 entry in ifd0.
std::string WriteGpsPhoto(const std::string& name, const std::vector<TiffEntry>& ifd0,
                          const std::vector<TiffEntry>& gps, bool little_endian = true) {
    return WriteScratch(
        name, Join({Soi(), ExifSegment(BuildTiff(little_endian, ifd0, gps, 0x8825)), Eoi()}));
}

// Degrees, minutes, seconds as rationals.
std::vector<int64_t> Dms(int64_t degrees, int64_t minutes, int64_t seconds_hundredths) {
    // Numerator and denominator alternate. Seconds come in hundredths so that fractions stay whole
    // numbers: Dms(46, 3, 2500) is 46/1, 3/1, 2500/100, that is 46° 3′ 25.00″.
    return {degrees, 1, minutes, 1, seconds_hundredths, 100};
}

// One ordinary entry for the 0th directory. It accounts for the single catalogue entry the tests
// expect, and with the GPS pointer it makes a directory of two entries, which the offset
// arithmetic for the damaged block counts on.
const std::vector<TiffEntry> kMakeOnly = {{0x010F, 2, {}, "Canon"}};

}  // namespace

TEST(GpsRows, ReferencesSignsAndUnits) {
    struct Case {
        const char* name;
        std::vector<TiffEntry> gps;
        RowTexts rows;
        // Signed numbers, unlike the row texts: south, west and below sea level are negative here,
        // while the rows show the size with a letter or a word.
        double latitude, longitude, altitude;
    };
    // The first case gives each reference, the second leaves out those of speed and direction,
    // which then read as km/h and as a bare angle. Worked numbers: 46 + 3/60 + 25/3600 =
    // 46.0569444, shown to six places. The single rational 70.12345 has 0.12345 * 60 = 7.407
    // minutes, and 0.407 * 60 = 24.42 seconds.
    const Case cases[] = {
        {"north-east.jpg",
         {{0x0000, 1, {2, 3, 0, 0}},
          {0x0001, 2, {}, "N"},
          {0x0002, 5, Dms(46, 3, 2500)},
          {0x0003, 2, {}, "E"},
          {0x0004, 5, Dms(14, 30, 2070)},
          {0x0005, 1, {0}},
          {0x0006, 5, {295, 1}},
          {0x0007, 5, {14, 1, 3, 1, 255, 10}},
          {0x000C, 2, {}, "N"},
          {0x000D, 5, {55, 10}},
          {0x0010, 2, {}, "M"},
          {0x0011, 5, {12345, 100}},
          {0x0012, 2, {}, "WGS-84"},
          {0x001B, 7, {}, std::string("ASCII\0\0\0GPS", 11)},
          {0x001D, 2, {}, "2024:05:01"}},
         {{kGpsVersionRow, "2.3.0.0"},
          {kGpsLatitudeRow, "46.056944\xC2\xB0 N (46\xC2\xB0 3\xE2\x80\xB2 25.00\xE2\x80\xB3 N)"},
          {kGpsLongitudeRow, "14.505750\xC2\xB0 E (14\xC2\xB0 30\xE2\x80\xB2 20.70\xE2\x80\xB3 E)"},
          {kGpsAltitudeRow, "295 m above sea level"},
          {kGpsTimeRow, "14:03:25.5 UTC"},
          {kGpsDateRow, "2024:05:01 UTC"},
          {kGpsSpeedRow, "5.5 knots"},
          {kGpsDirectionRow, "123.45\xC2\xB0 (magnetic north)"},
          {kGpsDatumRow, "WGS-84"},
          {kGpsMethodRow, "GPS"}},
         46.0569444,
         14.50575,
         295},
        {"south-west-below.jpg",
         {{0x0001, 2, {}, "S"},
          {0x0002, 5, Dms(33, 52, 0)},
          {0x0003, 2, {}, "W"},
          {0x0004, 5, {7012345, 100000}},  // decimal degrees in one rational
          {0x0005, 1, {1}},
          {0x0006, 5, {4305, 10}},
          {0x000D, 5, {30, 1}},
          {0x0011, 5, {90, 1}}},
         {{kGpsLatitudeRow, "33.866667\xC2\xB0 S (33\xC2\xB0 52\xE2\x80\xB2 0.00\xE2\x80\xB3 S)"},
          {kGpsLongitudeRow, "70.123450\xC2\xB0 W (70\xC2\xB0 7\xE2\x80\xB2 24.42\xE2\x80\xB3 W)"},
          {kGpsAltitudeRow, "430.5 m below sea level"},
          {kGpsSpeedRow, "30 km/h"},
          {kGpsDirectionRow, "90\xC2\xB0"}},
         -33.8666667,
         -70.12345,
         -430.5},
    };
    for (const Case& c : cases) {
        // The same entries in both byte orders must give the same rows.
        for (bool little_endian : {true, false}) {
            GpsRead read = ReadGps(WriteGpsPhoto(c.name, kMakeOnly, c.gps, little_endian));
            // The whole map is compared, so a surplus row fails as much as a missing one.
            // Reference entries have no row of their own; they only show up inside the row of
            // their value.
            EXPECT_EQ(read.rows, c.rows) << c.name << " little endian " << little_endian;
            // Only the Make counts here; a GPS entry that slipped into the catalogue would raise
            // the number.
            EXPECT_EQ(read.catalogue_entries, 1) << c.name;
            ASSERT_TRUE(read.fix.has_position) << c.name;
            // The expected degrees are written to seven places at most, hence a tolerance rather
            // than equality.
            EXPECT_NEAR(read.fix.latitude, c.latitude, 1e-6) << c.name;
            EXPECT_NEAR(read.fix.longitude, c.longitude, 1e-6) << c.name;
            EXPECT_TRUE(read.fix.has_altitude) << c.name;
            EXPECT_DOUBLE_EQ(read.fix.altitude, c.altitude) << c.name;
        }
    }
}

// The time stamp as exiftool reads it: the three numbers taken as one time,
// so a fraction of a minute or an hour moves into the places after it.
TEST(GpsRows, TimeStampTakenAsAWhole) {
    // Three numerator and denominator pairs, for hours, minutes and seconds, and the row they must
    // give.
    struct Case {
        std::vector<int64_t> rationals;
        const char* text;
    };
    // A fraction is carried down: 59/2 minutes is 29.5, so 29 minutes and 30 seconds; 29/2 hours
    // is 14.5, so 14:30:00. Fractions of a second are kept as they are: 599996/10000 stays 59.9996
    // and does not round up to a new minute. Hours are not wrapped at 24, as the largest 32-bit
    // value shows.
    const Case cases[] = {
        {{14, 1, 3, 1, 255, 10}, "14:03:25.5 UTC"},
        {{14, 1, 59, 2, 0, 1}, "14:29:30 UTC"},  // 29.5 minutes
        {{29, 2, 0, 1, 0, 1}, "14:30:00 UTC"},   // 14.5 hours
        {{9, 1, 5, 1, 7, 1}, "09:05:07 UTC"},
        {{23, 1, 59, 1, 599996, 10000}, "23:59:59.9996 UTC"},
        {{0, 1, 0, 1, 901234567, 100000000}, "00:00:09.01234567 UTC"},
        {{4294967295, 1, 0, 1, 0, 1}, "4294967295:00:00 UTC"},  // damaged, still a row
    };
    for (const Case& c : cases) {
        GpsRead read = ReadGps(WriteGpsPhoto("time.jpg", kMakeOnly, {{0x0007, 5, c.rationals}}));
        // Indexing the map makes an empty text for a missing row, so a lost row fails here as a
        // plain mismatch.
        EXPECT_EQ(read.rows[kGpsTimeRow], c.text) << c.text;
    }
}

// The compass letters are translated along with the names. In Slovenian S stands for sever, north,
// and V for vzhod, east, so the N reference must come out as S.
TEST(GpsRows, SlovenianNamesAndWords) {
    std::string path = WriteGpsPhoto("sl.jpg", kMakeOnly,
                                     {{0x0001, 2, {}, "N"},
                                      {0x0002, 5, Dms(46, 0, 0)},
                                      {0x0003, 2, {}, "E"},
                                      {0x0004, 5, Dms(14, 0, 0)},
                                      {0x0006, 5, {295, 1}}});
    std::vector<InfoRow> rows = BuildInfoRows(path.c_str(), false, true, kSlovenian);
    // Four rows from six entries: the Make, latitude, longitude and altitude. The two reference
    // entries are folded into their coordinates.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].parameter, "Zemljepisna širina");
    EXPECT_EQ(rows[1].value, "46.000000\xC2\xB0 S (46\xC2\xB0 0\xE2\x80\xB2 0.00\xE2\x80\xB3 S)");
    EXPECT_EQ(rows[2].parameter, "Zemljepisna dolžina");
    EXPECT_EQ(rows[2].value, "14.000000\xC2\xB0 V (14\xC2\xB0 0\xE2\x80\xB2 0.00\xE2\x80\xB3 V)");
    EXPECT_EQ(rows[3].parameter, "Nadmorska višina");
    // The photo has no altitude reference, and the height is then taken as above the sea.
    EXPECT_EQ(rows[3].value, "295 m nad morjem");
}

TEST(GpsRows, DamagedValuesAndLoopsGiveTheRowsThatCanBeRead) {
    // A zero denominator makes a coordinate unknown, not zero: no row and no position.
    GpsRead zero = ReadGps(WriteGpsPhoto("zero.jpg", kMakeOnly,
                                         {{0x0001, 2, {}, "N"},
                                          {0x0002, 5, {46, 1, 3, 0, 0, 1}},
                                          {0x0003, 2, {}, "E"},
                                          {0x0004, 5, Dms(14, 30, 0)},
                                          {0x0006, 5, {295, 0}},
                                          {0x0012, 2, {}, "WGS-84"}}));
    // count() is used for rows that should be missing, because indexing the map would create them.
    EXPECT_EQ(zero.rows.count(kGpsLatitudeRow), 0u);
    EXPECT_EQ(zero.rows.count(kGpsAltitudeRow), 0u);
    // The axes are read apart from each other: the longitude keeps its row though the latitude is
    // unknown.
    EXPECT_EQ(zero.rows.count(kGpsLongitudeRow), 1u);
    EXPECT_EQ(zero.rows[kGpsDatumRow], "WGS-84");
    // A position needs both coordinates, so one unknown axis is enough to leave it out.
    EXPECT_FALSE(zero.fix.has_position);
    EXPECT_FALSE(zero.fix.has_altitude);

    // A GPS pointer back at the 0th directory: its entries are not read as
    // GPS entries and the walk ends.
    GpsRead loop =
        ReadGps(WriteGpsPhoto("loop.jpg", {{0x010F, 2, {}, "Canon"}, {0x8825, 4, {8}}}, {}));
    // Offset 8 is where the 0th directory starts, just after the TIFF header, so this pointer
    // leads back to the directory that holds it.
    EXPECT_TRUE(loop.rows.empty());
    // The Make, counted once; the pointer entry adds nothing to the count.
    EXPECT_EQ(loop.catalogue_entries, 1);

    // The GPS directory pointing at the Exif sub-directory: read once, as the Exif one.
    std::vector<TiffEntry> sub = {{0x829A, 5, {1, 60}}};
    // Where the sub-directory lands: 8 bytes of header, 2 of entry count, three entries of 12
    // (Make, the GPS pointer and the Exif pointer BuildTiff adds) and 4 for the next offset, so
    // 50. Adding an entry to the 0th directory means changing the 3.
    size_t sub_at = 8 + 2 + 12 * 3 + 4;
    Bytes tiff = BuildTiff(
        true, {{0x010F, 2, {}, "Canon"}, {0x8825, 4, {static_cast<int64_t>(sub_at)}}}, sub);
    GpsRead shared = ReadGps(WriteScratch("shared.jpg", Join({Soi(), ExifSegment(tiff), Eoi()})));
    EXPECT_TRUE(shared.rows.empty());
    // The Make and the exposure time from the shared directory.
    EXPECT_EQ(shared.catalogue_entries, 2);

    // A directory whose count claims more entries than the block holds, and
    // a value outside the block: the rows before them stand.
    std::vector<TiffEntry> gps = {{0x0001, 2, {}, "S"},
                                  {0x0002, 5, Dms(10, 0, 0)},
                                  {0x0003, 2, {}, "E"},
                                  {0x0004, 5, Dms(20, 0, 0)},
                                  {0x0012, 2, {}, "WGS-84"}};
    tiff = BuildTiff(true, kMakeOnly, gps, 0x8825);
    // The same sum with two entries, the Make and the GPS pointer: 8 + 2 + 24 + 4 = 38. The bytes
    // are changed before ExifSegment wraps the block, so offsets count from the TIFF header.
    size_t gps_at = 8 + 2 + 12 * 2 + 4;
    // The low byte of the little-endian count, which was 5. 255 entries would take 3060 bytes, far
    // more than the block has.
    tiff[gps_at] = 0xFF;                   // 255 entries
    // The fifth entry starts 2 + 12 * 4 bytes into the directory and its value field 8 bytes
    // further. "WGS-84" with its end byte takes seven bytes, too many for the four-byte field, so
    // the field holds an offset, now at least 240.
    tiff[gps_at + 2 + 12 * 4 + 8] = 0xF0;  // the datum's offset outside the block
    GpsRead damaged = ReadGps(WriteScratch("damaged.jpg", Join({Soi(), ExifSegment(tiff), Eoi()})));
    EXPECT_EQ(damaged.rows.count(kGpsDatumRow), 0u);
    // The coordinates come before the bad entry and must survive it.
    EXPECT_TRUE(damaged.fix.has_position);
    EXPECT_DOUBLE_EQ(damaged.fix.latitude, -10);
    EXPECT_DOUBLE_EQ(damaged.fix.longitude, 20);
}

// Rows come from every EXIF block of a photo; a block without GPS, before
// or after the one with it, takes no position away.
TEST(GpsRows, PositionOfAPhotoWithTwoExifBlocks) {
    Bytes with_gps = ExifSegment(BuildTiff(true, kMakeOnly,
                                           {{0x0001, 2, {}, "S"},
                                            {0x0002, 5, Dms(33, 52, 0)},
                                            {0x0003, 2, {}, "W"},
                                            {0x0004, 5, Dms(70, 30, 0)},
                                            {0x0006, 5, {12, 1}}},
                                           0x8825));
    // A block with only a Model entry and no GPS pointer.
    Bytes without = ExifSegment(BuildTiff(true, {{0x0110, 2, {}, "EOS"}}));
    // Both orders matter: with the GPS block first, a parser that started a new fix for each block
    // would lose the position when it reached the second.
    for (bool gps_first : {true, false}) {
        Bytes photo = gps_first ? Join({Soi(), with_gps, without, Eoi()})
                                : Join({Soi(), without, with_gps, Eoi()});
        GpsRead read = ReadGps(WriteScratch("two-blocks.jpg", photo));
        EXPECT_EQ(read.rows.count(kGpsLatitudeRow), 1u) << gps_first;
        ASSERT_TRUE(read.fix.has_position) << gps_first;
        EXPECT_NEAR(read.fix.latitude, -33.8666667, 1e-6) << gps_first;
        // 70° 30′ is exactly 70.5, so the tolerance can be tighter than for 33 + 52/60, which the
        // test writes rounded.
        EXPECT_NEAR(read.fix.longitude, -70.5, 1e-9) << gps_first;
        EXPECT_TRUE(read.fix.has_altitude) << gps_first;
    }
}

TEST(GpsRows, MapAddressAndExportNumbers) {
    // Coordinates are rounded to six places and trailing zeros dropped: 46.0569444 becomes
    // 46.056944, while -14.50575 stays at five places. The marker and the centre of the map get
    // the same numbers.
    EXPECT_EQ(
        OpenStreetMapUrl(46.0569444, -14.50575),
        "https://www.openstreetmap.org/?mlat=46.056944&mlon=-14.50575#map=16/46.056944/-14.50575");
    // Rounding to six places leaves zero, and the minus sign must go with it.
    EXPECT_EQ(DecimalText(-0.0000001, 6), "0");
    // A whole number carries no decimal point.
    EXPECT_EQ(DecimalText(295, 3), "295");
    EXPECT_EQ(DecimalText(-12.5, 3), "-12.5");
}

namespace {

// Returns the first tag with this group and name, or nullptr. The pointer leads into file.tags, so
// it holds only as long as that list is left alone.
const ExiftoolTag* Find(const ExiftoolFile& file, const char* group, const char* name) {
    for (const ExiftoolTag& tag : file.tags)
        if (tag.group == group && tag.name == name) return &tag;
    return nullptr;
}

// Reads the number a text starts with and ignores the rest, so it serves exiftool's bare values
// and our rows alike: "295 m above sea level" gives 295. It is false when no number leads the
// text.
bool NumberOf(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan", so the finite check is what keeps those from passing as
    // known values. *value has been written even when the result is false.
    return end != text.c_str() && std::isfinite(*value);
}

// Photos with positions made by exiftool from a camera file, beside the
// hand-built ones above: each hemisphere, below sea level, and the loop and
// zero-denominator files written as files.
std::vector<std::string> GeneratedGpsPhotos(const std::string& corpus) {
    std::string dir = ScratchDir("gps-photos");
    struct Position {
        const char* name;
        // Pasted into the shell command as it stands, not quoted, so a value with spaces needs its
        // own quotes, as the time in fractions.jpg has.
        const char* arguments;
    };
    // A # after a tag name makes exiftool take the raw value, so an altitude reference of 1 means
    // below sea level. rio.jpg has altitude zero without a reference, which still counts as an
    // altitude. The longitude 10.999999999 is 10° 59′ 59.9999964″, whose seconds round to 60.00 at
    // two decimals.
    const Position positions[] = {
        {"ljubljana.jpg",
         "-GPSLatitude=46.0569444 -GPSLatitudeRef=N -GPSLongitude=14.5057515 -GPSLongitudeRef=E "
         "-GPSAltitude=295 -GPSAltitudeRef#=0 -GPSTimeStamp=14:03:25 -GPSDateStamp=2024:05:01 "
         "-GPSMapDatum=WGS-84 -GPSProcessingMethod=GPS -GPSSpeed=12.5 -GPSSpeedRef#=K "
         "-GPSImgDirection=123.45 -GPSImgDirectionRef#=T"},
        {"dead-sea.jpg",
         "-GPSLatitude=31.5590 -GPSLatitudeRef=N -GPSLongitude=35.4732 -GPSLongitudeRef=E "
         "-GPSAltitude=430.5 -GPSAltitudeRef#=1"},
        {"new-york.jpg",
         "-GPSLatitude=40.7128 -GPSLatitudeRef=N -GPSLongitude=74.0060 -GPSLongitudeRef=W"},
        {"sydney.jpg",
         "-GPSLatitude=33.8688 -GPSLatitudeRef=S -GPSLongitude=151.2093 -GPSLongitudeRef=E "
         "-GPSAltitude=58 -GPSAltitudeRef#=0 -GPSSpeed=3 -GPSSpeedRef#=M"},
        {"rio.jpg",
         "-GPSLatitude=22.9068 -GPSLatitudeRef=S -GPSLongitude=43.1729 -GPSLongitudeRef=W "
         "-GPSAltitude=0 -GPSProcessingMethod=NETWORK"},
        // Minutes with a fraction in the time, seconds rounding up in the position.
        {"fractions.jpg",
         "'-GPSTimeStamp#=14 29.5 0' -GPSLatitude=45.99999861 -GPSLatitudeRef=N "
         "-GPSLongitude=10.999999999 -GPSLongitudeRef=E"},
    };
    std::vector<std::string> paths;
    std::string source = corpus + "/cameras/Canon_40D.jpg";
    for (const Position& position : positions) {
        std::string path = dir + "/" + position.name;
        // With -o exiftool writes a new file and leaves the corpus photo as it was. It does not
        // overwrite an existing file, so each name in the table must differ.
        std::string command = "exiftool -q -o " + ShellQuote(path) + " " + position.arguments +
                              " " + ShellQuote(source);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns a vector. The path is added even after a failure.
        EXPECT_EQ(RunShell(command).status, 0) << command;
        paths.push_back(path);
    }
    paths.push_back(WriteGpsPhoto("gen-zero.jpg", kMakeOnly,
                                  {{0x0001, 2, {}, "N"},
                                   {0x0002, 5, {46, 1, 3, 0, 0, 1}},
                                   {0x0003, 2, {}, "W"},
                                   {0x0004, 5, Dms(14, 30, 0)},
                                   {0x0006, 5, {295, 0}}}));
    paths.push_back(
        WriteGpsPhoto("gen-loop.jpg", {{0x010F, 2, {}, "Canon"}, {0x8825, 4, {8}}}, {}));
    // Coordinates near the ends of their ranges: 0° 22′ 16.68″ has no whole degrees, and 179° 59′
    // 59.99″ must not be rounded up to 180. The altitude 3/2 with reference 1 is -1.5.
    paths.push_back(WriteGpsPhoto("gen-big-endian.jpg", kMakeOnly,
                                  {{0x0001, 2, {}, "S"},
                                   {0x0002, 5, Dms(0, 22, 1668)},
                                   {0x0003, 2, {}, "W"},
                                   {0x0004, 5, Dms(179, 59, 5999)},
                                   {0x0005, 1, {1}},
                                   {0x0006, 5, {3, 2}}},
                                  false));
    return paths;
}

}  // namespace

// Takes exiftool's output as the expected result for each photo, first as plain numbers and then
// as printed text, and checks our rows and fix against both. Two counters at the end make sure
// that enough was compared.
TEST(GpsRows, AgreeWithExiftoolOnCorpusAndGeneratedPhotos) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        std::string ext = entry.path().extension().string();
        // The match is case-sensitive: a name ending in .JPG is not taken.
        if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg"))
            paths.push_back(entry.path().string());
    }
    for (const std::string& path : GeneratedGpsPhotos(corpus)) paths.push_back(path);

    // -j asks for JSON, -n for numbers instead of printed words, and -G1 for the group names that
    // Find looks up. One run covers all paths.
    std::string command = "exiftool -j -n -D -G1";
    for (const std::string& path : paths) command += " " + ShellQuote(path);
    // The exit status is not looked at; the parse and the file count below decide whether the run
    // was usable.
    ShellRun run = RunShell(command, ErrorOutput::Dropped);
    std::vector<ExiftoolFile> files;
    ASSERT_TRUE(ParseExiftoolJson(run.out, &files));
    // One result for each path: a photo exiftool could not open would otherwise drop out
    // unnoticed.
    ASSERT_EQ(files.size(), paths.size());
    // The same without -n: the coordinates in degrees, minutes and seconds.
    command.replace(command.find(" -n"), 3, "");
    std::vector<ExiftoolFile> printed;
    ASSERT_TRUE(ParseExiftoolJson(RunShell(command, ErrorOutput::Dropped).out, &printed));
    ASSERT_EQ(printed.size(), paths.size());

    int positions = 0, dms_compared = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        const ExiftoolFile& theirs = files[f];
        // The path comes from exiftool's own record, so both sides are sure to describe the same
        // file.
        GpsRead ours = ReadGps(theirs.source);
        const std::string& name = theirs.source;
        // Each coordinate: exiftool's unsigned degrees and reference.
        struct Axis {
            int row;
            const char* value;
            const char* reference;
        };
        for (const Axis& axis : {Axis{kGpsLatitudeRow, "GPSLatitude", "GPSLatitudeRef"},
                                 Axis{kGpsLongitudeRow, "GPSLongitude", "GPSLongitudeRef"}}) {
            const ExiftoolTag* value = Find(theirs, "GPS", axis.value);
            double expected = 0, shown = 0;
            bool known = value && NumberOf(value->value, &expected);
            // The row must exist exactly when exiftool has a finite number: a coordinate we miss
            // and one we make up both fail.
            ASSERT_EQ(ours.rows.count(axis.row), known ? 1u : 0u) << name << " " << axis.value;
            if (!known) continue;
            const std::string& text = ours.rows[axis.row];
            ASSERT_TRUE(NumberOf(text, &shown)) << name << " " << text;
            // Half a unit of the sixth decimal, the most that rounding in the row can add.
            EXPECT_NEAR(shown, expected, 5e-7) << name << " " << text;
            const ExiftoolTag* reference = Find(theirs, "GPS", axis.reference);
            if (reference) {
                // The space before and the bracket after pin this to the letter behind the decimal
                // degrees; the row repeats it at the end of the bracket.
                EXPECT_NE(text.find(" " + reference->value + " ("), std::string::npos)
                    << name << text;
            }
            // exiftool's 46 deg 3' 25.00" is the row's 46° 3′ 25.00″.
            const ExiftoolTag* dms = Find(printed[f], "GPS", axis.value);
            ASSERT_NE(dms, nullptr) << name << " " << axis.value;
            std::string expected_dms = dms->value;
            for (const auto& [from, to] :
                 {std::pair<std::string, std::string>{" deg", "\xC2\xB0"},
                  std::pair<std::string, std::string>{"'", "\xE2\x80\xB2"},
                  std::pair<std::string, std::string>{"\"", "\xE2\x80\xB3"}}) {
                // Each sign occurs once in the text, so replacing the first match is enough.
                size_t at = expected_dms.find(from);
                ASSERT_NE(at, std::string::npos) << name << " " << dms->value;
                expected_dms.replace(at, from.size(), to);
            }
            // The opening bracket anchors the degrees; without it 6° would also be found inside
            // 46°.
            EXPECT_NE(text.find("(" + expected_dms), std::string::npos)
                << name << " " << text << " (exiftool: " << dms->value << ")";
            ++dms_compared;
        }
        // The composite tags carry the sign, taken from the references, while those of the GPS
        // group are unsigned.
        const ExiftoolTag* latitude = Find(theirs, "Composite", "GPSLatitude");
        const ExiftoolTag* longitude = Find(theirs, "Composite", "GPSLongitude");
        double lat = 0, lon = 0;
        bool position = latitude && longitude && NumberOf(latitude->value, &lat) &&
                        NumberOf(longitude->value, &lon);
        EXPECT_EQ(ours.fix.has_position != 0, position) << name;
        if (position && ours.fix.has_position) {
            ++positions;
            // The fix is not rounded as the row text is, so it can be held to a much finer
            // tolerance.
            EXPECT_NEAR(ours.fix.latitude, lat, 1e-9) << name;
            EXPECT_NEAR(ours.fix.longitude, lon, 1e-9) << name;
        }
        // Altitude: exiftool's composite needs the reference; a missing one means above sea level.
        const ExiftoolTag* altitude = Find(theirs, "GPS", "GPSAltitude");
        const ExiftoolTag* below = Find(theirs, "GPS", "GPSAltitudeRef");
        double metres = 0;
        bool has_altitude = altitude && NumberOf(altitude->value, &metres);
        // Without a reference below is null and the height stays positive.
        if (below && below->value == "1") metres = -metres;
        EXPECT_EQ(ours.fix.has_altitude != 0, has_altitude) << name;
        if (has_altitude && ours.fix.has_altitude) {
            EXPECT_NEAR(ours.fix.altitude, metres, 1e-9) << name;
            double shown = 0;
            ASSERT_TRUE(NumberOf(ours.rows[kGpsAltitudeRow], &shown)) << name;
            // The row shows the height without a sign and tells the side in words, so the size is
            // compared here and the word next.
            EXPECT_NEAR(shown, std::fabs(metres), 0.005) << name;
            EXPECT_NE(ours.rows[kGpsAltitudeRow].find(metres < 0 ? "below" : "above"),
                      std::string::npos)
                << name;
        }
        // The texts exiftool gives as they stand.
        struct Plain {
            int row;
            const char* tag;
            const char* suffix;
        };
        // The time and date rows end in " UTC", which exiftool's values lack; the other two must
        // match it letter for letter.
        for (const Plain& plain :
             {Plain{kGpsDateRow, "GPSDateStamp", " UTC"}, Plain{kGpsDatumRow, "GPSMapDatum", ""},
              Plain{kGpsMethodRow, "GPSProcessingMethod", ""},
              Plain{kGpsTimeRow, "GPSTimeStamp", " UTC"}}) {
            const ExiftoolTag* tag = Find(theirs, "GPS", plain.tag);
            if (!tag) {
                // No tag, no row: a text of our own making would fail here.
                EXPECT_EQ(ours.rows.count(plain.row), 0u) << name << " " << plain.tag;
                continue;
            }
            EXPECT_EQ(ours.rows[plain.row], tag->value + plain.suffix) << name << " " << plain.tag;
        }
        const ExiftoolTag* version = Find(theirs, "GPS", "GPSVersionID");
        if (version) {
            std::string dotted = version->value;
            for (char& c : dotted)
                if (c == ' ') c = '.';
            EXPECT_EQ(ours.rows[kGpsVersionRow], dotted) << name;
        }
        for (const auto& [tag, row] : {std::pair{"GPSSpeed", kGpsSpeedRow},
                                       std::pair{"GPSImgDirection", kGpsDirectionRow}}) {
            const ExiftoolTag* value = Find(theirs, "GPS", tag);
            double expected = 0, shown = 0;
            // Photos without a readable value are passed over; nothing is claimed about their row.
            if (!value || !NumberOf(value->value, &expected)) continue;
            ASSERT_TRUE(NumberOf(ours.rows[row], &shown)) << name << " " << tag;
            // The row keeps the number in the unit of the photo, so no conversion comes between
            // the two.
            EXPECT_NEAR(shown, expected, 0.005) << name << " " << tag;
        }
    }
    // Guards against a run in which no photo had a position and the checks above had nothing to
    // compare.
    EXPECT_GE(positions, 6);  // the corpus's Kodak and the generated photos
    // Each position brings two coordinates. The count may be higher, as gen-zero.jpg has a
    // longitude but no position.
    EXPECT_GE(dms_compared, 2 * positions);
}
