// vistarium-cli thumbnail: the pictures of the engine as PPM files, several
// pairs in one run, usage errors, and a failure that leaves an existing
// output as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/thumbnail.h"
#include "support/transform_fixtures.h"
#include "support/shell_run.h"

namespace {

ShellRun Cli(const std::string& arguments) {
    return RunShell(std::string(VISTARIUM_CLI) + " thumbnail " + arguments, ErrorOutput::Merged);
}

}  // namespace

TEST(CliThumbnail, WritesTheEnginesPicturesForSeveralPairs) {
    std::string folder = Scratch("cli-thumbnail");
    std::string wide = MakeJpeg(folder, "wide", 1200, 800, "-quality 85");
    std::string tall = MakeJpeg(folder, "tall", 600, 900, "-quality 85", 9);
    ShellRun run =
        Cli("--size 96 --verbose " + ShellQuote(wide) + " " + ShellQuote(folder + "/a.ppm") + " " +
            ShellQuote(tall) + " " + ShellQuote(folder + "/b.ppm"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("wide.jpg\tdecode\tabsent\n"), std::string::npos) << run.out;
    for (const auto& [photo, out] :
         {std::pair{wide, folder + "/a.ppm"}, std::pair{tall, folder + "/b.ppm"}}) {
        Thumbnail thumbnail;
        ASSERT_EQ(MakeThumbnail(photo.c_str(), 96, true, &thumbnail), ThumbnailStatus::Made);
        Picture picture;
        ASSERT_TRUE(ParsePnm(ReadBytes(out), &picture));
        ASSERT_EQ(picture.width, thumbnail.width);
        ASSERT_EQ(picture.height, thumbnail.height);
        ASSERT_EQ(picture.channels, 3);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* bgr =
                    &thumbnail.pixels[static_cast<size_t>(thumbnail.stride * y + 3 * x)];
                const uint8_t* rgb =
                    &picture.pixels[static_cast<size_t>((y * picture.width + x) * 3)];
                ASSERT_TRUE(rgb[0] == bgr[2] && rgb[1] == bgr[1] && rgb[2] == bgr[0])
                    << x << "," << y;
            }
        }
    }
    // The tall photo fitted into the cell: 64 x 96, the header and the samples only.
    EXPECT_EQ(ReadBytes(folder + "/b.ppm").size(),
              std::string("P6\n64 96\n255\n").size() + 64 * 96 * 3);
}

TEST(CliThumbnail, FailuresAndUsage) {
    std::string folder = Scratch("cli-thumbnail-bad");
    std::string photo = MakeJpeg(folder, "photo", 640, 480, "-quality 85");
    std::vector<uint8_t> bytes = ReadBytes(photo);
    WriteBytes(folder + "/cut.jpg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200));
    WriteBytes(folder + "/out.ppm", {'o', 'l', 'd'});
    // A damaged photo fails with its reason and leaves the output as it was;
    // the good pair beside it is still made.
    ShellRun run = Cli(ShellQuote(folder + "/cut.jpg") + " " + ShellQuote(folder + "/out.ppm") +
                       " " + ShellQuote(photo) + " " + ShellQuote(folder + "/good.ppm"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("cut.jpg: damaged"), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes(folder + "/out.ppm"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(ReadBytes(folder + "/good.ppm").empty());
    // An output in a folder that does not exist.
    run = Cli(ShellQuote(photo) + " " + ShellQuote(folder + "/none/out.ppm"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("cannot write"), std::string::npos) << run.out;
    for (const char* usage :
         {"", "one.jpg", "a.jpg b.ppm c.jpg", "--size 8 a.jpg b.ppm", "--size x a.jpg b.ppm",
          "--size 2000 a.jpg b.ppm", "--frobnicate a.jpg b.ppm"}) {
        EXPECT_EQ(Cli(usage).status, 2) << usage;
    }
}
