// Turning photos as they are shown: the composed transforms of the eight EXIF
// orientations against ImageMagick's -auto-orient of djpeg's pixels, the
// rewritten EXIF block read back by exiftool, the turned thumbnail, other
// segments kept byte for byte, MPF second images, and the edge choices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codec/orientation.h"
#include "metadata/exif_orientation.h"
#include "metadata/mpf_index.h"
#include "metadata/photo_transform.h"
#include "support/exiftool_json.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"
#include "support/transform_fixtures.h"

namespace {

// The outside programs the tests measure against: djpeg and convert make the reference pixels,
// exiftool reads the metadata back. It stands at the start of a test, before any file is made.
#define REQUIRE_ORIENT_PEERS()                                                          \
    if (!HaveCommand("djpeg") || !HaveCommand("convert") || !HaveCommand("exiftool") || \
        !HaveCommand("cjpeg")) {                                                        \
        MISSING_TOOL("djpeg, cjpeg, convert or exiftool");                              \
    }

// A macro and not a function because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would run on.
#define REQUIRE_CORPUS()                                         \
    if (CorpusDir().empty()) {                                   \
        GTEST_SKIP() << "corpus folder ../shared/corpus absent"; \
    }

// Owns one JpegFile for a scope and destroys it on every way out, so whatever is needed from the
// file has to be read before the holder ends.
struct FileHolder {
    JpegFile* file = CreateJpegFile();
    ~FileHolder() { DestroyJpegFile(file); }
};

// Runs TransformPhoto with its first option on, which counts the stored orientation in and leaves
// the tag at 1. Tests of the plain transform call TransformPhoto themselves with false there. The
// error code is copied out while the holder still keeps the file alive.
PhotoResult Turn(const std::string& in, const std::string& out, TransformFlags operation,
                 EdgeBlocks edges, int* error = nullptr) {
    FileHolder holder;
    PhotoResult result =
        TransformPhoto(holder.file, in.c_str(), out.c_str(), operation, {true, edges});
    if (error) *error = holder.file->error;
    return result;
}

// The pixels of the picture turned by ImageMagick: -orient names the stored
// orientation, -auto-orient turns it upright, then the operation (grey
// pictures stay grey).
bool Reference(const std::string& source, int orientation, const char* operation,
               Picture* picture) {
    // Indexed by the EXIF value itself: 6 gives RightTop. Entry 0 is a filler that repeats
    // TopLeft, so callers need not subtract 1.
    static const char* const kNames[] = {"TopLeft",     "TopLeft",     "TopRight",
                                         "BottomRight", "BottomLeft",  "LeftTop",
                                         "RightTop",    "RightBottom", "LeftBottom"};
    // In a folder of this process: the source may be a file of the shared
    // corpus, which other test runs read at the same time.
    static const std::string dir = ScratchDir("photo-transform-reference");
    std::string ppm = dir + "/reference.ppm";
    std::string turned = dir + "/turned.pnm";
    // djpeg writes the pixels as they are stored and a PNM file has no orientation, which is why
    // the convert command below has to name it. With -pnm a grey JPEG becomes a one-channel file,
    // so the channel count matches that of our decoded output.
    if (Shell("djpeg -pnm -outfile " + ShellQuote(ppm) + " " + ShellQuote(source)) != 0)
        return false;
    // convert applies its options from left to right, so the operation acts on the picture already
    // turned upright, as it does in TransformPhoto.
    std::string command = "convert " + ShellQuote(ppm) + " -orient " + kNames[orientation] +
                          " -auto-orient " + operation + " " + ShellQuote(turned);
    if (Shell(command) != 0) return false;
    // The bytes are taken into memory before both files are removed; their names are the same in
    // each call.
    std::vector<uint8_t> bytes = ReadBytes(turned);
    std::remove(ppm.c_str());
    std::remove(turned.c_str());
    return ParsePnm(bytes, picture);
}

// Mean and largest difference between the output and the reference area that
// starts at (dx, dy) of the larger of the two; the other area is the former
// padding (keep) or what was trimmed away.
void Difference(const Picture& ours, const Picture& reference, double* mean, int* largest) {
    int width = std::min(ours.width, reference.width);
    int height = std::min(ours.height, reference.height);
    // On each axis at least one of the two offsets is 0. Mirroring 450 rows top to bottom shows
    // why the shared area starts at the offset: kept as 456 rows, ours has 6 rows of former
    // padding on top (oy = 6); trimmed to 448, the reference has 2 extra rows on top (ry = 2).
    // Equal sizes give no offset.
    int ox = ours.width - width, oy = ours.height - height;
    int rx = reference.width - width, ry = reference.height - height;
    long long sum = 0;
    *largest = 0;
    // The channel count of our picture is used to index both, so the two must have the same number
    // of channels.
    int c = ours.channels;
    for (int y = 0; y < height; ++y) {
        // x counts samples and not pixels, so a colour row of 600 pixels takes 1800 steps; the
        // mean below is per sample as well.
        for (int x = 0; x < width * c; ++x) {
            int a = ours.pixels[(static_cast<size_t>(y + oy) * ours.width + ox) * c + x];
            int b = reference.pixels[(static_cast<size_t>(y + ry) * reference.width + rx) * c + x];
            int d = std::abs(a - b);
            sum += d;
            *largest = std::max(*largest, d);
        }
    }
    *mean = static_cast<double>(sum) / (static_cast<double>(width) * height * c);
}

// Three times -s prints the bare value and -n keeps it numeric, so orientation 6 reads "6" and not
// a phrase. The line end is stripped for exact comparison. A tag that is absent gives an empty
// string.
std::string ExifValue(const std::string& path, const std::string& tag) {
    std::string value =
        RunShell("exiftool -s -s -s -n -" + tag + " " + ShellQuote(path), ErrorOutput::Dropped).out;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

// What exiftool prints for the options over many files in one run (their
// paths listed in a file beside the first).
std::string ExiftoolOver(const std::vector<std::string>& paths, const std::string& options) {
    // exiftool's -@ reads one argument per line, so the paths go in unquoted and a long list does
    // not meet the command line's limit. The list is named after the first path, so the vector
    // must not be empty.
    std::string list = paths.front() + ".list";
    std::string text;
    for (const std::string& path : paths) text += path + "\n";
    WriteTestFile(list, text);
    std::string out =
        RunShell("exiftool " + options + " -@ " + ShellQuote(list), ErrorOutput::Dropped).out;
    std::remove(list.c_str());
    return out;
}

// Tag values of exiftool's JSON: file path -> tag name (with its group
// before it when asked, "MPImage2:MPImageLength") -> value.
std::map<std::string, std::map<std::string, std::string>> JsonValues(const std::string& json,
                                                                     bool with_group) {
    std::vector<ExiftoolFile> files;
    std::map<std::string, std::map<std::string, std::string>> values;
    // When the JSON cannot be parsed the map stays empty; a later lookup then yields an empty
    // string and the caller's comparison fails. A key that comes twice in one file keeps its last
    // value.
    if (ParseExiftoolJson(json, &files)) {
        for (const ExiftoolFile& file : files)
            for (const ExiftoolTag& tag : file.tags)
                values[file.source][with_group ? tag.group + ":" + tag.name : tag.name] = tag.value;
    }
    return values;
}

// Tag values of many files in one exiftool run: file path -> tag name -> value.
std::map<std::string, std::map<std::string, std::string>> ExifValues(
    const std::vector<std::string>& paths, const std::string& tags) {
    // The group is dropped from the key, so two tags of the same name in different groups share
    // one entry. Where that matters, as with IFD0 and IFD1, GroupValues below is used.
    return JsonValues(ExiftoolOver(paths, "-j -n -D -G1 " + tags), false);
}

// One turn told in two languages: the flags go to the engine and `magick` to convert, so both must
// mean the same turn. The name goes into labels and output file names, where the tests also use it
// to choose a subset.
struct Operation {
    const char* name;
    TransformFlags flags;
    const char* magick;
};

const Operation kOperations[] = {
    {"upright", kUprightOnly, ""},
    {"mirror-x", kMirrorX, "-flop"},
    {"mirror-y", kMirrorY, "-flip"},
    {"rotate-right", kRotateRight, "-rotate 90"},
    {"rotate-180", kRotateHalf, "-rotate 180"},
    {"rotate-left", kRotateLeft, "-rotate 270"},
};

TEST(PhotoTransform, FlagAlgebra) {
    // Each orientation's turn composed with the turn back is no turn.
    const TransformFlags back[] = {{},          {},
                                   kMirrorX,    kRotateHalf,
                                   kMirrorY,    {false, false, true},
                                   kRotateLeft, {true, true, true},
                                   kRotateRight};
    // back[] is indexed by the orientation, with entry 0 as filler. Orientation 6 is made upright
    // by a right turn, so its entry is the left turn; 5 is undone by the transpose itself.
    for (int value = 1; value <= 8; ++value) {
        EXPECT_TRUE(IsIdentity(ComposeFlags(UprightFlags(value), back[value]))) << value;
    }
    struct Case {
        TransformFlags first, second, both;
    };
    // Order counts, as the last two cases show. The square "ab" / "cd" mirrored and then turned
    // right is "db" / "ca", with all three flags set; turned right first and then mirrored it is
    // "ac" / "bd", the plain transpose.
    const Case cases[] = {
        {kRotateRight, kRotateRight, kRotateHalf},
        {kRotateRight, kRotateLeft, {}},
        {kRotateHalf, kRotateRight, kRotateLeft},
        {kMirrorX, kMirrorY, kRotateHalf},
        {kMirrorX, kRotateRight, {true, true, true}},
        {kRotateRight, kMirrorX, {false, false, true}},
    };
    for (const Case& c : cases) {
        TransformFlags both = ComposeFlags(c.first, c.second);
        EXPECT_EQ(both.mirror_x, c.both.mirror_x);
        EXPECT_EQ(both.mirror_y, c.both.mirror_y);
        EXPECT_EQ(both.transpose, c.both.transpose);
    }
    // EXIF orientations run from 1 to 8; the values on either side of that range count as upright
    // and ask for no turn.
    EXPECT_TRUE(IsIdentity(UprightFlags(0)));
    EXPECT_TRUE(IsIdentity(UprightFlags(9)));
}

TEST(PhotoTransform, TransformPixelsTurnsARightAngle) {
    // 3 x 2 pixels, one byte each: rows "abc" / "def" turned right give "da" / "eb" / "fc".
    const uint8_t pixels[] = {'a', 'b', 'c', 0, 'd', 'e', 'f', 0};
    // Rows take a multiple of 4 bytes on both sides: the 3-byte source rows have one byte of
    // padding and the 2-byte turned rows have two, which makes 3 rows x 4 = 12 bytes.
    int32_t width = 0, height = 0;
    uint8_t* turned = TransformPixels(pixels, 3, 2, 1, kRotateRight, &width, &height);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);
    // The explicit length of 12 is needed because the padding holds zero bytes, at which a string
    // built from a plain literal would end. The padding is part of the comparison, so it must come
    // out as zeros.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(turned), 12),
              std::string("da\0\0eb\0\0fc\0\0", 12));
    // The buffer belongs to the caller and is released with free, not delete.
    std::free(turned);
}

