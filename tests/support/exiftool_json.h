// Reading the output of `exiftool -j -n -D -G1` for the oracle tests: per
// file, the tags as group, id and value text.
#pragma once

#include <string>
#include <vector>

struct ExiftoolTag {
    std::string group;  // "IFD0", "ExifIFD", "File", "JFIF", ...
    std::string name;
    std::string id;     // the tag number as decimal text, or a name
    std::string value;  // strings as they are, numbers as written, arrays joined by spaces
    bool is_number = false;
};

struct ExiftoolFile {
    std::string source;
    std::vector<ExiftoolTag> tags;
};

// Parses the JSON array exiftool writes; false when the text is not such an array.
bool ParseExiftoolJson(const std::string& json, std::vector<ExiftoolFile>* files);
