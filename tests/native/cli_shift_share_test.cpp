// vistarium-cli shiftdate and share on copies of every corpus photo, read
// back by exiftool: the dates moved as exiftool's own shift moves them,
// damaged photos refused and untouched, the shift undone by its opposite;
// the sharing copies with no GPS tag (and no serial numbers with --all),
// every other tag and the scan's bytes as in the photo, which stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "metadata/date_taken_shift.h"
#include "support/build_scratch.h"
#include "support/exiftool_json.h"
#include "support/jpeg_bytes.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// A copy of the program in a folder of this process: its batch and undo
// journals lie beside it, apart from those of the other tests' runs.
std::string Cli() {
    static const std::string copy = [] {
        std::string path = ScratchDir("cli-shift-program") + "/vistarium-cli";
        fs::copy_file(VISTARIUM_CLI, path, fs::copy_options::overwrite_existing);
        return path;
    }();
    return copy;
}

std::vector<std::string> CorpusPhotos(bool invalid_too) {
    std::vector<std::string> paths;
    std::string dir = CorpusDir();
    if (dir.empty()) return paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        bool invalid = entry.path().parent_path().filename() == "invalid";
        if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg") &&
            (invalid_too || !invalid))
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Copies of the photos in a scratch folder, writable.
std::vector<std::string> Copies(const std::vector<std::string>& paths, const std::string& dir,
                                const std::string& suffix) {
    std::vector<std::string> copies;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string copy =
            dir + "/" + std::to_string(i) + suffix + fs::path(paths[i]).extension().string();
        WriteTestFile(copy, ReadTestFile(paths[i]));
        copies.push_back(copy);
    }
    return copies;
}

std::vector<ExiftoolFile> Exiftool(const std::string& options,
                                   const std::vector<std::string>& paths) {
    std::string command = "exiftool -j -G1 " + options;
    for (const std::string& path : paths) command += " " + ShellQuote(path);
    std::vector<ExiftoolFile> files;
    EXPECT_TRUE(ParseExiftoolJson(RunShell(command, ErrorOutput::Dropped).out, &files));
    EXPECT_EQ(files.size(), paths.size());
    return files;
}

std::map<std::string, std::string> Tags(const ExiftoolFile& file) {
    std::map<std::string, std::string> tags;
    for (const ExiftoolTag& tag : file.tags) tags[tag.group + ":" + tag.name] = tag.value;
    return tags;
}

// Where the first scan's data starts (after the SOS segment), or npos.
size_t ScanStart(const std::string& photo) {
    size_t at = 2;
    while (at + 4 <= photo.size() && static_cast<unsigned char>(photo[at]) == 0xFF) {
        int code = static_cast<unsigned char>(photo[at + 1]);
        if (code == 0xFF) {
            ++at;
            continue;
        }
        size_t length = size_t{static_cast<unsigned char>(photo[at + 2])} << 8 |
                        static_cast<unsigned char>(photo[at + 3]);
        if (code == 0xDA) return at + 2 + length;
        if (code == 0xD9) break;
        at += 2 + length;
    }
    return std::string::npos;
}

const std::set<std::string> kDateTags = {
    "IFD0:ModifyDate",           "ExifIFD:DateTimeOriginal",   "ExifIFD:CreateDate",
    "XMP-exif:DateTimeOriginal", "XMP-exif:DateTimeDigitized", "XMP-xmp:CreateDate",
    "XMP-xmp:ModifyDate",        "XMP-photoshop:DateCreated",  "XMP-tiff:DateTime"};

// The groups of the EXIF block itself and of the other segments.
const std::set<std::string> kKeptGroups = {"IFD0",      "ExifIFD", "IFD1",  "InteropIFD", "JFIF",
                                           "Photoshop", "IPTC",    "Adobe", "MPF0",       "APP14"};

bool HasGroup(const std::map<std::string, std::string>& tags, const std::string& group) {
    auto at = tags.lower_bound(group + ":");
    return at != tags.end() && at->first.compare(0, group.size() + 1, group + ":") == 0;
}

}  // namespace

