// EXIF block transfer and list export as the Windows build runs them: files
// named outside the ANSI code page, and line ends written once as CR LF.
// Windows test group: engine (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/texts.h"
#include "metadata/exif_transfer.h"
#include "metadata/export_list.h"
#include "support/test_paths.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool WriteAll(const std::string& path, const Bytes& bytes) {
    std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

Bytes ReadAll(const std::string& path) {
    Bytes bytes;
    std::FILE* in = OpenFileUtf8(path.c_str(), "rb");
    if (!in) return bytes;
    unsigned char piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0)
        bytes.insert(bytes.end(), piece, piece + got);
    std::fclose(in);
    return bytes;
}

// SOI, an EXIF APP1 holding "II*\0" and four more bytes, a frame of 8 x 8,
// a scan and EOI.
Bytes SmallImage() {
    return {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x',  'i',  'f',  0,    0,
            'I',  'I',  42,   0,    8,    0,    0,   0,    0xFF, 0xC0, 0x00, 0x0B,
            8,    0x00, 0x08, 0x00, 0x08, 1,    1,   0x11, 0,    0xFF, 0xDA, 0x00,
            0x08, 1,    1,    0x00, 0,    63,   0,   0x12, 0x34, 0xFF, 0xD9};
}

TEST(ExifExportWindows, TransferAndExportUnderNamesOutsideTheAnsiCodePage) {
    std::string dir = ScratchDir("exif-export-windows");
    std::string image = dir + "/\xC4\x8D\x65\x62\x65\x6C\x61 \xE5\x86\x99.jpg";  // čebela 写
    ASSERT_TRUE(WriteAll(image, SmallImage()));
    JpegFile* file = CreateJpegFile();
    std::string xif = dir + "/\xC5\xA1ola.xif";  // šola
    ASSERT_TRUE(SaveExifToFile(file, image.c_str(), xif.c_str()));
    EXPECT_EQ(ReadAll(xif), (Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}));
    std::string out = dir + "/out.jpg";
    ASSERT_TRUE(ReplaceExifFromFile(file, image.c_str(), out.c_str(), xif.c_str()));
    EXPECT_EQ(ReadAll(out), SmallImage());
    DestroyJpegFile(file);

    std::string list = dir + "/list.txt";
    const char* paths[] = {out.c_str()};
    ASSERT_TRUE(ExportList(list.c_str(), paths, 1, true, nullptr, nullptr));
    Bytes text = ReadAll(list);
    std::string written(text.begin(), text.end());
    EXPECT_EQ(written.find("\r\r"), std::string::npos);
    EXPECT_EQ(written.substr(0, 19), "Name\tWidth\tHeight\tN");
    EXPECT_NE(written.find("\tComment\t\r\n\r\n"), std::string::npos);
    EXPECT_NE(written.find("out.jpg\t8\t8\t1\t1\t8\t\t0\t0\t0\t\t\r\n"), std::string::npos)
        << written;
}

// The UTF-8 forms keep a name outside the ANSI code page letter for letter:
// JSON's "SourceFile" holds the Windows path, the UTF-8 page links its file URL.
TEST(ExifExportWindows, Utf8FormsKeepNamesOutsideTheAnsiCodePage) {
    std::string dir = ScratchDir("export-windows-utf8");
    std::string image = dir + "/\xC4\x8D\x65\x62\x65\x6C\x61 \xE5\x86\x99.jpg";  // čebela 写
    ASSERT_TRUE(WriteAll(image, SmallImage()));
    const char* paths[] = {image.c_str()};
    std::string escaped;  // the path as a JSON string holds it
    for (char c : image) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);

    std::string json = dir + "/list.json";
    ASSERT_TRUE(ExportList(json.c_str(), paths, 1, true, nullptr, nullptr));
    Bytes bytes = ReadAll(json);
    std::string written(bytes.begin(), bytes.end());
    EXPECT_TRUE(written.starts_with("[{\r\n  \"SourceFile\": "));
    EXPECT_NE(written.find("\"SourceFile\": \"" + escaped + "\",\r\n"), std::string::npos)
        << written;

    std::string page = dir + "/list.htm";
    ASSERT_TRUE(ExportList(page.c_str(), paths, 1, true, nullptr, nullptr, {true, ','}));
    bytes = ReadAll(page);
    written.assign(bytes.begin(), bytes.end());
    EXPECT_NE(written.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(written.find("/%C4%8Debela%20%E5%86%99.jpg\">"), std::string::npos) << written;
    EXPECT_NE(written.find("<a href=\"file:///"), std::string::npos);
}

}  // namespace
