// The viewer's line of facts on real camera files, against exiftool's values.
#include "metadata/photo_facts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/shell_run.h"
#include "support/test_paths.h"

TEST(PhotoFacts, CameraFileAgainstExiftool) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string photo = corpus + "/cameras/Canon_40D.jpg";
    PhotoFacts facts;
    ASSERT_TRUE(ReadPhotoFacts(photo.c_str(), true, &facts));
    // With -s3 exiftool prints bare values, one per line in the order asked for, and -n makes them
    // plain numbers. The expected text joins the facts in that same order.
    ShellRun tool = RunShell(
        "exiftool -s3 -n -ISO -FNumber -FocalLength -ImageWidth -ImageHeight " + ShellQuote(photo));
    ASSERT_EQ(tool.status, 0);
    // The focal length carries its "mm", and exiftool's number does not, so the last two
    // characters are cut off.
    EXPECT_EQ(tool.out, facts.iso + "\n" + facts.f_number + "\n" +
                            facts.focal_length.substr(0, facts.focal_length.size() - 2) + "\n" +
                            std::to_string(facts.width) + "\n" + std::to_string(facts.height) +
                            "\n");
    EXPECT_EQ(
        PhotoFactsLine(facts),
        "Canon_40D.jpg   2008-05-30 15:56:01.000   0.00625s   f/7.1   ISO 100   135mm   100 x 68");
}

TEST(PhotoFacts, UprightSizeAndMissingValues) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    PhotoFacts facts;
    ASSERT_TRUE(ReadPhotoFacts((corpus + "/orientation/landscape_6.jpg").c_str(), true, &facts));
    PhotoFacts stored;
    ASSERT_TRUE(ReadPhotoFacts((corpus + "/orientation/landscape_6.jpg").c_str(), false, &stored));
    // Passing true gives the size as displayed: orientation 6 is a quarter turn, so width and
    // height change places against the stored size.
    EXPECT_EQ(facts.width, stored.height);
    EXPECT_EQ(facts.height, stored.width);
    EXPECT_EQ(PhotoFactsLine(facts).find("f/"), std::string::npos);
    PhotoFacts none;
    EXPECT_FALSE(ReadPhotoFacts((ScratchDir("facts") + "/absent.jpg").c_str(), true, &none));
    // A failed read still leaves the file name in the facts, and the line shows it without gaps
    // for the missing values.
    EXPECT_EQ(PhotoFactsLine(none), "absent.jpg");
}