// Every orientation of the corpus with each operation: the pixels equal the
// reference on the area both share and Orientation reads 1.
TEST(PhotoTransform, EightOrientationsTimesSixOperationsMatchAutoOrient) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-orientations");
    std::map<std::string, Picture> references;
    std::vector<std::string> turned;
    for (const char* kind : {"landscape", "portrait"}) {
        for (int value = 1; value <= 8; ++value) {
            std::string source =
                CorpusDir() + "/orientation/" + kind + "_" + std::to_string(value) + ".jpg";
            for (const Operation& op : kOperations) {
                for (EdgeBlocks edges : {EdgeBlocks::Trim, EdgeBlocks::Keep}) {
                    // The portrait set and keep run over the quarter turns only.
                    bool quarter = std::strcmp(op.name, "rotate-right") == 0 ||
                                   std::strcmp(op.name, "upright") == 0;
                    if ((std::strcmp(kind, "portrait") == 0 || edges == EdgeBlocks::Keep) &&
                        !quarter)
                        continue;
                    bool trim = edges == EdgeBlocks::Trim;
                    std::string label = std::string(kind) + " " + std::to_string(value) + " " +
                                        op.name + (trim ? " trim" : " keep");
                    std::string out = dir + "/" + kind + std::to_string(value) + op.name +
                                      (trim ? "-trim" : "-keep") + ".jpg";
                    PhotoResult result = Turn(source, out, op.flags, edges);
                    // The one pair with nothing to do: an upright photo and no operation. An
                    // operation on an upright photo, or any other orientation, has to report
                    // Turned.
                    bool unchanged = value == 1 && IsIdentity(op.flags);
                    ASSERT_EQ(result, unchanged ? PhotoResult::Upright : PhotoResult::Turned)
                        << label;
                    if (!unchanged) turned.push_back(out);
                    Picture ours;
                    ASSERT_TRUE(Decode(out, &ours)) << label;
                    // Trim and keep are measured against the same reference, so the key leaves the
                    // edge choice out and ImageMagick runs once for each source and operation.
                    std::string key = source + op.name;
                    if (references.count(key) == 0) {
                        ASSERT_TRUE(Reference(source, value, op.magick, &references[key])) << label;
                    }
                    const Picture& reference = references[key];
                    // Trimmed never larger than the reference, kept never smaller; less than an MCU
                    // apart.
                    EXPECT_TRUE(trim ? ours.width <= reference.width
                                     : ours.width >= reference.width)
                        << label;
                    EXPECT_TRUE(trim ? ours.height <= reference.height
                                     : ours.height >= reference.height)
                        << label;
                    EXPECT_LT(std::abs(ours.width - reference.width), 16) << label;
                    EXPECT_LT(std::abs(ours.height - reference.height), 16) << label;
                    double mean = 0;
                    int largest = 0;
                    Difference(ours, reference, &mean, &largest);
                    // The turn moves coefficients and does not compress again, so what remains is
                    // the rounding of two decodings. A wrong turn or an area off by a pixel gives
                    // differences far above a mean of 1.
                    EXPECT_LT(mean, 1.0) << label;
                    EXPECT_LE(largest, 24) << label;
                }
            }
        }
    }
    // Read in one exiftool run after the loops. Outputs reported as Upright are not in the list,
    // since they are copies whose tag was not rewritten.
    auto values = ExifValues(turned, "-Orientation");
    for (const std::string& path : turned) EXPECT_EQ(values[path]["Orientation"], "1") << path;
}

// The thumbnail of an output, found through the rewritten entries.
std::vector<uint8_t> ThumbnailOf(const std::string& path) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    for (const Segment& segment : HeaderSegments(bytes)) {
        // segment.bytes starts at the marker: 2 bytes of marker, 2 of length, then "Exif" and two
        // zeros, so the TIFF block begins at 10. The size is tested first so that the later reads
        // stay inside a short segment.
        if (segment.code != 0xE1 || segment.bytes.size() < 10 ||
            std::memcmp(&segment.bytes[4], "Exif", 4) != 0)
            continue;
        ExifLayout layout;
        if (!ReadExifLayout(segment.bytes.data() + 10, segment.bytes.size() - 10, &layout))
            return {};
        // Offsets in the layout count from the start of the TIFF block, hence the 10 here as well.
        const uint8_t* thumb = segment.bytes.data() + 10 + layout.thumb_offset;
        return std::vector<uint8_t>(thumb, thumb + layout.thumb_length);
    }
    return {};
}

// A camera file given each orientation: Orientation 1, the EXIF dimensions
// equal the frame, and the thumbnail is turned the same way, its size
// exchanged when the turn transposes and its pixels matching.
TEST(PhotoTransform, ThumbnailAndDimensionsTurnedWithThePhoto) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-thumbnail");
    std::string camera = CorpusDir() + "/cameras/Canon_PowerShot_S40.jpg";
    std::string thumb = dir + "/thumb.jpg";
    // The camera's thumbnail is taken out once and serves as the source for each reference below.
    // Reference is told the photo's orientation for it, since the thumbnail has to take the same
    // turn as the photo.
    WriteBytes(thumb, ThumbnailOf(camera));
    Picture source_thumb;
    ASSERT_TRUE(Decode(thumb, &source_thumb));
    std::vector<std::string> copies;
    for (int value = 1; value <= 8; ++value) {
        copies.push_back(dir + "/o" + std::to_string(value) + ".jpg");
        WriteBytes(copies.back(), ReadBytes(camera));
        // The copies get their orientation in the tag alone; the pixels stay as the camera stored
        // them. That is enough here, since both the engine and the reference start from the tag's
        // value.
        ASSERT_EQ(Shell("exiftool -q -overwrite_original -n -Orientation=" + std::to_string(value) +
                        " " + ShellQuote(copies.back())),
                  0);
    }
    std::vector<std::string> outputs;
    for (int value = 1; value <= 8; ++value) {
        for (const Operation& op : kOperations) {
            if (value == 1 && IsIdentity(op.flags)) continue;
            // Value 1 goes through its five real operations; the values 2 to 8 go through upright,
            // rotate-right and mirror-x, which gives 5 + 7 x 3 = 26 outputs.
            if (value > 1 && !IsIdentity(op.flags) && std::strcmp(op.name, "rotate-right") != 0 &&
                std::strcmp(op.name, "mirror-x") != 0)
                continue;
            std::string label = std::to_string(value) + " " + op.name;
            std::string out = dir + "/o" + std::to_string(value) + op.name + ".jpg";
            ASSERT_EQ(Turn(copies[value - 1], out, op.flags, EdgeBlocks::Keep), PhotoResult::Turned)
                << label;
            outputs.push_back(out);
            std::string out_thumb = out + ".thumb.jpg";
            WriteBytes(out_thumb, ThumbnailOf(out));
            Picture ours, reference;
            ASSERT_TRUE(Decode(out_thumb, &ours)) << label;
            ASSERT_TRUE(Reference(thumb, value, op.magick, &reference)) << label;
            // The two turns are composed before asking about the exchange of width and height:
            // orientation 6 needs a right turn, and with rotate-right on top the sum is a half
            // turn that keeps the size.
            bool transposed = ComposeFlags(UprightFlags(value), op.flags).transpose;
            EXPECT_EQ(ours.width, transposed ? source_thumb.height : source_thumb.width) << label;
            EXPECT_EQ(ours.height, transposed ? source_thumb.width : source_thumb.height) << label;
            double mean = 0;
            int largest = 0;
            Difference(ours, reference, &mean, &largest);
            EXPECT_LT(mean, 1.0) << label;
        }
    }
    auto values =
        ExifValues(outputs,
                   "-Orientation -ExifImageWidth -ExifImageHeight -ImageWidth -ImageHeight "
                   "-ThumbnailLength");
    for (const std::string& out : outputs) {
        std::map<std::string, std::string>& tags = values[out];
        EXPECT_EQ(tags["Orientation"], "1") << out;
        // The EXIF dimensions are compared with the size of the output's own frame, not with the
        // camera's numbers: keeping the edge blocks can make the frame larger than the source.
        EXPECT_EQ(tags["ExifImageWidth"], tags["ImageWidth"]) << out;
        EXPECT_EQ(tags["ExifImageHeight"], tags["ImageHeight"]) << out;
        // The turned thumbnail is a new JPEG of a different length, so its length entry has to be
        // rewritten with it.
        EXPECT_EQ(tags["ThumbnailLength"], std::to_string(ThumbnailOf(out).size())) << out;
    }
}

