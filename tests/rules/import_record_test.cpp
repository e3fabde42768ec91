// The auto download's content checks: SHA-256 against known digests and
// sha256sum, the import record's lines and the numbered names of photos that
// share a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/sha256.h"
#include "rules/download_names.h"
#include "rules/import_record.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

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
    for (const auto& test : cases)
        for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{1} << 20})
            EXPECT_EQ(DigestOf(test.message, piece), test.digest) << test.message.size() << " by " << piece;
}

TEST(Sha256, CorpusFilesAgainstSha256sum) {
    std::string corpus = CorpusDir();
    if (corpus.empty() || !HaveCommand("sha256sum")) GTEST_SKIP();
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(corpus + "/cameras")) {
        std::string path = entry.path().string();
        std::string expected = RunShell("sha256sum " + ShellQuote(path)).out.substr(0, 64);
        EXPECT_EQ(DigestOf(ReadTestFile(path), 4096), expected) << path;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

const std::string kHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(ImportRecord, LinesRoundTripAndDamagedLinesAreSkipped) {
    ImportedPhoto photo;
    photo.hash = kHash;
    photo.size = 32764;
    photo.source = "DCIM\\100CAMERA\\IMG\t0001.JPG";
    photo.date_taken = "2004-12-01 10:00:00.250+01:00";
    std::string line = FormatImportLine(photo);
    EXPECT_EQ(line, kHash + "\t32764\tDCIM\\100CAMERA\\IMG 0001.JPG\t2004-12-01 10:00:00.250+01:00\r\n");
    ImportedPhoto back;
    ASSERT_TRUE(ParseImportLine(line.substr(0, line.size() - 1), &back));
    EXPECT_EQ(back.hash, kHash);
    EXPECT_EQ(back.size, 32764u);
    EXPECT_EQ(back.source, "DCIM\\100CAMERA\\IMG 0001.JPG");
    EXPECT_EQ(back.date_taken, "2004-12-01 10:00:00.250+01:00");

    const char* bad[] = {
        "",
        "not a record line",
        "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\t1\tA.JPG\t-",  // upper case
        "ba7816bf\t1\tA.JPG\t-",                                                         // short hash
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t-1\tA.JPG\t-",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t99999999999999999999\tA.JPG\t-",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t12\tA.JPG",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t12\tA.JPG\t2004-12-01 10:0",
    };
    for (const char* text : bad) EXPECT_FALSE(ParseImportLine(text, &back)) << text;
}

TEST(ImportRecord, KnowsPhotosByHashAndSize) {
    std::string other(64, '0');
    std::string text = kHash + "\t100\tA.JPG\t-\r\n" +
                       "garbage\r\n" + other + "\t200\tB.JPG\t2004-12-01 10:00:00\n" +
                       kHash + "\t300\tC.JPG\t-";  // a last line without its line break: cut short
    ImportRecord record;
    ReadImportRecord(text, &record);
    EXPECT_EQ(record.photos.size(), 2u);
    EXPECT_TRUE(ImportRecordHas(record, kHash, 100));
    EXPECT_FALSE(ImportRecordHas(record, kHash, 101));
    EXPECT_TRUE(ImportRecordHas(record, other, 200));
    EXPECT_FALSE(ImportRecordHas(record, kHash, 300));
    EXPECT_TRUE(ImportRecordHasSize(record, 200));
    EXPECT_FALSE(ImportRecordHasSize(record, 300));
    AddToImportRecord(&record, kHash, 101);
    EXPECT_TRUE(ImportRecordHas(record, kHash, 101));
}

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

TEST(FillCounts, ReplacesBothPlaces) {
    EXPECT_EQ(FillCounts("%1 new photos, %2 already imported", 3, 0), "3 new photos, 0 already imported");
    EXPECT_EQ(FillCounts("Novih fotografij: %1, že uvoženih: %2", 0, 12), "Novih fotografij: 0, že uvoženih: 12");
    EXPECT_EQ(FillCounts("100% %3 %", 1, 2), "100% %3 %");
    EXPECT_EQ(FillCounts(nullptr, 1, 2), "");
}

}  // namespace
