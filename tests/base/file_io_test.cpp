// Opening files by UTF-8 path, also for names outside the ANSI code page.
// Windows test group: engine (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/file_io.h"
#include "support/test_paths.h"

TEST(FileIo, Utf8NamesRoundTrip) {
    std::string dir = ScratchDir("file-io");
    for (const char* name : {"plain.jpg", "\xC4\x8D\x65\x62\x65\x6C\x61.jpg" /* čebela */,
                             "\xE5\x86\x99\xE7\x9C\x9F.jpg" /* 写真 */}) {
        std::string path = dir + "/" + name;
        std::FILE* out = OpenFileUtf8(path.c_str(), "wb");
        ASSERT_NE(out, nullptr) << name;
        std::fputs("data", out);
        std::fclose(out);
        std::FILE* in = OpenFileUtf8(path.c_str(), "rb");
        ASSERT_NE(in, nullptr) << name;
        char buffer[8] = {};
        EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 4u);
        EXPECT_STREQ(buffer, "data");
        EXPECT_TRUE(SeekFile(in, 2));
        EXPECT_EQ(TellFile(in), 2);
        std::fclose(in);
    }
}
