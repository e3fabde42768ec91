// vistarium-cli rate on copies of every corpus photo: exiftool reads the
// rating back, every byte outside the XMP segment stays, a packet with room
// keeps the file's length; a refused photo stays byte-identical. Also the
// Windows rating tags, a damaged packet and the info row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/build_scratch.h"
#include "metadata/photo_rating.h"
#include "metadata/xmp_container.h"
#include "support/exiftool_json.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// A copy of the command line in a folder of the test's own: the journals of
// its rating batches lie beside it, out of the way of every other test.
std::string Cli() {
    // The copy is made on the first call and reused after that, so every run within a test shares
    // one folder of journals; "undo" finds the batch that an earlier "rate --apply" wrote only
    // because of this.
    static std::string cli;
    if (cli.empty()) {
        // The folder takes the running test's name, so the first call must come from inside a
        // test: current_test_info() is null outside one.
        std::string dir =
            BuildScratchDir(std::string("cli-rate-program-") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::copy_file(VISTARIUM_CLI, dir + "/vistarium-cli");
        // Kept already quoted: callers append arguments to it directly and must not quote it
        // again.
        cli = ShellQuote(dir + "/vistarium-cli");
    }
    return cli;
}

bool HaveExiftool() {
    return HaveCommand("exiftool");
}

struct XmpPlace {
    // npos stands for "no XMP segment"; callers test it before they use size.
    size_t at = std::string::npos;  // the segment's 0xFF
    // Counts the two marker bytes as well as what the length field covers, so at + size is the
    // first byte of the next segment.
    size_t size = 0;                // the whole segment
};

// The first XMP APP1 segment before the scan.
XmpPlace FindXmp(const std::string& photo) {
    XmpPlace place;
    // Skips the two-byte start-of-image marker, which has no length field.
    size_t at = 2;
    // Each step needs two marker bytes and two length bytes; a cut-off file or a byte that is not
    // 0xFF ends the search with nothing found.
    while (at + 4 <= photo.size() && static_cast<unsigned char>(photo[at]) == 0xFF) {
        int code = static_cast<unsigned char>(photo[at + 1]);
        // Start of scan or end of image: no more header segments can be read by length from here
        // on.
        if (code == 0xDA || code == 0xD9) break;
        // The length is big-endian and counts its own two bytes but not the marker: 0x01 0x10
        // gives 272, and the segment takes 274 bytes. Without the unsigned casts a byte of 0x80 or
        // more could turn negative and spoil the sum.
        size_t length = size_t{static_cast<unsigned char>(photo[at + 2])} << 8 |
                        static_cast<unsigned char>(photo[at + 3]);
        // Exif data sits in APP1 too, so the marker alone is not enough. The header is built with
        // an explicit size so that a zero byte in it takes part in the comparison.
        if (code == 0xE1 &&
            photo.compare(at + 4, kXmpSegmentHeaderSize,
                          std::string(kXmpSegmentHeader, kXmpSegmentHeaderSize)) == 0) {
            place.at = at;
            place.size = length + 2;
            return place;
        }
        at += 2 + length;
    }
    return place;
}

// Lets a photo be compared before and after a rating. One without XMP comes back whole, so a file
// that only gained a segment still equals its original.
std::string WithoutXmp(const std::string& photo) {
    XmpPlace place = FindXmp(photo);
    if (place.at == std::string::npos) return photo;
    return photo.substr(0, place.at) + photo.substr(place.at + place.size);
}

// Room in the packet's padding for the longest property a rating adds.
bool PaddingHasRoom(const std::string& photo) {
    XmpPlace place = FindXmp(photo);
    if (place.at == std::string::npos) return false;
    std::string packet = photo.substr(place.at, place.size);
    // Searched from the back, as the padding lies just before the packet's closing instruction.
    // Without that instruction the answer is false, and the caller then makes no demand on the
    // length.
    size_t close = packet.rfind("<?xpacket end");
    if (close == std::string::npos) return false;
    // Walks back over spaces and newlines only; any other character ends the padding.
    size_t start = close;
    while (start > 0 && (packet[start - 1] == ' ' || packet[start - 1] == '\n')) --start;
    // Exactly 100 bytes is not enough: a close at 3000 needs a start of 2899 or less.
    return close - start > 100;
}

std::vector<std::string> CorpusPhotos(const std::string& corpus) {
    std::vector<std::string> photos;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        std::string ext = entry.path().extension().string();
        // The comparison is case-sensitive, so ".JPG" files are not picked up.
        if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg"))
            photos.push_back(fs::relative(entry.path(), corpus).string());
    }
    // Directory iteration has no promised order; sorting makes each run go through the photos
    // alike.
    std::sort(photos.begin(), photos.end());
    return photos;
}

