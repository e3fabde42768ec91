// The EXIF page's flows on the current file and the list export, on real
// files: the clipboard round trip in the "ExifData" format, save and replace
// through a ".xif" file, refusals that leave the image as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "app/control_ids.h"
#include "operations/exif_commands_win.h"
#include "metadata/exif_transfer.h"
#include "codec/jpeg_file.h"
#include "batch_test_support.h"
#include "main_window_harness.h"

namespace {

// Each test builds three small JPEG files on disk, picks one in the main window's list so that
// g_app.current_file follows, and runs a command on that path. The results are read back from disk
// or from the clipboard and compared byte for byte, along with the write time. Where a command is
// expected to put up a message, a PromptAnswers is armed first: it supplies the reply and records
// what was shown. SetUp makes the files anew for each test, so none depends on changes left by
// another.
AppState& g_app = *GetAppState();
// A fixed write time in the past. A command that rewrites a file without putting its time back
// leaves the current time instead, and the comparison fails.
const uint64_t kOldTime = 127000000000000000ull;

// The photo without its first APP1 segment.
FileBytes WithoutExif(const FileBytes& photo) {
    // Segments start after the two SOI bytes. Each has FF, a marker byte and a big-endian length
    // that counts its own two bytes but not the marker, so the next one is at + 2 + length: a
    // segment at 2 with length 16 ends at 20.
    size_t at = 2;
    while (at + 4 <= photo.size() && photo[at] == 0xFF) {
        size_t length = (size_t{photo[at + 2]} << 8) | photo[at + 3];
        // Only the marker is compared, not the "Exif" signature, so whichever APP1 comes first is
        // cut out.
        if (photo[at + 1] == 0xE1) {
            FileBytes rest(photo.begin(), photo.begin() + static_cast<long>(at));
            rest.insert(rest.end(), photo.begin() + static_cast<long>(at + 2 + length),
                        photo.end());
            return rest;
        }
        at += 2 + length;
    }
    // Without an APP1 the photo comes back unchanged, which the ASSERT_LT in SetUp then catches.
    return photo;
}

// An empty result means that no block could be read. The bytes are copied out before the block is
// released, so the caller owns its own copy.
FileBytes BlockOf(const std::string& path) {
    JpegFile* file = CreateJpegFile();
    uint8_t* block = nullptr;
    int32_t size = 0;
    FileBytes bytes;
    if (CopyExifBlock(file, path.c_str(), &block, &size)) bytes.assign(block, block + size);
    ReleaseExifBlock(block);
    DestroyJpegFile(file);
    return bytes;
}

// The handle stays the property of the clipboard: it is locked for copying and never freed here.
// An empty result covers a clipboard that would not open as well as a missing format.
FileBytes ClipboardBytes() {
    FileBytes bytes;
    if (!OpenClipboard(g_app.main_window)) return bytes;
    if (HANDLE data = GetClipboardData(g_app.exif_clipboard_format)) {
        auto* first = static_cast<const uint8_t*>(GlobalLock(data));
        // GlobalSize gives the size of the allocation, which may be larger than was asked for, so
        // callers must allow for extra bytes at the end.
        if (first) bytes.assign(first, first + GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

class ExifCommandsTest : public ::testing::Test {
   protected:
    // Write times are set after the last write to each file, because writing would move them, and
    // the list is shown last so that it includes b.jpg.
    void SetUp() override {
        photo_ = FixturePhoto();
        bare_ = WithoutExif(photo_);
        ASSERT_LT(bare_.size(), photo_.size());
        folder_ = StartOnFolder("exif-commands", {"a.jpg", "c.jpg"}, photo_);
        WriteAll(folder_ + "b.jpg", bare_);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) SetWriteTime(folder_ + name, kOldTime);
        ShowCurrentFolder();
    }
    // An ASSERT that fails leaves the test at once, with prompts perhaps still armed on a local of
    // that test and a.jpg still read-only. Both are undone here, since a read-only file would
    // refuse to be overwritten by a later run.
    void TearDown() override {
        DisarmPrompts();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            SetFileAttributesW(Utf8ToWide((folder_ + name).c_str()).c_str(), FILE_ATTRIBUTE_NORMAL);
        CloseMainWindow();
    }
    FileBytes photo_;
    FileBytes bare_;
    std::string folder_;
};

TEST_F(ExifCommandsTest, ClipboardRoundTrip) {
    SelectNames({"a.jpg"});
    ASSERT_EQ(std::string(g_app.current_file), folder_ + "a.jpg");
    FileBytes block = BlockOf(folder_ + "a.jpg");
    ASSERT_FALSE(block.empty());
    PressButton(IDC_COPY_EXIF);
    EXPECT_TRUE(g_app.clipboard_has_exif);
    FileBytes placed = ClipboardBytes();
    ASSERT_GE(placed.size(), block.size() + 1);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), placed.begin()));
    EXPECT_EQ(placed[block.size()], 0);

    // "No" to the question changes nothing.
    SelectNames({"b.jpg"});
    PromptAnswers no{{IDNO}, {}};
    ArmPrompts(&no);
    ReplaceExifFromClipboardCommand(TestHost(), g_app.current_file, g_app.exif_clipboard_format);
    DisarmPrompts();
    ASSERT_EQ(no.seen.size(), 1u);
    EXPECT_EQ(no.seen[0].text, "Do you really want to replace EXIF block in JPEG file?");
    EXPECT_EQ(ReadAll(folder_ + "b.jpg"), bare_);