// Inserts segments right after SOI.
std::vector<uint8_t> WithSegments(const std::vector<uint8_t>& jpeg,
                                  const std::vector<std::vector<uint8_t>>& segments) {
    // The first two bytes are the SOI marker, which must stay in front, so `jpeg` has to hold at
    // least those. The new segments come before the picture's own ones, its EXIF included.
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    for (const std::vector<uint8_t>& segment : segments)
        out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The length field is big-endian and counts its own two bytes but not the marker: an 18-byte
// comment gets 20, written 00 14. A payload may therefore have at most 65533 bytes. The bytes are
// added as single characters, so a zero among them does not end the string.
std::vector<uint8_t> MakeSegment(int code, const std::string& payload) {
    size_t length = payload.size() + 2;
    std::string bytes = std::string("\xFF") + static_cast<char>(code) +
                        static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + payload;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Gathers whole segments, marker and length included, in file order, so comparing two lists checks
// their order as well as their bytes.
std::vector<std::vector<uint8_t>> SegmentsOf(const std::vector<uint8_t>& data, int code) {
    std::vector<std::vector<uint8_t>> found;
    for (const Segment& segment : HeaderSegments(data)) {
        if (segment.code == code) found.push_back(segment.bytes);
    }
    return found;
}

TEST(PhotoTransform, XmpIccAndCommentKeptByteForByte) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-segments");
    std::vector<uint8_t> photo = ReadBytes(CorpusDir() + "/orientation/landscape_6.jpg");
    // The zero byte ends the XMP identifier and belongs to it. It is added as a character because
    // a literal's text would stop there.
    std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
                      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
    std::string icc_head = std::string("ICC_PROFILE") + '\0';
    // After the identifier come the chunk's number and the count of chunks, here 1 of 2 and in the
    // next segment 2 of 2. A reader joins the profile by these numbers, so both must survive with
    // their chunks.
    std::vector<uint8_t> first_chunk =
        MakeSegment(0xE2, icc_head + '\x01' + '\x02' + std::string(300, 'p'));
    std::vector<uint8_t> second_chunk =
        MakeSegment(0xE2, icc_head + '\x02' + '\x02' + std::string(120, 'q'));
    std::vector<uint8_t> comment = MakeSegment(0xFE, "Taken on the ridge");
    std::string source = dir + "/rich.jpg";
    // After the EXIF segment, so that the rewritten block moves them.
    std::vector<Segment> head = HeaderSegments(photo);
    // Rebuilds the header segment by segment and puts the four extras after the APP1. The two APP1
    // segments expected in the output rest on the photo having just one of its own.
    std::vector<uint8_t> rich(photo.begin(), photo.begin() + 2);
    for (const Segment& segment : head) {
        if (segment.code == 0xDA) break;
        rich.insert(rich.end(), segment.bytes.begin(), segment.bytes.end());
        if (segment.code == 0xE1) {
            for (const std::vector<uint8_t>& extra :
                 {MakeSegment(0xE1, xmp), first_chunk, second_chunk, comment})
                rich.insert(rich.end(), extra.begin(), extra.end());
        }
    }
    // Finds where the scan header starts: 2 bytes of SOI plus the sizes of the segments before it.
    // From there on the photo is copied as it is.
    size_t scan = 2;
    for (const Segment& segment : head) {
        if (segment.code == 0xDA) break;
        scan += segment.bytes.size();
    }
    rich.insert(rich.end(), photo.begin() + static_cast<std::ptrdiff_t>(scan), photo.end());
    WriteBytes(source, rich);
    std::string out = dir + "/rich-up.jpg";
    // Orientation 6 asks for a right turn, so together with kRotateLeft the pixels need no move at
    // all. The result is still Turned, because the tag has to change from 6 to 1.
    ASSERT_EQ(Turn(source, out, kRotateLeft, EdgeBlocks::Keep), PhotoResult::Turned);
    std::vector<uint8_t> turned = ReadBytes(out);
    std::vector<std::vector<uint8_t>> app1 = SegmentsOf(turned, 0xE1);
    ASSERT_EQ(app1.size(), 2u);
    EXPECT_EQ(app1[1], MakeSegment(0xE1, xmp));
    std::vector<std::vector<uint8_t>> app2 = SegmentsOf(turned, 0xE2);
    EXPECT_EQ(app2, SegmentsOf(rich, 0xE2));
    // The photo may bring APP2 segments of its own, which come earlier, so the two added chunks
    // are looked for at the end of the list.
    ASSERT_GE(app2.size(), 2u);
    EXPECT_EQ(app2[app2.size() - 2], first_chunk);
    EXPECT_EQ(app2.back(), second_chunk);
    std::vector<std::vector<uint8_t>> comments = SegmentsOf(turned, 0xFE);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0], comment);
    EXPECT_EQ(ExifValue(out, "Orientation"), "1");
}

