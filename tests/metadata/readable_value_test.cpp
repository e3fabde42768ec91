// The readable value texts: the forms of each tag on hand-made values, the
// corpus against exiftool's print conversions, the original rows kept when
// the setting is off, and the exports that follow the setting or keep their
// bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/texts.h"
#include "base/text_ids.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "metadata/export_list.h"
#include "metadata/gps_rows.h"
#include "metadata/info_rows.h"
#include "metadata/readable_value.h"
#include "metadata/value_text.h"
#include "support/exiftool_json.h"
#include "support/jpeg_bytes.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

std::string Le32(uint32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(&bytes[0], &value, 4);  // machine order, as the parser hands values over
    return bytes;
}

// Numerator first, then denominator, 8 bytes in all. Signed rationals use it too: -2 cast to
// uint32_t keeps its two's complement bits.
std::string Rational(uint32_t numerator, uint32_t denominator) {
    return Le32(numerator) + Le32(denominator);
}

// What one call of the formatter gave, held by value so that the cases need not free anything.
struct Readable {
    std::string text;  // "" for no readable form
    bool as_size = false;
    bool empty = false;
};

// Calls the formatter on a buffer with one NUL more than the value, while the size passed is that
// of the value alone, so the extra byte is not part of it.
Readable Format(int tag_index, int type, uint32_t count, const std::string& bytes,
                bool little_endian = true) {
    std::string held = bytes + '\0';
    Readable readable;
    char* text = FormatReadableExifValue(
        tag_index, type, count, reinterpret_cast<const uint8_t*>(held.data()), bytes.size(),
        little_endian, &readable.as_size, &readable.empty);
    // A null result means no readable form and is kept as "". The text belongs to the caller, so
    // it is copied before it is freed.
    if (text) readable.text = text;
    std::free(text);
    return readable;
}

}  // namespace