TEST(CliShiftDate, MovesTheDatesAsExiftoolDoesAndRefusesDamagedPhotos) {
    std::vector<std::string> photos = CorpusPhotos(true);
    if (photos.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    std::string dir = ScratchDir("cli-shiftdate");
    // A photo with XMP copies of its dates, and one whose date field is damaged.
    std::string xmp = dir + "/with-xmp.jpg";
    ASSERT_EQ(
        RunShell("exiftool -q -o " + ShellQuote(xmp) +
                 " -XMP-exif:DateTimeOriginal=2008:05:30T15:56:01.25+02:00"
                 " -XMP-xmp:CreateDate=2008:05:30T15:56:01 -XMP-xmp:ModifyDate=2008:07:31T10:38:11"
                 " -XMP-tiff:DateTime=2008:07:31T10:38:11 " +
                 ShellQuote(CorpusDir() + "/cameras/Canon_40D.jpg"))
            .status,
        0);
    photos.push_back(xmp);
    std::string damaged = dir + "/damaged.jpg";
    WriteTestFile(damaged, [] {
        Bytes bytes = Join({Soi(),
                            ExifSegment(BuildTiff(true, {{0x010F, 2, {}, "Canon"}},
                                                  {{0x9003, 2, {}, "2008:05:3O 15:56:01"}})),
                            Sof0(16, 8, {{1, 0x11, 0}}), Sos({0x00}), Eoi()});
        return std::string(bytes.begin(), bytes.end());
    }());
    photos.push_back(damaged);

    // Across a month end, a year end and a leap day for the corpus's dates.
    struct Shift {
        const char* ours;
        const char* exiftool;  // "Y:M:D H:M:S" for -AllDates+= and the XMP dates
        bool earlier;
    };
    const Shift shifts[] = {{"+1:00:00", "0:0:0 1:0:0", false},
                            {"-400:05:06:07", "0:0:400 5:6:7", true},
                            {"+2000:00:00:00", "0:0:2000 0:0:0", false}};
    for (const Shift& shift : shifts) {
        int64_t seconds = 0;
        ASSERT_TRUE(ParseDateShiftOffset(shift.ours, &seconds));
        std::vector<std::string> ours =
            Copies(photos, dir, std::string("-ours-") + (shift.earlier ? "e" : "l"));
        std::vector<std::string> theirs =
            Copies(photos, dir, std::string("-theirs-") + (shift.earlier ? "e" : "l"));
        std::string command = Cli() + " shiftdate --apply " + ShellQuote(shift.ours);
        for (const std::string& path : ours) command += " " + ShellQuote(path);
        ShellRun run = RunShell(command, ErrorOutput::Dropped);
        EXPECT_EQ(run.status, 1) << "the damaged photos end with status 1";
        std::string exiftool = "exiftool -q -q -overwrite_original -m";
        for (const char* tag :
             {"AllDates", "XMP:DateTimeOriginal", "XMP:DateTimeDigitized", "XMP:CreateDate",
              "XMP:ModifyDate", "XMP:DateCreated", "XMP-tiff:DateTime"})
            exiftool += std::string(" -") + tag + (shift.earlier ? "-=" : "+=") +
                        ShellQuote(shift.exiftool);
        for (const std::string& path : theirs) exiftool += " " + ShellQuote(path);
        RunShell(exiftool, ErrorOutput::Dropped);
        std::vector<ExiftoolFile> shifted_by_exiftool = Exiftool("", theirs);
        std::vector<ExiftoolFile> before = Exiftool("", photos);
        std::vector<ExiftoolFile> after = Exiftool("", ours);
        int shifted = 0;
        for (size_t i = 0; i < photos.size(); ++i) {
            std::string original = ReadTestFile(photos[i]);
            std::string mine = ReadTestFile(ours[i]);
            bool printed = run.out.find(ours[i] + "\t-\t") == std::string::npos;
            if (!printed) {
                EXPECT_EQ(mine, original) << photos[i] << " refused but changed";
                continue;
            }
            ++shifted;
            // Only date digits changed.
            ASSERT_EQ(mine.size(), original.size()) << photos[i];
            for (size_t k = 0; k < mine.size(); ++k)
                if (mine[k] != original[k]) {
                    ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(mine[k])) &&
                                std::isdigit(static_cast<unsigned char>(original[k])))
                        << photos[i] << " byte " << k;
                }
            // exiftool's shift of the same photo gives the same dates; every other tag is as it
            // was. (A photo exiftool could not write gives no oracle.)
            if (ReadTestFile(theirs[i]) == original) continue;
            std::map<std::string, std::string> expected = Tags(shifted_by_exiftool[i]);
            std::map<std::string, std::string> got = Tags(after[i]);
            std::map<std::string, std::string> old = Tags(before[i]);
            for (const auto& [name, value] : old) {
                if (name.rfind("System:", 0) == 0 || name.rfind("File:", 0) == 0 ||
                    name == "SourceFile" || name.rfind("Composite:", 0) == 0)
                    continue;
                // A date to the second moves; a date alone (an XMP form) stays.
                bool moves = kDateTags.count(name) && value.size() >= 19 &&
                             value.find_first_not_of(" :0") != std::string::npos;
                if (!moves) {
                    EXPECT_EQ(got[name], value) << photos[i] << " " << name;
                } else if (expected[name] != value || name.rfind("XMP", 0) != 0) {
                    EXPECT_EQ(got[name], expected[name])
                        << photos[i] << " " << name << " was " << value;
                } else {
                    // exiftool leaves an XMP date with a zone it does not read ("+1:00"):
                    // its date and time still move, the rest stays.
                    std::string moved;
                    ASSERT_TRUE(ShiftExifDate(value.substr(0, 19), seconds, &moved)) << value;
                    EXPECT_EQ(got[name], moved + value.substr(19)) << photos[i] << " " << name;
                }
            }
        }
        EXPECT_GE(shifted, 25) << shift.ours;
        // The batch is in the journal: undo gives every photo back byte for
        // byte; the opposite shift does the same.
        ShellRun undo = RunShell(Cli() + " undo", ErrorOutput::Dropped);
        EXPECT_EQ(undo.status, 0) << undo.out;
        for (size_t i = 0; i < photos.size(); ++i)
            EXPECT_EQ(ReadTestFile(ours[i]), ReadTestFile(photos[i])) << photos[i];
        RunShell(command, ErrorOutput::Dropped);
        std::string back =
            Cli() + " shiftdate --apply " +
            ShellQuote(std::string(shift.ours[0] == '+' ? "-" : "+") + (shift.ours + 1));
        for (const std::string& path : ours) back += " " + ShellQuote(path);
        RunShell(back, ErrorOutput::Dropped);
        for (size_t i = 0; i < photos.size(); ++i)
            EXPECT_EQ(ReadTestFile(ours[i]), ReadTestFile(photos[i])) << photos[i];
    }
    // The damaged photo's reason, and no file left beside it.
    ShellRun refused =
        RunShell(Cli() + " shiftdate --apply +1:00:00 " + ShellQuote(damaged), ErrorOutput::Merged);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("A date field of the photo is damaged"), std::string::npos)
        << refused.out;
    EXPECT_EQ(RunShell(Cli() + " shiftdate 1:00 x.jpg", ErrorOutput::Dropped).status, 2);
}

