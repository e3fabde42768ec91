// Every reader of a JPEG file gives one answer (frame size, EXIF place, date
// taken, damaged or not) on the real camera files, the fuzz seeds and
// regressions, and on each camera file with fill bytes before its markers;
// the committed regressions of a stray marker deep in a scan, fill bytes and
// a non-JFIF APP0 read as their peers read them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/preview_decoder.h"
#include "metadata/date_taken.h"
#include "metadata/photo_transform.h"
#include "support/info_rows_text.h"
#include "support/jpeg_bytes.h"
#include "support/missing_tool.h"
#include "support/reader_agreement.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

// A peer the comparison needs: missing, the test skips, and fails under CI.
#define REQUIRE_TOOL(name)        \
    do {                          \
        if (!HaveCommand(name)) { \
            MISSING_TOOL(name);   \
        }                         \
    } while (0)

namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code failure;
    if (folder.empty() || !std::filesystem::is_directory(folder, failure)) return paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, failure))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    return paths;
}

std::string Regression(const std::string& name) {
    return std::string(VISTARIUM_SOURCE_DIR) + "/tests/fuzz/regressions/readers_fuzz/" + name;
}

Bytes BytesOf(const std::string& path) {
    std::string data = ReadTestFile(path);
    return Bytes(data.begin(), data.end());
}

// The offsets of the header segments' 0xFF bytes up to the first SOS, and
// of a final EOI, of a file whose segments follow one another.
std::vector<size_t> MarkerOffsets(const Bytes& bytes) {
    std::vector<size_t> offsets;
    size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF && bytes[at + 1] != 0xFF) {
        offsets.push_back(at);
        if (bytes[at + 1] == 0xDA) break;
        at += 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
    }
    if (bytes.size() >= 2 && bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9)
        offsets.push_back(bytes.size() - 2);
    return offsets;
}

// One to three fill bytes before each of the markers.
Bytes WithFillBytes(const Bytes& bytes) {
    std::vector<size_t> offsets = MarkerOffsets(bytes);
    Bytes filled(bytes.begin(), bytes.begin() + 2);
    size_t from = 2;
    for (size_t i = 0; i < offsets.size(); ++i) {
        filled.insert(filled.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(offsets[i]));
        filled.insert(filled.end(), 1 + i % 3, 0xFF);
        from = offsets[i];
    }
    filled.insert(filled.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    return filled;
}

struct HeadSegment {
    size_t start;  // its 0xFF
    int code;
    size_t end;  // the first byte after it
};

// The header segments up to the first SOS of a file whose segments follow
// one another.
std::vector<HeadSegment> HeadSegmentsOf(const Bytes& bytes) {
    std::vector<HeadSegment> segments;
    size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF && bytes[at + 1] != 0xFF) {
        size_t end = at + 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
        segments.push_back({at, bytes[at + 1], end});
        if (bytes[at + 1] == 0xDA) break;
        at = end;
    }
    return segments;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// An EXIF segment with no TIFF data, and a JFIF extension APP0 (a
// thumbnail stored as one byte per pixel, of no pixels).
const Bytes kEmptyExif = {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0};
const Bytes kJfxxApp0 = {0xFF, 0xE0, 0x00, 0x09, 'J', 'F', 'X', 'X', 0, 0x11, 0};

// The photo with its head changed, or nothing when it lacks what the change
// needs (an EXIF segment before the frame header, a final EOI).
using HeadChange = Bytes (*)(const Bytes& photo, const HeadSegment& exif, const HeadSegment& frame);

std::string DateOf(const std::string& path) {
    DateTaken date;
    ReadDateTaken(path.c_str(), &date);
    char text[kDateTakenTextSize];
    FormatDateTaken(&date, text, sizeof text);
    return text;
}

std::string ErrorOf(const std::string& rows) {
    return rows.substr(rows.rfind("error "));
}

// The picture djpeg decodes from a file, or "" when it warns or fails.
std::string DjpegPicture(const std::string& path) {
    ShellRun run = RunShell("djpeg " + ShellQuote(path) + " 2>&1 >/dev/null", ErrorOutput::Merged);
    if (run.status != 0 || !run.out.empty()) return "";
    return RunShell("djpeg " + ShellQuote(path)).out;
}

}  // namespace