// The named tag of each file exiftool reads, by file name.
std::map<std::string, std::string> ExiftoolValues(const std::string& dir, const std::string& tag) {
    std::map<std::string, std::string> values;
    // One exiftool run reads the whole folder. With -n the values come as plain numbers, so a
    // rejected photo reads "-1", which the caller compares with std::to_string(rating).
    ShellRun run =
        RunShell("exiftool -j -n -G1 -" + tag + " " + ShellQuote(dir), ErrorOutput::Dropped);
    std::vector<ExiftoolFile> files;
    EXPECT_TRUE(ParseExiftoolJson(run.out, &files)) << run.out;
    // The group is cut off before names are compared: "XMP-xmp:Rating" becomes "Rating". A tag
    // without a colon stays whole, since npos + 1 wraps to 0. Results are keyed by bare file name,
    // so names in the folder must be unique.
    for (const ExiftoolFile& file : files)
        for (const ExiftoolTag& found : file.tags)
            if (found.name == tag.substr(tag.find(':') + 1))
                values[fs::path(file.source).filename().string()] = found.value;
    return values;
}

TEST(CliRate, EveryCorpusPhotoRoundTrips) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveExiftool()) MISSING_TOOL("exiftool");
    std::string dir = BuildScratchDir("cli-rate-corpus");
    // The bytes each photo had at the start of the current pass, by its name in the scratch
    // folder.
    std::map<std::string, std::string> before;
    for (const std::string& photo : CorpusPhotos(corpus)) {
        // The folder becomes part of the name, "cameras/Canon_40D.jpg" turning into
        // "cameras-Canon_40D.jpg". Equal names from different folders stay apart, and the
        // "invalid-" test below relies on this prefix.
        std::string name =
            fs::path(photo).parent_path().string() + "-" + fs::path(photo).filename().string();
        before[name] = ReadTestFile(corpus + "/" + photo);
        WriteTestFile(dir + "/" + name, before[name]);
    }
    // The command takes the word "reject", while the file stores -1 for it.
    for (int rating : {3, -1}) {
        std::map<std::string, bool> rated;
        for (const auto& [name, bytes] : before) {
            ShellRun run = RunShell(Cli() + " rate --apply " + (rating < 0 ? "reject" : "3") + " " +
                                        ShellQuote(dir + "/" + name),
                                    ErrorOutput::Dropped);
            // The exit status decides which checks follow: a rated photo must read back correctly,
            // a refused one must be untouched.
            rated[name] = run.status == 0;
            // Every photo of a camera, editor or orientation folder takes a rating.
            if (name.rfind("invalid-", 0) != 0 && name != "cameras-corrupted.jpg") {
                EXPECT_EQ(run.status, 0) << name;
            }
        }
        // Read only once all photos of the pass are done, so one exiftool run serves them all.
        std::map<std::string, std::string> read = ExiftoolValues(dir, "XMP-xmp:Rating");
        for (const auto& [name, bytes] : before) {
            std::string now = ReadTestFile(dir + "/" + name);
            if (!rated[name]) {
                EXPECT_EQ(now, bytes) << name << ": refused but changed";
                continue;
            }
            EXPECT_EQ(read[name], std::to_string(rating)) << name;
            EXPECT_EQ(WithoutXmp(now), WithoutXmp(bytes))
                << name << ": a byte outside the XMP segment changed";
            // Asked of the bytes before this pass, because the padding available then decides
            // whether the rating fits without moving anything.
            if (PaddingHasRoom(bytes)) {
                EXPECT_EQ(now.size(), bytes.size()) << name;
            }
        }
        // The second pass rates what the first wrote: the length stays then.
        for (auto& [name, bytes] : before)
            if (rated[name]) bytes = ReadTestFile(dir + "/" + name);
    }
    // No temporary file may be left in the folder, whether its photo was rated or refused.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".vistarium-new"), std::string::npos)
            << entry.path();
}

