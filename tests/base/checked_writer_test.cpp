// The checked writer on a real file system: every short write (a file size
// limit standing in for a full disk) is reported and sticks; seeks stay
// inside what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/checked_writer.h"
#include "support/file_size_limit.h"
#include "support/test_paths.h"

namespace {

TEST(CheckedWriter, EveryFailureIsReportedAndSticks) {
    std::string dir = ScratchDir("checked-writer");
    std::string data(300000, 'x');
    struct Case {
        rlim_t limit;
        size_t piece;  // the data goes out in pieces of this size
        WriteFailure failure;
    } cases[] = {
        {RLIM_INFINITY, 7, WriteFailure::None},
        {RLIM_INFINITY, 300000, WriteFailure::None},
        {0, 7, WriteFailure::Write},          // nothing fits: the first write of the buffer fails
        {1000, 300000, WriteFailure::Write},  // one large write stored in part
        {299999, 4096, WriteFailure::Write},  // one byte short
    };
    for (const Case& c : cases) {
        std::string path = dir + "/out.bin";
        CheckedWriter writer;
        ASSERT_TRUE(OpenCheckedWriter(&writer, path.c_str()));
        bool closed;
        {
            FileSizeLimit limit(c.limit);
            for (size_t at = 0; at < data.size(); at += c.piece)
                WriteChecked(&writer, data.data() + at, std::min(c.piece, data.size() - at));
            closed = CloseCheckedWriter(&writer, true);
        }
        EXPECT_EQ(closed, c.failure == WriteFailure::None) << c.limit << " " << c.piece;
        EXPECT_EQ(writer.failure, c.failure) << c.limit << " " << c.piece;
        if (closed) {
            EXPECT_EQ(ReadTestFile(path), data);
        }
        if (!closed) {
            EXPECT_FALSE(WriteChecked(&writer, "y", 1)) << "a failure sticks";
        }
    }
    WriteFailure failure = WriteFailure::None;
    EXPECT_FALSE(WriteWholeFile("/dev/full", data.data(), 10, false, &failure));
    EXPECT_EQ(failure, WriteFailure::Write);
    EXPECT_FALSE(WriteWholeFile((dir + "/no-such-folder/x").c_str(), "x", 1, false, &failure));
    EXPECT_EQ(failure, WriteFailure::Open);
}

TEST(CheckedWriter, SeekOverwritesInsideWhatWasWrittenOnly) {
    std::string path = ScratchDir("checked-writer-seek") + "/out.bin";
    CheckedWriter writer;
    ASSERT_TRUE(OpenCheckedWriter(&writer, path.c_str()));
    EXPECT_TRUE(WriteChecked(&writer, "abcdef", 6));
    EXPECT_TRUE(SeekChecked(&writer, 2));
    EXPECT_TRUE(WriteChecked(&writer, "XY", 2));
    EXPECT_EQ(writer.end, 6);
    EXPECT_TRUE(CloseCheckedWriter(&writer, false));
    EXPECT_EQ(ReadTestFile(path), "abXYef");
    ASSERT_TRUE(OpenCheckedWriter(&writer, path.c_str()));
    EXPECT_FALSE(SeekChecked(&writer, 1)) << "past the end would leave a hole";
    EXPECT_EQ(writer.failure, WriteFailure::Seek);
    EXPECT_FALSE(CloseCheckedWriter(&writer, false));
}

}  // namespace
