// The thumbnails of the thumbnail view: which source is taken (the EXIF
// thumbnail or the eighth-size decode) and why not, and the upright pictures
// against references made by djpeg, exiftool and ImageMagick at the cell size.
#include "metadata/thumbnail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/preview_decoder.h"
#include "support/transform_fixtures.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// ImageMagick's name of the orientation that -auto-orient undoes.
const char* const kOrientNames[9] = {"TopLeft",     "TopLeft",     "TopRight",
                                     "BottomRight", "BottomLeft",  "LeftTop",
                                     "RightTop",    "RightBottom", "LeftBottom"};

// The reference: the JPEG decoded by djpeg (at 1/divisor), scaled into the
// cell by ImageMagick's box filter and turned by its orientation.
bool ReferenceThumbnail(const std::string& jpeg, int divisor, int width, int height,
                        int orientation, Picture* picture) {
    static const std::string folder = Scratch("thumbnail-reference");
    static int sequence = 0;
    std::string base = folder + "/" + std::to_string(sequence++);
    int before_w = orientation >= 5 ? height : width;
    int before_h = orientation >= 5 ? width : height;
    std::string command =
        "djpeg -scale 1/" + std::to_string(divisor) + " -pnm " + ShellQuote(jpeg) +
        " | convert - -colorspace sRGB -type TrueColor -scale " + std::to_string(before_w) + "x" +
        std::to_string(before_h) + "! -orient " + kOrientNames[orientation] +
        " -auto-orient ppm:" + ShellQuote(base + ".ppm");
    if (Shell(command + " 2>/dev/null") != 0) return false;
    return ParsePnm(ReadBytes(base + ".ppm"), picture);
}

// Mean and largest difference of the samples of the thumbnail (blue-green-red
// rows) against a red-green-blue reference of the same size.
void Difference(const Thumbnail& thumbnail, const Picture& reference, double* mean, int* largest) {
    int64_t total = 0;
    *largest = 0;
    for (int y = 0; y < thumbnail.height; ++y) {
        for (int x = 0; x < thumbnail.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                int ours =
                    thumbnail.pixels[static_cast<size_t>(thumbnail.stride * y + 3 * x + 2 - c)];
                int theirs =
                    reference.pixels[static_cast<size_t>((y * reference.width + x) * 3 + c)];
                int d = std::abs(ours - theirs);
                total += d;
                if (d > *largest) *largest = d;
            }
        }
    }
    *mean = static_cast<double>(total) / (3.0 * thumbnail.width * thumbnail.height);
}

// The EXIF thumbnail of a file, extracted by exiftool into the scratch folder.
std::string ExtractThumbnail(const std::string& jpeg) {
    static const std::string folder = Scratch("thumbnail-exif");
    static int sequence = 0;
    std::string out = folder + "/" + std::to_string(sequence++) + ".jpg";
    if (Shell("exiftool -b -ThumbnailImage " + ShellQuote(jpeg) + " > " + ShellQuote(out)) != 0)
        return "";
    return out;
}

// Checks one photo's thumbnail against the reference from its source.
void ExpectLikeReference(const std::string& path, int cell) {
    SCOPED_TRACE(path + " in a cell of " + std::to_string(cell));
    Thumbnail thumbnail;
    ASSERT_EQ(MakeThumbnail(path.c_str(), cell, true, &thumbnail), ThumbnailStatus::Made);
    ASSERT_GT(thumbnail.width, 0);
    EXPECT_LE(std::max(thumbnail.width, thumbnail.height), cell);
    // Upright: the turned sides of the photo, fitted.
    bool turned = thumbnail.orientation >= 5;
    int upright_w = turned ? thumbnail.photo_height : thumbnail.photo_width;
    int upright_h = turned ? thumbnail.photo_width : thumbnail.photo_height;
    EXPECT_EQ(thumbnail.width >= thumbnail.height, upright_w >= upright_h);
    std::string source = path;
    int divisor = ChoosePreviewDivisor(thumbnail.photo_width, thumbnail.photo_height, cell, cell);
    if (thumbnail.from_exif) {
        source = ExtractThumbnail(path);
        divisor = 1;
    }
    Picture reference;
    ASSERT_TRUE(ReferenceThumbnail(source, divisor, thumbnail.width, thumbnail.height,
                                   thumbnail.orientation, &reference));
    ASSERT_EQ(reference.width, thumbnail.width);
    ASSERT_EQ(reference.height, thumbnail.height);
    double mean = 0;
    int largest = 0;
    Difference(thumbnail, reference, &mean, &largest);
    EXPECT_LT(mean, 2.5) << "largest " << largest;
}