TEST(CliRate, PacketKinds) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveExiftool()) MISSING_TOOL("exiftool");
    std::string dir = BuildScratchDir("cli-rate-kinds");
    // No XMP at all; a packet with no padding (end="r"); one with padding.
    const struct {
        const char* photo;
        bool grows;
    } cases[] = {{"cameras/Canon_40D.jpg", true},
                 {"orientation/portrait_1.jpg", true},
                 {"xmp/BlueSquare.jpg", false}};
    for (const auto& c : cases) {
        std::string original = ReadTestFile(corpus + "/" + c.photo);
        std::string path = dir + "/" + fs::path(c.photo).filename().string();
        WriteTestFile(path, original);
        // A plan row holds the path, the present rating and the new one, separated by tabs. All
        // three photos start without a rating, hence "none".
        ShellRun plan = RunShell(Cli() + " rate 5 " + ShellQuote(path), ErrorOutput::Dropped);
        EXPECT_EQ(plan.out, path + "\tnone\t5\n");
        EXPECT_EQ(ReadTestFile(path), original) << "without --apply nothing is written";
        ASSERT_EQ(RunShell(Cli() + " rate --apply 5 " + ShellQuote(path)).status, 0);
        std::string rated = ReadTestFile(path);
        EXPECT_EQ(rated.size() > original.size(), c.grows) << c.photo;
        EXPECT_EQ(RunShell("exiftool -s3 -XMP-xmp:Rating " + ShellQuote(path)).out, "5\n");
        // The newline in front of "Rating" ties the match to the start of a row, so a longer label
        // ending in that word cannot pass.
        ShellRun info = RunShell(Cli() + " info --rows exif " + ShellQuote(path));
        EXPECT_NE(info.out.find("\nRating\t5\n"), std::string::npos) << info.out;
        // With && the info runs only if the rating succeeded, and its output lands in the same
        // string.
        ShellRun slovenian = RunShell(Cli() + " rate --apply reject " + ShellQuote(path) + " && " +
                                      Cli() + " info --lang sl " + ShellQuote(path));
        EXPECT_NE(slovenian.out.find("\nOcena\tZavrnjeno\n"), std::string::npos) << slovenian.out;
        // Without a rating the packet stays, the property goes.
        ASSERT_EQ(RunShell(Cli() + " rate --apply none " + ShellQuote(path)).status, 0);
        // With -s3 exiftool prints bare values and nothing for a missing tag, so empty output
        // means the property is gone.
        EXPECT_EQ(RunShell("exiftool -s3 -XMP-xmp:Rating " + ShellQuote(path)).out, "");
        EXPECT_EQ(WithoutXmp(ReadTestFile(path)), WithoutXmp(original));
        // The other two cannot match their originals byte for byte, as their files were made
        // longer to hold the rating.
        if (!c.grows) {
            EXPECT_EQ(ReadTestFile(path), original) << "the padding takes back what it gave";
        }
    }
}

