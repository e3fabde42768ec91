// Damaged variants of real and hand-built files: every truncation point and
// every flipped byte of the header segments must end the reader cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "metadata/info_rows.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "support/jpeg_bytes.h"
#include "support/test_paths.h"

namespace {

// An unreadable file gives the same empty result as an empty one, and SampleFile counts on that to
// fall back to its hand-built photo.
Bytes ReadAll(const std::string& path) {
    Bytes bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(in);
    return bytes;
}

// Reads the file every way the program does; the sanitizers catch stray reads.
void ReadEveryWay(const std::string& path, const char* what, size_t at) {
    // A new object for each read, so nothing left by an earlier variant can hide or cause a
    // failure in this one.
    JpegFile* file = CreateJpegFile();
    bool ok = ReadJpegInfo(file, path.c_str(), true);
    // Damage may still leave a readable photo, so either outcome passes, but a refusal must carry
    // an error code.
    EXPECT_TRUE(ok || file->error != 0) << what << " " << at;
    for (int32_t i = 0; i < file->exif_entry_count; ++i)
        ASSERT_NE(file->exif_entries[i].text[0], 0);
    std::FILE* stream = OpenJpeg(file, path.c_str());
    if (stream) {
        ReadMarkers(file, stream, false, true);
        std::fclose(stream);
    }
    // The marker pass has moved the first stream, so the segment search starts on one of its own.
    // A null stream is an accepted end in both places.
    stream = OpenJpeg(file, path.c_str());
    if (stream) {
        int32_t offset = 0, length = 0;
        FindSegment(file, stream, 0x1E1, &offset, &length);
        std::fclose(stream);
    }
    DestroyJpegFile(file);
}

void ReadEveryWay(const Bytes& bytes, const char* what, size_t at) {
    ReadEveryWay(WriteScratch("damaged.jpg", bytes), what, at);
}

Bytes SampleFile() {
    std::string dir = CorpusDir();
    if (!dir.empty()) {
        Bytes bytes = ReadAll(dir + "/cameras/Canon_40D.jpg");
        if (!bytes.empty()) return bytes;
    }
    // Without a corpus photo, a small one with JFIF, EXIF and comment segments, three components
    // and a stuffed FF 00 pair in its scan data.
    return Join({Soi(), Jfif(),
                 ExifSegment(BuildTiff(false, {{0x010F, 2, {}, "Canon"}, {0x0112, 3, {1}}},
                                       {{0x829A, 5, {1, 60}}, {0x9000, 7, {}, "0220"}})),
                 Segment(0xFE, Text("comment")),
                 Sof0(16, 16, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}}),
                 Sos({1, 2, 0xFF, 0x00, 3}), Eoi()});
}

}  // namespace

TEST(DamagedFiles, EveryTruncationEnds) {
    Bytes bytes = SampleFile();
    // A sample over 4000 bytes is cut at 0, 7, 14 and so on. As 7 is odd, the cuts still fall on
    // every alignment within a 4-byte field.
    size_t step = bytes.size() > 4000 ? 7 : 1;
    for (size_t length = 0; length < bytes.size(); length += step)
        ReadEveryWay(Bytes(bytes.begin(), bytes.begin() + length), "truncated at", length);
}

TEST(DamagedFiles, EveryHeaderByteFlippedEnds) {
    Bytes bytes = SampleFile();
    // The bytes before the scan data: markers, lengths, the EXIF block.
    size_t header = 0;
    for (size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            // The SOS segment of a three-component scan takes 14 bytes: marker 2, length 2, count
            // 1, three pairs 6, and 3 closing parameters.
            header = i + 14;
            break;
        }
    ASSERT_GT(header, 0u);
    // One file patched in place, a byte at a time.
    std::string path = WriteScratch("flipped.jpg", bytes);
    std::FILE* patch = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(patch, nullptr);
    auto put = [&](size_t at, uint8_t value) {
        std::fseek(patch, static_cast<long>(at), SEEK_SET);
        std::fputc(value, patch);
        // The reader opens the path through another stream, so the byte must leave this one's
        // buffer first.
        std::fflush(patch);
    };
    for (size_t at = 2; at < header && at < bytes.size(); ++at) {
        // A byte 0x01 is tried as 0xFF and as 0x81, its top bit flipped.
        for (uint8_t value : {uint8_t(0xFF), static_cast<uint8_t>(bytes[at] ^ 0x80)}) {
            put(at, value);
            ReadEveryWay(path, "byte changed at", at);
        }
        // Put back before moving on, so each read meets one changed byte at most.
        put(at, bytes[at]);
    }
    std::fclose(patch);
}

TEST(DamagedFiles, LargeFileIsPassedOverToItsEnd) {
    // 50 MB of entropy-coded data between the header and EOI.
    std::string dir = ScratchDir("large-file");
    std::string path = dir + "/large.jpg";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    Bytes head =
        Join({Soi(), Jfif(), Sof0(8000, 6000, {{1, 0x11, 0}}), Segment(0xDA, {1, 1, 0, 0, 63, 0})});
    std::fwrite(head.data(), 1, head.size(), out);
    Bytes block(1 << 20);
    // The remainders run from 0 to 250, so 0xFF appears only where the next loop places it.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 131 % 251);
    for (size_t i = 0; i < block.size(); i += 4096) {
        block[i] = 0xFF;
        // Restart markers alternate with stuffed zeros: FF D0, FF 00, FF D1, FF 00. A block's 256
        // places end with D7 and a zero, so the next block carries on at D0.
        block[i + 1] = (i / 4096) % 2 ? 0x00 : static_cast<uint8_t>(0xD0 + (i / 4096 / 2) % 8);
    }
    for (int i = 0; i < 50; ++i) std::fwrite(block.data(), 1, block.size(), out);
    std::fwrite("\xFF\xD9", 1, 2, out);
    std::fclose(out);

    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(ReadJpegInfo(file, path.c_str(), true));
    EXPECT_EQ(file->error, 0);
    EXPECT_EQ(file->width, 8000);
    // EOI lies right after the header and the 50 blocks, and its position is that of its FF byte.
    EXPECT_EQ(file->marker_pos[0xD9], static_cast<int32_t>(head.size() + 50 * block.size()));
    DestroyJpegFile(file);
    std::filesystem::remove_all(dir);
}