TEST(ReadableValues, FormsOfEachTag) {
    // The language is global and the texts depend on it, so the test sets it first instead of
    // relying on what ran before.
    SetLanguageOffset(kEnglish);
    struct Case {
        int tag_index;
        int type;
        uint32_t count;
        std::string bytes;
        const char* text;
    };
    // The length is given because the text contains NUL bytes. These are five UTF-16 units, the
    // last a terminator; 0x0D 0x01 is U+010D, which is 0xC4 0x8D in UTF-8. The big-endian twin has
    // the same four characters and no terminator.
    const std::string kUtf16Le("H\0i\0 \0\x0D\x01\0\0", 10);  // "Hi č" little-endian
    const std::string kUtf16Be("\0H\0i\0 \x01\x0D", 8);
    // The first number is the tag's index in the catalogue, not its EXIF number. Below one second
    // the exposure is a reduced fraction (10/750 becomes 1/75), from one second on a decimal (5/2
    // becomes 2.5). Version "0230" loses its last zero and "0100" becomes 1.0. A user comment
    // starts with 8 bytes naming its character code. The big-endian Unicode case runs with the
    // little-endian flag set and must still read correctly, so the block's order alone does not
    // decide.
    const Case cases[] = {
        {24, ExifRational, 1, Rational(1, 75), "1/75 s"},
        {24, ExifRational, 1, Rational(10, 750), "1/75 s"},
        {24, ExifRational, 1, Rational(5, 2), "2.5 s"},
        {24, ExifRational, 1, Rational(30, 1), "30 s"},
        {24, ExifRational, 1, Rational(1, 0), ""},  // zero denominator: the original text
        {25, ExifRational, 1, Rational(59, 10), "f/5.9"},
        {25, ExifRational, 1, Rational(95, 100), "f/0.95"},
        {44, ExifRational, 1, Rational(50, 1), "50.0 mm"},
        {38, ExifSrational, 1, Rational(static_cast<uint32_t>(-2), 3),
         "\xE2\x88\x92"
         "0.7 EV"},
        {38, ExifSrational, 1, Rational(1, 3), "+0.3 EV"},
        {38, ExifSrational, 1, Rational(0, 1), "0 EV"},
        {30, ExifUndefined, 4, "0221", "2.21"},
        {30, ExifUndefined, 4, "0230", "2.3"},
        {48, ExifUndefined, 4, "0100", "1.0"},
        {30, ExifUndefined, 4, "02x1", ""},
        {33, ExifUndefined, 4, std::string("\x01\x02\x03\0", 4), "Y Cb Cr"},
        {33, ExifUndefined, 4, std::string("\x04\x05\x06\0", 4), "R G B"},
        {33, ExifUndefined, 4, std::string("\x01\x09\x03\0", 4), ""},
        {47, ExifUndefined, 20, std::string("ASCII\0\0\0Hello there ", 20), "Hello there"},
        {47, ExifUndefined, 18, std::string("UNICODE\0", 8) + kUtf16Le, "Hi \xC4\x8D"},
        {47, ExifUndefined, 16, std::string("UNICODE\0", 8) + kUtf16Be, "Hi \xC4\x8D"},
        {47, ExifUndefined, 13, std::string("JIS\0\0\0\0\0plain", 13), "plain"},
        // JIS X 0208 pairs: 日本の写真, with padding; with the escapes of ISO-2022-JP.
        {47, ExifUndefined, 20, std::string("JIS\0\0\0\0\0F|K\\$N<L??  ", 20),
         "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE5\x86\x99\xE7\x9C\x9F"},
        {47, ExifUndefined, 22, std::string("JIS\0\0\0\0\0\x1B$BF|K\\\x1B(B ABC", 22),
         "\xE6\x97\xA5\xE6\x9C\xAC ABC"},
        {47, ExifUndefined, 14, std::string("\0\0\0\0\0\0\0\0text  ", 14), "text"},
    };
    for (const Case& c : cases) {
        Readable readable = Format(c.tag_index, c.type, c.count, c.bytes);
        EXPECT_EQ(readable.text, c.text) << "tag index " << c.tag_index << " " << c.text;
        // None of these is shown as its size, including the cases with no readable form.
        EXPECT_FALSE(readable.as_size);
    }
    // A big-endian block's Unicode comment in its own order.
    EXPECT_EQ(Format(47, ExifUndefined, 16, std::string("UNICODE\0", 8) + kUtf16Be, false).text,
              "Hi \xC4\x8D");

    // Blank padding alone: the row goes.
    Readable blank = Format(47, ExifUndefined, 264, std::string(264, '\0'));
    // The flag separates a blank comment, whose row is dropped, from a value with merely no
    // readable form, which also has an empty text but keeps its original row.
    EXPECT_TRUE(blank.empty);
    EXPECT_EQ(blank.text, "");
    Readable spaces = Format(47, ExifUndefined, 16, std::string("ASCII\0\0\0        ", 16));
    EXPECT_TRUE(spaces.empty);

    // Long undefined values are their size; 64 bytes still show their bytes.
    Readable notes = Format(46, ExifUndefined, 3072, std::string(3072, 'x'));
    EXPECT_EQ(notes.text, "(3,072 bytes)");
    EXPECT_TRUE(notes.as_size);
    // The limit is inclusive: 64 bytes give no readable form, so the original byte list stays.
    EXPECT_EQ(Format(46, ExifUndefined, 64, std::string(64, 'x')).text, "");
    Readable kanji =
        Format(47, ExifUndefined, 80, std::string("JIS\0\0\0\0\0", 8) + std::string(72, '\xA4'));
    // Bytes of 0xA4 are no pairs of the 7-bit JIS code, so the comment cannot be decoded. At 8 +
    // 72 = 80 bytes it is over the limit and falls back to its size.
    EXPECT_EQ(kanji.text, "(80 bytes)");
    SetLanguageOffset(kSlovenian);
    // The thousands separator follows the language, a point here and a comma in English, but the
    // decimal point of the EV value does not change.
    EXPECT_EQ(Format(46, ExifUndefined, 1234567, std::string(1234567, 'x')).text,
              "(bajtov: 1.234.567)");
    EXPECT_EQ(Format(38, ExifSrational, 1, Rational(7, 10)).text, "+0.7 EV");
    SetLanguageOffset(kEnglish);
}