std::vector<std::string> CorpusPhotos(const std::string& folder) {
    std::vector<std::string> photos;
    std::string corpus = CorpusDir();
    if (corpus.empty() || !fs::is_directory(corpus + "/" + folder)) return photos;
    for (const auto& entry : fs::directory_iterator(corpus + "/" + folder)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg")
            photos.push_back(entry.path().string());
    }
    std::sort(photos.begin(), photos.end());
    return photos;
}

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// A photo of width x height encoded by cjpeg with an EXIF block that holds
// the given thumbnail (none when thumbnail is empty) and orientation.
std::string PhotoWithThumbnail(const std::string& folder, const std::string& name, int width,
                               int height, const std::string& thumbnail, int orientation) {
    std::string photo = MakeJpeg(folder, name, width, height, "-quality 85");
    std::string tags = "-n -Orientation=" + std::to_string(orientation);
    if (!thumbnail.empty()) tags += " " + ShellQuote("-ThumbnailImage<=" + thumbnail);
    Shell("exiftool -q -overwrite_original " + tags + " " + ShellQuote(photo));
    return photo;
}

// A flat red thumbnail of width x height encoded with the cjpeg options.
std::string RedThumbnail(const std::string& folder, const std::string& name, int width, int height,
                         const std::string& options) {
    std::string ppm = folder + "/thumb-" + name + ".ppm";
    std::string jpeg = folder + "/thumb-" + name + ".jpg";
    Shell("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " xc:red " +
          ShellQuote("ppm:" + ppm) + " && cjpeg " + options + " -outfile " + ShellQuote(jpeg) +
          " " + ShellQuote(ppm));
    return jpeg;
}

}  // namespace

TEST(ThumbnailChoice, ExifThumbnailFitsByLongerSideAndAspect) {
    struct Case {
        int thumb_w, thumb_h, photo_w, photo_h, cell;
        ThumbnailRefusal refusal;
    } cases[] = {
        {160, 120, 4000, 3000, 160, ThumbnailRefusal::None},
        {120, 160, 3000, 4000, 160, ThumbnailRefusal::None},         // portrait
        {120, 90, 4000, 3000, 160, ThumbnailRefusal::None},          // exactly 3/4 of the cell
        {119, 89, 4000, 3000, 160, ThumbnailRefusal::TooSmall},      // just below
        {160, 120, 6000, 4000, 160, ThumbnailRefusal::WrongAspect},  // 3:2 padded to 4:3
        {160, 107, 6000, 4000, 160, ThumbnailRefusal::None},         // 1.495 against 1.5
        {160, 104, 6000, 4000, 160, ThumbnailRefusal::WrongAspect},  // 1.538: 2.6 % off
        {160, 120, 3000, 4000, 160, ThumbnailRefusal::WrongAspect},  // turned against the photo
        {160, 120, 4000, 3000, 256, ThumbnailRefusal::TooSmall},     // the large cell
        {0, 120, 4000, 3000, 160, ThumbnailRefusal::Damaged},
    };
    for (const Case& c : cases) {
        ThumbnailRefusal refusal = ThumbnailRefusal::Damaged;
        bool fits = ExifThumbnailFits(c.thumb_w, c.thumb_h, c.photo_w, c.photo_h, c.cell, &refusal);
        EXPECT_EQ(refusal, c.refusal)
            << c.thumb_w << "x" << c.thumb_h << " for " << c.photo_w << "x" << c.photo_h;
        EXPECT_EQ(fits, c.refusal == ThumbnailRefusal::None);
    }
}