TEST(CliRate, WindowsRatingTagsWhereIfd0HasThem) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveExiftool()) MISSING_TOOL("exiftool");
    std::string dir = BuildScratchDir("cli-rate-windows");
    std::string path = dir + "/tagged.jpg";
    WriteTestFile(path, ReadTestFile(corpus + "/cameras/Canon_40D.jpg"));
    // Both tags must exist before the command runs, because it updates them but does not add them.
    ASSERT_EQ(RunShell("exiftool -q -overwrite_original -IFD0:Rating=1 -IFD0:RatingPercent=1 " +
                       ShellQuote(path))
                  .status,
              0);
    // Taken after exiftool's own rewrite, so that only the command's changes are counted below.
    std::string tagged = ReadTestFile(path);
    // Rejected has no negative form in these tags and becomes 0 in both. Each round rates the file
    // the previous round left.
    for (const auto& [name, stars, percent] :
         {std::tuple{"4", "4", "75"}, std::tuple{"reject", "0", "0"}, std::tuple{"5", "5", "99"}}) {
        ASSERT_EQ(RunShell(Cli() + " rate --apply " + name + " " + ShellQuote(path)).status, 0);
        EXPECT_EQ(
            RunShell("exiftool -s3 -n -IFD0:Rating -IFD0:RatingPercent " + ShellQuote(path)).out,
            std::string(stars) + "\n" + percent + "\n");
        // Only the four value bytes change outside the new XMP segment.
        std::string now = WithoutXmp(ReadTestFile(path));
        // Must stop the test on a mismatch, since the loop below indexes both strings by one
        // length.
        ASSERT_EQ(now.size(), tagged.size());
        size_t changed = 0;
        // Each differing byte adds 1. The comparison is with the tagged file, where both values
        // are 1, not with the previous round.
        for (size_t i = 0; i < now.size(); ++i) changed += now[i] != tagged[i];
        EXPECT_LE(changed, 4u);
    }
    // A photo without the tags does not get them.
    std::string plain = dir + "/plain.jpg";
    WriteTestFile(plain, ReadTestFile(corpus + "/cameras/Nikon_D70.jpg"));
    ASSERT_EQ(RunShell(Cli() + " rate --apply 4 " + ShellQuote(plain)).status, 0);
    EXPECT_EQ(RunShell("exiftool -s3 -IFD0:Rating " + ShellQuote(plain)).out, "");
}

TEST(CliRate, DamagedPacketIsRefusedAndThePhotoUnchanged) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = BuildScratchDir("cli-rate-damaged");
    std::string photo = ReadTestFile(corpus + "/xmp/BlueSquare.jpg");
    size_t title = photo.find("<dc:title>");
    // Has to stop the test: with npos the next line would overwrite the photo's first byte
    // instead.
    ASSERT_NE(title, std::string::npos);
    photo[title + 1] = 'X';  // "<Xc:title>": its end tag no longer matches
    std::string path = dir + "/damaged.jpg";
    WriteTestFile(path, photo);
    // The error text is folded into the output because the message is checked there.
    ShellRun run = RunShell(Cli() + " rate --apply 2 " + ShellQuote(path) + " 2>&1");
    // Status 1 means a photo was refused; the usage errors at the end give 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("XMP data is damaged"), std::string::npos) << run.out;
    EXPECT_EQ(ReadTestFile(path), photo);
    EXPECT_FALSE(fs::exists(dir + "/.damaged.jpg.vistarium-new"));
    // Bad arguments are a usage error.
    EXPECT_EQ(RunShell(Cli() + " rate 6 " + ShellQuote(path), ErrorOutput::Dropped).status, 2);
    EXPECT_EQ(RunShell(Cli() + " rate --apply 3", ErrorOutput::Dropped).status, 2);
}

}  // namespace

