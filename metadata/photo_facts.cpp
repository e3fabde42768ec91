// The full-screen viewer's line of facts (portable engine).
#include "metadata/photo_facts.h"

#include <cstring>

#include "codec/jpeg_file.h"
#include "metadata/date_taken.h"
#include "metadata/exif_orientation.h"
#include "metadata/exif_parser.h"

namespace {

// The first entry with this tag that also has a text wins; an entry whose text is null is passed
// over. A tag without such an entry gives "", which PhotoFactsLine leaves out of the line.
std::string EntryText(const JpegFile* file, uint16_t tag) {
    int index = ExifTagIndex(tag);
    for (int32_t i = 0; i < file->exif_entry_count; ++i)
        if (file->exif_entries[i].tag_index == index && file->exif_entries[i].text)
            return file->exif_entries[i].text;
    return "";
}

}  // namespace

bool ReadPhotoFacts(const char* path, bool upright, PhotoFacts* facts) {
    *facts = PhotoFacts{};
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    // Set before the file is read, so that a failed read still leaves a name to show.
    facts->name = name;
    JpegFilePtr file = MakeJpegFile();
    if (!file || !ReadJpegInfo(file.get(), path, true) || !file->has_frame) return false;
    facts->exposure_time = EntryText(file.get(), 0x829A);
    facts->f_number = EntryText(file.get(), 0x829D);
    facts->iso = EntryText(file.get(), 0x8827);
    facts->focal_length = EntryText(file.get(), 0x920A);
    facts->width = file->width;
    facts->height = file->height;
    // Orientations 5 to 8 include a quarter turn, so a 6000 x 4000 frame is shown as 4000 x 6000;
    // 1 to 4 keep the sides.
    if (upright && ReadPhotoOrientation(path) >= 5) std::swap(facts->width, facts->height);
    DateTaken date = {};
    if (ReadDateTaken(path, &date)) {
        char text[kDateTakenTextSize] = "";
        FormatDateTaken(&date, text, sizeof text);
        // "-" is the formatter's text for no date; date_taken then stays empty and drops out of
        // the line.
        if (std::strcmp(text, "-") != 0) facts->date_taken = text;
    }
    return true;
}

std::string PhotoFactsLine(const PhotoFacts& facts) {
    std::string line = facts.name;
    auto add = [&](const std::string& piece) {
        // The separator is added with the piece, so an absent fact leaves no gap.
        if (!piece.empty()) line += "   " + piece;
    };
    add(facts.date_taken);
    add(facts.exposure_time);
    // The prefix needs its own test: "f/" joined to an empty text would no longer be empty, and
    // add would let it through.
    if (!facts.f_number.empty()) add("f/" + facts.f_number);
    if (!facts.iso.empty()) add("ISO " + facts.iso);
    add(facts.focal_length);
    if (facts.width > 0 && facts.height > 0)
        add(std::to_string(facts.width) + " x " + std::to_string(facts.height));
    return line;
}