// An MPF file: the photo, then a second JPEG image listed in its MP index.
std::vector<uint8_t> MakeMpfFile(const std::vector<uint8_t>& first,
                                 const std::vector<uint8_t>& second) {
    // MP header (little-endian TIFF) with the index IFD: version, count, entries.
    std::vector<uint8_t> mp = {'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0};
    // Writes the low byte first, as the "II" at the start of the block promises. put32 is built
    // from two of these, low half first, so 0x030000 becomes 00 00 03 00.
    auto put16 = [&](uint32_t v) {
        mp.push_back(static_cast<uint8_t>(v));
        mp.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // The image entries follow the directory: 8 bytes of header, 2 of entry count, three entries
    // of 12 and 4 for the next directory's offset put them at 50.
    uint32_t entries_at = 8 + 2 + 3 * 12 + 4;
    // Four bytes of value fit in the entry itself, so the version text stands in place of an
    // offset.
    put16(0xB000), put16(7), put32(4), mp.insert(mp.end(), {'0', '1', '0', '0'});
    put16(0xB001), put16(4), put32(1), put32(2);
    // Two images at 16 bytes each make 32 bytes, too many for the entry's value field, so it holds
    // their offset.
    put16(0xB002), put16(7), put32(32), put32(entries_at);
    put32(0);
    // Counted here while `mp` has its 50 bytes and the entries are still to come: 4 for marker and
    // length, 4 for "MPF" and its zero, 50, and 32 for the entries, 90 in all. Appending the
    // entries before this line would count them twice.
    size_t segment_size = 4 + 4 + mp.size() + 32;
    uint32_t first_size = static_cast<uint32_t>(first.size() + segment_size);
    // The header starts 8 bytes into the segment, which follows SOI.
    uint32_t second_offset = first_size - (2 + 8);
    // An entry is attributes, size, offset and two dependent-image numbers. The first image's
    // offset is 0 by the MPF rules, and its size includes this very segment. With a photo of 1000
    // bytes the size is 1090 and the second offset 1080, counted from byte 10 of the file.
    put32(0x030000), put32(first_size), put32(0), put32(0);
    put32(0x000000), put32(static_cast<uint32_t>(second.size())), put32(second_offset), put32(0);
    std::string payload = std::string("MPF") + '\0' + std::string(mp.begin(), mp.end());
    // The segment must go right after SOI, because the offset above was worked out for that place.
    std::vector<uint8_t> file = WithSegments(first, {MakeSegment(0xE2, payload)});
    file.insert(file.end(), second.begin(), second.end());
    return file;
}

TEST(PhotoTransform, MpfSecondImageTurnedAndIndexRewritten) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-mpf");
    // The width of 150 is not a multiple of the 8-pixel blocks and the height of 112 is. The
    // photo's right turn brings the bottom edge to the left, where a partial block would have to
    // go, and leaves the right edge at the bottom, where one may stay. So even with Trim the size
    // is the full 112 x 150.
    std::string second = MakeJpeg(dir, "gainmap", 150, 112, "-quality 85 -sample 1x1");
    std::string source = dir + "/mpf.jpg";
    WriteBytes(source, MakeMpfFile(ReadBytes(CorpusDir() + "/orientation/portrait_6.jpg"),
                                   ReadBytes(second)));
    // Checks the made file first: if exiftool does not find the second image here, the fixture is
    // at fault and not the transform.
    ASSERT_EQ(ExifValue(source, "MPImageLength"), std::to_string(ReadBytes(second).size()));
    std::string out = dir + "/mpf-up.jpg";
    ASSERT_EQ(Turn(source, out, kUprightOnly, EdgeBlocks::Trim), PhotoResult::Turned);
    std::string out_second = dir + "/second.jpg";
    ASSERT_EQ(Shell("exiftool -b -MPImage2 " + ShellQuote(out) + " > " + ShellQuote(out_second)),
              0);
    Picture ours, reference;
    ASSERT_TRUE(Decode(out_second, &ours));
    // The second image has no orientation of its own; the 6 is the photo's, which it must follow.
    ASSERT_TRUE(Reference(second, 6, "", &reference));
    EXPECT_EQ(ours.width, 112);
    EXPECT_EQ(ours.height, 150);
    double mean = 0;
    int largest = 0;
    Difference(ours, reference, &mean, &largest);
    EXPECT_LT(mean, 1.0);
    // The first image's entry covers the turned photo up to its EOI.
    std::vector<uint8_t> turned = ReadBytes(out);
    std::vector<uint8_t> second_bytes = ReadBytes(out_second);
    EXPECT_EQ(std::stoul(ExifValue(out, "MPImageLength")), second_bytes.size());
    // Adds up the segments from the end of SOI to get the file position of the MPF segment, since
    // the index counts its offsets from a point inside it.
    size_t mpf_at = 2;
    std::vector<uint8_t> mpf_segment;
    for (const Segment& segment : HeaderSegments(turned)) {
        if (segment.code == 0xE2 && std::memcmp(&segment.bytes[4], "MPF", 4) == 0) {
            mpf_segment = segment.bytes;
            break;
        }
        mpf_at += segment.bytes.size();
    }
    MpfIndex index;
    // Passes the segment without its marker and length, so the data begins with "MPF" and its zero
    // byte.
    ASSERT_TRUE(ReadMpfIndex(mpf_segment.data() + 4, mpf_segment.size() - 4, &index));
    ASSERT_EQ(index.images.size(), 2u);
    // exiftool reports the start from the beginning of the file.
    size_t start = std::stoul(ExifValue(out, "MPImageStart"));
    // The MP header lies 8 bytes into the segment, and the entry's offset counts from there. The
    // start exiftool reports must be that same place in the file.
    EXPECT_EQ(start, mpf_at + 8 + index.images[1].offset);
    ASSERT_LE(start + second_bytes.size(), turned.size());
    EXPECT_TRUE(std::equal(second_bytes.begin(), second_bytes.end(),
                           turned.begin() + static_cast<std::ptrdiff_t>(start)));
    // The file ends with the second image: no byte of the old one may be left behind it.
    EXPECT_EQ(turned.size(), start + second_bytes.size());
    // The first image's entry ends where the second image starts.
    EXPECT_EQ(index.images[0].size, start);
    Picture main_ours, main_reference;
    ASSERT_TRUE(Decode(out, &main_ours));
    ASSERT_TRUE(Reference(CorpusDir() + "/orientation/portrait_6.jpg", 6, "", &main_reference));
    Difference(main_ours, main_reference, &mean, &largest);
    EXPECT_LT(mean, 1.0);
}

// The plain transform (the window with "Show photos upright" off, the
// command line's plain verbs) turns the second image with the photo and
// makes the index point at it, also when the index's count says 0 beside a
// valid entry table.
TEST(PhotoTransform, MpfSecondImageFollowsThePlainTransform) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-mpf-plain");
    std::string second = MakeJpeg(dir, "gainmap", 150, 112, "-quality 85 -sample 1x1");
    std::string second_turned = dir + "/gainmap-turned.jpg";
    {
        // The expected pixels come from TransformJpeg on the second image by itself. The extra
        // scope closes the file before the result is decoded.
        JpegFilePtr file = MakeJpegFile();
        ASSERT_TRUE(TransformJpeg(file.get(), second.c_str(), second_turned.c_str(), kRotateRight));
    }
    Picture expected;
    ASSERT_TRUE(Decode(second_turned, &expected));
    std::vector<uint8_t> mpf =
        MakeMpfFile(ReadBytes(CorpusDir() + "/orientation/portrait_6.jpg"), ReadBytes(second));
    std::vector<uint8_t> count_zero = mpf;
    // The directory entry for the number of images as MakeMpfFile writes it: tag 0xB001, type 4,
    // count 1, value 2, low bytes first. Byte 8 is the value's low byte, so setting it to 0
    // changes the 2 to 0 and leaves the entry table alone.
    const uint8_t count_tag[] = {0x01, 0xB0, 4, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    auto at = std::search(count_zero.begin(), count_zero.end(), std::begin(count_tag),
                          std::end(count_tag));
    ASSERT_NE(at, count_zero.end());
    at[8] = 0;
    for (const auto& [name, bytes] :
         {std::pair{"count 2", mpf}, std::pair{"count 0", count_zero}}) {
        std::string source = dir + "/mpf.jpg";
        WriteBytes(source, bytes);
        std::string engine_out = dir + "/engine.jpg";
        std::string cli_out = dir + "/cli.jpg";
        JpegFilePtr file = MakeJpegFile();
        // With the first option false the stored orientation is not counted in, so the second
        // image turns right and no further, and the photo's tag is left alone.
        ASSERT_EQ(TransformPhoto(file.get(), source.c_str(), engine_out.c_str(), kRotateRight,
                                 {false, EdgeBlocks::Keep}),
                  PhotoResult::Turned)
            << name;
        // The command line gets the same path as input and output, so this also covers replacing a
        // file with its own turned version.
        ASSERT_EQ(Shell("cp " + ShellQuote(source) + " " + ShellQuote(cli_out) + " && " +
                        ShellQuote(VISTARIUM_CLI) + " transform rotate-right " +
                        ShellQuote(cli_out) + " " + ShellQuote(cli_out)),
                  0)
            << name;
        for (const std::string& out : {engine_out, cli_out}) {
            std::string out_second = dir + "/second.jpg";
            ASSERT_EQ(
                Shell("exiftool -b -MPImage2 " + ShellQuote(out) + " > " + ShellQuote(out_second)),
                0)
                << name;
            Picture ours;
            ASSERT_TRUE(Decode(out_second, &ours)) << name << " " << out;
            EXPECT_EQ(ours.width, expected.width) << name;
            EXPECT_EQ(ours.height, expected.height) << name;
            // Equal to the last pixel, not just close: both sides come from the same kind of turn
            // of the same image.
            EXPECT_TRUE(ours.pixels == expected.pixels) << name;
            // The photo's own metadata is left as it was.
            EXPECT_EQ(ExifValue(out, "Orientation"), ExifValue(source, "Orientation")) << name;
        }
    }
}

// Pictures with an axis shorter than one MCU keep their size under a trim,
// with jpegtran -trim's pixels: the partial blocks stay where they are along
// that axis.
TEST(PhotoTransform, TrimOfPicturesSmallerThanAnMcuKeepsTheirSizeAsJpegtran) {
    REQUIRE_ORIENT_PEERS();
    std::string dir = Scratch("photo-sub-mcu");
    const struct {
        const char* name;
        int width;
        int height;
        const char* options;
    } samples[] = {
        {"420-8x8", 8, 8, "-sample 2x2"},     {"420-8x40", 8, 40, "-sample 2x2"},
        {"420-40x12", 40, 12, "-sample 2x2"}, {"422-24x8", 24, 8, "-sample 2x1"},
        {"444-5x5", 5, 5, "-sample 1x1"},     {"grey-7x30", 7, 30, "-grayscale"},
    };
    // The sizes put one axis or both below the MCU. In 420-40x12 the MCU is 16 x 16: the width can
    // be trimmed from 40 to 32, but the height of 12 would become 0, so it has to stay as it is.
    for (const auto& sample : samples) {
        std::string source =
            MakeJpeg(dir, sample.name, sample.width, sample.height, sample.options);
        for (const NamedOperation& op : kNamedOperations) {
            std::string label = std::string(sample.name) + " " + op.name;
            std::string ours = dir + "/ours.jpg";
            std::string theirs = dir + "/theirs.jpg";
            JpegFilePtr file = MakeJpegFile();
            ASSERT_EQ(TransformPhoto(file.get(), source.c_str(), ours.c_str(), op.flags,
                                     {false, EdgeBlocks::Trim}),
                      PhotoResult::Turned)
                << label;
            // jpegtran's -trim is the measure for both size and pixels, and the pixels must be
            // equal, since neither program compresses again.
            ASSERT_EQ(Shell("jpegtran -trim " + std::string(op.jpegtran) + " -outfile " +
                            ShellQuote(theirs) + " " + ShellQuote(source)),
                      0);
            Picture a, b;
            ASSERT_TRUE(Decode(ours, &a)) << label;
            ASSERT_TRUE(Decode(theirs, &b)) << label;
            EXPECT_EQ(a.width, b.width) << label;
            EXPECT_EQ(a.height, b.height) << label;
            EXPECT_TRUE(a.pixels == b.pixels) << label;
            int32_t width = 0;
            int32_t height = 0;
            // Works out the MCU from the cjpeg options: 1x1 and grey give 8 x 8, 2x1 gives 16 x 8
            // and 2x2 gives 16 x 16. A new sample with another sampling needs its own case here.
            int32_t mcu_w = std::string(sample.options).find("1x1") != std::string::npos ||
                                    std::string(sample.options).find("gray") != std::string::npos
                                ? 8
                                : 16;
            int32_t mcu_h = std::string(sample.options).find("2x2") != std::string::npos ? 16 : 8;
            // TransformedSize foretells the size from numbers alone, without a file. It has to
            // agree with what the transform really wrote, small axes included.
            TransformedSize(sample.width, sample.height, mcu_w, mcu_h, op.flags, true, &width,
                            &height);
            EXPECT_EQ(width, b.width) << label;
            EXPECT_EQ(height, b.height) << label;
        }
    }
}

// A gain map whose own XMP states its size gets the turned size there; the
// photo's own XMP is not touched.
TEST(PhotoTransform, MpfGainMapXmpDimensionsFollowTheTurn) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-mpf-xmp");
    // Both 152 and 112 are multiples of 8, so no padding joins the frame and the turned size is
    // exactly 112 x 152.
    std::string map = MakeJpeg(dir, "gainmap", 152, 112, "-quality 85 -sample 1x1");
    // The size is stated in each of the forms to be rewritten: an attribute in double quotes, one
    // in single quotes, and the text of elements. A form that was missed would keep its old number
    // and fail below.
    std::string xmp =
        std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
        "xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:exif='http://ns.adobe.com/exif/1.0/' "
        "tiff:ImageWidth=\"152\" tiff:ImageLength='112'><exif:PixelXDimension>152"
        "</exif:PixelXDimension><exif:PixelYDimension>112</exif:PixelYDimension>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    std::vector<uint8_t> gain_map = WithSegments(ReadBytes(map), {MakeSegment(0xE1, xmp)});
    std::string source = dir + "/mpf.jpg";
    WriteBytes(source,
               MakeMpfFile(ReadBytes(CorpusDir() + "/orientation/portrait_6.jpg"), gain_map));
    std::string out = dir + "/mpf-up.jpg";
    ASSERT_EQ(Turn(source, out, kUprightOnly, EdgeBlocks::Keep), PhotoResult::Turned);
    std::string second = dir + "/second.jpg";
    ASSERT_EQ(Shell("exiftool -b -MPImage2 " + ShellQuote(out) + " > " + ShellQuote(second)), 0);
    auto values = ExifValues({second}, "-XMP-tiff:all -XMP-exif:all");
    // exiftool shows tiff:ImageLength as ImageHeight and the two exif:Pixel dimensions as
    // ExifImageWidth and ExifImageHeight, so these four checks cover the four places in the
    // packet.
    EXPECT_EQ(values[second]["ImageWidth"], "112");
    EXPECT_EQ(values[second]["ImageHeight"], "152");
    EXPECT_EQ(values[second]["ExifImageWidth"], "112");
    EXPECT_EQ(values[second]["ExifImageHeight"], "152");
    Picture picture;
    ASSERT_TRUE(Decode(second, &picture));
    EXPECT_EQ(picture.width, 112);
    EXPECT_EQ(picture.height, 152);
}

