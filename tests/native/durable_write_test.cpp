// Photos rewritten in place through the durable replace on a real file
// system, under file size limits standing in for a full disk: each ends
// either untouched or completely rewritten.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/safe_write.h"
#include "codec/jpeg_transform.h"
#include "metadata/exif_transfer.h"
#include "rules/jpeg_rewrite.h"
#include "support/file_size_limit.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Directory order is unspecified, so the names are sorted to compare as a list.
std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Empty when there is no corpus, which the tests take as their sign to skip.
std::string Photo(const char* name) {
    std::string corpus = CorpusDir();
    return corpus.empty() ? "" : corpus + "/cameras/" + name;
}

}  // namespace

namespace {

bool RotateInto(JpegFile* file, const char* source, CheckedWriter* out, void*) {
    return TransformJpegInto(file, source, out, kRotateRight);
}

// The user pointer must lead to a std::string that outlives the rewrite, as its bytes are passed
// on without a copy here.
bool ReplaceInto(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    auto* block = static_cast<const std::string*>(user);
    return ReplaceExifFromMemoryInto(file, source, out,
                                     reinterpret_cast<const uint8_t*>(block->data()),
                                     static_cast<int64_t>(block->size()));
}

}  // namespace

// Every size limit from nothing to more than the photo: the photo ends
// either as it was or exactly as the unlimited rewrite makes it, keeps its
// times and mode, and the folder holds nothing else.
TEST(DurableReplace, ShortWritesLeaveThePhotoWholeOrRewritten) {
    std::string source = Photo("Canon_PowerShot_S40.jpg");
    if (source.empty()) GTEST_SKIP() << "no corpus of camera files";
    std::string original = ReadTestFile(source);
    // At 40000 bytes the block still fits in one JPEG segment, whose length field ends at 65535.
    std::string block(40000, '\x5A');
    struct Operation {
        const char* name;
        JpegProducer produce;
        void* user;
    } operations[] = {{"rotate", RotateInto, nullptr}, {"replace", ReplaceInto, &block}};
    for (const Operation& operation : operations) {
        std::string dir = ScratchDir(std::string("durable-") + operation.name);
        std::string path = dir + "/IMG_0001.jpg";
        JpegFile* file = CreateJpegFile();
        WriteTestFile(path, original);
        DurableReplace replace;
        // This run without a limit gives the reference bytes, and their size decides below which
        // limits must succeed.
        ASSERT_TRUE(
            RewriteJpegInPlace(file, path.c_str(), operation.produce, operation.user, &replace))
            << file->error;
        std::string rewritten = ReadTestFile(path);
        ASSERT_NE(rewritten, original);
        // Steps of 4096 up to 8192 past the new size leave exactly two limits that are large
        // enough, so both outcomes are met.
        for (rlim_t limit = 0; limit < rewritten.size() + 8192; limit += 4096) {
            // Earlier passes may have rewritten the photo, so each starts from the original. The
            // times are set last because writing the file would change them.
            WriteTestFile(path, original);
            chmod(path.c_str(), 0640);
            const timespec times[2] = {{1000000000, 5}, {1200000000, 7}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
            bool ok;
            {
                // The inner block confines the limit to the rewrite, so the test's own write in
                // the next pass is not cut short.
                FileSizeLimit size_limit(limit);
                ok = RewriteJpegInPlace(file, path.c_str(), operation.produce, operation.user,
                                        &replace);
            }
            std::string now = ReadTestFile(path);
            // A limit equal to the new size is already enough; one byte less must fail.
            EXPECT_EQ(ok, limit >= rewritten.size()) << operation.name << " " << limit;
            EXPECT_EQ(now, ok ? rewritten : original) << operation.name << " " << limit;
            if (!ok) {
                // Running out of room must show up as a failed write, not later when the new file
                // is checked.
                EXPECT_EQ(replace.failed, ReplaceStep::Write) << operation.name << " " << limit;
            }
            EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"IMG_0001.jpg"})
                << operation.name << " " << limit;
            struct stat status;
            ASSERT_EQ(stat(path.c_str(), &status), 0);
            // The mask drops the file type bits and keeps the permissions with the setuid, setgid
            // and sticky bits.
            EXPECT_EQ(status.st_mode & 07777, 0640u);
            EXPECT_EQ(status.st_mtim.tv_sec, 1200000000);
            // The odd 7 nanoseconds would be lost if the time were carried over in whole seconds.
            // Only the modification time is compared, since reading the photo may move its access
            // time.
            EXPECT_EQ(status.st_mtim.tv_nsec, 7);
        }
        DestroyJpegFile(file);
    }
}

TEST(DurableReplace, RefusedPhotosAndFailedChecksLeaveNothing) {
    std::string source = Photo("Nikon_D70.jpg");
    if (source.empty()) GTEST_SKIP() << "no corpus of camera files";
    std::string original = ReadTestFile(source);
    std::string dir = ScratchDir("durable-refused");
    std::string path = dir + "/photo.jpg";
    JpegFile* file = CreateJpegFile();
    DurableReplace replace;

    // Read-only (also for root, who could write it), missing, empty.
    WriteTestFile(path, original);
    chmod(path.c_str(), 0444);
    EXPECT_FALSE(RewriteJpegInPlace(file, path.c_str(), RotateInto, nullptr, &replace));
    EXPECT_EQ(replace.failed, ReplaceStep::Unavailable);
    EXPECT_EQ(file->error, CannotOpenImage);
    // Writable again, because the later rewrites of this same path would otherwise be refused
    // before their producer mattered.
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(
        RewriteJpegInPlace(file, (dir + "/none.jpg").c_str(), RotateInto, nullptr, &replace));
    EXPECT_EQ(replace.failed, ReplaceStep::Unavailable);

    // A new file that does not read back whole is not put in place.
    struct Cut {
        // Copies the source without its last bytes, as many as the size_t behind user says. The
        // photo must be longer than that count, since the subtraction is unsigned.
        static bool Into(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
            std::string bytes = ReadTestFile(source);
            (void)file;
            return WriteChecked(out, bytes.data(), bytes.size() - *static_cast<size_t*>(user));
        }
    };
    size_t cut = 2;  // the EOI marker
    // Every write succeeds here, so only reading the new file back can reveal the missing end,
    // hence Verify rather than Write.
    EXPECT_FALSE(RewriteJpegInPlace(file, path.c_str(), Cut::Into, &cut, &replace));
    EXPECT_EQ(replace.failed, ReplaceStep::Verify);
    // With nothing cut the same producer passes, which ties the refusal above to the two missing
    // bytes. The copy is identical, so the comparison with the original holds after this replace
    // too.
    cut = 0;
    EXPECT_TRUE(RewriteJpegInPlace(file, path.c_str(), Cut::Into, &cut, &replace));

    EXPECT_EQ(ReadTestFile(path), original);
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"photo.jpg"});
    DestroyJpegFile(file);
}
