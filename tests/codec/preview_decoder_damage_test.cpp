// The preview decoder on files that are not JPEGs, damaged headers and
// damaged or short image data: a clean failure or a decoded image, never a
// crash or a read outside the data (this file is also run under the sanitizers).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/preview_decoder.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Returns an empty vector for a file that cannot be opened, so a caller sees a missing and an
// empty file alike.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    // Held in an int because the byte 0xFF must stay distinct from EOF; a JPEG is full of 0xFF
    // bytes.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

// Replaces the whole file, so a shorter cut leaves no tail of the bytes written before. ASSERT_NE
// leaves just this function: the test is marked as failed but the caller goes on.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// What a test wants to know of one decode, without the buffers. Width and height stay 0 when no
// header came back.
struct Result {
    PreviewStatus status;
    bool damaged;
    int width;
    int height;
};

// Writes the bytes to path and decodes them without a target size, at the given divisor. The file
// stays there afterwards, which FindsTheWayBackAtRestartMarkers relies on to give the same file to
// djpeg.
Result DecodeBytes(const std::string& path, const std::vector<uint8_t>& bytes, int divisor = 1) {
    WriteAll(path, bytes);
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    Result r{};
    r.status = DecodeOwnPreview(path.c_str(), -1, -1, divisor, &header, &pixels, &r.damaged);
    if (header != nullptr) {
        // The header is copied out, so the sizes outlive the buffer that is freed below.
        DibHeader dib;
        std::memcpy(&dib, header, sizeof dib);
        r.width = dib.width;
        r.height = dib.height;
    }
    // Both buffers belong to the caller and are released with free, which accepts the null they
    // start as when the decoder hands nothing out.
    std::free(header);
    std::free(pixels);
    return r;
}

// A small colour JPEG with restart markers, made by cjpeg from a pattern.
std::vector<uint8_t> SampleJpeg(const std::string& dir, const char* options, int width = 48,
                                int height = 32) {
    std::string source = dir + "/sample.ppm";
    std::FILE* f = std::fopen(source.c_str(), "wb");
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    // Red changes from pixel to pixel, green from row to row and blue from column to column, so
    // the scan has detail to code in both directions. The values wrap at 256.
    for (int i = 0; i < width * height; ++i) {
        std::fputc((i * 7) & 255, f);
        std::fputc(((i / width) * 8) & 255, f);
        std::fputc(((i % width) * 5) & 255, f);
    }
    std::fclose(f);
    std::string jpeg = dir + "/sample.jpg";
    // The options go in unquoted so that the shell splits them into words; the paths are quoted.
    std::string command =
        std::string("cjpeg ") + options + " -outfile '" + jpeg + "' '" + source + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadAll(jpeg);
}

// Offset of the first 0xFF byte of a marker, or -1.
int64_t FindMarker(const std::vector<uint8_t>& bytes, uint8_t code) {
    // Comparing i + 1 with the size keeps the read of the second byte inside the vector and avoids
    // the wrap that size() - 1 would give for an empty one.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code) return static_cast<int64_t>(i);
    return -1;
}

// Offset of the first entropy-coded byte.
int64_t ScanDataStart(const std::vector<uint8_t>& bytes) {
    // The SOS length counts its own two bytes but not the marker. With three components it is 12,
    // so the data starts 14 bytes after the 0xFF. The file must contain an SOS marker.
    int64_t sos = FindMarker(bytes, 0xDA);
    return sos + 2 + ((bytes[sos + 2] << 8) | bytes[sos + 3]);
}

}  // namespace

// Empty, cut and foreign files must all report PreviewFailed and not PreviewNotHandled, the status
// for valid kinds left to another codec.
TEST(PreviewDamage, FilesThatAreNoJpegFail) {
    std::string dir = ScratchDir("preview-nojpeg");
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {0xFF},
        {0xFF, 0xD8},
        {0xFF, 0xD8, 0xFF, 0xD9},
        {'G', 'I', 'F', '8', '9', 'a', 0, 0},
        {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x01},                 // segment length below 2
        {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 8, 0, 1, 0, 1},  // segment cut short
    };
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(DecodeBytes(dir + "/f.jpg", files[i]).status, PreviewFailed) << i;
    // Also covers the calls at their edges: a missing file with no place for the damaged flag, and
    // a null path given to DecodePreview.
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    EXPECT_EQ(
        DecodeOwnPreview((dir + "/missing.jpg").c_str(), -1, -1, 1, &header, &pixels, nullptr),
        PreviewFailed);
    std::free(header);
    std::free(pixels);
    EXPECT_FALSE(DecodePreview(nullptr, -1, -1, &header, &pixels));
    std::free(header);
    std::free(pixels);
}

