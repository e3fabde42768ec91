// The date taken: the fallbacks between the three date tags, the checks of
// each text, the segment walk that finds the block, and the real camera files
// against exiftool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "metadata/date_taken.h"
#include "metadata/exif_parser.h"
#include "codec/jpeg_file.h"
#include "support/exiftool_json.h"
#include "support/jpeg_bytes.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// A date that was not found prints as "-", which the tests below expect as a text like the others.
std::string Formatted(const DateTaken& date) {
    char text[kDateTakenTextSize];
    FormatDateTaken(&date, text, sizeof text);
    return text;
}

// ParseDateTaken takes the block with the two pad bytes that follow "Exif" in a segment, so they
// are put in front of the bare TIFF bytes. Offsets inside the TIFF data still count from its own
// header.
DateTaken FromTiff(const Bytes& tiff) {
    Bytes block = Join({{0, 0}, tiff});
    DateTaken date;
    ParseDateTaken(block.data(), block.size(), &date);
    return date;
}

// Type 2 is ASCII; the list of numbers stays empty because the value is the text.
TiffEntry Ascii(uint16_t tag, const std::string& text) {
    return {tag, 2, {}, text};
}

constexpr uint16_t kOriginal = 0x9003, kDigitized = 0x9004, kModified = 0x0132;
// In both companion groups the lowest tag belongs to the modification date, the next to the
// original and the last to the digitized date.
constexpr uint16_t kSubsecOriginal = 0x9291, kSubsecDigitized = 0x9292, kSubsec = 0x9290;
constexpr uint16_t kOffsetOriginal = 0x9011, kOffsetDigitized = 0x9012, kOffset = 0x9010;

// A date with the two tags that may complete it; sub-seconds or an offset must not be taken from
// another date's set.
struct DateTags {
    uint16_t date, subsec, offset;
};

// The modification date goes into ifd0, the other two dates into sub. Its companions kSubsec and
// kOffset also belong in sub, so that one date is put together from two directories.
struct DateCase {
    const char* name;
    std::vector<TiffEntry> ifd0;
    std::vector<TiffEntry> sub;
    std::string expected;
    DateTakenSource source;
};

// The ids come from exiftool in decimal, so 0x9003 is looked up as "36867". The group check keeps
// out the same id in other directories, such as that of the thumbnail. The result points into
// file.tags and is null when the tag is missing, which ExpectedFrom accepts.
const ExiftoolTag* TagById(const ExiftoolFile& file, uint16_t id) {
    for (const ExiftoolTag& tag : file.tags)
        if ((tag.group == "IFD0" || tag.group == "ExifIFD") && tag.id == std::to_string(id))
            return &tag;
    return nullptr;
}

// exiftool's texts in our form: the date with '-' between its parts, the
// sub-seconds as milliseconds, the offset as it is. "" when the date is no
// calendar date.
std::string ExpectedFrom(const ExiftoolTag* date, const ExiftoolTag* subsec,
                         const ExiftoolTag* offset) {
    // An empty result sends the caller on to the next date in the order of preference.
    if (!date) return "";
    int y, mo, d, h, mi, s;
    char tail = 0;
    // The final %c must find nothing: six conversions mean that the text ends with the seconds,
    // seven that something follows, and fewer that it is cut short.
    if (std::sscanf(date->value.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s,
                    &tail) != 6)
        return "";
    // The lower bounds also turn away "0000:00:00 00:00:00", which stands for an unknown date.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    std::string out = text;
    // Sub-seconds are a decimal fraction, so they are filled up on the right: "5" becomes "5000"
    // and then "500", and "123456" becomes "123". A value with anything but digits is dropped
    // while the date stays.
    if (subsec && !subsec->value.empty() &&
        subsec->value.find_first_not_of("0123456789") == std::string::npos)
        out += "." + (subsec->value + "000").substr(0, 3);
    // Six characters is the length of a whole offset such as "+02:00".
    if (offset && offset->value.size() == 6) out += offset->value;
    return out;
}

}  // namespace

