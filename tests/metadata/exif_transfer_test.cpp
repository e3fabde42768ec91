// EXIF block save and replace on hand-built and real camera files: the bytes
// moved and kept, the error codes, the block size limit and failed writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "metadata/exif_transfer.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "support/build_scratch.h"
#include "support/jpeg_bytes.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty result, so comparing it with non-empty expected
// bytes fails.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A little TIFF block: header, one directory with an ASCII Make at an offset.
Bytes TiffBlock(const std::string& make) {
    Bytes block = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x0F, 0x01, 2, 0};
    uint32_t count = static_cast<uint32_t>(make.size() + 1);
    // Header 8, entry count 2, one entry 12 and next-directory offset 4 make 26, the position
    // where the text starts.
    uint32_t offset = 8 + 2 + 12 + 4;
    // Count and offset go low byte first, to match the "II" at the start of the block.
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(count >> (8 * i)));
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(offset >> (8 * i)));
    block.insert(block.end(), {0, 0, 0, 0});
    block.insert(block.end(), make.begin(), make.end());
    block.push_back(0);
    return block;
}

// With an empty block the segment holds just the six identifier bytes; several tests use it in
// that form.
Bytes ExifSegment(const Bytes& block) {
    return Segment(0xE1, Join({Text("Exif"), {0, 0}, block}));
}

// XMP travels under the same 0xE1 marker as EXIF and differs by its identifier, so these images
// show that the marker alone does not select a segment.
Bytes XmpSegment() {
    return Segment(0xE1, Join({Text("http://ns.adobe.com/xap/1.0/"), {0}, Text("<x:xmpmeta/>")}));
}

// The frame and scan part every test image ends with; the entropy bytes
// hold a stuffed 0xFF 0x00 and a restart marker.
Bytes ImageBody() {
    return Join({Segment(0xDB, Bytes(65, 1)), Sof0(16, 8, {{1, 0x11, 0}}),
                 Sos({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56}), Eoi()});
}

// Frees the file at the end of the scope, also when an ASSERT returns early. It must not be
// copied, as both copies would destroy the same file.
struct FileHolder {
    JpegFile* file = CreateJpegFile();
    ~FileHolder() { DestroyJpegFile(file); }
};

// Putting an image's own block back must reproduce it byte for byte, by way of a file and by way
// of memory.
TEST(ExifTransfer, SaveThenReplaceGivesTheImageBack) {
    Bytes block = TiffBlock("Canon");
    Bytes image = Join({Soi(), Jfif(), ExifSegment(block), ImageBody()});
    std::string dir = BuildScratchDir("exif-transfer-roundtrip");
    std::string source = WriteFileBytes(dir, "image.jpg", image);
    FileHolder holder;
    ASSERT_TRUE(SaveExifToFile(holder.file, source.c_str(), (dir + "/block.xif").c_str()));
    EXPECT_EQ(ReadAll(dir + "/block.xif"), block);
    ASSERT_TRUE(ReplaceExifFromFile(holder.file, source.c_str(), (dir + "/out.jpg").c_str(),
                                    (dir + "/block.xif").c_str()));
    EXPECT_EQ(ReadAll(dir + "/out.jpg"), image);

    // The copied block belongs to the caller. It is released only after ReplaceExifFromMemory has
    // used it.
    uint8_t* copy = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(CopyExifBlock(holder.file, source.c_str(), &copy, &size));
    EXPECT_EQ(Bytes(copy, copy + size), block);
    ASSERT_TRUE(ReplaceExifFromMemory(holder.file, source.c_str(), (dir + "/memory.jpg").c_str(),
                                      copy, size));
    ReleaseExifBlock(copy);
    EXPECT_EQ(ReadAll(dir + "/memory.jpg"), image);
}

// The expected member is the whole output file, so bytes outside the replaced segment are checked
// too.
struct PlacementCase {
    const char* name;
    Bytes source;
    Bytes block;
    Bytes expected;
};