// The photo itself could be turned, but its progressive companion cannot, and turning one without
// the other would leave the pair in disagreement. So the whole file is refused: a code of its own,
// no output and an untouched source.
TEST(PhotoTransform, MpfSecondImageThatCannotBeTurnedRefusesTheFile) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-mpf-refused");
    std::string second = MakeJpeg(dir, "progressive", 64, 48, "-quality 85 -progressive");
    std::string source = dir + "/mpf.jpg";
    WriteBytes(source, MakeMpfFile(ReadBytes(CorpusDir() + "/orientation/portrait_6.jpg"),
                                   ReadBytes(second)));
    std::vector<uint8_t> before = ReadBytes(source);
    std::string out = dir + "/out.jpg";
    int error = 0;
    EXPECT_EQ(Turn(source, out, kRotateRight, EdgeBlocks::Keep, &error), PhotoResult::Failed);
    EXPECT_EQ(error, EmbeddedImageRefused);
    // A number other than 0 means that the code has a text to show to the user.
    EXPECT_NE(ErrorTextNumber(error), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(ReadBytes(source), before);
}

TEST(PhotoTransform, EdgeChoices) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-edges");
    // 600 x 450 in 8 x 8 MCUs: a partial MCU row at the bottom.
    std::string source = CorpusDir() + "/orientation/landscape_1.jpg";
    struct Case {
        TransformFlags flags;
        EdgeBlocks edges;
        PhotoResult result;
        int width, height;
    };
    // 450 rows are 56 blocks of 8 and 2 rows over: keep rounds up to 57 x 8 = 456, trim down to
    // 448. The edge matters just where it would land at the top or left. Mirror-y and the right
    // turn bring the bottom edge there; the left turn takes it to the right side, so even Refuse
    // lets it through with all 450.
    const Case cases[] = {
        {kMirrorX, EdgeBlocks::Refuse, PhotoResult::Turned, 600, 450},  // 600 is whole MCUs
        {kMirrorY, EdgeBlocks::Refuse, PhotoResult::Failed, 0, 0},
        {kMirrorY, EdgeBlocks::Keep, PhotoResult::Turned, 600, 456},
        {kMirrorY, EdgeBlocks::Trim, PhotoResult::Turned, 600, 448},
        {kRotateRight, EdgeBlocks::Trim, PhotoResult::Turned, 448, 600},
        {kRotateLeft, EdgeBlocks::Refuse, PhotoResult::Turned, 450, 600},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The file name takes n before it is raised, so a failure message that says 1 belongs to
        // edge0.jpg and the first case.
        std::string out = dir + "/edge" + std::to_string(n++) + ".jpg";
        int error = 0;
        ASSERT_EQ(Turn(source, out, c.flags, c.edges, &error), c.result) << n;
        if (c.result == PhotoResult::Failed) {
            EXPECT_EQ(error, EdgeBlocksRefused) << n;
            // A refused turn must leave no half-made output behind.
            EXPECT_FALSE(std::filesystem::exists(out)) << n;
            continue;
        }
        Picture picture;
        ASSERT_TRUE(Decode(out, &picture)) << n;
        EXPECT_EQ(picture.width, c.width) << n;
        EXPECT_EQ(picture.height, c.height) << n;
    }
}

TEST(PhotoTransform, DamagedExifAndNoExif) {
    REQUIRE_ORIENT_PEERS();
    std::string dir = Scratch("photo-damaged");
    std::string plain = MakeJpeg(dir, "plain", 64, 48, "-quality 85");
    // Without EXIF the photo counts as upright.
    EXPECT_EQ(Turn(plain, dir + "/plain-up.jpg", kUprightOnly, EdgeBlocks::Keep),
              PhotoResult::Upright);
    // Nothing to turn still produces the output, as a byte-for-byte copy.
    EXPECT_EQ(ReadBytes(dir + "/plain-up.jpg"), ReadBytes(plain));
    EXPECT_EQ(Turn(plain, dir + "/plain-right.jpg", kRotateRight, EdgeBlocks::Keep),
              PhotoResult::Turned);
    // An EXIF segment whose directory points outside the block.
    std::string tiff =
        std::string("Exif") + '\0' + '\0' + "II*" + '\0' + '\xF0' + '\xFF' + '\0' + '\0';
    std::string broken = dir + "/broken.jpg";
    // The directory offset reads F0 FF 00 00 with the low byte first, which is 65520 in a TIFF
    // block of just 8 bytes.
    WriteBytes(broken, WithSegments(ReadBytes(plain), {MakeSegment(0xE1, tiff)}));
    // EXIF that cannot be read counts as orientation 1 and does not stop the turn that follows.
    EXPECT_EQ(ReadPhotoOrientation(broken.c_str()), 1);
    EXPECT_EQ(Turn(broken, dir + "/broken-right.jpg", kRotateRight, EdgeBlocks::Keep),
              PhotoResult::Turned);
    Picture picture;
    ASSERT_TRUE(Decode(dir + "/broken-right.jpg", &picture));
    EXPECT_EQ(picture.width, 48);
}

// The command line: --upright and upright in place, then info shows the new
// values; --edges refuse refuses and leaves the file as it was; bad flags are
// usage errors.
TEST(PhotoTransform, CommandLineFlags) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-cli");
    std::string cli = ShellQuote(VISTARIUM_CLI);
    std::string photo = dir + "/photo.jpg";
    WriteBytes(photo, ReadBytes(CorpusDir() + "/orientation/landscape_6.jpg"));
    std::string info = dir + "/info.txt";
    // Input and output are the same path here, so the photo is replaced in place.
    EXPECT_EQ(Shell(cli + " transform upright " + ShellQuote(photo) + " " + ShellQuote(photo)), 0);
    EXPECT_EQ(Shell(cli + " info --rows exif " + ShellQuote(photo) + " > " + ShellQuote(info)), 0);
    // rfind with position 0 can match at the start alone, so this says that Orientation is the
    // first EXIF row and its value is 1.
    EXPECT_EQ(ReadTestFile(info).rfind("Orientation\t1\n", 0), 0u) << ReadTestFile(info);
    // Already upright: copied unchanged, still a success.
    std::string copy = dir + "/copy.jpg";
    EXPECT_EQ(Shell(cli + " transform upright " + ShellQuote(photo) + " " + ShellQuote(copy) +
                    " 2>/dev/null"),
              0);
    EXPECT_EQ(ReadBytes(copy), ReadBytes(photo));
    // Turned right as shown and kept upright: Orientation stays 1.
    WriteBytes(photo, ReadBytes(CorpusDir() + "/orientation/landscape_6.jpg"));
    EXPECT_EQ(Shell(cli + " transform --upright --edges trim rotate-right " + ShellQuote(photo) +
                    " " + ShellQuote(copy)),
              0);
    Picture picture;
    ASSERT_TRUE(Decode(copy, &picture));
    // A right turn of what is shown is a half turn of the stored 450 x 600,
    // the partial column and row trimmed.
    EXPECT_EQ(picture.width, 448);
    // 592 is 37 x 16, so this photo's MCUs are 16 rows high and 600 is not a whole number of them.
    // A half turn brings the right and the bottom edge to the left and top, which is why both
    // sides lose their partial blocks.
    EXPECT_EQ(picture.height, 592);
    EXPECT_EQ(ExifValue(copy, "Orientation"), "1");
    std::vector<uint8_t> before = ReadBytes(photo);
    std::string errors = dir + "/errors.txt";
    // The shift takes the exit code out of the status the shell call returns: 1 for a transform
    // that was refused, 2 in the calls below for arguments that cannot be used. The photo is its
    // own output here, so the comparison after it shows that a refusal leaves the original bytes
    // in place.
    EXPECT_EQ(Shell(cli + " transform --upright --edges refuse rotate-right " + ShellQuote(photo) +
                    " " + ShellQuote(photo) + " 2>" + ShellQuote(errors)) >>
                  8,
              1);
    EXPECT_NE(ReadTestFile(errors).find("code 20"), std::string::npos) << ReadTestFile(errors);
    EXPECT_EQ(ReadBytes(photo), before);
    EXPECT_EQ(Shell(cli + " transform --edges sideways upright " + ShellQuote(photo) + " " +
                    ShellQuote(copy) + " 2>/dev/null") >>
                  8,
              2);
    EXPECT_EQ(Shell(cli + " transform --turn upright " + ShellQuote(photo) + " " +
                    ShellQuote(copy) + " 2>/dev/null") >>
                  8,
              2);
}

