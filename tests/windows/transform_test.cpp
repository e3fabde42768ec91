// The lossless transform in the Windows build: UTF-8 paths and the real
// camera files through drive Z:, checked by the round trip of four right
// rotations (the same coefficients come back).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "codec/entropy_codec.h"
#include "codec/jpeg_transform.h"
#include "support/test_paths.h"
#include "metadata/exif_parser.h"

namespace {

struct Planes {
    int width = 0, height = 0, count = 0;
    std::vector<std::vector<int16_t>> planes;
};

bool ReadPlanes(const std::string& path, Planes* out) {
    JpegFile* file = CreateJpegFile();
    std::FILE* stream = OpenJpeg(file, path.c_str());
    bool ok = stream != nullptr && ReadMarkers(file, stream, false, true);
    if (ok) {
        ScanComponent components[4] = {};
        CoefficientPlane planes[4] = {};
        ScanFacts facts = {};
        out->count = DecodeScan(file, stream, components, file->marker_pos[0xDA] + 4, file->marker_len[0xDA], planes,
                                TransformFlags{}, &facts);
        ok = out->count != 0;
        for (int k = 0; ok && k < out->count; ++k) {
            size_t size = static_cast<size_t>(components[k].h) * file->mcus_per_row * components[k].v *
                          file->mcu_rows * 64;
            out->planes.emplace_back(planes[k], planes[k] + size);
        }
        out->width = file->width;
        out->height = file->height;
        ReleasePlanes(planes);
        ReleaseScanFacts(&facts);
    }
    if (stream) std::fclose(stream);
    DestroyJpegFile(file);
    return ok;
}

bool Rotate(const std::string& in, const std::string& out) {
    JpegFile* file = CreateJpegFile();
    bool ok = TransformJpeg(file, in.c_str(), out.c_str(), kRotateRight);
    DestroyJpegFile(file);
    return ok;
}

TEST(TransformWindows, FourRightRotationsOfACameraFileUnderANonAsciiName) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus of camera files";
    std::string source = corpus + "/orientation/landscape_1.jpg";  // 600 x 450, 4:4:4
    std::string dir = ScratchDir("transform-windows");
    std::string a = dir + "/\xC4\x8D\x65\x62\x65\x6C\x61-a.jpg";  // čebela
    std::string b = dir + "/\xC4\x8D\x65\x62\x65\x6C\x61-b.jpg";
    ASSERT_TRUE(Rotate(source, a));
    ASSERT_TRUE(Rotate(a, b));
    ASSERT_TRUE(Rotate(b, a));
    ASSERT_TRUE(Rotate(a, b));
    Planes first, last;
    ASSERT_TRUE(ReadPlanes(source, &first));
    ASSERT_TRUE(ReadPlanes(b, &last));
    // 450 is not a whole number of 8-line MCUs: the height grows to 456 once.
    EXPECT_EQ(last.width, 600);
    EXPECT_EQ(last.height, 456);
    EXPECT_TRUE(last.planes == first.planes);
}

}  // namespace