TEST(ExifTransfer, ReplacePlacesTheSegment) {
    Bytes old_block = TiffBlock("Old");
    Bytes new_block = TiffBlock("Nikon");
    Bytes xmp = XmpSegment();
    // The length 8 of the empty segment is 2 for the length field and 6 for the identifier. "Exif"
    // without its two zero bytes does not count as an EXIF segment, so that one stays and a new
    // one goes ahead of it. In the damaged list 0x00 0x11 stands where a marker should begin.
    const PlacementCase cases[] = {
        {"no EXIF: after SOI, ahead of APP0", Join({Soi(), Jfif(), ImageBody()}), new_block,
         Join({Soi(), ExifSegment(new_block), Jfif(), ImageBody()})},
        {"XMP first: the XMP segment stays",
         Join({Soi(), xmp, ExifSegment(old_block), ImageBody()}), new_block,
         Join({Soi(), xmp, ExifSegment(new_block), ImageBody()})},
        {"empty block: a segment of length 8", Join({Soi(), ExifSegment(old_block), ImageBody()}),
         Bytes(), Join({Soi(), {0xFF, 0xE1, 0, 8}, Text("Exif"), {0, 0}, ImageBody()})},
        {"only the first EXIF segment",
         Join({Soi(), ExifSegment(old_block), ExifSegment(old_block), ImageBody()}), new_block,
         Join({Soi(), ExifSegment(new_block), ExifSegment(old_block), ImageBody()})},
        {"identifier cut short: no EXIF segment, so one is put after SOI",
         Join({Soi(), Segment(0xE1, Text("Exif")), ImageBody()}), new_block,
         Join({Soi(), ExifSegment(new_block), Segment(0xE1, Text("Exif")), ImageBody()})},
        {"damaged segment list: inserted after SOI",
         Join({Soi(), Jfif(), {0x00, 0x11}, ImageBody()}), new_block,
         Join({Soi(), ExifSegment(new_block), Jfif(), {0x00, 0x11}, ImageBody()})},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = BuildScratchDir("exif-transfer-place");
        std::string source = WriteFileBytes(dir, "image.jpg", c.source);
        std::string xif = dir + "/new.xif";
        {
            // The temporary stream closes at the end of the statement, so the bytes are on file
            // before the replace opens it.
            std::ofstream(xif, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.block.data()), c.block.size());
        }
        FileHolder holder;
        ASSERT_TRUE(ReplaceExifFromFile(holder.file, source.c_str(), (dir + "/out.jpg").c_str(),
                                        xif.c_str()));
        // This holds for the damaged list as well: failing to find an old segment must not leave a
        // code behind when the replace succeeds.
        EXPECT_EQ(holder.file->error, NoError);
        EXPECT_EQ(ReadAll(dir + "/out.jpg"), c.expected);
    }
}

TEST(ExifTransfer, SaveTakesTheExifSegmentAfterXmp) {
    Bytes block = TiffBlock("Pentax");
    std::string dir = BuildScratchDir("exif-transfer-xmp");
    // Taking the first 0xE1 segment would save the XMP packet in place of the block.
    std::string source = WriteFileBytes(
        dir, "image.jpg", Join({Soi(), XmpSegment(), ExifSegment(block), ImageBody()}));
    std::string xif = dir + "/saved.xif";
    FileHolder holder;
    ASSERT_TRUE(SaveExifToFile(holder.file, source.c_str(), xif.c_str()));
    EXPECT_EQ(ReadAll(xif), block);
}