TEST(PreviewDamage, DamagedHeadersFail) {
    if (!HaveCommand("cjpeg")) MISSING_TOOL("cjpeg");
    std::string dir = ScratchDir("preview-headers");
    std::vector<uint8_t> good = SampleJpeg(dir, "-sample 2x2,1x1,1x1");
    // The untouched file has to decode first, otherwise the failures below would prove nothing
    // about the patches.
    ASSERT_EQ(DecodeBytes(dir + "/f.jpg", good).status, PreviewDecoded);
    int64_t sof = FindMarker(good, 0xC0);
    int64_t dht = FindMarker(good, 0xC4);
    int64_t sos = FindMarker(good, 0xDA);
    // FindMarker gives -1 for a missing marker, and offset 0 belongs to the SOI, so a usable
    // offset is above 0. The patches below index with these numbers.
    ASSERT_GT(sof, 0);
    ASSERT_GT(dht, 0);
    ASSERT_GT(sos, 0);
    // One changed byte: its offset in the file and the new value.
    struct Patch {
        const char* what;
        int64_t offset;
        uint8_t value;
    };
    // Offsets count from the marker's 0xFF. In SOF0 the width is at 7 and 8, the first component's
    // sampling at 11 and its quantization table at 12; in DHT the class and number are at 4 and
    // the counts start at 5; in SOS the first component's id is at 5 and its tables at 6. A count
    // of 255 one-bit codes cannot fit, as there are just two.
    const Patch patches[] = {
        {"sampling factor 0", sof + 11, 0x00},
        {"sampling factor 5", sof + 11, 0x51},
        {"quantization table 4", sof + 12, 4},
        {"quantization table never defined", sof + 12, 3},
        {"width 0", sof + 7, 0},
        {"Huffman code counts overflow", dht + 5, 0xFF},
        {"Huffman table class 2", dht + 4, 0x20},
        {"scan names no frame component", sos + 5, 9},
        {"scan uses an undefined table", sos + 6, 0x33},
    };
    for (const Patch& p : patches) {
        std::vector<uint8_t> bytes = good;
        bytes[p.offset] = p.value;
        // The width takes two bytes, and for 48 pixels the high one is 0 already, so the low byte
        // has to be cleared too.
        if (std::strcmp(p.what, "width 0") == 0) bytes[p.offset + 1] = 0;
        EXPECT_EQ(DecodeBytes(dir + "/f.jpg", bytes).status, PreviewFailed) << p.what;
    }
    // Cut anywhere inside the headers: a failure every time.
    int64_t data = ScanDataStart(good);
    // The longest cut, data - 1, still lacks the last byte of the SOS header. A cut at data itself
    // has whole headers and belongs to the next test.
    for (int64_t cut = 0; cut < data; ++cut) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
        EXPECT_EQ(DecodeBytes(dir + "/f.jpg", bytes).status, PreviewFailed) << "cut at " << cut;
    }
}