TEST(ReaderAgreement, EveryReaderGivesOneAnswerOnEveryFile) {
    std::vector<std::string> paths = FilesIn(CorpusDir());
    if (paths.empty()) GTEST_SKIP() << "no corpus";
    for (const char* folder : {"/tests/fuzz/seeds/jpeg", "/tests/fuzz/regressions"}) {
        std::vector<std::string> more = FilesIn(std::string(VISTARIUM_SOURCE_DIR) + folder);
        paths.insert(paths.end(), more.begin(), more.end());
    }
    for (const std::string& path : paths) EXPECT_EQ(ReaderDisagreement(path.c_str()), "") << path;
}

// Fill bytes before markers (ISO/IEC 10918-1 B.1.1.2) change no answer of
// any reader on any camera file.
TEST(ReaderAgreement, FillBytesBeforeMarkersChangeNothing) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string scratch = ScratchDir("reader-fill");
    int filled_files = 0;
    for (const std::string& path : FilesIn(corpus)) {
        if (path.find("/invalid/") != std::string::npos) continue;
        Bytes bytes = BytesOf(path);
        if (MarkerOffsets(bytes).size() < 3) continue;
        std::string filled = WriteScratch("filled.jpg", WithFillBytes(bytes));
        EXPECT_EQ(InfoRowsText(filled), InfoRowsText(path)) << path;
        EXPECT_EQ(DateOf(filled), DateOf(path)) << path;
        EXPECT_EQ(ReadPhotoOrientation(filled.c_str()), ReadPhotoOrientation(path.c_str())) << path;
        EXPECT_EQ(ReaderDisagreement(filled.c_str()), "") << path;
        ++filled_files;
    }
    EXPECT_GT(filled_files, 30);
}

// A frame header of another size after the scan, before EOI (as a damaged
// writer leaves one): every reader takes the frame before the scan, as
// djpeg decodes and exiftool reports it, and the rows are the photo's own.
TEST(ReaderAgreement, FrameHeaderAfterTheScanIsNotThePhotos) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    int changed_files = 0;
    for (const std::string& path : FilesIn(corpus)) {
        if (path.find("/invalid/") != std::string::npos) continue;
        Bytes bytes = BytesOf(path);
        std::vector<size_t> offsets = MarkerOffsets(bytes);
        if (offsets.size() < 3 || bytes[offsets.back() + 1] != 0xD9) continue;
        size_t frame = 0;
        for (size_t at : offsets)
            if (bytes[at + 1] == 0xC0) frame = at;
        if (frame == 0) continue;
        size_t length = 2 + (bytes[frame + 2] << 8 | bytes[frame + 3]);
        Bytes other(bytes.begin() + static_cast<std::ptrdiff_t>(frame),
                    bytes.begin() + static_cast<std::ptrdiff_t>(frame + length));
        other[5] = 0;  // 200 x 100 pixels
        other[6] = 100;
        other[7] = 0;
        other[8] = 200;
        Bytes changed = bytes;
        changed.insert(changed.end() - 2, other.begin(), other.end());
        std::string written = WriteScratch("frame-after-scan.jpg", changed);
        EXPECT_EQ(InfoRowsText(written), InfoRowsText(path)) << path;
        EXPECT_EQ(ReaderDisagreement(written.c_str()), "") << path;
        ++changed_files;
    }
    EXPECT_GT(changed_files, 30);
}

