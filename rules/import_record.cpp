// The import record of the auto download: one line per photo brought in from
// a card, parsed leniently so that a damaged line costs only its own photo's
// entry (portable engine).
#include "rules/import_record.h"

namespace {

bool IsHexDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool ParseSize(const std::string& text, uint64_t* size) {
    if (text.empty() || text.size() > 19) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    *size = value;
    return true;
}

std::string OneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return line;
}

}  // namespace

std::string FormatImportLine(const ImportedPhoto& photo) {
    std::string date = photo.date_taken.empty() ? std::string("-") : OneLine(photo.date_taken);
    return photo.hash + "\t" + std::to_string(photo.size) + "\t" + OneLine(photo.source) + "\t" +
           date + "\r\n";
}

bool ParseImportLine(const std::string& line, ImportedPhoto* photo) {
    std::string fields[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = i < 3 ? line.find('\t', start) : line.size();
        if (end == std::string::npos) return false;
        fields[i] = line.substr(start, end - start);
        start = end + 1;
    }
    if (!fields[3].empty() && fields[3].back() == '\r') fields[3].pop_back();
    // "YYYY-MM-DD HH:MM:SS", perhaps with sub-seconds and an offset, or "-".
    if (fields[3] != "-" && (fields[3].size() < 19 || fields[3].size() > 29)) return false;
    ImportedPhoto parsed;
    if (!IsHexDigest(fields[0]) || !ParseSize(fields[1], &parsed.size)) return false;
    parsed.hash = fields[0];
    parsed.source = fields[2];
    parsed.date_taken = fields[3];
    *photo = parsed;
    return true;
}

void ReadImportRecord(const std::string& text, ImportRecord* record) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without its line break was cut short: it is not trusted.
        if (end == std::string::npos) break;
        ImportedPhoto photo;
        if (ParseImportLine(text.substr(start, end - start), &photo))
            AddToImportRecord(record, photo.hash, photo.size);
        start = end + 1;
    }
}

bool ImportRecordHas(const ImportRecord& record, const std::string& hash, uint64_t size) {
    return record.photos.count({hash, size}) != 0;
}

bool ImportRecordHasSize(const ImportRecord& record, uint64_t size) {
    return record.sizes.count(size) != 0;
}

void AddToImportRecord(ImportRecord* record, const std::string& hash, uint64_t size) {
    record->photos.insert({hash, size});
    record->sizes.insert(size);
}