namespace {

// The corpus photos in sorted order, leaving out files that lie directly in a folder named
// "invalid". The list is empty without a corpus, and the tests then skip.
std::vector<std::string> CorpusPhotos() {
    std::vector<std::string> paths;
    std::string dir = CorpusDir();
    if (dir.empty()) return paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg") &&
            entry.path().parent_path().filename() != "invalid")
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Runs exiftool once for all the paths, with one result expected for each. -G1 gives the group
// names that Find compares, such as "ExifIFD", and the options choose between printed values and,
// with -n, plain numbers.
std::vector<ExiftoolFile> Exiftool(const std::string& options,
                                   const std::vector<std::string>& paths) {
    std::string command = "exiftool -j -D -G1 " + options;
    for (const std::string& path : paths) command += " " + ShellQuote(path);
    std::vector<ExiftoolFile> files;
    // Error output is dropped so that warnings about single files do not get between the JSON.
    EXPECT_TRUE(ParseExiftoolJson(RunShell(command, ErrorOutput::Dropped).out, &files));
    EXPECT_EQ(files.size(), paths.size());
    return files;
}

// The fields of one CSV line (quoted fields with doubled quotes).
std::vector<std::string> CsvFields(const std::string& line) {
    // There is one field from the start, so back() is valid at once and an empty line gives one
    // empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // This has to come before the test for a single quote, or a doubled one would end the
        // field. Inside quotes, "" adds one quote character and the second is skipped: "a ""b"",
        // c",d gives the two fields a "b", c and d.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else if (c != '\r' && c != '\n') {
            fields.back() += c;
        }
    }
    // A byte order mark would otherwise stick to the first column's name and keep it from being
    // found.
    if (!fields.empty() && fields[0].rfind("\xEF\xBB\xBF", 0) == 0) fields[0] = fields[0].substr(3);
    return fields;
}

// Gives the first tag with this group and name, or null. The pointer leads into the file's own
// list and is valid only as long as that is.
const ExiftoolTag* Find(const ExiftoolFile& file, const char* group, const char* name) {
    for (const ExiftoolTag& tag : file.tags)
        if (tag.group == group && tag.name == name) return &tag;
    return nullptr;
}

// Entries of the Exif sub-directory and the 0th by catalogue index, readable texts.
std::map<int, std::string> ReadableEntries(const std::string& path) {
    std::map<int, std::string> entries;
    JpegFile* file = CreateJpegFile();
    ReadJpegInfo(file, path.c_str(), true, ExifTexts::Readable);
    // The texts are copied into the map, so it outlives the JpegFile destroyed below. emplace
    // keeps the first entry when an index occurs twice.
    for (int32_t i = 0; i < file->exif_entry_count; ++i)
        entries.emplace(file->exif_entries[i].tag_index, file->exif_entries[i].text);
    DestroyJpegFile(file);
    return entries;
}

}  // namespace

