// vistarium-cli exif-save, exif-replace and export: results, exit codes,
// the safety copy of an in-place replace and the file times it keeps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "metadata/exif_transfer.h"
#include "support/build_scratch.h"
#include "support/jpeg_bytes.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Drives the vistarium-cli binary as a child process over small JPEG files and checks its exit
// code, error text and output bytes. Image and TiffBlock build the inputs from fixed bytes, so a
// test can build the expected file the same way and compare it whole. Each test works in its own
// scratch folder, where Cli sends standard error to one stderr.txt that the next run overwrites,
// so the text is read into the CliResult before Cli returns. The tests expect exit code 0 for
// success, 1 for an operation that failed and 2 for wrong arguments.
struct CliResult {
    // The exit code, or -1 when the shell did not end by a normal exit, which matches none of the
    // codes 0, 1 and 2.
    int status;
    std::string error;
};

// Runs vistarium-cli with the arguments (each quoted) and its standard error kept.
CliResult Cli(const std::string& dir, std::initializer_list<std::string> arguments) {
    // Single quotes carry spaces, line ends, double quotes and even an empty argument through the
    // shell unchanged, but no argument, path included, may itself hold a single quote.
    std::string command = std::string("'") + VISTARIUM_CLI + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " 2>'" + dir + "/stderr.txt'";
    // system returns a wait status rather than the exit code, so the value has to go through
    // WIFEXITED and WEXITSTATUS before it is compared.
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadTestFile(dir + "/stderr.txt")};
}

// Builds a big-endian TIFF block whose only value is the make with its closing zero. The count is
// stored in one byte, so the make can have at most 254 characters; "Nikon" gives a count of 6 and
// a block of 32 bytes.
Bytes TiffBlock(const std::string& make) {
    // Header, one directory entry: an ASCII Make at offset 26, then no next directory.
    uint8_t count = static_cast<uint8_t>(make.size() + 1);
    // Offset 26 is the sum of what precedes the text: 8 bytes of header, 2 of entry count, 12 for
    // the entry and 4 for the next directory. A second entry would move the text by 12.
    return Join({{'M', 'M', 0, 42, 0,     0, 0, 8, 0,  1, 0x01, 0x0F, 0,
                  2,   0,   0, 0,  count, 0, 0, 0, 26, 0, 0,    0,    0},
                 Text(make),
                 {0}});
}

// An empty block gives no APP1 segment at all, rather than an empty one, which is how the tests
// get a photo without EXIF.
Bytes Image(const Bytes& exif_block) {
    Bytes exif =
        exif_block.empty() ? Bytes() : Segment(0xE1, Join({Text("Exif"), {0, 0}, exif_block}));
    // The pair 0xFF 0x00 in the scan is a stuffed data byte, not a marker, and must come through a
    // replace untouched.
    return Join(
        {Soi(), Jfif(), exif, Sof0(8, 8, {{1, 0x11, 0}}), Sos({0x12, 0xFF, 0x00, 0x34}), Eoi()});
}