// A changed byte pair deep in a scan reads as a stray marker: damaged in
// the rows as in the walk and the transform, as djpeg finds it corrupt.
TEST(ReaderAgreement, StrayMarkerDeepInAScanIsDamagedForEveryReader) {
    REQUIRE_TOOL("djpeg");
    std::string path = Regression("stray-marker-deep-in-scan.jpg");
    EXPECT_EQ(DjpegPicture(path), "");
    EXPECT_EQ(ErrorOf(InfoRowsText(path)), "error 3");
    JpegFile* file = CreateJpegFile();
    std::string out = ScratchDir("reader-stray") + "/out.jpg";
    EXPECT_FALSE(TransformJpeg(file, path.c_str(), out.c_str(), kRotateRight));
    EXPECT_EQ(file->error, BadMarkerStart);
    DestroyJpegFile(file);
    EXPECT_EQ(ReaderDisagreement(path.c_str()), "");
}

// A photo with fill bytes before its markers reads, decodes and turns
// upright as the photo without them, as djpeg reads it.
TEST(ReaderAgreement, FillBytesReadDecodeAndTurnAsWithout) {
    REQUIRE_TOOL("djpeg");
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string original = corpus + "/orientation/portrait_6.jpg";
    std::string path = Regression("fill-bytes-before-markers.jpg");
    EXPECT_EQ(InfoRowsText(path), InfoRowsText(original));
    EXPECT_EQ(ReadPhotoOrientation(path.c_str()), 6);
    std::string picture = DjpegPicture(path);
    ASSERT_NE(picture, "");
    EXPECT_EQ(picture, DjpegPicture(original));
    uint8_t* header[2] = {};
    uint8_t* pixels[2] = {};
    bool damaged[2] = {true, true};
    const std::string sources[2] = {path, original};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            DecodeOwnPreview(sources[i].c_str(), -1, -1, 1, &header[i], &pixels[i], &damaged[i]),
            PreviewDecoded);
    ASSERT_TRUE(pixels[0] && pixels[1]);
    EXPECT_FALSE(damaged[0]);
    EXPECT_EQ(std::memcmp(pixels[0], pixels[1], 600 * 450 * 3), 0);
    for (int i = 0; i < 2; ++i) {
        std::free(header[i]);
        std::free(pixels[i]);
    }
    std::string scratch = ScratchDir("reader-fill-upright");
    const PhotoTransformOptions upright = {true, EdgeBlocks::Keep};
    std::string turned[2] = {scratch + "/filled.jpg", scratch + "/original.jpg"};
    for (int i = 0; i < 2; ++i) {
        JpegFile* file = CreateJpegFile();
        EXPECT_EQ(
            TransformPhoto(file, sources[i].c_str(), turned[i].c_str(), kUprightOnly, upright),
            PhotoResult::Turned)
            << file->error;
        DestroyJpegFile(file);
    }
    EXPECT_NE(DjpegPicture(turned[0]), "");
    EXPECT_EQ(DjpegPicture(turned[0]), DjpegPicture(turned[1]));
    EXPECT_EQ(ReadPhotoOrientation(turned[0].c_str()), 1);
}

// An APP0 that is not JFIF (here a JFIF extension segment before the JFIF
// one) is passed over: the rows, the date and the turn of the photo without it.
TEST(ReaderAgreement, NonJfifApp0IsPassedOver) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string original = corpus + "/cameras/Canon_40D.jpg";
    std::string path = Regression("non-jfif-app0.jpg");
    EXPECT_EQ(InfoRowsText(path), InfoRowsText(original));
    EXPECT_EQ(DateOf(path), "2008-05-30 15:56:01.000");
    JpegFile* file = CreateJpegFile();
    std::string out = ScratchDir("reader-app0") + "/out.jpg";
    EXPECT_TRUE(TransformJpeg(file, path.c_str(), out.c_str(), kRotateLeft)) << file->error;
    DestroyJpegFile(file);
    EXPECT_EQ(ReaderDisagreement(path.c_str()), "");
}

