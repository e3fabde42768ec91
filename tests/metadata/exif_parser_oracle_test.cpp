// The reader against exiftool on the real camera files: EXIF value texts of
// the catalogue tags, frame and JFIF fields. Skipped without the corpus or the tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "metadata/exif_parser.h"
#include "codec/jpeg_file.h"
#include "support/exiftool_json.h"
#include "support/missing_tool.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Walks dir recursively and keeps regular files whose extension matches one of three exact
// spellings, so a name ending in ".JPEG" is passed over. With invalid true only files directly
// inside a folder named "invalid" are returned, with false all the others, so no path is in both
// results.
std::vector<std::string> CorpusFiles(const std::string& dir, bool invalid) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".jpg" && ext != ".jpeg" && ext != ".JPG") continue;
        bool in_invalid = entry.path().parent_path().filename() == "invalid";
        if (in_invalid == invalid) files.push_back(entry.path().string());
    }
    // Directory iteration has no specified order; sorting keeps the exiftool command line and the
    // order of failures the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// Keeps empty pieces: an empty text gives one empty piece, never an empty vector. The separator
// must not be empty, because start would then never advance.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + separator.size();
    }
}

// Removes padding at the end only; spaces and zero bytes inside the text stay and still count in a
// comparison.
std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// Succeeds only when strtod consumes the whole text and the result is finite. "undef" stops at its
// first character and "inf" fails the finite check, so both return false, which Agrees relies on
// for its 0/0 case.
bool ParseNumber(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end && *end == 0 && std::isfinite(*out);
}

// The casts matter because isxdigit is undefined for negative char values. A plain decimal such as
// "24" has this shape too, so Agrees asks for it only on the tags of kUndefinedTags.
bool IsHexByte(const std::string& text) {
    return text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) &&
           std::isxdigit(static_cast<unsigned char>(text[1]));
}

// Tags whose values exiftool decodes into forms of their own.
const std::set<uint16_t> kStructuredTags = {0x927C, 0x8828, 0xA20C, 0xA302, 0xA40B};
// APEX values that exiftool converts even with -n.
const std::set<uint16_t> kApexTags = {0x9201, 0x9202, 0x9205};
// Tags whose text can be a list of two-digit hex bytes, as "30, 32, 32, 30". Membership alone does
// not decide it: Agrees also checks the shape of each piece.
const std::set<uint16_t> kUndefinedTags = {0x9000, 0x9101, 0x9286, 0xA000, 0xA300, 0xA301};

// Our element texts without enumeration and unit.
std::vector<std::string> Elements(uint16_t tag, const std::string& text, bool hex) {
    std::vector<std::string> elements;
    // "24 - Flash did not fire, auto mode" splits into "24 - Flash did not fire" and "auto mode";
    // the second starts with a letter and is dropped. Hex texts bypass this filter, since a byte
    // such as "FF" starts with a letter as well.
    for (const std::string& piece : Split(text, ", ")) {
        // Enumeration texts hold ", " themselves: their pieces start with a letter.
        if (hex || piece.empty() || std::isdigit(static_cast<unsigned char>(piece[0])) ||
            piece[0] == '-')
            elements.push_back(piece);
    }
    for (std::string& element : elements) {
        // The spaces around the dash keep a leading minus sign out of the match: "-1 -
        // Uncalibrated" becomes "-1".
        size_t dash = element.find(" - ");
        if (dash != std::string::npos) element.resize(dash);
        for (const char* unit : {"mm", "s", "m"}) {
            // A tag admits one unit at most, so "0.016666667s" of 0x829A loses its "s" while the
            // texts of tags not listed here keep their endings.
            bool has_unit = (tag == 0x829A || tag == 0x9201) ? std::strcmp(unit, "s") == 0
                            : tag == 0x9206                  ? std::strcmp(unit, "m") == 0
                            : tag == 0x920A                  ? std::strcmp(unit, "mm") == 0
                                                             : false;
            size_t length = std::strlen(unit);
            // The strict comparison leaves a text alone that consists of the unit and nothing
            // else.
            if (has_unit && element.size() > length &&
                element.compare(element.size() - length, length, unit) == 0) {
                element.resize(element.size() - length);
                break;
            }
        }
    }
    return elements;
}

