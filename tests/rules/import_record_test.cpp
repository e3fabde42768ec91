// The import record of the auto download: its lines and what it knows.
#include <gtest/gtest.h>

#include <string>

#include "rules/import_record.h"

namespace {

// Checks the text form of the import record, one photo to a line with hash, size, source and date
// separated by tabs, and the lookups made on it. FormatImportLine and ParseImportLine must agree
// on that form. ReadImportRecord takes a whole text, keeps the lines that parse and passes over
// the rest. The record then answers by hash and size together, or by size alone.
const std::string kHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(ImportRecord, LinesRoundTripAndDamagedLinesAreSkipped) {
    ImportedPhoto photo;
    photo.hash = kHash;
    photo.size = 32764;
    photo.source = "DCIM\\100CAMERA\\IMG\t0001.JPG";
    photo.date_taken = "2004-12-01 10:00:00.250+01:00";
    std::string line = FormatImportLine(photo);
    // The tab inside the source name became a space, since a tab would start a new field and break
    // the line for the parser.
    EXPECT_EQ(line,
              kHash + "\t32764\tDCIM\\100CAMERA\\IMG 0001.JPG\t2004-12-01 10:00:00.250+01:00\r\n");
    ImportedPhoto back;
    // Only the line feed is cut off, so the parser must cope with the carriage return that
    // remains.
    ASSERT_TRUE(ParseImportLine(line.substr(0, line.size() - 1), &back));
    EXPECT_EQ(back.hash, kHash);
    EXPECT_EQ(back.size, 32764u);
    EXPECT_EQ(back.source, "DCIM\\100CAMERA\\IMG 0001.JPG");
    EXPECT_EQ(back.date_taken, "2004-12-01 10:00:00.250+01:00");

    // Among the rest: a negative size, a size too large for 64 bits, a missing date field and a
    // date cut off in its minutes.
    const char* bad[] = {
        "",
        "not a record line",
        "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\t1\tA.JPG\t-",  // upper
                                                                                          // case
        "ba7816bf\t1\tA.JPG\t-",  // short hash
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t-1\tA.JPG\t-",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t99999999999999999999\tA."
        "JPG\t-",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t12\tA.JPG",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t12\tA.JPG\t2004-12-01 "
        "10:0",
    };
    for (const char* text : bad) EXPECT_FALSE(ParseImportLine(text, &back)) << text;
}

TEST(ImportRecord, KnowsPhotosByHashAndSize) {
    std::string other(64, '0');
    std::string text = kHash + "\t100\tA.JPG\t-\r\n" + "garbage\r\n" + other +
                       "\t200\tB.JPG\t2004-12-01 10:00:00\n" + kHash +
                       "\t300\tC.JPG\t-";  // a last line without its line break: cut short
    ImportRecord record;
    ReadImportRecord(text, &record);
    // The garbage between the two good lines does not end the reading, and a bare line feed closes
    // a line as well.
    EXPECT_EQ(record.photos.size(), 2u);
    EXPECT_TRUE(ImportRecordHas(record, kHash, 100));
    // The same hash with another size counts as another photo.
    EXPECT_FALSE(ImportRecordHas(record, kHash, 101));
    EXPECT_TRUE(ImportRecordHas(record, other, 200));
    EXPECT_FALSE(ImportRecordHas(record, kHash, 300));
    EXPECT_TRUE(ImportRecordHasSize(record, 200));
    EXPECT_FALSE(ImportRecordHasSize(record, 300));
    AddToImportRecord(&record, kHash, 101);
    EXPECT_TRUE(ImportRecordHas(record, kHash, 101));
}

}  // namespace
