// The lossless transform in the Windows build: UTF-8 paths and the real
// camera files through drive Z:, checked by the round trip of four right
// rotations (the same coefficients come back).
// Windows test group: engine (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "codec/jpeg_transform.h"
#include "support/coefficients.h"
#include "support/test_paths.h"

namespace {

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
    Coefficients first, last;
    ASSERT_TRUE(ReadCoefficients(source, &first));
    ASSERT_TRUE(ReadCoefficients(b, &last));
    // 450 is not a whole number of 8-line MCUs: the height grows to 456 once.
    EXPECT_EQ(last.width, 600);
    EXPECT_EQ(last.height, 456);
    EXPECT_TRUE(last.planes == first.planes);
}

}  // namespace