// Each made thumbnail takes the red EXIF thumbnail or refuses it for its
// reason and shows the decoded photo instead, upright either way.
TEST(ThumbnailChoice, RefusalsOfMadeThumbnails) {
    ASSERT_TRUE(HaveCommand("exiftool") && HaveCommand("cjpeg") && HaveCommand("convert"));
    std::string folder = Scratch("thumbnail-choice");
    std::string good = RedThumbnail(folder, "good", 160, 120, "-quality 90");
    std::string padded_aspect = RedThumbnail(folder, "wide", 160, 107, "-quality 90");
    std::string small = RedThumbnail(folder, "small", 100, 75, "-quality 90");
    std::string progressive = RedThumbnail(folder, "progressive", 160, 120, "-progressive");
    // A thumbnail whose scan is cut to a third, ended by an end-of-image marker,
    // and one cut without it.
    std::vector<uint8_t> bytes = ReadBytes(RedThumbnail(folder, "whole", 160, 120, "-quality 100"));
    std::vector<uint8_t> cut(bytes.begin(),
                             bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 2 / 3));
    std::vector<uint8_t> cut_open = cut;
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    WriteBytes(folder + "/thumb-cut.jpg", cut);
    WriteBytes(folder + "/thumb-cut-open.jpg", cut_open);
    struct Case {
        const char* name;
        int width, height;
        std::string thumbnail;
        int orientation;
        int cell;
        ThumbnailRefusal refusal;
    } cases[] = {
        {"four-three", 1200, 900, good, 1, 160, ThumbnailRefusal::None},
        {"turned", 1200, 900, good, 6, 160, ThumbnailRefusal::None},
        {"three-two-close", 1200, 800, padded_aspect, 8, 160, ThumbnailRefusal::None},
        {"three-two", 1200, 800, good, 1, 160, ThumbnailRefusal::WrongAspect},
        {"small", 1200, 900, small, 1, 160, ThumbnailRefusal::TooSmall},
        {"small-in-small-cell", 1200, 900, small, 3, 96, ThumbnailRefusal::None},
        {"progressive", 1200, 900, progressive, 1, 160, ThumbnailRefusal::NotBaseline},
        {"cut", 1200, 900, folder + "/thumb-cut.jpg", 1, 160, ThumbnailRefusal::Damaged},
        {"cut-open", 1200, 900, folder + "/thumb-cut-open.jpg", 1, 160, ThumbnailRefusal::Damaged},
        {"none", 1200, 900, "", 6, 160, ThumbnailRefusal::Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string photo =
            PhotoWithThumbnail(folder, c.name, c.width, c.height, c.thumbnail, c.orientation);
        Thumbnail thumbnail;
        ASSERT_EQ(MakeThumbnail(photo.c_str(), c.cell, true, &thumbnail), ThumbnailStatus::Made);
        EXPECT_EQ(thumbnail.refusal, c.refusal);
        EXPECT_EQ(thumbnail.from_exif, c.refusal == ThumbnailRefusal::None);
        EXPECT_EQ(thumbnail.orientation, c.orientation);
        int longer = std::max(thumbnail.width, thumbnail.height);
        EXPECT_EQ(longer, c.cell);
        EXPECT_EQ(thumbnail.width < thumbnail.height, c.orientation >= 5);
        // The centre pixel: red from the EXIF thumbnail, the photo's otherwise.
        const uint8_t* centre = thumbnail.pixels.data() +
                                thumbnail.stride * (thumbnail.height / 2) +
                                3 * (thumbnail.width / 2);
        bool red = centre[2] > 200 && centre[1] < 60 && centre[0] < 60;
        EXPECT_EQ(red, thumbnail.from_exif);
        ExpectLikeReference(photo, c.cell);
    }
}