TEST(DateTaken, FallbacksAndTextChecks) {
    // A date that fails its checks counts as missing and the next one is tried, unlike in the date
    // shift, which refuses a photo with a damaged date. A bad companion costs only itself: with
    // the offset "+24:00" the date still stands. Leading zeros of sub-seconds count, so "007" is 7
    // milliseconds and "25" is 250.
    const std::vector<DateCase> cases = {
        {"original first",
         {Ascii(kModified, "2010:01:01 00:00:00")},
         {Ascii(kOriginal, "2008:05:30 15:56:01"), Ascii(kDigitized, "2009:01:01 00:00:00")},
         "2008-05-30 15:56:01",
         FromDateTimeOriginal},
        {"digitized without original",
         {Ascii(kModified, "2010:01:01 00:00:00")},
         {Ascii(kDigitized, "2009:02:03 04:05:06")},
         "2009-02-03 04:05:06",
         FromDateTimeDigitized},
        {"modification date last",
         {Ascii(kModified, "2010:01:01 00:00:00")},
         {},
         "2010-01-01 00:00:00",
         FromDateTime},
        {"blank original falls back",
         {},
         {Ascii(kOriginal, "    :  :     :  :  "), Ascii(kDigitized, "2009:02:03 04:05:06")},
         "2009-02-03 04:05:06",
         FromDateTimeDigitized},
        {"zero original falls back",
         {Ascii(kModified, "2010:01:01 00:00:00")},
         {Ascii(kOriginal, "0000:00:00 00:00:00")},
         "2010-01-01 00:00:00",
         FromDateTime},
        {"29 February of a common year is no date",
         {Ascii(kModified, "2010:01:01 00:00:00")},
         {Ascii(kOriginal, "2023:02:29 12:00:00")},
         "2010-01-01 00:00:00",
         FromDateTime},
        {"29 February of a leap year",
         {},
         {Ascii(kOriginal, "2024:02:29 23:59:59")},
         "2024-02-29 23:59:59",
         FromDateTimeOriginal},
        {"hour 24 is no date", {}, {Ascii(kOriginal, "2024:01:01 24:00:00")}, "-", NoDateTaken},
        {"text after the date is no date",
         {},
         {Ascii(kOriginal, "2024:01:01 10:00:00 PM")},
         "-",
         NoDateTaken},
        {"short text", {}, {Ascii(kOriginal, "2024:01:01")}, "-", NoDateTaken},
        {"dashes and T accepted",
         {},
         {Ascii(kOriginal, "2024-01-02T03:04:05")},
         "2024-01-02 03:04:05",
         FromDateTimeOriginal},
        {"number instead of text", {}, {{kOriginal, 4, {20240101}}}, "-", NoDateTaken},
        {"sub-seconds and offset",
         {},
         {Ascii(kOriginal, "2021:07:01 12:00:00"), Ascii(kSubsecOriginal, "5"),
          Ascii(kOffsetOriginal, "-05:30")},
         "2021-07-01 12:00:00.500-05:30",
         FromDateTimeOriginal},
        {"long sub-seconds cut to milliseconds",
         {},
         {Ascii(kOriginal, "2021:07:01 12:00:00"), Ascii(kSubsecOriginal, "123456 "),
          Ascii(kOffsetOriginal, "+14:00")},
         "2021-07-01 12:00:00.123+14:00",
         FromDateTimeOriginal},
        {"blank companions are absent",
         {},
         {Ascii(kOriginal, "2021:07:01 12:00:00"), Ascii(kSubsecOriginal, "   "),
          Ascii(kOffsetOriginal, "   :  ")},
         "2021-07-01 12:00:00",
         FromDateTimeOriginal},
        {"companions of another date are not used",
         {},
         {Ascii(kOriginal, "2021:07:01 12:00:00"), Ascii(kSubsecDigitized, "25"),
          Ascii(kOffsetDigitized, "+02:00"), Ascii(kSubsec, "7"), Ascii(kOffset, "+03:00")},
         "2021-07-01 12:00:00",
         FromDateTimeOriginal},
        {"companions of the digitized date",
         {},
         {Ascii(kDigitized, "2021:07:01 12:00:00"), Ascii(kSubsecDigitized, "25"),
          Ascii(kOffsetDigitized, "+02:00")},
         "2021-07-01 12:00:00.250+02:00",
         FromDateTimeDigitized},
        {"companions of the modification date",
         {Ascii(kModified, "2021:07:01 12:00:00")},
         {Ascii(kSubsec, "007"), Ascii(kOffset, "+00:00")},
         "2021-07-01 12:00:00.007+00:00",
         FromDateTime},
        {"offset out of range",
         {},
         {Ascii(kOriginal, "2021:07:01 12:00:00"), Ascii(kOffsetOriginal, "+24:00")},
         "2021-07-01 12:00:00",
         FromDateTimeOriginal},
        {"nothing", {{0x0112, 3, {1}}}, {}, "-", NoDateTaken},
    };
    for (const DateCase& c : cases) {
        // Each case runs in both byte orders, since tags, counts and offsets are all read through
        // the order named in the header.
        for (bool little : {true, false}) {
            DateTaken date = FromTiff(BuildTiff(little, c.ifd0, c.sub));
            EXPECT_EQ(Formatted(date), c.expected) << c.name << (little ? " (II)" : " (MM)");
            // The source is checked apart from the text, which does not tell which tag it came
            // from.
            EXPECT_EQ(date.source, c.source) << c.name;
        }
    }
}