// Damaged blocks: every truncation and a run of bytes set to 0xFF of a
// camera's EXIF block and of an MP index read without going outside the
// data, and a rewrite keeps the block's bytes outside the entries it fixes.
TEST(PhotoTransform, DamagedExifAndMpfBlocksStayInside) {
    REQUIRE_CORPUS();
    std::vector<uint8_t> photo = ReadBytes(CorpusDir() + "/cameras/Canon_PowerShot_S40.jpg");
    std::vector<uint8_t> tiff;
    for (const Segment& segment : HeaderSegments(photo)) {
        if (segment.code == 0xE1 && segment.bytes.size() > 10 &&
            std::memcmp(&segment.bytes[4], "Exif", 4) == 0) {
            // Skips marker, length and the "Exif" identifier, 10 bytes, so the vector holds the
            // TIFF block alone and its offsets can be used as indexes.
            tiff.assign(segment.bytes.begin() + 10, segment.bytes.end());
            break;
        }
    }
    ASSERT_FALSE(tiff.empty());
    ExifLayout whole;
    ASSERT_TRUE(ReadExifLayout(tiff.data(), tiff.size(), &whole));
    // Without a thumbnail the checks on its place would hold for every cut without saying
    // anything.
    ASSERT_GT(whole.thumb_length, 0u);
    const uint8_t thumbnail[] = {0xFF, 0xD8, 0xFF, 0xD9};
    for (size_t cut = 0; cut <= tiff.size(); cut += 3) {
        std::vector<uint8_t> part(tiff.begin(), tiff.begin() + static_cast<std::ptrdiff_t>(cut));
        ExifLayout layout;
        // Refusing a cut block is a good answer. What is checked is that a layout which is
        // accepted points inside the bytes that are left.
        if (!ReadExifLayout(part.data(), part.size(), &layout)) continue;
        EXPECT_LE(size_t{layout.thumb_offset} + layout.thumb_length, part.size()) << cut;
        // Each of these places holds a value of up to 4 bytes that the rewrite fills in. Offset 0
        // is the TIFF header, where no such value can lie, so a field of 0 gets 4 bytes of slack
        // to let it pass in a very short block.
        for (uint32_t field : {layout.orientation_field.offset, layout.width_fields[1].offset,
                               layout.thumb_offset_field})
            EXPECT_LE(size_t{field} + 4, part.size() + (field == 0 ? 4 : 0)) << cut;
        std::vector<uint8_t> block =
            RewriteExifBlock(part.data(), part.size(), layout, 10, 20, thumbnail, 4);
        // The new thumbnail has 4 bytes, so the block must reach at least to its end, unless the
        // cut block was shorter than that to begin with.
        EXPECT_GE(block.size(), std::min(part.size(), size_t{layout.thumb_offset} + 4)) << cut;
    }
    for (size_t at = 0; at + 8 <= tiff.size() && at < 4096; at += 5) {
        std::vector<uint8_t> damaged = tiff;
        std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(at),
                  damaged.begin() + static_cast<std::ptrdiff_t>(at + 8), 0xFF);
        ExifLayout layout;
        if (ReadExifLayout(damaged.data(), damaged.size(), &layout)) {
            // Eight bytes of 0xFF can turn an offset or a length into 4294967295. The sum is made
            // in size_t because in 32 bits it could wrap round to a small number and pass.
            EXPECT_LE(size_t{layout.thumb_offset} + layout.thumb_length, damaged.size()) << at;
        }
    }
    // The MP index of a made MPF segment, cut and damaged the same way.
    std::vector<uint8_t> mpf_file = MakeMpfFile(photo, {0xFF, 0xD8, 0xFF, 0xD9});
    // MakeMpfFile puts its segment right after SOI, so the first APP2 is the MPF one even if the
    // photo has others.
    std::vector<uint8_t> segment = SegmentsOf(mpf_file, 0xE2).at(0);
    std::vector<uint8_t> data(segment.begin() + 4, segment.end());
    MpfIndex index;
    ASSERT_TRUE(ReadMpfIndex(data.data(), data.size(), &index));
    EXPECT_EQ(index.images.size(), 2u);
    // Each length from 0 up to one byte short of the whole is tried. An index read from a cut
    // block may list fewer images, but the offset field of each one it lists must end inside the
    // cut.
    for (size_t cut = 0; cut < data.size(); ++cut) {
        MpfIndex part_index;
        if (!ReadMpfIndex(data.data(), cut, &part_index)) continue;
        for (const MpfImage& image : part_index.images)
            EXPECT_LE(size_t{image.offset_field} + 4, cut) << cut;
    }
}

// Tag values of many files in one exiftool run, keyed by group and name
// ("MPImage2:MPImageLength"); list values are joined by spaces.
std::map<std::string, std::map<std::string, std::string>> GroupValues(
    const std::vector<std::string>& paths, const std::string& tags) {
    // With -a exiftool also gives tags that come more than once, and the group in the key keeps
    // such namesakes apart, IFD0:Orientation from IFD1:Orientation.
    return JsonValues(ExiftoolOver(paths, "-a -j -n -G1 " + tags), true);
}

// The lengths of each file's XMP container directory items in file order,
// from exiftool's plain listing (its JSON keeps one value of a repeated tag).
std::map<std::string, std::vector<std::string>> DirectoryLengths(
    const std::vector<std::string>& paths) {
    std::map<std::string, std::vector<std::string>> lengths;
    std::istringstream in(ExiftoolOver(paths, "-a -s -s -n -XMP-Container:DirectoryItemLength"));
    std::string file;
    for (std::string line; std::getline(in, line);) {
        // exiftool puts a line with eight equals signs, a space and the path before each file's
        // values; the path starts at character 9. "DirectoryItemLength: " is 21 characters long.
        if (line.rfind("======== ", 0) == 0) file = line.substr(9);
        if (line.rfind("DirectoryItemLength: ", 0) == 0) lengths[file].push_back(line.substr(21));
    }
    // For a single file exiftool prints no such line, so the values were collected under the empty
    // name and are copied to the file's path here.
    if (paths.size() == 1) lengths[paths.front()] = lengths[file];
    return lengths;
}

// Runs the committed sample generator; false when it fails.
bool MakeSample(const std::string& arguments) {
    // The arguments are put into the command as they are, so callers quote the paths inside them.
    return Shell(
               "python3 " +
               ShellQuote(std::string(VISTARIUM_SOURCE_DIR) + "/tools/make_transform_samples.py") +
               " " + arguments) == 0;
}

// The eight transforms with ImageMagick's operation for each.
const Operation kEightTransforms[] = {
    {"identity", {false, false, false}, ""},
    {"mirror-x", kMirrorX, "-flop"},
    {"mirror-y", kMirrorY, "-flip"},
    {"rotate-180", kRotateHalf, "-rotate 180"},
    {"transpose", {false, false, true}, "-transpose"},
    {"rotate-left", kRotateLeft, "-rotate 270"},
    {"rotate-right", kRotateRight, "-rotate 90"},
    {"transverse", {true, true, true}, "-transverse"},
};

// The end of a JPEG image that starts at `from`: just after the first EOI
// after its scan header (entropy-coded data holds no FF D9).
size_t EndOfImage(const std::vector<uint8_t>& bytes, size_t from) {
    // Works on a copy that starts at `from`, so that the header is read as that image's own.
    std::vector<uint8_t> image(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    size_t at = from + 2;
    // The header has to be stepped over and not searched: an EXIF thumbnail inside it is a JPEG
    // with an FF D9 of its own, and the search would stop there.
    for (const Segment& segment : HeaderSegments(image)) at += segment.bytes.size();
    for (; at + 1 < bytes.size(); ++at) {
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xD9) return at + 2;
    }
    // No EOI was found. 0 cannot be a real end, so callers can test for it.
    return 0;
}

std::string XmpPacketOf(const std::vector<uint8_t>& bytes) {
    static const std::string header = std::string("http://ns.adobe.com/xap/1.0/") + '\0';
    for (const Segment& segment : HeaderSegments(bytes)) {
        // Leaves out marker and length, so that the data can be compared with the identifier from
        // its first character. The identifier's zero byte takes part in the comparison, and the
        // packet is returned without it.
        std::string data(segment.bytes.begin() + 4, segment.bytes.end());
        if (segment.code == 0xE1 && data.rfind(header, 0) == 0) return data.substr(header.size());
    }
    return "";
}

