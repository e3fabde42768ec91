// The import record of the auto download: one line per photo brought in from
// a card (hash, size, name on the card, date taken), kept in the download
// folder so that a card seen again is copied only where its photos are new
// (portable engine).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

// The record's file name in the download folder.
constexpr const char* kImportRecordName = "vistarium-imports.txt";

struct ImportedPhoto {
    std::string hash;  // SHA-256, 64 lower-case hexadecimal digits
    uint64_t size = 0;
    std::string source;      // the path on the card, without the drive
    std::string date_taken;  // "YYYY-MM-DD HH:MM:SS[.fff][+HH:MM]", or "-" when unknown
};

// The photos of a record, known by content.
struct ImportRecord {
    std::set<std::pair<std::string, uint64_t>> photos;
    std::set<uint64_t> sizes;  // a photo of another size is not in the record, whatever its bytes
};

// One line of the record, ending in CR LF: the four fields separated by tabs.
// Tabs and line breaks in the source name become spaces.
std::string FormatImportLine(const ImportedPhoto& photo);

// The fields of one line (without its line break); false for a line that is
// not a record line (a cut-short last line among them), which is then skipped.
bool ParseImportLine(const std::string& line, ImportedPhoto* photo);

// Adds every well-formed line of a record's text that ends in a line break.
void ReadImportRecord(const std::string& text, ImportRecord* record);

bool ImportRecordHas(const ImportRecord& record, const std::string& hash, uint64_t size);
bool ImportRecordHasSize(const ImportRecord& record, uint64_t size);
void AddToImportRecord(ImportRecord* record, const std::string& hash, uint64_t size);