// Tries one byte too many from memory and from a file, then the longest block that fits. The first
// two must fail before the output is opened for writing.
TEST(ExifTransfer, BlockTooLongForOneSegmentIsRefusedBeforeWriting) {
    std::string dir = BuildScratchDir("exif-transfer-limit");
    std::string source = WriteFileBytes(dir, "image.jpg", Join({Soi(), Jfif(), ImageBody()}));
    std::string out = dir + "/out.jpg";
    { std::ofstream(out, std::ios::binary) << "keep"; }
    FileHolder holder;
    Bytes longest(kMaxExifBlockSize, 0x5A);
    Bytes too_long(kMaxExifBlockSize + 1, 0x5A);

    EXPECT_FALSE(ReplaceExifFromMemory(holder.file, source.c_str(), out.c_str(), too_long.data(),
                                       too_long.size()));
    EXPECT_EQ(holder.file->error, BadExifMarker);
    // The old content is the proof: opening the output for writing would already have emptied it.
    EXPECT_EQ(ReadAll(out), Text("keep"));
    std::string xif = dir + "/long.xif";
    {
        std::ofstream(xif, std::ios::binary)
            .write(reinterpret_cast<const char*>(too_long.data()), too_long.size());
    }
    EXPECT_FALSE(ReplaceExifFromFile(holder.file, source.c_str(), out.c_str(), xif.c_str()));
    EXPECT_EQ(holder.file->error, BadExifMarker);
    EXPECT_EQ(ReadAll(out), Text("keep"));

    ASSERT_TRUE(ReplaceExifFromMemory(holder.file, source.c_str(), out.c_str(), longest.data(),
                                      longest.size()));
    Bytes written = ReadAll(out);
    ASSERT_GT(written.size(), 6u);
    // Bytes 0 and 1 are SOI, 2 and 3 the marker, 4 and 5 the length. 0xFFFF is the most a 16-bit
    // length holds: 2 for itself, 6 for the identifier and 65527 for the block.
    EXPECT_EQ(written[4], 0xFF);
    EXPECT_EQ(written[5], 0xFF);
    // The source has no EXIF segment, so the output grows by the block plus 10 bytes: marker 2,
    // length 2, identifier 6.
    EXPECT_EQ(written.size(), ReadAll(source).size() + 10 + longest.size());
}

// The xif member is empty for the operations that take no such file.
struct FailureCase {
    const char* name;
    int operation;  // 0 save, 1 copy, 2 replace from file, 3 replace from memory
    std::string image;
    std::string xif;
    int error;
};