TEST(CliShare, CopiesCarryNoLocationAndEveryOtherByte) {
    std::vector<std::string> photos = CorpusPhotos(false);
    if (photos.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    std::string dir = ScratchDir("cli-share");
    // GPS photos: EXIF and XMP positions, a city, serial numbers and an owner.
    for (const char* name : {"Canon_40D.jpg", "Canon_DIGITAL_IXUS_400.jpg", "Nikon_D70.jpg"}) {
        std::string gps = dir + "/gps-" + name;
        ASSERT_EQ(RunShell("exiftool -q -m -o " + ShellQuote(gps) +
                           " -GPSLatitude=46.0569444 -GPSLatitudeRef=N -GPSLongitude=14.5057515"
                           " -GPSLongitudeRef=E -GPSAltitude=295 -GPSDateStamp=2024:05:01"
                           " -XMP-exif:GPSLatitude=46.0569444 -XMP-exif:GPSLongitude=14.5057515"
                           " -XMP-photoshop:City=Ljubljana -XMP-iptcCore:Location=Center"
                           " -XMP-drone-dji:GPSLatitude=46.0569444"
                           " -XMP-drone-dji:GPSLongitude=14.5057515"
                           " -XMP-drone-dji:AbsoluteAltitude=+295.1"
                           " -ExifIFD:SerialNumber=0123456 -ExifIFD:LensSerialNumber=987"
                           " -ExifIFD:OwnerName=Owner -XMP-aux:SerialNumber=0123456 " +
                           ShellQuote(CorpusDir() + "/cameras/" + name))
                      .status,
                  0);
        photos.push_back(gps);
    }
    std::vector<std::string> plain, all;
    for (size_t i = 0; i < photos.size(); ++i) {
        std::string original = ReadTestFile(photos[i]);
        plain.push_back(dir + "/" + std::to_string(i) + "-plain.jpg");
        all.push_back(dir + "/" + std::to_string(i) + "-all.jpg");
        EXPECT_EQ(
            RunShell(Cli() + " share " + ShellQuote(photos[i]) + " " + ShellQuote(plain.back()))
                .status,
            0)
            << photos[i];
        EXPECT_EQ(
            RunShell(Cli() + " share --all " + ShellQuote(photos[i]) + " " + ShellQuote(all.back()))
                .status,
            0)
            << photos[i];
        EXPECT_EQ(ReadTestFile(photos[i]), original) << photos[i] << " changed";
        // The same length, the scan's bytes and all after it as in the photo.
        for (const std::string& copy : {plain.back(), all.back()}) {
            std::string shared = ReadTestFile(copy);
            ASSERT_EQ(shared.size(), original.size()) << copy;
            size_t scan = ScanStart(original);
            ASSERT_NE(scan, std::string::npos) << photos[i];
            EXPECT_EQ(shared.compare(scan, std::string::npos, original, scan, std::string::npos), 0)
                << copy;
        }
    }
    std::vector<ExiftoolFile> before = Exiftool("-b", photos);
    std::vector<ExiftoolFile> after_plain = Exiftool("-b", plain);
    std::vector<ExiftoolFile> after_all = Exiftool("-b", all);
    auto is_location = [](const std::string& name) {
        return name.rfind("GPS:", 0) == 0 || name.find(":GPS") != std::string::npos ||
               name == "XMP-photoshop:City" || name == "XMP-photoshop:State" ||
               name == "XMP-photoshop:Country" || name == "XMP-iptcCore:Location" ||
               name == "XMP-iptcCore:CountryCode" || name.rfind("XMP-iptcExt:Location", 0) == 0 ||
               name == "XMP-drone-dji:AbsoluteAltitude";
    };
    auto is_personal = [](const std::string& name) {
        return name.find("SerialNumber") != std::string::npos ||
               name.find("OwnerName") != std::string::npos ||
               name == "ExifIFD:MakerNoteUnknownText" ||
               name.find("MakerNote") != std::string::npos;
    };
    int located = 0;
    for (size_t i = 0; i < photos.size(); ++i) {
        std::map<std::string, std::string> old = Tags(before[i]);
        for (bool personal : {false, true}) {
            std::map<std::string, std::string> now = Tags(personal ? after_all[i] : after_plain[i]);
            for (const auto& [name, value] : now) {
                EXPECT_FALSE(is_location(name)) << photos[i] << " keeps " << name;
                if (personal) {
                    EXPECT_FALSE(is_personal(name)) << photos[i] << " keeps " << name;
                }
            }
            for (const auto& [name, value] : old) {
                if (name.rfind("System:", 0) == 0 || name == "SourceFile" ||
                    name.rfind("File:", 0) == 0 || name.rfind("Composite:", 0) == 0 ||
                    name.rfind("ExifTool:", 0) == 0 || is_location(name))
                    continue;
                // The maker notes' tags come in groups of their own; with --all each such group
                // goes whole.
                std::string group = name.substr(0, name.find(':'));
                bool maker_group = !kKeptGroups.count(group) && group.rfind("XMP", 0) != 0 &&
                                   group.rfind("ICC", 0) != 0 && !HasGroup(now, group);
                if (personal && (is_personal(name) || maker_group)) continue;
                EXPECT_EQ(now.count(name) ? now[name] : "(missing)", value)
                    << photos[i] << " " << name;
            }
        }
        if (old.count("GPS:GPSLatitude")) ++located;
        // The thumbnail stays.
        if (old.count("IFD1:ThumbnailImage")) {
            EXPECT_EQ(Tags(after_all[i])["IFD1:ThumbnailImage"], old["IFD1:ThumbnailImage"])
                << photos[i];
        }
    }
    EXPECT_GE(located, 4);  // the corpus's Kodak and the three made above
    EXPECT_EQ(RunShell(Cli() + " share " + ShellQuote(photos[0]) + " " + ShellQuote(photos[0]),
                       ErrorOutput::Dropped)
                  .status,
              2);
    // Another spelling of the photo's own path is refused too, and the photo stays.
    std::string own = photos.back();
    std::string original = ReadTestFile(own);
    fs::path spelled = fs::path(own).parent_path() / "." / fs::path(own).filename();
    EXPECT_EQ(RunShell(Cli() + " share " + ShellQuote(own) + " " + ShellQuote(spelled.string()),
                       ErrorOutput::Dropped)
                  .status,
              2);
    EXPECT_EQ(ReadTestFile(own), original);
}