// Unusual but valid heads of every camera and orientation file: the EXIF
// segment moved after the frame header, an empty or a second EXIF segment,
// pad bytes after "Exif" that are not zero, a JFIF extension APP0, a
// restart marker among the segments and one after the scan's data. Every reader (the thumbnail
// view's head and the edits' head among them) gives one answer, and the orientation is the moved
// segment's.
TEST(ReaderAgreement, UnusualHeadsOfCameraFilesReadAlike) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* name;
        HeadChange change;
    } cases[] = {
        {"exif-after-frame",
         [](const Bytes& b, const HeadSegment& exif, const HeadSegment& frame) {
             return Join({Slice(b, 0, exif.start), Slice(b, exif.end, frame.end),
                          Slice(b, exif.start, exif.end), Slice(b, frame.end, b.size())});
         }},
        {"empty-exif-first",
         [](const Bytes& b, const HeadSegment& exif, const HeadSegment&) {
             return Join({Slice(b, 0, exif.start), kEmptyExif, Slice(b, exif.start, b.size())});
         }},
        {"two-exif",
         [](const Bytes& b, const HeadSegment& exif, const HeadSegment&) {
             return Join({Slice(b, 0, exif.end), Slice(b, exif.start, b.size())});
         }},
        {"exif-pad-not-zero",
         [](const Bytes& b, const HeadSegment& exif, const HeadSegment&) {
             Bytes changed = b;
             changed[exif.start + 8] = 0x01;
             changed[exif.start + 9] = 0x02;
             return changed;
         }},
        {"jfxx-app0",
         [](const Bytes& b, const HeadSegment&, const HeadSegment&) {
             return Join({Slice(b, 0, 2), kJfxxApp0, Slice(b, 2, b.size())});
         }},
        {"restart-marker-in-head",
         [](const Bytes& b, const HeadSegment& exif, const HeadSegment&) {
             return Join({Slice(b, 0, exif.end), {0xFF, 0xD3}, Slice(b, exif.end, b.size())});
         }},
        {"restart-after-scan",
         [](const Bytes& b, const HeadSegment&, const HeadSegment&) {
             if (b.size() < 4 || b[b.size() - 2] != 0xFF || b.back() != 0xD9) return Bytes();
             return Join({Slice(b, 0, b.size() - 2), {0xFF, 0xD0, 0xFF, 0xD9}});
         }},
    };
    std::string scratch = ScratchDir("reader-heads");
    int changed_files = 0;
    for (const char* folder : {"/cameras", "/orientation"}) {
        for (const std::string& path : FilesIn(corpus + folder)) {
            Bytes bytes = BytesOf(path);
            std::vector<HeadSegment> segments = HeadSegmentsOf(bytes);
            const HeadSegment* exif = nullptr;
            const HeadSegment* frame = nullptr;
            for (const HeadSegment& segment : segments) {
                if (!exif && segment.code == 0xE1 && segment.end <= bytes.size() &&
                    segment.end - segment.start > 10 &&
                    std::memcmp(&bytes[segment.start + 4], "Exif", 4) == 0)
                    exif = &segment;
                if (!frame && segment.code == 0xC0) frame = &segment;
            }
            if (!exif || !frame || exif->start > frame->start) continue;
            int orientation = ReadPhotoOrientation(path.c_str());
            for (const Case& c : cases) {
                Bytes changed = c.change(bytes, *exif, *frame);
                if (changed.empty()) continue;
                SCOPED_TRACE(path + " " + c.name);
                std::string written = WriteScratch(std::string(c.name) + ".jpg", changed);
                EXPECT_EQ(ReaderDisagreement(written.c_str()), "");
                if (std::strcmp(c.name, "exif-after-frame") == 0) {
                    EXPECT_EQ(ReadPhotoOrientation(written.c_str()), orientation);
                    EXPECT_EQ(InfoRowsText(written), InfoRowsText(path));
                }
            }
            ++changed_files;
        }
    }
    EXPECT_GT(changed_files, 20);
}
