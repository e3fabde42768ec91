// The auto download's content checks: SHA-256 against known digests and
// sha256sum, the import record's lines, the numbered names of photos that
// share a name, and the date taken that may name the subfolder (against exiftool).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/sha256.h"
#include "files/download_date.h"
#include "files/download_names.h"
#include "files/import_record.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// The exit status is dropped and a failed popen gives an empty string, so a command that goes
// wrong shows up in the callers as missing text that fails their comparison. The pipe carries
// standard output alone.
std::string ReadCommand(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
    return out;
}

// Hashes the bytes in calls of at most `piece` bytes, the last one shorter: 56 bytes by 63 is one
// call of 56, by 1 it is 56 calls. An empty message makes no Sha256Update call at all, so the
// digest then comes from Begin and Finish alone. The piece must be above 0 or the loop would not
// advance.
std::string DigestOf(const std::string& bytes, size_t piece) {
    Sha256 hash;
    Sha256Begin(&hash);
    for (size_t at = 0; at < bytes.size(); at += piece)
        Sha256Update(&hash, bytes.data() + at, std::min(piece, bytes.size() - at));
    return Sha256FinishHex(&hash);
}

TEST(Sha256, KnownDigestsWhateverThePieces) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: the length needs a block of its own
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // SHA-256 works on 64-byte blocks, so the sizes 63, 64 and 65 leave a block one byte short,
    // exactly full and one byte over between calls. The last size, 1048576, is larger than the
    // million-byte message and hashes it in one call.
    for (const auto& test : cases)
        for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{1} << 20})
            EXPECT_EQ(DigestOf(test.message, piece), test.digest) << test.message.size() << " by " << piece;
}

TEST(Sha256, CorpusFilesAgainstSha256sum) {
    std::string corpus = CorpusDir();
    if (corpus.empty() || std::system("command -v sha256sum >/dev/null 2>&1") != 0) GTEST_SKIP();
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(corpus + "/cameras")) {
        std::string path = entry.path().string();
        // sha256sum prints 64 hex digits and then the file name; the cut keeps the digits. If the
        // command printed nothing, the expected value is empty and the comparison fails.
        std::string expected = ReadCommand("sha256sum '" + path + "'").substr(0, 64);
        EXPECT_EQ(DigestOf(ReadTestFile(path), 4096), expected) << path;
        ++compared;
    }
    // Without this an empty folder would pass with nothing compared.
    EXPECT_GT(compared, 0);
}

// The digest of "abc" from the table above, used here just as a well-formed hash: 64 lower-case
// hex digits.
const std::string kHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(ImportRecord, LinesRoundTripAndDamagedLinesAreSkipped) {
    ImportedPhoto photo;
    photo.hash = kHash;
    photo.size = 32764;
    // The tab inside the name is deliberate: tabs separate the record's fields, so the formatted
    // line holds a space in its place, and parsing gives back the name with the space, not the
    // tab.
    photo.source = "DCIM\\100CAMERA\\IMG\t0001.JPG";
    photo.date_taken = "2004-12-01 10:00:00";
    std::string line = FormatImportLine(photo);
    EXPECT_EQ(line, kHash + "\t32764\tDCIM\\100CAMERA\\IMG 0001.JPG\t2004-12-01 10:00:00\r\n");
    ImportedPhoto back;
    // Removes the line feed but leaves the carriage return, the state of a CRLF line that was
    // split at '\n'. The parser has to keep that '\r' out of the date.
    ASSERT_TRUE(ParseImportLine(line.substr(0, line.size() - 1), &back));
    EXPECT_EQ(back.hash, kHash);
    EXPECT_EQ(back.size, 32764u);
    EXPECT_EQ(back.source, "DCIM\\100CAMERA\\IMG 0001.JPG");
    EXPECT_EQ(back.date_taken, "2004-12-01 10:00:00");

    // Lines that must be refused whole. The size 99999999999999999999 does not fit in 64 bits, the
    // line ending in A.JPG lacks its fourth field, and the last date has 15 characters instead of
    // 19. The "-" in the date field is not what spoils a line: the next test reads such lines as
    // photos.
    const char* bad[] = {
        "",
        "not a record line",
        "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\t1\tA.JPG\t-",  // upper case
        "ba7816bf\t1\tA.JPG\t-",                                                         // short hash
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t-1\tA.JPG\t-",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t99999999999999999999\tA.JPG\t-",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t12\tA.JPG",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t12\tA.JPG\t2004-12-01 10:0",  // cut short
    };
    for (const char* text : bad) EXPECT_FALSE(ParseImportLine(text, &back)) << text;
}

// The text mixes CRLF and LF endings, a line of garbage and a last line of 30 hash digits without
// an ending. The damaged lines are passed over and the reading goes on, which leaves two photos.
TEST(ImportRecord, KnowsPhotosByHashAndSize) {
    std::string other(64, '0');
    std::string text = kHash + "\t100\tA.JPG\t-\r\n" +
                       "garbage\r\n" + other + "\t200\tB.JPG\t2004-12-01 10:00:00\n" +
                       kHash.substr(0, 30);  // a last line cut short by a full disk
    ImportRecord record;
    ReadImportRecord(text, &record);
    EXPECT_EQ(record.photos.size(), 2u);
    EXPECT_TRUE(ImportRecordHas(record, kHash, 100));
    // Hash and size must both match: the same hash with 101 instead of 100 bytes is an unknown
    // photo until it is added.
    EXPECT_FALSE(ImportRecordHas(record, kHash, 101));
    EXPECT_TRUE(ImportRecordHas(record, other, 200));
    AddToImportRecord(&record, kHash, 101);
    EXPECT_TRUE(ImportRecordHas(record, kHash, 101));
}