// The range constructor keeps zero bytes, at which a C string would end, so the result compares
// byte for byte with ReadTestFile.
std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(ExifCli, SaveThenReplaceInPlaceKeepsTheFileTime) {
    std::string dir = BuildScratchDir("exif-cli-image");
    // "Old" is two characters shorter than "Nikon", so the replace has to change the segment
    // length and move everything behind it.
    std::string image = WriteFileBytes(dir, "image.jpg", Image(TiffBlock("Old")));
    std::string donor = dir + "/donor.jpg";
    // The temporary stream closes at the end of this statement, so the donor is complete on disk
    // before the tool opens it.
    std::ofstream(donor, std::ios::binary) << AsText(Image(TiffBlock("Nikon")));
    // Last access 2001-02-03, last write 2000-01-02, to the nanosecond.
    const struct timespec old_times[2] = {{981158706, 123456789}, {946771200, 987654321}};
    // The times are set after the last write to the image, since writing would change them again.
    // The nine-digit nanoseconds show any rounding to a coarser unit.
    ASSERT_EQ(utimensat(AT_FDCWD, image.c_str(), old_times, 0), 0);

    ASSERT_EQ(Cli(dir, {"exif-save", donor, dir + "/donor.xif"}).status, 0);
    // The saved file is the bare TIFF block, without the segment header and the "Exif" prefix with
    // its two zeros.
    EXPECT_EQ(ReadTestFile(dir + "/donor.xif"), AsText(TiffBlock("Nikon")));
    CliResult replaced = Cli(dir, {"exif-replace", image, dir + "/donor.xif"});
    ASSERT_EQ(replaced.status, 0) << replaced.error;
    // Reading a file can move its access time, so the times must be taken ahead of the
    // ReadTestFile below.
    struct stat status;  // before the image is read again
    ASSERT_EQ(stat(image.c_str(), &status), 0);
    EXPECT_EQ(ReadTestFile(image), AsText(Image(TiffBlock("Nikon"))));
    EXPECT_EQ(status.st_atim.tv_sec, old_times[0].tv_sec);
    EXPECT_EQ(status.st_atim.tv_nsec, old_times[0].tv_nsec);
    EXPECT_EQ(status.st_mtim.tv_sec, old_times[1].tv_sec);
    EXPECT_EQ(status.st_mtim.tv_nsec, old_times[1].tv_nsec);
}

TEST(ExifCli, FailedInPlaceReplaceLeavesTheImage) {
    std::string dir = BuildScratchDir("exif-cli-keep");
    std::string image = WriteFileBytes(dir, "image.jpg", Image(TiffBlock("Old")));
    // One byte above the limit, so the size alone is reason to refuse it.
    std::ofstream(dir + "/huge.xif", std::ios::binary) << std::string(kMaxExifBlockSize + 1, 'x');
    // With a write time 100 hours back, a rewrite of the image shows in its time even if the bytes
    // come out the same.
    auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(100);
    fs::last_write_time(image, old_time);
    std::string before = ReadTestFile(image);

    for (const std::string& xif : {dir + "/huge.xif", dir + "/missing.xif"}) {
        CliResult result = Cli(dir, {"exif-replace", image, xif});
        EXPECT_EQ(result.status, 1);
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(ReadTestFile(image), before);
        EXPECT_EQ(fs::last_write_time(image), old_time);
    }
    EXPECT_NE(
        Cli(dir, {"exif-replace", image, dir + "/missing.xif"}).error.find("Cannot open EXIF file"),
        std::string::npos);
    // Both inputs are bad here, so the message also fixes the order: the missing image is
    // reported, not the oversized block.
    CliResult no_image = Cli(dir, {"exif-replace", dir + "/missing.jpg", dir + "/huge.xif"});
    EXPECT_EQ(no_image.status, 1);
    EXPECT_NE(no_image.error.find("Cannot open image file"), std::string::npos);
}

TEST(ExifCli, ReplaceIntoAnotherFile) {
    std::string dir = BuildScratchDir("exif-cli-other");
    std::string image = WriteFileBytes(dir, "image.jpg", Image(Bytes()));
    std::ofstream(dir + "/block.xif", std::ios::binary) << AsText(TiffBlock("Sony"));
    std::string out = dir + "/out.jpg";
    ASSERT_EQ(Cli(dir, {"exif-replace", image, dir + "/block.xif", out}).status, 0);
    // Without EXIF the new segment stands right after SOI, ahead of APP0.
    EXPECT_EQ(
        ReadTestFile(out),
        AsText(Join({Soi(), Segment(0xE1, Join({Text("Exif"), {0, 0}, TiffBlock("Sony")})), Jfif(),
                     Sof0(8, 8, {{1, 0x11, 0}}), Sos({0x12, 0xFF, 0x00, 0x34}), Eoi()})));
    // With a fourth argument the result goes there, and the source image must stay as it was.
    EXPECT_EQ(ReadTestFile(image), AsText(Image(Bytes())));

    // A failure leaves an existing output as it was and no partial file.
    std::ofstream(out, std::ios::binary) << "keep";
    EXPECT_EQ(Cli(dir, {"exif-replace", image, dir + "/missing.xif", out}).status, 1);
    EXPECT_EQ(ReadTestFile(out), "keep");
    EXPECT_FALSE(fs::exists(out + ".partial"));
    // The source image still has no EXIF after the replace into another file, so there is nothing
    // to save.
    CliResult no_exif = Cli(dir, {"exif-save", image, dir + "/none.xif"});
    EXPECT_EQ(no_exif.status, 1);
    EXPECT_NE(no_exif.error.find("EXIF block not present"), std::string::npos);
}