    // Into the image without EXIF: the block (with the clipboard's zero) lands
    // after SOI; the image keeps its time.
    EXPECT_TRUE(
        ReplaceExifFromClipboardData(TestHost(), g_app.current_file, g_app.exif_clipboard_format));
    EXPECT_EQ(BlockOf(folder_ + "b.jpg"), placed);
    FileBytes b = ReadAll(folder_ + "b.jpg");
    ASSERT_GT(b.size(), 4u);
    EXPECT_EQ(b[2], 0xFF);
    EXPECT_EQ(b[3], 0xE1);
    EXPECT_EQ(WriteTime(folder_ + "b.jpg"), kOldTime);
}

TEST_F(ExifCommandsTest, SaveThenReplaceGivesTheSameBytes) {
    SelectNames({"a.jpg"});
    std::string xif = folder_ + "a.xif";
    EXPECT_TRUE(SaveExifOfFile(TestHost(), g_app.current_file, xif.c_str()));
    // The file holds the bare block without the clipboard's extra zero, which is why putting it
    // back can give the original photo exactly.
    EXPECT_EQ(ReadAll(xif), BlockOf(folder_ + "a.jpg"));
    EXPECT_TRUE(ReplaceExifOfFile(TestHost(), g_app.current_file, xif.c_str()));
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), photo_);
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), kOldTime);

    // Into another image, replacing its block.
    SelectNames({"b.jpg"});
    EXPECT_TRUE(ReplaceExifOfFile(TestHost(), g_app.current_file, xif.c_str()));
    EXPECT_EQ(BlockOf(folder_ + "b.jpg"), ReadAll(xif));
}

TEST_F(ExifCommandsTest, RefusalsLeaveTheImageAsItWas) {
    SelectNames({"a.jpg"});
    std::string xif = folder_ + "a.xif";
    ASSERT_TRUE(SaveExifOfFile(TestHost(), g_app.current_file, xif.c_str()));

    SetFileAttributesW(Utf8ToWide((folder_ + "a.jpg").c_str()).c_str(), FILE_ATTRIBUTE_READONLY);
    PromptAnswers answers{{IDOK}, {}};
    ArmPrompts(&answers);
    EXPECT_FALSE(ReplaceExifOfFile(TestHost(), g_app.current_file, xif.c_str()));
    DisarmPrompts();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text,
              "Cannot open the photo for writing:\n" + folder_ + "a.jpg\nThe photo is read-only.");
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), photo_);
    EXPECT_TRUE(Attributes(folder_ + "a.jpg") & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(Utf8ToWide((folder_ + "a.jpg").c_str()).c_str(), FILE_ATTRIBUTE_NORMAL);

    // A block longer than one segment can hold, and a missing .xif file.
    std::string big = folder_ + "big.xif";
    WriteAll(big, FileBytes(70000, 0x4D));
    for (const std::string& source : {big, folder_ + "missing.xif"}) {
        PromptAnswers refused{{IDOK}, {}};
        ArmPrompts(&refused);
        EXPECT_FALSE(ReplaceExifOfFile(TestHost(), g_app.current_file, source.c_str()));
        DisarmPrompts();
        EXPECT_EQ(refused.seen.size(), 1u) << source;
        EXPECT_EQ(ReadAll(folder_ + "a.jpg"), photo_) << source;
        EXPECT_EQ(WriteTime(folder_ + "a.jpg"), kOldTime) << source;
    }

    // An image without EXIF has nothing to save or copy.
    SelectNames({"b.jpg"});
    PromptAnswers none{{IDOK}, {}};
    ArmPrompts(&none);
    EXPECT_FALSE(CopyExifToClipboard(TestHost(), g_app.current_file, g_app.exif_clipboard_format));
    DisarmPrompts();
    ASSERT_EQ(none.seen.size(), 1u);
    EXPECT_EQ(none.seen[0].text, "EXIF block not present");
}

TEST_F(ExifCommandsTest, ExportOfTheSelectionAndOfTheWholeList) {
    SelectNames({"a.jpg", "c.jpg"});
    std::string text = folder_ + "list.txt";
    EXPECT_TRUE(ExportTargetFiles(TestHost(), text.c_str(), g_app.show_metadata));
    FileBytes bytes = ReadAll(text);
    std::string content(bytes.begin(), bytes.end());
    EXPECT_EQ(content.rfind("Name\tWidth\tHeight\t", 0), 0u) << content;
    EXPECT_NE(content.find("\r\n" + folder_ + "a.jpg\t96\t64\t"), std::string::npos) << content;
    EXPECT_NE(content.find("\r\n" + folder_ + "c.jpg\t96\t64\t"), std::string::npos);
    EXPECT_EQ(content.find(folder_ + "b.jpg"), std::string::npos);
    EXPECT_TRUE(IsWindowEnabled(g_app.main_window));

    SelectNames({});
    std::string html = folder_ + "list.html";
    EXPECT_TRUE(ExportTargetFiles(TestHost(), html.c_str(), g_app.show_metadata));
    bytes = ReadAll(html);
    content.assign(bytes.begin(), bytes.end());
    EXPECT_NE(content.find("<html>"), std::string::npos);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_NE(content.find("file://" + folder_ + name), std::string::npos) << name;

    EXPECT_FALSE(ExportTargetFiles(TestHost(), (folder_ + "no folder\\list.txt").c_str(),
                                   g_app.show_metadata));
}

}  // namespace