// Whether our value text stands for exiftool's numeric value.
bool Agrees(uint16_t tag, const std::string& ours, const ExiftoolTag& theirs) {
    // For these tags any text passes, but the caller still needs an entry of ours under the tag
    // number to call this function at all.
    if (kStructuredTags.count(tag) || kApexTags.count(tag)) return true;
    bool hex = kUndefinedTags.count(tag) > 0;
    // A single piece that is not two hex digits moves the whole value to the plain comparison
    // further down.
    for (const std::string& element : Split(ours, ", ")) hex = hex && IsHexByte(element);
    std::vector<std::string> elements = Elements(tag, ours, hex);
    if (hex) {
        // Two renderings of the same bytes are built, because either may match: "01, 02, 03, 00"
        // gives the four raw bytes and the decimal text "1 2 3 0".
        std::string bytes, decimal;
        for (const std::string& element : elements) {
            int value = static_cast<int>(std::strtol(element.c_str(), nullptr, 16));
            bytes.push_back(static_cast<char>(value));
            decimal += (decimal.empty() ? "" : " ") + std::to_string(value);
        }
        // The first 8 bytes of this tag are left out of the comparison; a value of 8 bytes or
        // fewer compares as an empty text.
        if (tag == 0x9286)
            return TrimEnd(bytes.size() > 8 ? bytes.substr(8) : "") == TrimEnd(theirs.value);
        return TrimEnd(bytes) == TrimEnd(theirs.value) || decimal == theirs.value;
    }
    // Settles ASCII values, such as dates, before the numeric path would split them at their
    // spaces.
    if (ours == theirs.value || TrimEnd(ours) == TrimEnd(theirs.value)) return true;
    std::vector<std::string> numbers = Split(theirs.value, " ");
    // Our elements are joined by ", " and exiftool's by a space, so "8, 8, 8" and "8 8 8" both
    // give three. A differing count is a mismatch, and the check keeps elements[i] in range below.
    if (numbers.size() != elements.size()) return false;
    for (size_t i = 0; i < numbers.size(); ++i) {
        double a = 0, b = 0;
        if (!ParseNumber(elements[i], &a)) return false;
        if (!ParseNumber(numbers[i], &b)) {
            if (a == 0) continue;  // 0/0 rationals: exiftool writes undef or inf
            return false;
        }
        // The tolerance is relative above 1 and absolute below it: 4000 may differ by 0.004,
        // 0.0167 by 0.000001.
        if (std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fabs(b))) continue;
        // With ours -1 and exiftool's 65535, 65535 - 65536 = -1, so the two agree.
        if (a < 0 && a == b - 65536) continue;  // SHORT shown signed
        return false;
    }
    return true;
}

// Returns the first match, or null if there is none. The pointer refers into file.tags, so it
// holds only while that vector lives unchanged.
const ExiftoolTag* FindTag(const ExiftoolFile& file, const char* group, const char* name) {
    for (const ExiftoolTag& tag : file.tags)
        if (tag.group == group && tag.name == name) return &tag;
    return nullptr;
}

// The ASSERT leaves this helper and not the calling test: a missing tag is reported, the
// dereference below is avoided, and the caller goes on to its next field.
void ExpectNumber(const ExiftoolFile& file, const char* group, const char* name, int32_t ours) {
    const ExiftoolTag* tag = FindTag(file, group, name);
    ASSERT_NE(tag, nullptr) << file.source << " " << group << ":" << name;
    EXPECT_EQ(tag->value, std::to_string(ours)) << file.source << " " << group << ":" << name;
}

}  // namespace