TEST(ExifTransfer, FailuresLeaveTheirCode) {
    std::string dir = BuildScratchDir("exif-transfer-fail");
    std::string plain = WriteFileBytes(dir, "plain.jpg", Join({Soi(), Jfif(), ImageBody()}));
    // This segment is present but has no block bytes. Copy reports that as NoExifBlock, while save
    // gets as far as creating the xif file, so the image also serves the case of the missing
    // folder.
    std::string empty_exif =
        WriteFileBytes(dir, "empty.jpg", Join({Soi(), ExifSegment(Bytes()), ImageBody()}));
    std::string not_jpeg = WriteFileBytes(dir, "png.jpg", Text("\x89PNG...."));
    std::string xif = dir + "/block.xif";
    { std::ofstream(xif, std::ios::binary) << "II*"; }
    const FailureCase cases[] = {
        {"save: no image", 0, dir + "/missing.jpg", dir + "/a.xif", CannotOpenImage},
        {"save: not a JPEG", 0, not_jpeg, dir + "/a.xif", BadFileHeader},
        {"save: no EXIF", 0, plain, dir + "/a.xif", NoExifBlock},
        {"save: xif cannot be created", 0, empty_exif, dir + "/no/such/folder/a.xif",
         CannotOpenExifFile},
        {"copy: empty block", 1, empty_exif, "", NoExifBlock},
        {"copy: no EXIF", 1, plain, "", NoExifBlock},
        {"replace: no source", 2, dir + "/missing.jpg", xif, CannotOpenImage},
        {"replace: no xif", 2, plain, dir + "/missing.xif", CannotOpenExifFile},
        {"replace: output cannot be created", 2, plain, xif, CannotOpenImage},
        {"replace from memory: not a JPEG", 3, not_jpeg, "", BadFileHeader},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, so that a code left by an earlier one cannot satisfy the
        // check.
        FileHolder holder;
        bool ok = true;
        uint8_t block[3] = {'I', 'I', '*'};
        uint8_t* copy = nullptr;
        int32_t size = 0;
        // The word "output" in a case name selects a path in a folder that does not exist.
        // Renaming that case would send it to a writable path and it would no longer fail as
        // expected.
        std::string out = std::string(c.name).find("output") != std::string::npos
                              ? dir + "/no/such/out.jpg"
                              : dir + "/out.jpg";
        switch (c.operation) {
            case 0:
                ok = SaveExifToFile(holder.file, c.image.c_str(), c.xif.c_str());
                break;
            case 1:
                ok = CopyExifBlock(holder.file, c.image.c_str(), &copy, &size);
                break;
            case 2:
                ok = ReplaceExifFromFile(holder.file, c.image.c_str(), out.c_str(), c.xif.c_str());
                break;
            default:
                ok = ReplaceExifFromMemory(holder.file, c.image.c_str(), out.c_str(), block, 3);
                break;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(holder.file->error, c.error);
        // A failed copy leaves the pointer null, so there is nothing to release here.
        EXPECT_EQ(copy, nullptr);
    }
    FileHolder holder;
    uint8_t byte = 0;
    // A null block with a size and a block of size 0 are both refused. Unlike the failures in the
    // table they set no code, which the last check confirms.
    EXPECT_FALSE(
        ReplaceExifFromMemory(holder.file, plain.c_str(), (dir + "/out.jpg").c_str(), nullptr, 4));
    EXPECT_FALSE(
        ReplaceExifFromMemory(holder.file, plain.c_str(), (dir + "/out.jpg").c_str(), &byte, 0));
    EXPECT_EQ(holder.file->error, NoError);
}

TEST(ExifTransfer, FailedWriteIsAFailure) {
    // This Linux device opens normally and fails writes for lack of space, so the error shows only
    // once data is written or flushed.
    if (!fs::exists("/dev/full")) MISSING_TOOL("/dev/full");
    Bytes block = TiffBlock("Sony");
    std::string dir = BuildScratchDir("exif-transfer-full");
    std::string source =
        WriteFileBytes(dir, "image.jpg", Join({Soi(), ExifSegment(block), ImageBody()}));
    std::string xif = dir + "/block.xif";
    FileHolder holder;
    // A good save comes first, so the replace below has a valid block and can fail only at its
    // output.
    ASSERT_TRUE(SaveExifToFile(holder.file, source.c_str(), xif.c_str()));
    EXPECT_FALSE(SaveExifToFile(holder.file, source.c_str(), "/dev/full"));
    // A failed write gives the same code as a failed open of that file: CannotOpenExifFile for the
    // xif, CannotOpenImage for the output image.
    EXPECT_EQ(holder.file->error, CannotOpenExifFile);
    EXPECT_FALSE(ReplaceExifFromFile(holder.file, source.c_str(), "/dev/full", xif.c_str()));
    EXPECT_EQ(holder.file->error, CannotOpenImage);
    EXPECT_FALSE(ReplaceExifFromMemory(holder.file, source.c_str(), "/dev/full", block.data(),
                                       block.size()));
    EXPECT_EQ(holder.file->error, CannotOpenImage);
}

// Offset of the image's scan: from there on a replace copies every byte.
int32_t ScanOffset(const std::string& path) {
    FileHolder holder;
    ReadJpegInfo(holder.file, path.c_str(), false);
    // marker_pos is indexed by the marker's second byte, and 0xDA is start of scan. Callers check
    // that the result is above 0 before they use it as an offset.
    return holder.file->marker_pos[0xDA];
}

// Collects the images of four corpus folders that hold a non-empty EXIF block. An absent corpus
// gives an empty list, on which the caller skips.
std::vector<std::string> CorpusImagesWithExif() {
    std::vector<std::string> images;
    std::string corpus = CorpusDir();
    if (corpus.empty()) return images;
    for (const char* folder : {"cameras", "orientation", "xmp", "edge"}) {
        std::error_code error;
        // With the error argument a missing folder gives an empty range and no exception, so it
        // just adds no images.
        for (const auto& entry : fs::directory_iterator(fs::path(corpus) / folder, error)) {
            std::string path = entry.path().string();
            FileHolder holder;
            std::FILE* stream = OpenJpeg(holder.file, path.c_str());
            if (!stream) continue;
            int32_t offset = 0, length = 0;
            // The length check leaves out images whose segment has no block, as there would be
            // nothing to carry over.
            if (FindSegment(holder.file, stream, 0x1E1, &offset, &length) && length > 0)
                images.push_back(path);
            std::fclose(stream);
        }
    }
    // Gives a fixed order, since directory iteration promises none.
    std::sort(images.begin(), images.end());
    return images;
}

TEST(ExifTransferCorpus, SaveThenReplaceGivesEveryCameraFileBack) {
    std::vector<std::string> images = CorpusImagesWithExif();
    if (images.empty()) GTEST_SKIP() << "no corpus";
    std::string dir = BuildScratchDir("exif-transfer-corpus");
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        FileHolder holder;
        // Each image overwrites block.xif and out.jpg of the one before, so both steps must
        // succeed before the comparison; otherwise it could read leftovers of the previous image.
        ASSERT_TRUE(SaveExifToFile(holder.file, image.c_str(), (dir + "/block.xif").c_str()));
        ASSERT_TRUE(ReplaceExifFromFile(holder.file, image.c_str(), (dir + "/out.jpg").c_str(),
                                        (dir + "/block.xif").c_str()));
        // The whole file is compared, so a shifted or lost byte in any segment shows, not only one
        // in the EXIF block.
        EXPECT_EQ(ReadAll(dir + "/out.jpg"), ReadAll(image));
    }
}

