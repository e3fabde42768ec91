// The search for the end of entropy-coded data: the vectorised search against
// a walk one byte at a time, on hand-built bytes, on random data dense with
// 0xFF, on a large file (searched through a mapping) and at every scan of the
// camera corpus, the fuzz seeds, the regression cases and the fuzz corpora.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "codec/entropy_search.h"
#include "codec/jpeg_stream.h"
#include "support/test_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The pass over entropy-coded data as the walk made it before the search was
// vectorised: each 0xFF and the byte after it, on while that byte is 0x00 or
// a restart code. The offset after the byte that ended the data, or the size.
size_t ReferenceSkip(const Bytes& bytes, size_t from) {
    size_t i = from;
    for (;;) {
        while (i < bytes.size() && bytes[i] != 0xFF) ++i;
        if (i >= bytes.size()) return bytes.size();
        ++i;
        if (i >= bytes.size()) return bytes.size();
        uint8_t code = bytes[i++];
        if (code != 0x00 && (code < 0xD0 || code > 0xD7)) return i;
    }
}

// The stream's pass from offset from; the stream is at its start.
int64_t StreamSkip(std::FILE* stream, int64_t from) {
    JpegStream* in = new JpegStream;
    JpegStreamBegin(in, stream);
    JpegStreamSeek(in, from);
    JpegStreamSkipEntropyData(in);
    int64_t end = JpegStreamTell(in);
    JpegStreamEnd(in);
    delete in;
    return end;
}

int64_t MemorySkip(Bytes& bytes, int64_t from) {
    if (bytes.empty()) return 0;
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    int64_t end = StreamSkip(stream, from);
    std::fclose(stream);
    return end;
}

int64_t FileSkip(const std::string& path, int64_t from) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return -1;
    int64_t end = StreamSkip(stream, from);
    std::fclose(stream);
    return end;
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct SearchCase {
    const char* name;
    Bytes bytes;
    size_t end;  // what FindEntropyEnd gives
};

TEST(EntropySearch, HandBuiltBytes) {
    const SearchCase cases[] = {
        {"empty", {}, 0},
        {"one byte", {0x12}, 0},
        {"lone 0xFF at the end", {0x12, 0xFF}, 1},
        {"stuffed 0xFF", {0xFF, 0x00, 0x12}, 2},
        {"restart markers pass", {0xFF, 0xD0, 0xFF, 0xD7, 0x01}, 4},
        {"EOI ends", {0x01, 0xFF, 0xD9, 0x00}, 1},
        {"0xD8 is no restart", {0x01, 0xFF, 0xD8}, 1},
        {"0xCF is no restart", {0x01, 0xFF, 0xCF}, 1},
        {"two 0xFF: the first ends", {0x01, 0xFF, 0xFF, 0xD9}, 1},
        {"0xFF after a stuffed pair", {0xFF, 0x00, 0xFF, 0xE1}, 2},
    };
    for (const SearchCase& c : cases) {
        EXPECT_EQ(FindEntropyEnd(c.bytes.data(), c.bytes.size()), c.end) << c.name;
        EXPECT_EQ(FindEntropyEndByBytes(c.bytes.data(), c.bytes.size()), c.end) << c.name;
    }
}

// Markers at every position around the 16-, 32- and 64-byte steps, and data
// with many 0xFF pairs that pass, in every length and alignment.
TEST(EntropySearch, AgreesWithTheByteWalkOnRandomData) {
    std::mt19937 random(20);
    const uint8_t followers[] = {0x00, 0xD0, 0xD3, 0xD7, 0xD8, 0xD9, 0xC4, 0xFF, 0xE1, 0x01};
    for (int trial = 0; trial < 4000; ++trial) {
        size_t size = random() % 300;
        Bytes bytes(size + 1);
        for (uint8_t& b : bytes) {
            uint32_t pick = random() % 16;
            b = pick < 3 ? 0xFF : static_cast<uint8_t>(random());
        }
        for (size_t i = 0; i + 1 < bytes.size(); ++i) {
            if (bytes[i] == 0xFF && random() % 4 != 0)
                bytes[i + 1] = followers[random() % 4];
            else if (bytes[i] == 0xFF)
                bytes[i + 1] = followers[random() % std::size(followers)];
        }
        size_t offset = random() % 2;
        const uint8_t* data = bytes.data() + offset;
        size_t length = bytes.size() - offset;
        ASSERT_EQ(FindEntropyEnd(data, length), FindEntropyEndByBytes(data, length)) << trial;
        Bytes copy(data, data + length);
        size_t from = length > 0 ? random() % length : 0;
        ASSERT_EQ(MemorySkip(copy, static_cast<int64_t>(from)),
                  static_cast<int64_t>(ReferenceSkip(copy, from)))
            << trial;
    }
}