TEST(DateTaken, DamagedBlocksGiveNoDate) {
    Bytes good = BuildTiff(true, {}, {Ascii(kOriginal, "2021:07:01 12:00:00")});
    // The value offset of the date entry (sub-directory entry 0, bytes 8 to 11) pointed past the
    // end.
    Bytes outside = good;
    // The sub-directory starts at 26: 8 bytes of header, 2 of entry count, one entry of 12 for the
    // pointer to it, and 4 for the next directory's offset. Its own count takes 2 more, so entry 0
    // is at 28, with its value count at 32 and its value offset at 36.
    size_t sub_at = 8 + 2 + 12 + 4;
    // In little-endian order these two bytes make the low half of the offset 0xFFF0, or 65520, far
    // past this small block.
    outside[sub_at + 2 + 8] = 0xF0;
    outside[sub_at + 2 + 9] = 0xFF;
    EXPECT_EQ(Formatted(FromTiff(outside)), "-");
    // A count that runs past the end.
    Bytes long_count = good;
    // This is the highest byte of the count, which becomes more than 0x7F000000 but stays positive
    // as a signed 32-bit number, so a check for negative counts alone would not catch it.
    long_count[sub_at + 2 + 4 + 3] = 0x7F;
    EXPECT_EQ(Formatted(FromTiff(long_count)), "-");
    // Cut anywhere: never a read outside, a date only when the text is whole.
    for (size_t size = 0; size < good.size(); ++size) {
        Bytes cut(good.begin(), good.begin() + static_cast<long>(size));
        std::string text = Formatted(FromTiff(cut));
        // The text lies at the end of the block with a closing zero byte. A cut of one or two
        // bytes may therefore leave all 19 characters of the date, while a longer one must give no
        // date.
        EXPECT_TRUE(text == "-" || size + 2 >= good.size()) << size;
    }
    // The first bytes are those of a little-endian header, but no usable directory follows.
    EXPECT_EQ(Formatted(FromTiff(Text("II*\0garbage"))), "-");
    // A sub-directory pointing at itself is read once.
    Bytes self = BuildTiff(true, {}, {{0x8769, 4, {0}}});
    EXPECT_EQ(Formatted(FromTiff(self)), "-");
}