TEST(ExportCli, WritesTheFormatOfTheExtension) {
    std::string dir = BuildScratchDir("export-cli");
    std::string image = WriteFileBytes(dir, "image.jpg", Image(TiffBlock("Canon")));
    // The mixed case of ".Sql" must still select SQL, and the language sets both the column names
    // and the code page.
    ASSERT_EQ(Cli(dir, {"export", "--lang", "sl", dir + "/list.Sql", image}).status, 0);
    std::string sql = ReadTestFile(dir + "/list.Sql");
    EXPECT_TRUE(sql.starts_with("SET NAMES cp1250;\r\n"));
    EXPECT_NE(sql.find("`sirina` text"), std::string::npos);
    EXPECT_NE(sql.find("`izdelovalec` text"), std::string::npos);
    // Make is the last column, so its value closes the row's tuple.
    EXPECT_NE(sql.find(",'Canon');\r\n"), std::string::npos);

    ASSERT_EQ(Cli(dir, {"export", "--no-metadata", dir + "/list.htm", image}).status, 0);
    std::string html = ReadTestFile(dir + "/list.htm");
    EXPECT_NE(html.find("charset=windows-1252"), std::string::npos);
    EXPECT_EQ(html.find("Make"), std::string::npos);

    ASSERT_EQ(Cli(dir, {"export", dir + "/list", image, image}).status, 0);
    // A name without extension gives tab-separated text, in which a tab follows the last column
    // name too and an empty line follows the header.
    EXPECT_NE(ReadTestFile(dir + "/list").find("\tMake\t\r\n\r\n"), std::string::npos);

    // The new forms: UTF-8 on request, CSV with its separator, JSON.
    ASSERT_EQ(Cli(dir, {"export", "--utf8", "--lang", "sl", dir + "/utf8.sql", image}).status, 0);
    std::string utf8 = ReadTestFile(dir + "/utf8.sql");
    EXPECT_TRUE(utf8.starts_with("SET NAMES utf8mb4;\r\n"));
    EXPECT_NE(utf8.find("`sirina` mediumtext"), std::string::npos);
    EXPECT_NE(utf8.find(") DEFAULT CHARSET=utf8mb4;"), std::string::npos);
    ASSERT_EQ(Cli(dir, {"export", "--separator", ";", dir + "/list.csv", image}).status, 0);
    // The three bytes are the UTF-8 byte order mark. The escape \xBF ends before "Name" because N
    // is no hexadecimal digit.
    EXPECT_TRUE(ReadTestFile(dir + "/list.csv").starts_with("\xEF\xBB\xBFName;Width;Height;"));
    ASSERT_EQ(Cli(dir, {"export", dir + "/list.json", image}).status, 0);
    EXPECT_TRUE(ReadTestFile(dir + "/list.json").starts_with("[{\r\n  \"SourceFile\": \""));
    EXPECT_TRUE(ReadTestFile(dir + "/list.json").ends_with("  \"Make\": \"Canon\"\r\n}]\r\n"));

    // The arguments are valid and only the folder is missing, so this is exit code 1, not the 2 of
    // a usage error.
    CliResult unwritable = Cli(dir, {"export", dir + "/no/such/folder/list.txt", image});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.error.find("Cannot write file"), std::string::npos);
}