TEST(ReadableValues, AgreeWithExiftoolPrintConversions) {
    std::vector<std::string> paths = CorpusPhotos();
    if (paths.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    SetLanguageOffset(kEnglish);
    // The same paths are read twice, once with print conversions and once as numbers. Both lists
    // are indexed by the same f later, hence the check for equal length.
    std::vector<ExiftoolFile> printed = Exiftool("", paths);
    std::vector<ExiftoolFile> numbers = Exiftool("-n", paths);
    ASSERT_EQ(printed.size(), numbers.size());
    std::map<int, int> compared;
    for (size_t f = 0; f < printed.size(); ++f) {
        const ExiftoolFile& theirs = printed[f];
        std::map<int, std::string> ours = ReadableEntries(theirs.source);
        // Compares only where both sides have the tag, and counts it. The count() test comes first
        // because ours[index] would insert an empty entry.
        auto check = [&](int index, const char* name, const std::string& expected) {
            const ExiftoolTag* tag = Find(theirs, "ExifIFD", name);
            if (!tag || ours.count(index) == 0) return;
            ++compared[index];
            EXPECT_EQ(ours[index], expected)
                << theirs.source << " " << name << " (exiftool: " << tag->value << ")";
        };
        const ExiftoolTag* tag = nullptr;
        if ((tag = Find(theirs, "ExifIFD", "ExposureTime")))
            check(24, "ExposureTime", tag->value + " s");
        if ((tag = Find(theirs, "ExifIFD", "FNumber"))) check(25, "FNumber", "f/" + tag->value);
        // Needs a case of its own because our text joins two tags: "50.0 mm" with an equivalent of
        // "75 mm" becomes "50.0 mm (35 mm equivalent: 75 mm)". An equivalent of 0 means unknown in
        // EXIF and is left out.
        if ((tag = Find(theirs, "ExifIFD", "FocalLength")) && ours.count(44)) {
            // exiftool's "%.1f mm", then the equivalent this file states.
            std::string expected = tag->value;
            const ExiftoolTag* equivalent = Find(theirs, "ExifIFD", "FocalLengthIn35mmFormat");
            if (equivalent && equivalent->value != "0 mm")
                expected += " (35 mm equivalent: " + equivalent->value + ")";
            check(44, "FocalLength", expected);
        }
        for (const auto& [index, name] :
             {std::pair{30, "ExifVersion"}, std::pair{48, "FlashpixVersion"}}) {
            // The expected text is built from the four digits: "0221" gives 2, a point, 2 and 1,
            // so 2.21; in "0230" the last zero goes, leaving 2.3. A value of another length is
            // passed over.
            if (!(tag = Find(theirs, "ExifIFD", name)) || tag->value.size() != 4) continue;
            const std::string& v = tag->value;
            check(index, name,
                  std::to_string(std::atoi(v.substr(0, 2).c_str())) + "." + v[2] +
                      (v[3] == '0' ? "" : v.substr(3)));
        }
        if ((tag = Find(theirs, "ExifIFD", "ComponentsConfiguration"))) {
            // "Y, Cb, Cr, -" -> "Y Cb Cr".
            std::string expected;
            size_t start = 0;
            // Splits at each ", " and drops the "-" of unused components; the last piece has no
            // comma after it and ends the loop.
            while (start <= tag->value.size()) {
                size_t comma = tag->value.find(", ", start);
                std::string piece = tag->value.substr(
                    start, comma == std::string::npos ? std::string::npos : comma - start);
                if (piece != "-") expected += (expected.empty() ? "" : " ") + piece;
                if (comma == std::string::npos) break;
                start = comma + 2;
            }
            check(33, "ComponentsConfiguration", expected);
        }
        if ((tag = Find(theirs, "ExifIFD", "UserComment"))) {
            std::string expected = tag->value;
            while (!expected.empty() && expected.back() == ' ') expected.pop_back();
            // A blank comment must have no entry at all, as its row is dropped, so an empty text
            // would not do.
            if (expected.empty())
                EXPECT_EQ(ours.count(47), 0u)
                    << theirs.source << " blank comment shown: " << ours[47];
            else
                check(47, "UserComment", expected);
        }
        // The exposure bias in EV, against exiftool's number.
        const ExiftoolTag* bias = Find(numbers[f], "ExifIFD", "ExposureCompensation");
        if (bias && ours.count(38)) {
            ++compared[38];
            std::string text = ours[38];
            double sign = 1;
            // The minus shown is U+2212, three bytes in UTF-8, which atof does not read. It is cut
            // off and kept as a sign.
            if (text.rfind("\xE2\x88\x92", 0) == 0) {
                sign = -1;
                text = text.substr(3);
            }
            double shown = sign * std::atof(text.c_str() + (text[0] == '+' ? 1 : 0));
            // The text has one decimal, so it may differ by half a step: -2/3 is shown as -0.7,
            // which is 0.033 away.
            EXPECT_NEAR(shown, std::atof(bias->value.c_str()), 0.05)
                << theirs.source << " " << ours[38];
            EXPECT_EQ(ours[38].substr(ours[38].size() - 3), " EV");
        }
    }
    // A tag missing on either side is passed over silently, so these minimums show that
    // comparisons really took place.
    for (int index : {24, 25, 30, 33, 38, 44, 48})
        EXPECT_GE(compared[index], 10) << "tag index " << index;
    EXPECT_GE(compared[47], 1);
}

// User comments in the JIS code against glibc's ISO-2022-JP decoder (iconv),
// which reads the same pairs between its escapes. (exiftool 12.57 reads
// 日本の写真 so too, but gives other characters for rows such as the
// full-width letters.)
TEST(ReadableValues, JisCommentsAgreeWithIconv) {
    if (!HaveCommand("iconv")) MISSING_TOOL("iconv");
    SetLanguageOffset(kEnglish);
    const char* const kComments[] = {
        "F|K\\$N<L??",     // 日本の写真
        "%+%a%i!!El5~",    // カメラ　東京
        "#A#B#C#1#2#3",    // ＡＢＣ１２３
        "!!!\"!#$\"$$%!",  // punctuation and kana
    };
    for (size_t i = 0; i < std::size(kComments); ++i) {
        // The length of 8 keeps the NULs that fill up the character code; without it the string
        // would stop after "JIS".
        std::string comment = std::string("JIS\0\0\0\0\0", 8) + kComments[i];
        std::string path =
            WriteScratch("jis-" + std::to_string(i) + ".jpg",
                         Join({Soi(),
                               ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "Canon"}},
                                                     {{0x9286, 7, {}, comment}})),
                               Eoi()}));
        // The same pairs for iconv, which needs the escapes: ESC $ B switches to the two-byte set
        // and ESC ( B back to ASCII. No line break is added, so its output can be compared whole.
        std::string pairs = WriteScratch("jis-" + std::to_string(i) + ".txt",
                                         Text("\x1B$B" + std::string(kComments[i]) + "\x1B(B"));
        ShellRun iconv = RunShell("iconv -f ISO-2022-JP -t UTF-8 " + ShellQuote(pairs));
        ASSERT_EQ(iconv.status, 0) << kComments[i];
        EXPECT_EQ(ReadableEntries(path)[47], iconv.out) << kComments[i];
    }
}