// Pairs the two readers in both directions. An exiftool tag of the catalogue needs an agreeing
// entry of ours, and entries of ours that stay unpaired are failures too, apart from the
// exceptions noted below.
TEST(ExifOracle, AgreesWithExiftool) {
    std::string dir = CorpusDir();
    if (dir.empty()) GTEST_SKIP() << "no corpus";
    if (!HaveCommand("exiftool")) MISSING_TOOL("exiftool");
    std::vector<std::string> paths = CorpusFiles(dir, false);
    ASSERT_FALSE(paths.empty());
    // The parsing below depends on these options: -n gives numeric values, -D decimal tag numbers,
    // and -G1 the group names IFD0 and ExifIFD.
    std::string command = "exiftool -j -n -D -G1";
    for (const std::string& path : paths) command += " " + ShellQuote(path);
    std::vector<ExiftoolFile> files;
    ASSERT_TRUE(ParseExiftoolJson(RunShell(command, ErrorOutput::Dropped).out, &files));
    // Without this check a file missing from exiftool's output would go uncompared unnoticed.
    ASSERT_EQ(files.size(), paths.size());

    int compared = 0;
    for (const ExiftoolFile& theirs : files) {
        JpegFile* file = CreateJpegFile();
        ReadJpegInfo(file, theirs.source.c_str(), true);
        // A multimap, since a tag present in both directories gives two entries under one number.
        // A matched entry is erased, so it cannot satisfy a second exiftool tag.
        std::multimap<uint16_t, std::string> ours;
        // The catalogue's entries; the GPS rows have their own test.
        for (int32_t i = 0; i < file->exif_entry_count; ++i)
            if (file->exif_entries[i].tag_index < kExifTagCount)
                ours.insert(
                    {kExifTags[file->exif_entries[i].tag_index], file->exif_entries[i].text});

        for (const ExiftoolTag& tag : theirs.tags) {
            if (tag.group != "IFD0" && tag.group != "ExifIFD") continue;
            char* end = nullptr;
            long id = std::strtol(tag.id.c_str(), &end, 10);
            // Passes over ids that are not a whole decimal number from 0 to 65535, and tags for
            // which the catalogue has no index.
            if (!end || *end || id < 0 || id > 0xFFFF ||
                ExifTagIndex(static_cast<uint16_t>(id)) < 0)
                continue;
            uint16_t number = static_cast<uint16_t>(id);
            auto range = ours.equal_range(number);
            auto match = range.first;
            while (match != range.second && !Agrees(number, match->second, tag)) ++match;
            if (match == range.second) {
                // An empty text gives no entry.
                if (TrimEnd(tag.value).empty() && range.first == range.second) continue;
                ADD_FAILURE() << theirs.source << " " << tag.group << ":" << tag.name
                              << " exiftool \"" << tag.value << "\" ours \""
                              << (range.first == range.second ? "(none)"
                                                              : range.first->second.substr(0, 200))
                              << "\"";
                continue;
            }
            ours.erase(match);
            ++compared;
        }
        // exiftool does not follow an Exif pointer stored with another type than
        // LONG; the reader follows it, as it follows any pointer's offset.
        bool pointer_refused = false;
        // One such warning excuses all leftover entries of this file, not just those reached
        // through the pointer.
        for (const ExiftoolTag& tag : theirs.tags)
            if (tag.name == "Warning" && tag.value.find("ExifOffset") != std::string::npos)
                pointer_refused = true;
        // What is still in the map was not paired with any exiftool tag.
        for (const auto& [tag, text] : ours)
            if (!kStructuredTags.count(tag) && !pointer_refused)
                ADD_FAILURE() << theirs.source << std::hex << " tag 0x" << tag
                              << " not reported by exiftool: " << text.substr(0, 200);

        // Frame and JFIF fields.
        const ExiftoolTag* process = FindTag(theirs, "File", "EncodingProcess");
        // The flag must be set exactly when exiftool reports process 0; another process, or no
        // frame tag at all, must leave it clear.
        EXPECT_EQ(file->has_frame, process && process->value == "0") << theirs.source;
        if (file->has_frame) {
            ExpectNumber(theirs, "File", "ImageWidth", file->width);
            ExpectNumber(theirs, "File", "ImageHeight", file->height);
            ExpectNumber(theirs, "File", "BitsPerSample", file->precision);
            ExpectNumber(theirs, "File", "ColorComponents", file->component_count);
        }
        const ExiftoolTag* version = FindTag(theirs, "JFIF", "JFIFVersion");
        EXPECT_EQ(file->has_jfif, version != nullptr) << theirs.source;
        // The expectation above does not stop the test on a mismatch, so version may still be null
        // here. Its spaces become dots before comparing: "1 2" is checked as "1.2".
        if (file->has_jfif && version) {
            std::string dotted = version->value;
            for (char& c : dotted)
                if (c == ' ') c = '.';
            EXPECT_EQ(dotted, file->jfif_version) << theirs.source;
            ExpectNumber(theirs, "JFIF", "ResolutionUnit", file->density_units);
            ExpectNumber(theirs, "JFIF", "XResolution", file->x_density);
            ExpectNumber(theirs, "JFIF", "YResolution", file->y_density);
        }
        DestroyJpegFile(file);
    }
    // Keeps the test from passing with hardly anything compared, for example if the group or id
    // filter rejected nearly every tag.
    EXPECT_GT(compared, 500);
}

// Values are not compared here. The test asks that reading ends, that a failure leaves a nonzero
// code, and that whatever was gathered is well formed.
TEST(ExifOracle, DamagedFilesEndCleanly) {
    std::string dir = CorpusDir();
    if (dir.empty()) GTEST_SKIP() << "no corpus";
    std::vector<std::string> paths = CorpusFiles(dir, true);
    // The search covers the whole path, so a folder name containing "corrupted" selects its files
    // as well.
    for (const std::string& path : CorpusFiles(dir, false))
        if (path.find("corrupted") != std::string::npos) paths.push_back(path);
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        JpegFile* file = CreateJpegFile();
        bool ok = ReadJpegInfo(file, path.c_str(), true);
        EXPECT_TRUE(ok || file->error != 0) << path;
        // Runs after a failed read too: entries stored before the failure must also have a text.
        for (int32_t i = 0; i < file->exif_entry_count; ++i)
            EXPECT_GT(std::strlen(file->exif_entries[i].text), 0u);
        std::FILE* stream = OpenJpeg(file, path.c_str());
        if (stream) {
            int32_t offset = 0, length = 0;
            // The outputs are judged only when a segment was found; finding none is an accepted
            // outcome for a damaged file.
            if (FindSegment(file, stream, 0x1E1, &offset, &length)) {
                EXPECT_GE(offset, 0);
                EXPECT_GE(length, 0);
            }
            std::fclose(stream);
        }
        DestroyJpegFile(file);
    }
}