TEST(ExportCli, UsageErrors) {
    std::string dir = BuildScratchDir("export-cli-usage");
    // None of these files is created here, so the 2 has to come from the arguments alone. The
    // cases cover too few and too many names, an unknown language or option, a separator that is
    // empty, too long, a quote or a line end, and an option without its value.
    const std::initializer_list<std::string> cases[] = {
        {"exif-save", "a.jpg"},
        {"exif-save", "a.jpg", "b.xif", "c"},
        {"exif-replace", "a.jpg"},
        {"exif-replace", "a.jpg", "b.xif", "c.jpg", "d"},
        {"export", "out.txt"},
        {"export", "--lang", "de", "out.txt", "a.jpg"},
        {"export", "--colour", "out.txt", "a.jpg"},
        {"export", "--separator", ";;", "out.csv", "a.jpg"},
        {"export", "--separator", "\"", "out.csv", "a.jpg"},
        {"export", "--separator", "", "out.csv", "a.jpg"},
        {"export", "--separator", "\n", "out.csv", "a.jpg"},
        {"export", "--utf8", "--separator"},
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(Cli(dir, arguments).status, 2) << *arguments.begin();
}

}  // namespace

// A Copyright of two holders, "photographer\0editor", is exported whole as
// exiftool gives it (the parts on two lines), in JSON, CSV and the UTF-8
// text and HTML.
TEST(ExportCli, CopyrightOfTwoHoldersKeepsBothParts) {
    std::string dir = ScratchDir("export-copyright");
    // The length is given because the constructor from a C string would stop at the zero: 12
    // characters, the zero and 6 more make 19.
    std::string holders("photographer\0editor", 19);
    Bytes tiff = BuildTiff(false, {{0x8298, 2, {}, holders + std::string(1, '\0')}});
    Bytes photo = Join({Soi(), Jfif(), ExifSegment(tiff), Sof0(8, 8, {{1, 0x11, 0}}),
                        Sos({0x12, 0xFF, 0x00, 0x34}), Eoi()});
    std::string path = dir + "/photo.jpg";
    WriteTestFile(path, AsText(photo));
    const std::string both = "photographer\neditor";
    // The comparison with exiftool runs only where it is installed; the checks of the export below
    // do not depend on it.
    if (std::system("command -v exiftool >/dev/null 2>&1") == 0) {
        std::string json = dir + "/exiftool.json";
        ASSERT_EQ(std::system(("exiftool -j -Copyright '" + path + "' > '" + json + "'").c_str()),
                  0);
        EXPECT_NE(ReadTestFile(json).find("\"photographer\\neditor\""), std::string::npos)
            << ReadTestFile(json);
    }
    // Each expected text includes the delimiters of its format, so a cell cut at the zero or
    // holding anything more is not found. The line end stays raw in CSV, text and HTML, and
    // becomes a backslash and n in JSON and SQL.
    const struct {
        const char* name;
        bool utf8;
        std::string expected;
    } forms[] = {
        {"list.json", false, "\"photographer\\neditor\""},
        {"list.csv", false, "\"" + both + "\""},
        {"list.txt", true, "\t" + both + "\t"},
        {"list.htm", true, ">" + both + "<"},
        {"list.sql", true, "'photographer\\neditor'"},
    };
    for (const auto& form : forms) {
        std::string out = dir + "/" + form.name;
        CliResult result =
            form.utf8 ? Cli(dir, {"export", "--utf8", out, path}) : Cli(dir, {"export", out, path});
        ASSERT_EQ(result.status, 0) << form.name << result.error;
        EXPECT_NE(ReadTestFile(out).find(form.expected), std::string::npos)
            << form.name << ": " << ReadTestFile(out);
    }
}