TEST(DateTaken, FindsTheBlockAmongSegments) {
    Bytes exif = ExifSegment(BuildTiff(true, {}, {Ascii(kOriginal, "2021:07:01 12:00:00")}));
    // XMP has the same marker as EXIF, so a walk that stopped at the first 0xE1 segment would miss
    // the date behind it.
    Bytes xmp = Segment(0xE1, Text("http://ns.adobe.com/xap/1.0/\0<x/>"));
    struct StreamCase {
        const char* name;
        Bytes bytes;
        // Tells whether the file was read as a JPEG, not whether it has a date: a JPEG without one
        // gives true and "-".
        bool ok;
        std::string expected;
    };
    // The walk ends at the scan, so a block behind it is not found. The cut segment keeps 30
    // bytes: 4 of marker and length, 6 of identifier and 20 of TIFF data, which end inside the
    // first directory. JPEG allows extra 0xFF bytes before a marker.
    const std::vector<StreamCase> cases = {
        {"after JFIF and XMP",
         Join({Soi(), Jfif(), xmp, exif, Sof0(8, 8, {{1, 0x11, 0}}), Sos({0}), Eoi()}), true,
         "2021-07-01 12:00:00"},
        {"fill bytes before the marker", Join({Soi(), {0xFF, 0xFF}, exif, Eoi()}), true,
         "2021-07-01 12:00:00"},
        {"only after the scan", Join({Soi(), Sof0(8, 8, {{1, 0x11, 0}}), Sos({0}), exif, Eoi()}),
         true, "-"},
        {"the segment cut short", Join({Soi(), Bytes(exif.begin(), exif.begin() + 30)}), true, "-"},
        {"no EXIF", Join({Soi(), Jfif(), Eoi()}), true, "-"},
        {"not a JPEG", Text("GIF89a"), false, "-"},
        {"empty", {}, false, "-"},
    };
    for (const StreamCase& c : cases) {
        // The cases share one scratch name, so each file has to be read before the next is
        // written.
        std::string path = WriteScratch("date-taken.jpg", c.bytes);
        DateTaken date;
        EXPECT_EQ(ReadDateTaken(path.c_str(), &date), c.ok) << c.name;
        EXPECT_EQ(Formatted(date), c.expected) << c.name;
    }
    DateTaken date;
    EXPECT_FALSE(ReadDateTaken((ScratchDir("date-taken-missing") + "/none.jpg").c_str(), &date));
    // A file that can't be opened still leaves the date set to none, so a caller may use it
    // without looking at the result, as the corpus test does.
    EXPECT_EQ(date.source, NoDateTaken);
}

TEST(DateTaken, SortKeyOrdersByTimeWithoutDatesLast) {
    // The key is made from a parsed block and not from a filled-in DateTaken, so "bad" becomes
    // undated in the same way as in a photo.
    auto key = [](const std::string& text, const std::string& subsec) {
        std::vector<TiffEntry> sub = {Ascii(kOriginal, text)};
        if (!subsec.empty()) sub.push_back(Ascii(kSubsecOriginal, subsec));
        DateTaken date = FromTiff(BuildTiff(true, {}, sub));
        return DateTakenSortKey(&date);
    };
    // The list is in strictly rising order. The sub-second "1" is 100 milliseconds and must fall
    // between two whole seconds, and the undated key must be above the last millisecond of the
    // year 9999.
    std::vector<int64_t> keys = {key("0001:01:01 00:00:00", ""),    key("1999:12:31 23:59:59", ""),
                                 key("2000:02:29 00:00:00", ""),    key("2000:03:01 00:00:00", ""),
                                 key("2000:03:01 00:00:00", "1"),   key("2000:03:01 00:00:01", ""),
                                 key("9999:12:31 23:59:59", "999"), key("bad", "")};
    // Comparing neighbours is enough, as the order carries over to the other pairs; equal keys
    // fail too.
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]) << i;
}