namespace {

TEST(CliRate, RawPairGetsTheRatingInItsSidecar) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveExiftool()) MISSING_TOOL("exiftool");
    std::string dir = BuildScratchDir("cli-rate-sidecar");
    std::string photo = ReadTestFile(corpus + "/cameras/Canon_40D.jpg");
    WriteTestFile(dir + "/IMG_1.JPG", photo);
    // The content is not RAW data, so the pairing has to work from the name alone.
    WriteTestFile(dir + "/IMG_1.CR2", "raw bytes");
    WriteTestFile(dir + "/IMG_2.jpg", photo);  // no RAW: no sidecar
    ASSERT_EQ(RunShell(Cli() + " rate --apply 4 " + ShellQuote(dir + "/IMG_1.JPG") + " " +
                       ShellQuote(dir + "/IMG_2.jpg"))
                  .status,
              0);
    EXPECT_EQ(RunShell("exiftool -s3 -XMP-xmp:Rating " + ShellQuote(dir + "/IMG_1.xmp")).out,
              "4\n");
    EXPECT_FALSE(fs::exists(dir + "/IMG_2.xmp"));
    EXPECT_EQ(ReadTestFile(dir + "/IMG_1.CR2"), "raw bytes");
    // A sidecar a RAW editor wrote keeps what else it says.
    ASSERT_EQ(RunShell("exiftool -q -overwrite_original -XMP-dc:Title=Harbour -XMP-xmp:Label=Red " +
                       ShellQuote(dir + "/IMG_1.xmp"))
                  .status,
              0);
    // Only the JPEG is named; the sidecar has to follow by itself.
    ASSERT_EQ(RunShell(Cli() + " rate --apply reject " + ShellQuote(dir + "/IMG_1.JPG")).status, 0);
    // Values come one per line in the order asked for. Title and label beside the new -1 show that
    // the sidecar was updated, not replaced.
    EXPECT_EQ(RunShell("exiftool -s3 -XMP-xmp:Rating -XMP-dc:Title -XMP-xmp:Label " +
                       ShellQuote(dir + "/IMG_1.xmp"))
                  .out,
              "-1\nHarbour\nRed\n");
}

}  // namespace

namespace {

// A rating batch is journaled like a rename: undo gives every photo its old
// rating back, except one rated again since, which is left alone and named.
TEST(CliRate, UndoGivesTheOldRatingsBack) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = BuildScratchDir("cli-rate-undo");
    std::string a = dir + "/a.jpg", b = dir + "/b.jpg", c = dir + "/c.jpg";
    WriteTestFile(a, ReadTestFile(corpus + "/cameras/Canon_40D.jpg"));
    WriteTestFile(b, ReadTestFile(corpus + "/xmp/BlueSquare.jpg"));
    WriteTestFile(c, ReadTestFile(corpus + "/xmp/BlueSquare.jpg"));
    // A batch of its own, so that b's old rating in the next batch is 2. The undo must bring back
    // that 2, not remove the rating.
    ASSERT_EQ(RunShell(Cli() + " rate --apply 2 " + ShellQuote(b), ErrorOutput::Dropped).status, 0);
    std::string files = ShellQuote(a) + " " + ShellQuote(b) + " " + ShellQuote(c);
    ASSERT_EQ(RunShell(Cli() + " rate --apply reject " + files, ErrorOutput::Dropped).status, 0);
    // c is rated again by another program after the batch.
    std::string bytes = ReadTestFile(c);
    // Rated through the library, not the command, so no journal is written and the reject batch
    // remains the latest one to undo.
    std::vector<uint8_t> photo(bytes.begin(), bytes.end()), rated;
    RatingRefusal refusal = RatingRefusal::None;
    ASSERT_TRUE(RatePhotoBytes(photo, 5, &rated, &refusal));
    WriteTestFile(c, std::string(rated.begin(), rated.end()));
    ShellRun undo = RunShell(Cli() + " undo", ErrorOutput::Dropped);
    EXPECT_EQ(undo.status, 0);
    // The two are a and b. The skipped c is named in the output, and the status is still 0.
    EXPECT_NE(undo.out.find("2 restored"), std::string::npos) << undo.out;
    EXPECT_NE(undo.out.find(c), std::string::npos) << undo.out;
    // Without --apply this only reads: the middle column shows each photo's present rating, none
    // for a, 2 for b and the later 5 for c.
    ShellRun plan = RunShell(Cli() + " rate 0 " + files);
    EXPECT_EQ(plan.out, a + "\tnone\t0\n" + b + "\t2\t0\n" + c + "\t5\t0\n");
}

}  // namespace
