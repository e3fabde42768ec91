// Value texts: the EXIF element rules with units and enumerations, and the
// file list's size texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "metadata/value_text.h"

namespace {

struct ValueCase {
    const char* name;
    int tag_index;
    int type;
    std::vector<int64_t> numbers;  // one per element; rationals as numerator, denominator
    const char* expected;          // null: no text
};

// The elements in machine order, as the parser hands them over.
std::vector<uint8_t> MachineBytes(int type, const std::vector<int64_t>& numbers) {
    std::vector<uint8_t> bytes;
    for (int64_t n : numbers) {
        size_t size = type == ExifShort ? 2
                      : (type == ExifLong || type == ExifSlong || type == ExifRational ||
                         type == ExifSrational)
                          ? 4
                          : 1;
        if (size == 1) bytes.push_back(static_cast<uint8_t>(n));
        if (size == 2) {
            uint16_t v = static_cast<uint16_t>(n);
            bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v),
                         reinterpret_cast<uint8_t*>(&v) + 2);
        }
        if (size == 4) {
            uint32_t v = static_cast<uint32_t>(n);
            bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v),
                         reinterpret_cast<uint8_t*>(&v) + 4);
        }
    }
    return bytes;
}

const ValueCase kValueCases[] = {
    // The examples.
    {"exposure time 1/60", 24, ExifRational, {1, 60}, "0.016666667s"},
    {"F number 28/10", 25, ExifRational, {28, 10}, "2.8"},
    {"focal length 50/1", 44, ExifRational, {50, 1}, "50mm"},
    {"exposure program 2", 26, ExifShort, {2}, "2 - Normal program"},
    {"color space 65535", 49, ExifShort, {65535}, "-1 - Uncalibrated"},
    {"resolution unit 2", 15, ExifShort, {2}, "2 - inches"},
    {"scene type", 62, ExifUndefined, {1}, "01 - A directly photographed image"},
    {"components configuration", 33, ExifUndefined, {1, 2, 3, 0}, "01, 02, 03, 00"},
    {"bits per sample", 2, ExifShort, {8, 8, 8}, "8, 8, 8"},
    // Edge cases.
    {"rational 0/0", 25, ExifRational, {0, 0}, "0"},
    {"exposure mode 0/0", 65, ExifRational, {0, 0}, "0 - Auto exposure"},
    {"short 40000", 28, ExifShort, {40000}, "-25536"},
    {"long above 2^31 shows unsigned", 50, ExifLong, {3000000000LL}, "3000000000"},
    {"long above 2^31 is negative for the enumeration",
     49,
     ExifLong,
     {4294967295LL},
     "4294967295 - Uncalibrated"},
    {"flash 2 not listed", 43, ExifShort, {2}, "2"},
    {"flash 0", 43, ExifShort, {0}, "0 - Flash did not fire"},
    {"two exposure programs", 26, ExifShort, {1, 3}, "1 - Manual, 3 - Aperture priority"},
    {"light source with en dash",
     42,
     ExifShort,
     {12},
     "12 - Daylight fluorescent (D 5700 \xE2\x80\x93 7100K)"},
    {"subject distance unit", 40, ExifRational, {37, 10}, "3.7m"},
    {"shutter speed unit", 35, ExifSrational, {-7, 2}, "-3.5s"},
    {"exposure bias -1/3", 38, ExifSrational, {-1, 3}, "-0.33333333"},
    {"srational 0 denominator", 38, ExifSrational, {5, 0}, "0"},
    {"rational truncated for the enumeration", 26, ExifRational, {5, 2}, "2.5 - Normal program"},
    {"large rational in exponent form", 53, ExifRational, {4294967295LL, 1}, "4.2949673e+09"},
    {"slong", 37, ExifSlong, {-5}, "-5"},
    {"byte", 5, ExifByte, {255}, "255"},
    {"sharpness 2", 72, ExifShort, {2}, "2 - Hard"},
    {"subject distance range 3", 74, ExifShort, {3}, "3 - Distant view"},
    {"count 0", 10, ExifShort, {}, nullptr},
};