TEST(ReadableValues, TheSettingOffKeepsTheOriginalRowsAndOnChangesOnlyItsTags) {
    std::vector<std::string> paths = CorpusPhotos();
    if (paths.empty()) GTEST_SKIP() << "no corpus";
    // Catalogue indices; added to kTextExifNames they give the text number of a tag's name.
    const std::vector<int> kReadableTags = {24, 25, 30, 33, 38, 44, 47, 48};
    int sized = 0;
    for (const std::string& path : paths) {
        for (int language : {kEnglish, kSlovenian}) {
            std::vector<InfoRow> plain = BuildInfoRows(path.c_str(), true, true, language);
            std::vector<InfoRow> original =
                BuildInfoRows(path.c_str(), true, true, language, nullptr, ExifTexts::Original);
            // Leaving out the last argument must mean the original texts, so both calls are
            // compared row by row.
            ASSERT_EQ(plain.size(), original.size()) << path;
            for (size_t i = 0; i < plain.size(); ++i) {
                EXPECT_EQ(plain[i].value, original[i].value) << path;
                EXPECT_TRUE(original[i].data.empty()) << path;
            }
            std::vector<InfoRow> readable =
                BuildInfoRows(path.c_str(), true, true, language, nullptr, ExifTexts::Readable);
            // Row by row the same parameters; a blank comment's row is the only one that goes.
            size_t r = 0;
            // i walks the original rows and r the readable ones, and r stays where it is when a
            // row is missing. With A, comment, B against A, B, the comment meets B and is passed
            // over, and then B meets B.
            for (size_t i = 0; i < original.size(); ++i) {
                // LoadText uses the global language, which must be that of the rows while the name
                // is looked up; it is set back to English right after.
                SetLanguageOffset(language);
                bool comment =
                    original[i].parameter == LoadText(kTextExifNames + ExifTagIndex(0x9286));
                SetLanguageOffset(kEnglish);
                if (r >= readable.size() || readable[r].parameter != original[i].parameter) {
                    EXPECT_TRUE(comment) << path << " row " << original[i].parameter << " missing";
                    continue;
                }
                // Only a row shown as its size carries data. The bytes themselves are checked
                // through the original text: its first three in hex, then its whole length.
                if (!readable[r].data.empty()) {
                    // Shown as its size: the bytes are those the original text lists in hex.
                    ++sized;
                    std::string hex;
                    for (size_t k = 0; k < readable[r].data.size() && k < 3; ++k) {
                        char two[4];
                        std::snprintf(two, sizeof two, "%02x", readable[r].data[k]);
                        hex += (k ? ", " : "") + std::string(two);
                    }
                    EXPECT_EQ(original[i].value.compare(0, hex.size(), hex), 0) << path;
                    // Each byte takes four characters, two hex digits, a comma and a space, except
                    // the last, which has no separator: 65 bytes give 258 characters.
                    EXPECT_EQ(original[i].value.size(), 4 * readable[r].data.size() - 2) << path;
                    EXPECT_GT(readable[r].data.size(), kReadableMaxUndefinedBytes);
                } else if (readable[r].value != original[i].value) {
                    SetLanguageOffset(language);
                    // A row that differs must belong to one of the listed tags, recognised by its
                    // name in the language of the rows.
                    bool readable_tag = false;
                    for (int tag : kReadableTags)
                        readable_tag =
                            readable_tag || original[i].parameter == LoadText(kTextExifNames + tag);
                    SetLanguageOffset(kEnglish);
                    EXPECT_TRUE(readable_tag) << path << " " << original[i].parameter << ": "
                                              << original[i].value << " -> " << readable[r].value;
                }
                ++r;
            }
            // Every readable row must have been matched, which catches rows added at the end or
            // out of order.
            EXPECT_EQ(r, readable.size()) << path;
        }
    }
    EXPECT_GE(sized, 10);  // the maker notes of the camera files
}