// Every real camera file and every orientation sample, upright, against the
// reference from the source that was chosen.
TEST(Thumbnail, CorpusPhotosUprightAgainstReferences) {
    std::vector<std::string> photos = CorpusPhotos("cameras");
    std::vector<std::string> turned = CorpusPhotos("orientation");
    photos.insert(photos.end(), turned.begin(), turned.end());
    if (photos.empty()) {
        if (UnderCi()) FAIL() << "no corpus";
        GTEST_SKIP() << "no corpus";
    }
    ASSERT_TRUE(HaveCommand("djpeg") && HaveCommand("exiftool") && HaveCommand("convert"));
    for (const std::string& photo : photos) {
        Thumbnail probe;
        // The corpus holds damaged files on purpose; they must fail cleanly.
        ThumbnailStatus status = MakeThumbnail(photo.c_str(), 160, true, &probe);
        if (status != ThumbnailStatus::Made) {
            EXPECT_TRUE(status == ThumbnailStatus::Damaged || status == ThumbnailStatus::NotHandled)
                << photo;
            EXPECT_TRUE(probe.pixels.empty());
            continue;
        }
        for (int cell : {96, 160, 256}) {
            // A damaged photo may still show its EXIF thumbnail in the cells it suits.
            Thumbnail in_cell;
            if (MakeThumbnail(photo.c_str(), cell, true, &in_cell) == ThumbnailStatus::Made)
                ExpectLikeReference(photo, cell);
            else
                EXPECT_TRUE(probe.from_exif) << photo;
        }
    }
}

// Camera-size photos take the eighth-size decode, upright for each orientation.
TEST(Thumbnail, CameraSizePhotosFromTheEighthDecode) {
    ASSERT_TRUE(HaveCommand("djpeg") && HaveCommand("exiftool") && HaveCommand("convert"));
    std::string folder = Scratch("thumbnail-camera");
    for (int orientation : {1, 3, 6, 8}) {
        std::string photo = PhotoWithThumbnail(folder, "camera-" + std::to_string(orientation),
                                               3000, 2000, "", orientation);
        Thumbnail thumbnail;
        ASSERT_EQ(MakeThumbnail(photo.c_str(), 160, true, &thumbnail), ThumbnailStatus::Made);
        EXPECT_FALSE(thumbnail.from_exif);
        EXPECT_EQ(thumbnail.width, orientation >= 5 ? 107 : 160);
        ExpectLikeReference(photo, 160);
        // Not turned when asked so: the stored sides.
        Thumbnail stored;
        ASSERT_EQ(MakeThumbnail(photo.c_str(), 160, false, &stored), ThumbnailStatus::Made);
        EXPECT_EQ(stored.width, 160);
        EXPECT_EQ(stored.height, 107);
    }
}

// Files that are no photo or are cut short give an error and no picture.
TEST(Thumbnail, BadFilesFailCleanly) {
    std::string folder = Scratch("thumbnail-bad");
    std::string photo = MakeJpeg(folder, "photo", 640, 480, "-quality 85");
    std::vector<uint8_t> bytes = ReadBytes(photo);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ThumbnailStatus status;
    } cases[] = {
        {"empty", {}, ThumbnailStatus::Damaged},
        {"text", {'h', 'e', 'l', 'l', 'o'}, ThumbnailStatus::Damaged},
        {"head-only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300),
         ThumbnailStatus::Damaged},
        {"cut-scan",
         std::vector<uint8_t>(bytes.begin(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)),
         ThumbnailStatus::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder + "/" + c.name + ".jpg";
        WriteBytes(path, c.bytes);
        Thumbnail thumbnail;
        EXPECT_EQ(MakeThumbnail(path.c_str(), 160, true, &thumbnail), c.status);
        EXPECT_TRUE(thumbnail.pixels.empty());
    }
    Thumbnail missing;
    EXPECT_EQ(MakeThumbnail((folder + "/absent.jpg").c_str(), 160, true, &missing),
              ThumbnailStatus::CannotOpen);
    std::string progressive = MakeJpeg(folder, "progressive", 640, 480, "-progressive");
    EXPECT_EQ(MakeThumbnail(progressive.c_str(), 160, true, &missing), ThumbnailStatus::NotHandled);
}