class ExifValueText : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ExifValueText, Formats) {
    const ValueCase& c = GetParam();
    std::vector<uint8_t> bytes = MachineBytes(c.type, c.numbers);
    uint32_t count = static_cast<uint32_t>(c.numbers.size());
    if (c.type == ExifRational || c.type == ExifSrational) count /= 2;
    bytes.push_back(0);
    char* text = FormatExifValue(c.tag_index, c.type, count, bytes.data(), bytes.size() - 1);
    if (c.expected) {
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_STREQ(text, c.expected) << c.name;
    } else {
        EXPECT_EQ(text, nullptr) << c.name;
    }
    std::free(text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExifValueText, ::testing::ValuesIn(kValueCases));

}  // namespace

TEST(ExifValueText, AsciiIsOneTextUpToItsZero) {
    const uint8_t make[] = {'C', 'a', 'n', 'o', 'n', 0, 0};
    char* text = FormatExifValue(8, ExifAscii, 6, make, 6);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Canon");
    std::free(text);
    const uint8_t empty[] = {0, 0};
    EXPECT_EQ(FormatExifValue(8, ExifAscii, 1, empty, 1), nullptr);
    // No terminator inside the count: the bytes up to the count.
    const uint8_t unterminated[] = {'a', 'b', 'c', 0};
    text = FormatExifValue(8, ExifAscii, 3, unterminated, 3);
    EXPECT_STREQ(text, "abc");
    std::free(text);
}

TEST(ExifValueText, UndefinedBytesAsHexadecimal) {
    std::vector<uint8_t> bytes;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        bytes.push_back(static_cast<uint8_t>(i * 6 + 10));
        char piece[8];
        std::snprintf(piece, sizeof piece, "%s%02x", i ? ", " : "", i * 6 + 10);
        expected += piece;
    }
    bytes.push_back(0);
    char* text = FormatExifValue(46, ExifUndefined, 40, bytes.data(), 40);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, expected);
    std::free(text);
}

TEST(ExifValueText, TypesWithoutElementSizeGiveNoText) {
    const uint8_t bytes[] = {1, 2, 3, 4, 0};
    for (int type : {0, 6, 8, 11, 12, 13, 255})
        EXPECT_EQ(FormatExifValue(10, type, 1, bytes, 4), nullptr) << type;
}

TEST(ExifValueText, OnlyElementsInsideTheBytesAreFormatted) {
    const uint8_t bytes[] = {1, 0, 2, 0, 3, 0};
    char* text =
        FormatExifValue(2, ExifShort, 3, bytes, 5);  // the count claims more than the bytes hold
    EXPECT_STREQ(text, "1, 2");
    std::free(text);
}

TEST(AppendText, SeparatorOnlyBetweenPieces) {
    TextBuffer buffer = {nullptr, 0, 0};
    EXPECT_EQ(AppendText(&buffer, "one", true), 3u);
    EXPECT_EQ(AppendText(&buffer, "", true), 0u);
    EXPECT_EQ(AppendText(&buffer, nullptr, true), 0u);
    EXPECT_EQ(AppendText(&buffer, "two", true), 5u);
    EXPECT_EQ(AppendText(&buffer, "mm", false), 2u);
    EXPECT_STREQ(buffer.text, "one, twomm");
    EXPECT_EQ(buffer.length, 10u);
    std::string big(5000, 'x');
    EXPECT_EQ(AppendText(&buffer, big.c_str(), false), 5000u);
    EXPECT_EQ(buffer.length, 5010u);
    std::free(buffer.text);
}

TEST(IntToText, Decimal) {
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(640), "640");
    EXPECT_EQ(IntToText(-1), "-1");
    EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST(FormatFileSize, Examples) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {500, "500 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1100, "1.07 KB"},
        {1536, "1.5 KB"},
        {10752, "10.5 KB"},
        {9728, "9.5 KB"},
        {102912, "100 KB"},
        {5000000, "4.76 MB"},
        {1048576 + 11 * 1024, "1.01 MB"},     // one hundredth, the zero kept in front
        {1024ULL * 1024 * 1024 * 3, "3 GB"},  // 2 GiB and more read as the full size
        {5497558138880ULL, "5 TB"},
        {1024ULL * 5497558138880ULL, "5120 TB"},  // nothing above TB
    };
    for (const auto& c : cases) {
        char text[32];
        FormatFileSize(c.bytes, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.bytes;
    }
}