// Ultra HDR-style photos (the XMP container directory, the MPF index and a
// gain map after the photo) through each of the eight transforms: the XMP
// lengths, the MP index and the motion-photo offset read back by exiftool
// all locate the turned gain map and the video, the XMP segment keeps its
// size where it has padding, and the gain map's own EXIF is made true.
TEST(PhotoTransform, UltraHdrDirectoryLengthsFollowEachOfTheEightTransforms) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    if (!HaveCommand("python3")) MISSING_TOOL("python3");
    std::string dir = Scratch("photo-ultrahdr");
    struct Variant {
        const char* name;
        const char* photo;  // of the orientation folder
        int orientation;
        const char* options;
        EdgeBlocks edges;
        bool padded, gain_map_exif;
        size_t video;
    };
    // Each variant strains the lengths in its own way. "plain" has no padding, so its packet may
    // change size; "motion" has plenty, trims its edges and carries 5000 bytes of video at the
    // end; "narrow" has 3 bytes of padding and must still keep its size.
    const Variant variants[] = {
        {"plain", "landscape_1.jpg", 1, "", EdgeBlocks::Keep, false, false, 0},
        {"motion", "landscape_6.jpg", 6, "--padding 2048 --gainmap-exif 6 --video 5000",
         EdgeBlocks::Trim, true, true, 5000},
        {"narrow", "portrait_8.jpg", 8, "--padding 3 --gainmap-exif 8", EdgeBlocks::Keep, true,
         true, 0},
    };
    // The pointers lead into `variants` and kEightTransforms, which both outlive the list.
    struct Output {
        const Variant* variant;
        const Operation* op;
        std::string source, gain_map, path;
    };
    std::vector<Output> outputs;
    for (const Variant& variant : variants) {
        std::string source = dir + "/" + variant.name + ".jpg";
        ASSERT_TRUE(MakeSample("ultrahdr " +
                               ShellQuote(CorpusDir() + "/orientation/" + variant.photo) + " " +
                               ShellQuote(source) + " " + variant.options))
            << variant.name;
        // The source's gain map, as the MP index has it.
        std::vector<uint8_t> bytes = ReadBytes(source);
        size_t primary_end = EndOfImage(bytes, 0);
        ASSERT_GT(primary_end, 0u);
        size_t gain_end = EndOfImage(bytes, primary_end);
        // Photo, gain map and video must fill the source without a gap. The checks on the outputs
        // count back from the end of the file and rest on that.
        ASSERT_EQ(gain_end + variant.video, bytes.size()) << variant.name;
        std::string gain_map = dir + "/" + variant.name + "-gainmap.jpg";
        WriteBytes(gain_map,
                   std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(primary_end),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(gain_end)));
        for (const Operation& op : kEightTransforms) {
            std::string out = dir + "/" + variant.name + "-" + op.name + ".jpg";
            // Among the 24 outputs there is one with nothing to do, the identity of the variant
            // with orientation 1. For the others the identity still has to make the photo upright.
            PhotoResult expected = variant.orientation == 1 && IsIdentity(op.flags)
                                       ? PhotoResult::Upright
                                       : PhotoResult::Turned;
            ASSERT_EQ(Turn(source, out, op.flags, variant.edges), expected) << out;
            outputs.push_back({&variant, &op, source, gain_map, out});
        }
    }
    std::vector<std::string> paths;
    for (const Output& output : outputs) paths.push_back(output.path);
    auto values = GroupValues(paths, "-XMP-GCamera:MicroVideoOffset -MPF:all -IFD0:Orientation");
    auto directory = DirectoryLengths(paths);
    // exiftool's own extraction of the second image, beside each output.
    std::string list = dir + "/outputs.txt";
    std::string text;
    for (const std::string& path : paths) text += path + "\n";
    WriteTestFile(list, text);
    // The -w! pattern writes each extracted image into its output's folder, with .mpimage2.jpg in
    // place of .jpg, and replaces one left there before. The loop below builds the same name to
    // read it.
    ASSERT_EQ(RunShell("exiftool -q -b -MPImage2 -w! %d%f.mpimage2.jpg -@ " + ShellQuote(list),
                       ErrorOutput::Dropped)
                  .status,
              0);
    std::vector<std::string> gain_maps;
    for (const Output& output : outputs) {
        const Variant& variant = *output.variant;
        std::string label = output.path;
        std::map<std::string, std::string>& tags = values[output.path];
        std::vector<uint8_t> bytes = ReadBytes(output.path);
        EXPECT_EQ(tags["IFD0:Orientation"], "1") << label;
        std::vector<std::string>& lengths = directory[output.path];
        // The gain map's length comes first and the video's second, so lengths[0] and lengths[1]
        // below depend on the order in the file.
        ASSERT_EQ(lengths.size(), variant.video > 0 ? 2u : 1u) << label;
        size_t gain_length = std::stoul(lengths[0]);
        // The gain map where each reader looks for it: after the photo's EOI,
        // back from the end of the file, and where the MP index says.
        size_t primary_end = EndOfImage(bytes, 0);
        // The way a reader of the XMP directory finds the gain map: in a file of 100000 bytes with
        // 5000 of video and a gain map of 20000 it starts at 75000.
        size_t from_end = bytes.size() - variant.video - gain_length;
        EXPECT_EQ(primary_end, from_end) << label;
        EXPECT_EQ(tags["MPImage2:MPImageStart"], std::to_string(primary_end)) << label;
        EXPECT_EQ(tags["MPImage2:MPImageLength"], lengths[0]) << label;
        EXPECT_EQ(tags["MPImage1:MPImageLength"], std::to_string(primary_end)) << label;
        // Shows that the stated length ends exactly at the gain map's EOI, not a few bytes before
        // or after it.
        ASSERT_EQ(EndOfImage(bytes, primary_end), primary_end + gain_length) << label;
        std::string gain_map = output.path + ".gainmap.jpg";
        WriteBytes(gain_map,
                   std::vector<uint8_t>(
                       bytes.begin() + static_cast<std::ptrdiff_t>(primary_end),
                       bytes.begin() + static_cast<std::ptrdiff_t>(primary_end + gain_length)));
        gain_maps.push_back(gain_map);
        std::string extracted = output.path.substr(0, output.path.size() - 4) + ".mpimage2.jpg";
        EXPECT_EQ(ReadBytes(extracted), ReadBytes(gain_map)) << label;
        if (variant.video > 0) {
            EXPECT_EQ(lengths[1], std::to_string(variant.video)) << label;
            EXPECT_EQ(tags["XMP-GCamera:MicroVideoOffset"], std::to_string(variant.video)) << label;
            std::vector<uint8_t> source = ReadBytes(output.source);
            // The video is compared from the end of both files, since the turned photo before it
            // may have another size.
            EXPECT_TRUE(std::equal(source.end() - static_cast<std::ptrdiff_t>(variant.video),
                                   source.end(),
                                   bytes.end() - static_cast<std::ptrdiff_t>(variant.video)))
                << label;
        }
        // The gain map turned as the photo: its pixels against ImageMagick's.
        Picture ours, reference;
        ASSERT_TRUE(Decode(gain_map, &ours)) << label;
        // Reference gets the photo's orientation and not one read from the gain map: djpeg hands
        // over the stored pixels whatever the map's own EXIF says.
        ASSERT_TRUE(Reference(output.gain_map, variant.orientation, output.op->magick, &reference))
            << label;
        EXPECT_LT(std::abs(ours.width - reference.width), 16) << label;
        EXPECT_LT(std::abs(ours.height - reference.height), 16) << label;
        double mean = 0;
        int largest = 0;
        Difference(ours, reference, &mean, &largest);
        EXPECT_LT(mean, 1.0) << label;
        // The XMP differs from the source's in the length's digits alone (and,
        // with padding, in the padding, so that the segment keeps its size).
        std::string before = XmpPacketOf(ReadBytes(output.source));
        std::string after = XmpPacketOf(bytes);
        // The length in the source's packet is the size of its gain map in bytes, which makes this
        // text easy to find. The expected packet is the old one with this number exchanged and
        // nothing else.
        std::string old_length =
            "Item:Length=\"" + std::to_string(ReadBytes(output.gain_map).size()) + "\"";
        size_t at = before.find(old_length);
        ASSERT_NE(at, std::string::npos) << label;
        std::string expected = before;
        expected.replace(at, old_length.size(), "Item:Length=\"" + lengths[0] + "\"");
        if (variant.padded) {
            // A length that grows by a digit has to take one character from the padding, and one
            // that shrinks has to give it back.
            EXPECT_EQ(after.size(), before.size()) << label;
            // Cuts the run of spaces and line feeds just before the closing "<?xpacket end". The
            // two packets differ there on purpose, so each is compared without it.
            auto trim_padding = [](std::string text) {
                size_t close = text.rfind("<?xpacket end");
                size_t start = text.find_last_not_of(" \n", close - 1) + 1;
                return text.erase(start, close - start);
            };
            EXPECT_EQ(trim_padding(after), trim_padding(expected)) << label;
        } else {
            EXPECT_EQ(after, expected) << label;
        }
    }
    // The gain maps' own EXIF: upright, and its dimensions those of the turned frame.
    auto gain_values =
        GroupValues(gain_maps, "-IFD0:all -ExifIFD:all -File:ImageWidth -File:ImageHeight");
    // gain_maps gets one path for each output in the same order, so one index serves both lists.
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (!outputs[i].variant->gain_map_exif) continue;
        std::map<std::string, std::string>& tags = gain_values[gain_maps[i]];
        EXPECT_EQ(tags["IFD0:Orientation"], "1") << gain_maps[i];
        EXPECT_EQ(tags["IFD0:ImageWidth"], tags["File:ImageWidth"]) << gain_maps[i];
        EXPECT_EQ(tags["IFD0:ImageHeight"], tags["File:ImageHeight"]) << gain_maps[i];
        EXPECT_EQ(tags["ExifIFD:ExifImageWidth"], tags["File:ImageWidth"]) << gain_maps[i];
        EXPECT_EQ(tags["ExifIFD:ExifImageHeight"], tags["File:ImageHeight"]) << gain_maps[i];
    }
}