// Once the headers are complete, lost or changed data is no failure: the decoder returns a picture
// of full size and reports the loss through the damaged flag.
TEST(PreviewDamage, ShortOrDamagedDataDecodesWithTheRestGrey) {
    if (!HaveCommand("cjpeg")) MISSING_TOOL("cjpeg");
    std::string dir = ScratchDir("preview-data");
    for (const char* options :
         {"-sample 2x2,1x1,1x1", "-sample 1x1,1x1,1x1 -restart 2B", "-grayscale"}) {
        std::vector<uint8_t> good = SampleJpeg(dir, options);
        int64_t data = ScanDataStart(good);
        Result whole = DecodeBytes(dir + "/f.jpg", good);
        ASSERT_EQ(whole.status, PreviewDecoded) << options;
        // The intact file must not be flagged, or the flag would say nothing for the cuts below.
        EXPECT_FALSE(whole.damaged);
        // Starts with no data at all and stops before the two bytes of the EOI marker. Steps of 7
        // bytes keep the number of decodes down.
        for (int64_t cut = data; cut < static_cast<int64_t>(good.size()) - 2; cut += 7) {
            std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
            // Full size and an eighth are both tried, since a short file must give the right
            // dimensions at either scale: 48 / 8 = 6 pixels wide.
            for (int divisor : {1, 8}) {
                Result r = DecodeBytes(dir + "/f.jpg", bytes, divisor);
                EXPECT_EQ(r.status, PreviewDecoded) << options << " cut at " << cut;
                EXPECT_TRUE(r.damaged) << options << " cut at " << cut;
                EXPECT_EQ(r.width, 48 / divisor);
            }
        }
        // Bytes changed inside the data: markers, fill bytes and noise.
        uint32_t seed = 99;
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> bytes = good;
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1664525u + 1013904223u;
                // The remainder is below size - 2 - data, so the changed byte lies between the
                // first data byte and the last one before EOI. Headers and EOI stay intact.
                int64_t at = data + static_cast<int64_t>(
                                        seed % static_cast<uint32_t>(good.size() - 2 - data));
                // The bytes that matter to a reader of entropy data: 0xFF begins a marker, 0xD3
                // and 0xC4 are marker codes when they follow one, 0x00 turns it back into data,
                // and the last is noise from the top bits of the seed.
                const uint8_t values[] = {0xFF, 0xD3, 0x00, 0xC4, static_cast<uint8_t>(seed >> 24)};
                bytes[at] = values[(seed >> 8) % 5];
            }
            Result r = DecodeBytes(dir + "/f.jpg", bytes, round % 2 ? 2 : 1);
            // The damaged flag is left unchecked here, since a changed byte can still form valid
            // codes or even equal the old value.
            EXPECT_EQ(r.status, PreviewDecoded) << options << " round " << round;
        }
    }
}

TEST(PreviewDamage, DamagedCameraFiles) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& entry : fs::directory_iterator(fs::path(corpus) / "invalid")) {
        for (int divisor : {1, 4}) {
            uint8_t* header = nullptr;
            uint8_t* pixels = nullptr;
            bool damaged = false;
            PreviewStatus status = DecodeOwnPreview(entry.path().string().c_str(), -1, -1, divisor,
                                                    &header, &pixels, &damaged);
            // Either a failure or a picture will do for these files; what they must not do is pass
            // as a kind meant for another decoder.
            EXPECT_NE(status, PreviewNotHandled) << entry.path();
            std::free(header);
            std::free(pixels);
        }
    }
    std::string corrupted = (fs::path(corpus) / "cameras" / "corrupted.jpg").string();
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    bool damaged = false;
    EXPECT_EQ(DecodeOwnPreview(corrupted.c_str(), -1, -1, 8, &header, &pixels, &damaged),
              PreviewDecoded);
    EXPECT_TRUE(damaged);
    // Stops the test before the casts below would read through a null pointer.
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(reinterpret_cast<DibHeader*>(header)->width, 456);
    EXPECT_EQ(reinterpret_cast<DibHeader*>(header)->height, 342);
    std::free(header);
    std::free(pixels);
}

