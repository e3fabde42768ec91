// The safe writes on a real file system: the temporary names, the verified
// copy, the checked append and the left-over search, with file size limits
// standing in for a full disk (the durable replace of photos is tested with
// the rewrites that use it, in tests/native/durable_write_test.cpp).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/safe_write.h"
#include "support/file_size_limit.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SafeWrite, TemporaryNamesSayWhatTheyAre) {
    // Every temporary name splits the path alike: the name follows the last
    // backslash, slash or drive colon.
    EXPECT_EQ(PartialCopyPath("S:\\Photos\\IMG_0001.JPG"),
              "S:\\Photos\\.IMG_0001.JPG.vistarium-part");
    EXPECT_EQ(PartialCopyPath("/media/card/IMG_0001.JPG"),
              "/media/card/.IMG_0001.JPG.vistarium-part");
    EXPECT_EQ(PartialCopyPath("S:IMG_0001.JPG"), "S:.IMG_0001.JPG.vistarium-part");
    EXPECT_EQ(NewFilePathOf("C:\\Photos\\IMG_0001.jpg"), "C:\\Photos\\.IMG_0001.jpg.vistarium-new");
    EXPECT_EQ(NewFilePathOf("/tmp/a/b.JPG"), "/tmp/a/.b.JPG.vistarium-new");
    EXPECT_EQ(NewFilePathOf("b.jpg"), ".b.jpg.vistarium-new");
    struct {
        const char* name;
        const char* photo;  // null: not a new file's name
    } cases[] = {
        {".IMG_0001.jpg.vistarium-new", "IMG_0001.jpg"},
        {"..hidden.jpg.vistarium-new", ".hidden.jpg"},
        {"IMG_0001.jpg.vistarium-new", nullptr},
        {".vistarium-new", nullptr},
        {"..vistarium-new", nullptr},
        {".IMG_0001.jpg.vistarium-new.jpg", nullptr},
        {".IMG_0001.jpg", nullptr},
    };
    for (const auto& c : cases) {
        std::string photo;
        EXPECT_EQ(PhotoNameOfNewFile(c.name, &photo), c.photo != nullptr) << c.name;
        if (c.photo) {
            EXPECT_EQ(photo, c.photo);
        }
    }
}