// A scan longer than the block and than a piece of the long pass, ended at
// page, block and piece boundaries, at the very end, by a lone 0xFF, or not
// at all.
TEST(EntropySearch, LargeFilesThroughTheBlockAndThePieces) {
    std::string folder = ScratchDir("entropy_search");
    std::mt19937 random(7);
    Bytes data(3 * 1024 * 1024 + 123);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(random());
        if (data[i] == 0xFF) data[++i < data.size() ? i : i - 1] = (random() % 2) ? 0x00 : 0xD5;
    }
    data.back() = 0x01;
    // A piece holds the last byte before it and 256 KiB - 1 new bytes.
    const size_t ends[] = {4094,   4095,   4096,   32767,  32768,   65535,          294910,
                           294911, 294912, 557053, 557054, 1 << 20, data.size() - 2};
    struct Placed {
        size_t marker;  // where FF D9 goes, or none
        bool lone_ff;   // the file ends in 0xFF
    };
    std::vector<Placed> placed;
    for (size_t end : ends) placed.push_back({end, false});
    placed.push_back({0, false});
    placed.push_back({0, true});
    const int64_t starts[] = {0, 1, 4097, 300000};
    for (const Placed& p : placed) {
        Bytes file = data;
        if (p.marker) {
            file[p.marker] = 0xFF;
            file[p.marker + 1] = 0xD9;
            if (p.marker > 0 && file[p.marker - 1] == 0xFF) file[p.marker - 1] = 0x00;
        }
        if (p.lone_ff) file.back() = 0xFF;
        std::string path = folder + "/scan.bin";
        WriteTestFile(path, std::string(file.begin(), file.end()));
        for (int64_t start : starts) {
            int64_t expected =
                static_cast<int64_t>(ReferenceSkip(file, static_cast<size_t>(start)));
            EXPECT_EQ(FileSkip(path, start), expected) << p.marker << " from " << start;
            EXPECT_EQ(MemorySkip(file, start), expected) << p.marker << " from " << start;
        }
    }
}

std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path().string());
    }
    return files;
}

// Every file the fuzz targets and the replay use: the pass from each scan
// header (each FF DA in the bytes, real or not) ends where the byte walk ends,
// through a file and through a memory stream, so the marker walk, and with it
// the information rows, finds the same markers and errors as before.
TEST(EntropySearch, SameEndsOnEveryCorpusAndFuzzFile) {
    std::vector<std::string> files = FilesUnder(CorpusDir());
    std::string source = VISTARIUM_SOURCE_DIR;
    for (const char* folder :
         {"/tests/fuzz/seeds", "/tests/fuzz/regressions", "/build/fuzz/corpus"}) {
        std::vector<std::string> more = FilesUnder(source + folder);
        files.insert(files.end(), more.begin(), more.end());
    }
    if (files.empty()) GTEST_SKIP() << "no corpus";
    size_t scans = 0;
    for (const std::string& path : files) {
        Bytes bytes = ToBytes(ReadTestFile(path));
        for (size_t i = 0; i + 1 < bytes.size(); ++i) {
            if (bytes[i] != 0xFF || bytes[i + 1] != 0xDA) continue;
            ++scans;
            int64_t expected = static_cast<int64_t>(ReferenceSkip(bytes, i + 2));
            ASSERT_EQ(FileSkip(path, static_cast<int64_t>(i + 2)), expected) << path << " at " << i;
            ASSERT_EQ(MemorySkip(bytes, static_cast<int64_t>(i + 2)), expected)
                << path << " at " << i;
        }
    }
    EXPECT_GT(scans, 0u);
}

}  // namespace