// Looks at the moved file from three sides: the camera tags must follow the block, the dimensions
// must stay those of the target, and the scan data must be the target's unchanged.
TEST(ExifTransferCorpus, BlockMovedIntoAnotherCameraFileReadsBackWithExiftool) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    struct MoveCase {
        const char* from;
        const char* into;
    };
    const MoveCase cases[] = {
        {"cameras/Canon_40D.jpg", "cameras/Nikon_D70.jpg"},     // replaces an EXIF block
        {"cameras/Pentax_K10D.jpg", "xmp/no_exif.jpg"},         // inserts one after SOI
        {"cameras/Olympus_C8080WZ.jpg", "xmp/BlueSquare.jpg"},  // XMP and EXIF
    };
    std::string dir = BuildScratchDir("exif-transfer-move");
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.into);
        std::string from = corpus + "/" + c.from;
        std::string into = corpus + "/" + c.into;
        std::string out = dir + "/moved.jpg";
        FileHolder holder;
        ASSERT_TRUE(SaveExifToFile(holder.file, from.c_str(), (dir + "/block.xif").c_str()));
        ASSERT_TRUE(ReplaceExifFromFile(holder.file, into.c_str(), out.c_str(),
                                        (dir + "/block.xif").c_str()));
        // -s3 prints bare values, so the two outputs compare directly. The spaces at both ends
        // separate the options from "-q" and from the quoted path.
        const char* tags = " -s3 -Make -Model -DateTimeOriginal -ExposureTime ";
        std::string expected = RunShell("exiftool -q" + std::string(tags) + ShellQuote(from)).out;
        // Two empty outputs would compare equal, so a failed exiftool call could otherwise pass as
        // agreement.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(RunShell("exiftool -q" + std::string(tags) + ShellQuote(out)).out, expected);
        EXPECT_EQ(RunShell("exiftool -q -s3 -ImageWidth -ImageHeight " + ShellQuote(out)).out,
                  RunShell("exiftool -q -s3 -ImageWidth -ImageHeight " + ShellQuote(into)).out);

        // Everything from the scan on is the target's own entropy-coded data.
        Bytes target = ReadAll(into);
        Bytes moved = ReadAll(out);
        // The two scans start at different offsets when the blocks differ in size, so each file's
        // tail is taken from its own scan position.
        int32_t target_scan = ScanOffset(into);
        int32_t moved_scan = ScanOffset(out);
        ASSERT_GT(target_scan, 0);
        ASSERT_GT(moved_scan, 0);
        EXPECT_EQ(Bytes(moved.begin() + moved_scan, moved.end()),
                  Bytes(target.begin() + target_scan, target.end()));
    }
}

}  // namespace