// Thumbnails that state their own size in IFD1, uncompressed RGB in one
// strip and baseline JPEG, through each orientation: the stated size follows
// the turn, and the RGB pixels are exactly the source thumbnail's turned.
TEST(PhotoTransform, ThumbnailSizeInIfd1AndUncompressedThumbnailTurned) {
    REQUIRE_ORIENT_PEERS();
    REQUIRE_CORPUS();
    if (!HaveCommand("python3")) MISSING_TOOL("python3");
    std::string dir = Scratch("photo-strip-thumbnail");
    std::string photo = ShellQuote(CorpusDir() + "/orientation/landscape_1.jpg");
    // Keeps the source beside the output because the checks compare the tags of the two files.
    struct Output {
        std::string kind, source, path;
        int orientation;
        const Operation* op;
    };
    std::vector<Output> outputs;
    for (const char* kind : {"rgb", "jpeg"}) {
        for (int value = 1; value <= 8; ++value) {
            std::string source = dir + "/" + kind + std::to_string(value) + ".jpg";
            ASSERT_TRUE(MakeSample("thumbnail " + photo + " " + ShellQuote(source) + " --kind " +
                                   kind + " --orientation " + std::to_string(value)));
            for (const Operation& op : kOperations) {
                // Upright for every value, and two more turns of the upright photo.
                if (!IsIdentity(op.flags) &&
                    (value != 1 || (std::strcmp(op.name, "rotate-right") != 0 &&
                                    std::strcmp(op.name, "mirror-y") != 0)))
                    continue;
                // The filter leaves nine outputs for each kind: upright for the values 2 to 8, and
                // two turns of value 1.
                if (value == 1 && IsIdentity(op.flags)) continue;
                std::string out = dir + "/" + kind + std::to_string(value) + "-" + op.name + ".jpg";
                ASSERT_EQ(Turn(source, out, op.flags, EdgeBlocks::Keep), PhotoResult::Turned)
                    << out;
                outputs.push_back({kind, source, out, value, &op});
            }
        }
    }
    // The block of an uncompressed thumbnail, cut and damaged: the strip
    // found always lies inside, and turning it stays inside.
    std::vector<uint8_t> tiff;
    // The first output is of the "rgb" kind, since that kind is made first, so this block has a
    // strip and not a JPEG thumbnail.
    for (const Segment& segment : HeaderSegments(ReadBytes(outputs.front().source))) {
        if (segment.code == 0xE1 && segment.bytes.size() > 10 &&
            std::memcmp(&segment.bytes[4], "Exif", 4) == 0)
            tiff.assign(segment.bytes.begin() + 10, segment.bytes.end());
    }
    ExifLayout whole;
    ASSERT_TRUE(ReadExifLayout(tiff.data(), tiff.size(), &whole));
    ASSERT_GT(whole.strip_length, 0u);
    for (size_t cut = 0; cut <= tiff.size(); cut += 7) {
        for (size_t damage : {size_t{0}, size_t{1}}) {
            std::vector<uint8_t> part(tiff.begin(),
                                      tiff.begin() + static_cast<std::ptrdiff_t>(cut));
            // The 16 makes room for the damage: the 8 bytes start at cut / 2, so a cut of 21 fills
            // bytes 10 to 17, and from 16 on they end inside the block.
            if (damage && cut >= 16)
                std::fill(part.begin() + static_cast<std::ptrdiff_t>(cut / 2),
                          part.begin() + static_cast<std::ptrdiff_t>(cut / 2 + 8), 0xFF);
            ExifLayout layout;
            if (!ReadExifLayout(part.data(), part.size(), &layout)) continue;
            EXPECT_LE(size_t{layout.strip_offset} + layout.strip_length, part.size()) << cut;
            if (layout.strip_length > 0) {
                // A strip that ReadExifLayout accepts must also be one that can be turned: the
                // layout is the only check between a damaged block and the pixel code.
                EXPECT_TRUE(TurnStripThumbnail(&part, layout, kRotateRight)) << cut;
            }
        }
    }
    std::vector<std::string> paths;
    for (const Output& output : outputs)
        paths.push_back(output.source), paths.push_back(output.path);
    auto values = GroupValues(paths, "-IFD1:all -IFD0:Orientation");
    for (const Output& output : outputs) {
        std::string label = output.path;
        std::map<std::string, std::string>& before = values[output.source];
        std::map<std::string, std::string>& tags = values[output.path];
        EXPECT_EQ(tags["IFD0:Orientation"], "1") << label;
        bool transposed =
            ComposeFlags(UprightFlags(output.orientation), output.op->flags).transpose;
        // The expected size is taken from the source's tags, read crosswise when the turn
        // exchanges the sides.
        std::string width = before[transposed ? "IFD1:ImageHeight" : "IFD1:ImageWidth"];
        std::string height = before[transposed ? "IFD1:ImageWidth" : "IFD1:ImageHeight"];
        if (output.kind == "jpeg") {
            // The JPEG thumbnail keeps its edge blocks as the photo does: the
            // stated size is its frame's, the former padding included.
            std::string thumb = output.path + ".thumb.jpg";
            WriteBytes(thumb, ThumbnailOf(output.path));
            Picture picture;
            ASSERT_TRUE(Decode(thumb, &picture)) << label;
            EXPECT_EQ(tags["IFD1:ImageWidth"], std::to_string(picture.width)) << label;
            EXPECT_EQ(tags["IFD1:ImageHeight"], std::to_string(picture.height)) << label;
            EXPECT_LT(std::abs(picture.width - std::stoi(width)), 8) << label;
            EXPECT_LT(std::abs(picture.height - std::stoi(height)), 8) << label;
            continue;
        }
        // Uncompressed pixels have no blocks, so nothing is padded or trimmed and the size must
        // match exactly.
        EXPECT_EQ(tags["IFD1:ImageWidth"], width) << label;
        EXPECT_EQ(tags["IFD1:ImageHeight"], height) << label;
        // The thumbnail is a single strip, so its rows per strip are its height and change with
        // it. The byte count stays, since width x height x 3 is the same after the exchange.
        EXPECT_EQ(tags["IFD1:RowsPerStrip"], height) << label;
        EXPECT_EQ(tags["IFD1:StripByteCounts"], before["IFD1:StripByteCounts"]) << label;
        EXPECT_EQ(tags["IFD1:Orientation"], "1") << label;
        // The strips as exiftool locates them (offsets from the file's start).
        auto strip = [](const std::string& path, std::map<std::string, std::string>& found) {
            std::vector<uint8_t> bytes = ReadBytes(path);
            size_t offset = std::stoul(found["IFD1:StripOffsets"]);
            size_t size = std::stoul(found["IFD1:StripByteCounts"]);
            // A strip that reaches past the end of the file gives an empty vector, which the check
            // on the turned pixels reports.
            if (offset + size > bytes.size()) return std::vector<uint8_t>();
            return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
        };
        std::vector<uint8_t> source_pixels = strip(output.source, before);
        std::vector<uint8_t> turned = strip(output.path, tags);
        ASSERT_FALSE(turned.empty()) << label;
        std::string ppm = output.path + ".src.ppm";
        // A P6 header in front of the raw RGB bytes makes them a picture that convert can read
        // without any conversion.
        std::string header =
            "P6\n" + before["IFD1:ImageWidth"] + " " + before["IFD1:ImageHeight"] + "\n255\n";
        std::vector<uint8_t> file(header.begin(), header.end());
        file.insert(file.end(), source_pixels.begin(), source_pixels.end());
        WriteBytes(ppm, file);
        std::string reference = output.path + ".ref.ppm";
        static const char* const kNames[] = {"TopLeft",     "TopLeft",     "TopRight",
                                             "BottomRight", "BottomLeft",  "LeftTop",
                                             "RightTop",    "RightBottom", "LeftBottom"};
        ASSERT_EQ(Shell("convert " + ShellQuote(ppm) + " -orient " + kNames[output.orientation] +
                        " -auto-orient " + output.op->magick + " " + ShellQuote(reference)),
                  0);
        std::vector<uint8_t> expected = ReadBytes(reference);
        ASSERT_GE(expected.size(), turned.size());
        // The pixels are the last bytes of a PPM file, so comparing from the end leaves out
        // convert's header, however long it is.
        EXPECT_TRUE(std::equal(turned.begin(), turned.end(),
                               expected.end() - static_cast<std::ptrdiff_t>(turned.size())))
            << label;
    }
}

}  // namespace

// A turn that trims the thumbnail's partial edge blocks says so (the
// command line on its error output, the window in its progress text); one
// that keeps them or has none to trim says nothing.
TEST(PhotoTransform, TrimmedThumbnailIsReported) {
    REQUIRE_CORPUS();
    std::string dir = Scratch("photo-thumb-trim");
    const struct {
        const char* photo;  // of the cameras folder
        const char* edges;
        bool reported;
    } cases[] = {
        {"Canon_40D.jpg", "trim", true},  // thumbnail 68 x 46, 4:2:0
        {"Canon_40D.jpg", "keep", false},
        {"Canon_PowerShot_S40.jpg", "trim", false},  // thumbnail 160 x 120, 4:2:2: whole MCUs
    };
    for (const auto& c : cases) {
        std::string label = std::string(c.photo) + " " + c.edges;
        std::string source = CorpusDir() + "/cameras/" + c.photo;
        ShellRun run = RunShell(ShellQuote(VISTARIUM_CLI) + " transform --upright --edges " +
                                    c.edges + " rotate-right " + ShellQuote(source) + " " +
                                    ShellQuote(dir + "/out.jpg") + " 2>&1",
                                ErrorOutput::Merged);
        // Trimming the thumbnail is a remark and not an error, so the exit status stays 0 whether
        // or not it is printed.
        EXPECT_EQ(run.status, 0) << label << run.out;
        EXPECT_EQ(run.out.find("thumbnail trimmed to whole blocks") != std::string::npos,
                  c.reported)
            << label << ": " << run.out;
        JpegFilePtr file = MakeJpegFile();
        // Starts as true, so that the cases that expect false prove that TransformPhoto sets the
        // field itself.
        PhotoTransformReport report = {true};
        PhotoTransformOptions options = {
            true, std::string(c.edges) == "trim" ? EdgeBlocks::Trim : EdgeBlocks::Keep, &report};
        ASSERT_EQ(TransformPhoto(file.get(), source.c_str(), (dir + "/engine.jpg").c_str(),
                                 kRotateRight, options),
                  PhotoResult::Turned)
            << label;
        EXPECT_EQ(report.thumbnail_trimmed, c.reported) << label;
    }
}