// Number 1 stands for the plain name, so the suffix starts at (2). The last dot splits off the
// extension, as in "a.b (3).jpeg", but a dot at the very start does not, so ".jpg" gets its number
// at the end.
TEST(NumberedName, TheNumberGoesBeforeTheExtension) {
    const struct {
        const char* name;
        int number;
        const char* expected;
    } cases[] = {
        {"IMG_0001.JPG", 1, "IMG_0001.JPG"},
        {"IMG_0001.JPG", 2, "IMG_0001 (2).JPG"},
        {"IMG_0001.JPG", 10, "IMG_0001 (10).JPG"},
        {"a.b.jpeg", 3, "a.b (3).jpeg"},
        {"noextension", 2, "noextension (2)"},
        {".jpg", 2, ".jpg (2)"},
    };
    for (const auto& test : cases) EXPECT_EQ(NumberedName(test.name, test.number), test.expected) << test.name;
}

// Only %1 and %2 are replaced; a bare percent sign or another number such as %3 stays as text, and
// a null pattern gives an empty string.
TEST(FillCounts, ReplacesBothPlaces) {
    EXPECT_EQ(FillCounts("%1 new photos, %2 already imported", 3, 0), "3 new photos, 0 already imported");
    EXPECT_EQ(FillCounts("Novih fotografij: %1, že uvoženih: %2", 0, 12), "Novih fotografij: 0, že uvoženih: 12");
    EXPECT_EQ(FillCounts("100% %3 %", 1, 2), "100% %3 %");
    EXPECT_EQ(FillCounts(nullptr, 1, 2), "");
}

// Date parts may be joined by colons or dashes, and a fraction of a second is ignored. The
// calendar is checked too: 2024-02-29 passes because 2024 is a leap year, 2023:02:29 does not.
// Zeros and blanks, which EXIF writers leave for an unset clock, are refused.
TEST(ParseExifDateTime, AcceptsRealCalendarTimesOnly) {
    const struct {
        const char* text;
        bool ok;
        CalendarTime time;
    } cases[] = {
        {"2004:12:01 10:20:30", true, {2004, 12, 1, 10, 20, 30}},
        {"2024-02-29 23:59:59", true, {2024, 2, 29, 23, 59, 59}},
        {"2004:12:01 10:20:30.25", true, {2004, 12, 1, 10, 20, 30}},
        {"0000:00:00 00:00:00", false, {}},
        {"    :  :     :  :  ", false, {}},
        {"2023:02:29 10:00:00", false, {}},
        {"2004:13:01 10:00:00", false, {}},
        {"2004:12:01 24:00:00", false, {}},
        {"2004:12:01", false, {}},
        {"20041201 100000 xyz", false, {}},
    };
    for (const auto& test : cases) {
        CalendarTime time = {};
        ASSERT_EQ(ParseExifDateTime(test.text, &time), test.ok) << test.text;
        if (!test.ok) continue;
        // Comparing the formatted texts checks all six parts at once and prints readable times
        // when they differ.
        EXPECT_EQ(FormatCalendarTime(time), FormatCalendarTime(test.time)) << test.text;
    }
}

TEST(ReadDownloadDateTaken, CorpusFilesAgainstExiftool) {
    std::string corpus = CorpusDir();
    if (corpus.empty() || std::system("command -v exiftool >/dev/null 2>&1") != 0) GTEST_SKIP();
    int with_date = 0;
    for (const char* folder : {"/cameras", "/edge", "/orientation"}) {
        for (const auto& entry : fs::directory_iterator(corpus + folder)) {
            std::string path = entry.path().string();
            // The first of the three dates that is a real time, as exiftool reads them.
            std::string dates = ReadCommand("exiftool -s3 -f -d '%Y-%m-%d %H:%M:%S' -ExifIFD:DateTimeOriginal "
                                            "-ExifIFD:CreateDate -IFD0:ModifyDate '" + path + "' 2>/dev/null");
            std::string expected;
            size_t start = 0;
            // Walks exiftool's lines in the order the tags were asked for and stops at the first
            // one that parses, so DateTimeOriginal wins over CreateDate, and that over ModifyDate.
            while (start < dates.size() && expected.empty()) {
                size_t end = dates.find('\n', start);
                std::string line = dates.substr(start, end - start);
                CalendarTime check;
                std::string as_exif = line;
                // Puts back EXIF's colons, "2004-12-01" to "2004:12:01". With -f a missing tag is
                // printed as "-", too short for this change; the parser refuses it and the next
                // line gets its turn.
                for (int at : {4, 7}) if (as_exif.size() > 7) as_exif[at] = ':';
                // Nineteen characters are "2004-12-01 10:20:30"; a fraction or time zone behind
                // them is dropped.
                if (ParseExifDateTime(as_exif.c_str(), &check)) expected = line.substr(0, 19);
                start = end == std::string::npos ? dates.size() : end + 1;
            }
            // Its EXIF pointer has the wrong type, which exiftool does not follow;
            // the date found behind it is the one its XMP block repeats.
            if (entry.path().filename() == "30-type_error.jpg") expected = "2013-07-05 03:18:27";
            CalendarTime taken;
            bool found = ReadDownloadDateTaken(path.c_str(), &taken);
            // No date is an empty string on both sides, so a date found where exiftool has none
            // fails as well as one that was missed.
            EXPECT_EQ(found ? FormatCalendarTime(taken) : std::string(), expected) << path;
            with_date += found ? 1 : 0;
        }
    }
    // Keeps the test from passing on files that agree merely because none has a date.
    EXPECT_GT(with_date, 10);
}

}  // namespace