// The copy reads back equal, keeps the source's mode and write time, and
// nothing but it stands in the folder; a taken name, a source that changed
// since it was read, a missing source or a short disk leave no copy and no
// temporary file.
TEST(SafeWrite, VerifiedCopyTakesItsNameOnlyWhenItReadsBackWhole) {
    std::string dir = ScratchDir("verified-copy");
    std::string source = dir + "/card.jpg";
    std::string bytes(3 << 20, 'p');
    for (size_t i = 0; i < bytes.size(); i += 4099) bytes[i] = static_cast<char>(i);
    WriteTestFile(source, bytes);
    ASSERT_EQ(chmod(source.c_str(), 0640), 0);
    fs::last_write_time(source, fs::file_time_type(std::chrono::seconds(1100000000)));
    std::string out = ScratchDir("verified-copy-out");

    FileDigest digest;
    ASSERT_TRUE(CopyFileVerified(source, out + "/IMG.JPG", false, &digest));
    EXPECT_EQ(ReadTestFile(out + "/IMG.JPG"), bytes);
    EXPECT_EQ(digest.size, bytes.size());
    FileDigest again;
    ASSERT_TRUE(DigestFile(source, &again));
    EXPECT_EQ(again.hash, digest.hash);
    EXPECT_EQ(fs::last_write_time(out + "/IMG.JPG"), fs::last_write_time(source));
    struct stat status;
    ASSERT_EQ(stat((out + "/IMG.JPG").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(NamesIn(out), std::vector<std::string>{"IMG.JPG"});

    // The name is taken: the file there stays as it was.
    WriteTestFile(out + "/TAKEN.JPG", "other");
    EXPECT_FALSE(CopyFileVerified(source, out + "/TAKEN.JPG", false, &digest));
    EXPECT_EQ(ReadTestFile(out + "/TAKEN.JPG"), "other");
    // The source is not what was read before.
    FileDigest stale = digest;
    stale.hash[0] = stale.hash[0] == '0' ? '1' : '0';
    EXPECT_FALSE(CopyFileVerified(source, out + "/STALE.JPG", true, &stale));
    EXPECT_FALSE(CopyFileVerified(dir + "/missing.jpg", out + "/MISSING.JPG", false, &digest));
    // A disk that fills part-way through the copy.
    for (rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{1} << 20, bytes.size() - 1}) {
        FileSizeLimit full(limit);
        EXPECT_FALSE(CopyFileVerified(source, out + "/SHORT.JPG", false, &digest)) << limit;
    }
    EXPECT_EQ(NamesIn(out), (std::vector<std::string>{"IMG.JPG", "TAKEN.JPG"}));

    // What a crash left under the temporary name goes; other names stay.
    WriteTestFile(out + "/.A.JPG.vistarium-part", "cut");
    WriteTestFile(out + "/B.JPG.vistarium-part", "not ours");
    RemovePartialCopies(out);
    EXPECT_EQ(NamesIn(out),
              (std::vector<std::string>{"B.JPG.vistarium-part", "IMG.JPG", "TAKEN.JPG"}));
}

// Each line ends in CR LF, a record that does not gets one first, and a line
// the disk cuts short is taken back whole.
TEST(SafeWrite, CheckedAppendAddsWholeLinesOnly) {
    std::string path = ScratchDir("checked-append") + "/vistarium-imports.txt";
    EXPECT_TRUE(AppendLineChecked(path, "first\r\n"));
    EXPECT_TRUE(AppendLineChecked(path, "second\r\n"));
    EXPECT_EQ(ReadTestFile(path), "first\r\nsecond\r\n");
    WriteTestFile(path, "cut sho");
    EXPECT_TRUE(AppendLineChecked(path, "third\r\n"));
    EXPECT_EQ(ReadTestFile(path), "cut sho\r\nthird\r\n");
    const std::string before = ReadTestFile(path);
    for (rlim_t room : {rlim_t{0}, rlim_t{3}}) {
        bool appended;
        {
            FileSizeLimit full(before.size() + room);
            appended = AppendLineChecked(path, "a line longer than the room left\r\n");
        }
        EXPECT_FALSE(appended) << room;
        EXPECT_EQ(ReadTestFile(path), before) << room;
    }
}

// The new files an interrupted rewrite left, with their photos' lengths;
// names of another form and folders are no left-overs.
TEST(SafeWrite, LeftOverSearchFindsTheNewFilesBesideTheirPhotos) {
    std::string dir = ScratchDir("left-overs");
    WriteTestFile(dir + "/a.jpg", "photo");
    WriteTestFile(dir + "/.a.jpg.vistarium-new", "new a");
    WriteTestFile(dir + "/.b.jpg.vistarium-new", "new b");  // its photo is gone
    WriteTestFile(dir + "/c.jpg.vistarium-new", "no hidden name");
    WriteTestFile(dir + "/.d.jpg.vistarium-part", "a copy in progress");
    fs::create_directory(dir + "/.e.jpg.vistarium-new");
    std::vector<LeftOverFile> found = FindLeftOvers(dir.c_str());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].new_path, dir + "/.a.jpg.vistarium-new");
    EXPECT_EQ(found[0].photo_path, dir + "/a.jpg");
    EXPECT_EQ(found[0].photo_length, 5);
    EXPECT_EQ(found[1].photo_path, dir + "/b.jpg");
    EXPECT_EQ(found[1].photo_length, -1);
    EXPECT_TRUE(RemoveLeftOver(found[0].new_path));
    EXPECT_TRUE(PutBackLeftOver(found[1]));
    EXPECT_EQ(ReadTestFile(dir + "/b.jpg"), "new b");
    EXPECT_TRUE(FindLeftOvers(dir.c_str()).empty());
    EXPECT_EQ(NamesIn(dir),
              (std::vector<std::string>{".d.jpg.vistarium-part", ".e.jpg.vistarium-new", "a.jpg",
                                        "b.jpg", "c.jpg.vistarium-new"}));
}

// A photo whose name leaves no room for the long temporary name (past 255
// with the dot and the suffix) gets a short one, a new file and a copy
// alike, and the left-over search still finds its photo.
TEST(SafeWrite, ALongNameGetsAShortTemporaryNameThatLeadsBackToIt) {
    std::string dir = ScratchDir("long-names");
    std::string long_name = std::string(246, 'n') + ".jpg";  // 250 characters
    std::string other = std::string(245, 'm') + ".jpg";
    std::string new_path = NewFilePathOf((dir + "/" + long_name).c_str());
    std::string part_path = PartialCopyPath(dir + "/" + long_name);
    std::string new_name = fs::path(new_path).filename().string();
    EXPECT_LE(new_name.size(), 255u);
    EXPECT_EQ(new_name.rfind(".vistarium-", 0), 0u) << new_name;
    EXPECT_LE(fs::path(part_path).filename().string().size(), 255u);
    EXPECT_NE(fs::path(NewFilePathOf((dir + "/" + other).c_str())).filename(), new_name);
    // A name that still fits keeps the long form.
    std::string fits = std::string(236, 'f') + ".jpg";
    EXPECT_EQ(NewFilePathOf((dir + "/" + fits).c_str()), dir + "/." + fits + ".vistarium-new");

    WriteTestFile(dir + "/" + long_name, "photo");
    WriteTestFile(dir + "/" + other, "another photo");
    WriteTestFile(new_path, "new");
    WriteTestFile(part_path, "part");
    std::vector<LeftOverFile> found = FindLeftOvers(dir.c_str());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].photo_path, dir + "/" + long_name);
    EXPECT_EQ(found[0].photo_length, 5);
    RemovePartialCopies(dir);
    EXPECT_FALSE(fs::exists(part_path));
    // The whole-file replace through the short name.
    ASSERT_TRUE(ReplaceWholeFile((dir + "/" + long_name).c_str(), "rewritten", 9));
    EXPECT_EQ(ReadTestFile(dir + "/" + long_name), "rewritten");
}

}  // namespace