TEST(ReadableValues, ExportsKeepTheirBytesAndJsonFollowsTheSetting) {
    std::vector<std::string> paths = CorpusPhotos();
    if (paths.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    std::string dir = ScratchDir("readable-export");
    // A GPS photo beside the corpus.
    std::string gps = dir + "/gps.jpg";
    // Writes a changed copy and leaves the corpus photo alone. The # sets the altitude reference
    // as a raw number, where 1 means below sea level, so the export must give -12.5.
    ASSERT_EQ(
        RunShell("exiftool -q -o " + ShellQuote(gps) +
                 " -GPSLatitude=33.8688 -GPSLatitudeRef=S -GPSLongitude=151.2093 -GPSLongitudeRef=E"
                 " -GPSAltitude=12.5 -GPSAltitudeRef#=1 " +
                 ShellQuote(CorpusDir() + "/cameras/Canon_40D.jpg"))
            .status,
        0);
    // It has to be the last path, because the CSV check below reads the last line.
    paths.push_back(gps);
    std::vector<const char*> list;
    // The list holds pointers into the strings of paths, so paths must not change from here on.
    for (const std::string& path : paths) list.push_back(path.c_str());
    SetLanguageOffset(kEnglish);
    // Exports the whole list and returns the file's bytes. The form follows from the name, and a
    // later run with the same name writes to the same path, so results are compared as strings in
    // memory.
    auto run = [&](const char* name, bool utf8, bool readable) {
        std::string out = dir + "/" + name;
        ExportOptions options = kExportDefaults;
        options.utf8 = utf8;
        options.readable = readable;
        EXPECT_TRUE(ExportList(out.c_str(), list.data(), static_cast<int32_t>(list.size()), true,
                               nullptr, nullptr, options));
        return ReadTestFile(out);
    };
    // The three original forms, and the UTF-8 and CSV forms, are the same
    // bytes whatever the setting; the 8-bit ones have no GPS columns.
    for (const char* name : {"list.txt", "list.htm", "list.sql"}) {
        std::string off = run(name, false, false);
        EXPECT_EQ(run(name, false, true), off) << name;
        EXPECT_EQ(off.find("GPS"), std::string::npos) << name;
        EXPECT_EQ(run(name, true, true), run(name, true, false)) << name;
    }
    std::string csv = run("list.csv", true, false);
    EXPECT_EQ(run("list.csv", true, true), csv);
    std::vector<std::string> header = CsvFields(csv.substr(0, csv.find("\r\n")));
    // The file ends in CRLF, which starts at size - 2. Searching back from size - 3 finds the
    // break before it, and the + 2 steps over that one to the start of the last line.
    std::vector<std::string> last = CsvFields(csv.substr(csv.rfind("\r\n", csv.size() - 3) + 2));
    std::map<std::string, std::string> cells;
    // Pairs names with values, so the checks do not depend on the column order. South latitude
    // comes out negative and east longitude positive.
    for (size_t i = 0; i < header.size() && i < last.size(); ++i) cells[header[i]] = last[i];
    EXPECT_EQ(cells["GPSLatitude"], "-33.8688");
    EXPECT_EQ(cells["GPSLongitude"], "151.2093");
    EXPECT_EQ(cells["GPSAltitude"], "-12.5");

    // JSON: the readable texts with the setting on, the original ones off.
    std::string off = run("list.json", true, false);
    std::string on = run("list.json", true, true);
    // The same value in both forms: 1/160 is 0.00625.
    EXPECT_NE(off.find("\"Exposure time\": \"0.00625s\""), std::string::npos);
    EXPECT_NE(on.find("\"Exposure time\": \"1/160 s\""), std::string::npos);
    EXPECT_NE(on.find("\"GPSLatitude\": \"-33.8688\""), std::string::npos);
    // With the setting on, the maker notes appear as a size in brackets and no longer as a list of
    // hex bytes.
    EXPECT_NE(on.find("\"Manufacturer notes\": \"("), std::string::npos);
    EXPECT_EQ(on.find("\"Manufacturer notes\": \"00"), std::string::npos);
}