TEST(DateTaken, CorpusAgreesWithExiftool) {
    std::string dir = CorpusDir();
    if (dir.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // The comparison is case-sensitive, so a file ending in ".JPG" is not taken in.
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg"))
            paths.push_back(entry.path().string());
    }
    // One real file with the companions written by exiftool itself.
    std::string with_zone = ScratchDir("date-taken-corpus") + "/zone.jpg";
    // exiftool writes into a copy, so the corpus stays as it is. copy_file without options fails
    // when the target exists, so the scratch directory must not hold an earlier zone.jpg.
    fs::copy_file(dir + "/cameras/Canon_40D.jpg", with_zone);
    ASSERT_EQ(
        std::system(
            ("exiftool -q -overwrite_original -OffsetTimeOriginal=+02:00 -SubSecTimeOriginal=25 " +
             ShellQuote(with_zone))
                .c_str()),
        0);
    paths.push_back(with_zone);

    // TagById depends on these options: -D gives the decimal ids and -G1 the group names IFD0 and
    // ExifIFD. One run takes all the files, which saves starting the tool for each.
    std::string command = "exiftool -j -D -G1";
    for (const std::string& path : paths) command += " " + ShellQuote(path);
    std::vector<ExiftoolFile> files;
    // Warnings on the error output are dropped, so that they can't mix with the JSON.
    ASSERT_TRUE(ParseExiftoolJson(RunShell(command, ErrorOutput::Dropped).out, &files));
    // A file left out of the answer would otherwise go unchecked without notice.
    ASSERT_EQ(files.size(), paths.size());
    int dated = 0;
    for (const ExiftoolFile& theirs : files) {
        std::string expected;
        // This is the reader's own order of preference, original, digitized, modified, and the
        // first set that gives a date ends the search.
        for (const DateTags& tags : {DateTags{kOriginal, kSubsecOriginal, kOffsetOriginal},
                                     DateTags{kDigitized, kSubsecDigitized, kOffsetDigitized},
                                     DateTags{kModified, kSubsec, kOffset}}) {
            expected = ExpectedFrom(TagById(theirs, tags.date), TagById(theirs, tags.subsec),
                                    TagById(theirs, tags.offset));
            if (!expected.empty()) break;
        }
        if (expected.empty()) expected = "-";
        // exiftool does not follow an Exif pointer stored with another type
        // than LONG; the date taken follows it as the EXIF table does, so the
        // original date is the one of the table there.
        bool pointer_refused = false;
        // exiftool reports such a pointer as a tag named Warning whose text names ExifOffset.
        for (const ExiftoolTag& tag : theirs.tags)
            if (tag.name == "Warning" && tag.value.find("ExifOffset") != std::string::npos)
                pointer_refused = true;
        if (pointer_refused) {
            JpegFile* file = CreateJpegFile();
            ReadJpegInfo(file, theirs.source.c_str(), true);
            // The index is compared with kExifTagCount before the lookup, as an entry may have an
            // index with no row in kExifTags. If the table has no original date, the expected text
            // stays as it was.
            for (int32_t i = 0; i < file->exif_entry_count; ++i)
                if (file->exif_entries[i].tag_index < kExifTagCount &&
                    kExifTags[file->exif_entries[i].tag_index] == kOriginal) {
                    // The table's text is put into the form of an exiftool tag so that
                    // ExpectedFrom can convert it; 36867 is 0x9003 in decimal. No companions are
                    // passed, so the expected text ends with the seconds.
                    ExiftoolTag table = {"ExifIFD", "DateTimeOriginal", "36867",
                                         file->exif_entries[i].text};
                    expected = ExpectedFrom(&table, nullptr, nullptr);
                }
            DestroyJpegFile(file);
        }
        DateTaken date;
        ReadDateTaken(theirs.source.c_str(), &date);
        EXPECT_EQ(Formatted(date), expected) << theirs.source;
        if (expected != "-") ++dated;
    }
    // If nearly all files came out as "-" on both sides, the comparison would pass and prove
    // little, so more than 20 must have a date.
    EXPECT_GT(dated, 20);
    DateTaken zone;
    ReadDateTaken(with_zone.c_str(), &zone);
    // This text is written out by hand and so holds without exiftool's answer: the sub-second 25
    // set above becomes 250 milliseconds.
    EXPECT_EQ(Formatted(zone), "2008-05-30 15:56:01.250+02:00");
}