TEST(PreviewDamage, FindsTheWayBackAtRestartMarkers) {
    if (!HaveCommand("cjpeg") || !HaveCommand("djpeg")) MISSING_TOOL("cjpeg or djpeg");
    std::string dir = ScratchDir("preview-resync");
    const int w = 160;
    const int h = 96;
    // A restart marker after each MCU: at 160 x 96 with 16 x 16 MCUs there are 60 intervals, so
    // damage in the middle can be confined to a few of them.
    std::vector<uint8_t> good = SampleJpeg(dir, "-sample 2x2,1x1,1x1 -restart 1B", w, h);
    int64_t data = ScanDataStart(good);
    int64_t middle = data + (static_cast<int64_t>(good.size()) - data) / 2;
    struct Damage {
        const char* what;
        uint8_t fill;
        int length;
    };
    // Each run is long enough to wipe out codes and possibly markers. A lost marker is the hard
    // case, as the decoder has to tell from the next marker's number how far to move on.
    const Damage damages[] = {
        {"fill bytes", 0xFF, 40}, {"zeros", 0x00, 25}, {"a lost marker", 0x11, 12}};
    for (const Damage& damage : damages) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < damage.length; ++k) bytes[middle + k] = damage.fill;
        std::string path = dir + "/damaged.jpg";
        Result r = DecodeBytes(path, bytes);
        ASSERT_EQ(r.status, PreviewDecoded) << damage.what;
        // Fill bytes stop the data; other damage may pass unnoticed, as the
        // Huffman code finds its way back within the interval.
        if (damage.fill == 0xFF) {
            EXPECT_TRUE(r.damaged);
        }
        // Most of the picture is back: compare with djpeg, which resynchronises alike.
        std::string reference = dir + "/reference.ppm";
        // The exit code is not looked at, because djpeg reports warnings about damaged data with a
        // non-zero one. Whether it wrote a picture shows in the size check below.
        std::system(("djpeg -outfile '" + reference + "' '" + path + "' 2>/dev/null").c_str());
        std::vector<uint8_t> expected = ReadAll(reference);
        uint8_t* header = nullptr;
        uint8_t* pixels = nullptr;
        // Decoded a second time because DecodeBytes frees the pixels and returns just the sizes.
        ASSERT_EQ(DecodeOwnPreview(path.c_str(), -1, -1, 1, &header, &pixels, nullptr),
                  PreviewDecoded);
        ASSERT_GT(expected.size(), size_t{w} * h * 3);
        // Counting back w * h * 3 = 46080 bytes from the end skips the text header of the PPM,
        // whatever its length.
        const uint8_t* ref = expected.data() + expected.size() - w * h * 3;
        // Counts samples that differ by 2 at most. The preview stores blue first and the PPM red
        // first, hence 2 - c. A row of 160 * 3 = 480 bytes is a multiple of 4, so there is no
        // padding to allow for.
        int64_t same = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    same +=
                        std::abs(pixels[y * w * 3 + 3 * x + c] - ref[(y * w + x) * 3 + 2 - c]) <= 2;
        // At least 95 percent must agree, more than 43776 of the 46080 samples, which leaves room
        // for the damaged spot itself.
        EXPECT_GT(same, w * h * 3 * 95 / 100) << damage.what;
        std::free(header);
        std::free(pixels);
    }
}

TEST(PreviewDamage, HugeFramesOfSmallFiles) {
    if (!HaveCommand("cjpeg")) MISSING_TOOL("cjpeg");
    std::string dir = ScratchDir("preview-huge");
    std::vector<uint8_t> bytes = SampleJpeg(dir, "-sample 2x2,1x1,1x1");
    int64_t sof = FindMarker(bytes, 0xC0);
    // Writes a new size into the frame header, height before width and high byte first, and leaves
    // the scan data of the small picture as it is.
    auto set_size = [&](int width, int height) {
        bytes[sof + 5] = static_cast<uint8_t>(height >> 8);
        bytes[sof + 6] = static_cast<uint8_t>(height);
        bytes[sof + 7] = static_cast<uint8_t>(width >> 8);
        bytes[sof + 8] = static_cast<uint8_t>(width);
    };
    // 65535 x 65535 colour pixels would need 12 GiB: refused at every scale.
    set_size(65535, 65535);
    EXPECT_EQ(DecodeBytes(dir + "/f.jpg", bytes, 1).status, PreviewFailed);
    EXPECT_EQ(DecodeBytes(dir + "/f.jpg", bytes, 4).status, PreviewFailed);
    // A frame larger than its data but in proportion to the file decodes,
    // the missing part flat grey; one more row of blocks is out of proportion.
    int64_t room = static_cast<int64_t>(bytes.size()) * kPreviewMaxPixelsPerFileByte;
    int width = 2048;
    // Rounded down to whole rows of 16-pixel MCUs: a quotient of 500 would give 496. The frame is
    // then the tallest of this width that stays within the limit, and 16 more rows must exceed it.
    int height = static_cast<int>(room / width) / 16 * 16;
    ASSERT_GT(height, 64);
    set_size(width, height);
    Result r = DecodeBytes(dir + "/f.jpg", bytes, 8);
    EXPECT_EQ(r.status, PreviewDecoded);
    // The data covers just the 48 x 32 sample, so the rest of the frame is missing and the flag
    // must be set.
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(r.width, 256);
    EXPECT_EQ(r.height, height / 8);
    set_size(width, height + 16);
    EXPECT_EQ(DecodeBytes(dir + "/f.jpg", bytes, 8).status, PreviewFailed);
    // 40000 * 30000 is 1.2 billion pixels, above 2^30 = 1073741824. The claimed file size of 2^40
    // bytes shows that this cap holds regardless of proportion.
    EXPECT_FALSE(PreviewFrameInProportion(40000, 30000, int64_t{1} << 40))
        << "more than 2^30 pixels";
    EXPECT_TRUE(PreviewFrameInProportion(20000, 10000, 80000000)) << "a 200 MP camera file";
}
