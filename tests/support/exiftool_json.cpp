// A small JSON reader for the shape of `exiftool -j -n -D -G1` output.
#include "support/exiftool_json.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The read position in a text that must outlive the cursor, since it is held by reference. The
// parsers below share it and move it forward only; after a failure they don't rewind it, so the
// whole parse is given up.
struct Cursor {
    const std::string& text;
    size_t at;
};

void SkipSpace(Cursor* c) {
    while (c->at < c->text.size() && std::isspace(static_cast<unsigned char>(c->text[c->at])))
        ++c->at;
}

// Skips white space and consumes the character only if it is the expected one. A false result
// therefore works as a question too, as in the loops that go on while a comma follows.
bool Take(Cursor* c, char expected) {
    SkipSpace(c);
    if (c->at < c->text.size() && c->text[c->at] == expected) {
        ++c->at;
        return true;
    }
    return false;
}

// Writes one to three bytes: 0xE9 becomes C3 A9. Three are enough, because the four hex digits of
// an escape reach 0xFFFF at most.
void AppendUtf8(std::string* out, unsigned code) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool ParseString(Cursor* c, std::string* out) {
    if (!Take(c, '"')) return false;
    out->clear();
    while (c->at < c->text.size()) {
        char ch = c->text[c->at++];
        if (ch == '"') return true;
        if (ch != '\\') {
            out->push_back(ch);
            continue;
        }
        if (c->at >= c->text.size()) return false;
        char e = c->text[c->at++];
        switch (e) {
            case 'n':
                out->push_back('\n');
                break;
            case 't':
                out->push_back('\t');
                break;
            case 'r':
                out->push_back('\r');
                break;
            case 'b':
                out->push_back('\b');
                break;
            case 'f':
                out->push_back('\f');
                break;
            case 'u': {
                if (c->at + 4 > c->text.size()) return false;
                unsigned code = static_cast<unsigned>(
                    std::strtoul(c->text.substr(c->at, 4).c_str(), nullptr, 16));
                c->at += 4;
                AppendUtf8(out, code);
                break;
            }
            default:
                out->push_back(e);
        }
    }
    return false;
}

// Any value as text; objects are skipped (false for malformed input).
bool ParseValue(Cursor* c, std::string* out, bool* is_number) {
    SkipSpace(c);
    *is_number = false;
    if (c->at >= c->text.size()) return false;
    char ch = c->text[c->at];
    if (ch == '"') return ParseString(c, out);
    if (ch == '[') {
        ++c->at;
        out->clear();
        if (Take(c, ']')) return true;
        do {
            std::string item;
            bool number;
            if (!ParseValue(c, &item, &number)) return false;
            if (!out->empty()) out->push_back(' ');
            out->append(item);
        } while (Take(c, ','));
        return Take(c, ']');
    }
    if (ch == '{') {
        ++c->at;
        if (Take(c, '}')) return true;
        do {
            std::string key, item;
            bool number;
            if (!ParseString(c, &key) || !Take(c, ':') || !ParseValue(c, &item, &number))
                return false;
        } while (Take(c, ','));
        return Take(c, '}');
    }
    size_t start = c->at;
    while (c->at < c->text.size() && !std::strchr(",]} \t\r\n", c->text[c->at])) ++c->at;
    *out = c->text.substr(start, c->at - start);
    *is_number =
        !out->empty() && (std::isdigit(static_cast<unsigned char>((*out)[0])) || (*out)[0] == '-');
    return !out->empty();
}

bool ParseTag(Cursor* c, ExiftoolTag* tag) {
    // {"id": ..., "val": ...} or a plain value (SourceFile).
    SkipSpace(c);
    if (c->at < c->text.size() && c->text[c->at] != '{')
        return ParseValue(c, &tag->value, &tag->is_number);
    ++c->at;
    if (Take(c, '}')) return true;
    do {
        std::string key, item;
        bool number;
        if (!ParseString(c, &key) || !Take(c, ':') || !ParseValue(c, &item, &number)) return false;
        if (key == "id") tag->id = item;
        if (key == "val") {
            tag->value = item;
            tag->is_number = number;
        }
    } while (Take(c, ','));
    return Take(c, '}');
}

}  // namespace

// Appends to files without clearing it. When a later entry is malformed the result is false, but
// the files read before it stay in the list.
bool ParseExiftoolJson(const std::string& json, std::vector<ExiftoolFile>* files) {
    Cursor c{json, 0};
    if (!Take(&c, '[')) return false;
    if (Take(&c, ']')) return true;
    do {
        if (!Take(&c, '{')) return false;
        ExiftoolFile file;
        if (!Take(&c, '}')) {
            do {
                std::string key;
                if (!ParseString(&c, &key) || !Take(&c, ':')) return false;
                ExiftoolTag tag;
                if (!ParseTag(&c, &tag)) return false;
                if (key == "SourceFile") {
                    file.source = tag.value;
                    // In a do-while loop this jumps to the condition, so the comma after
                    // SourceFile is still consumed.
                    continue;
                }
                size_t colon = key.find(':');
                // Splits at the first colon: "IFD0:Make" gives group IFD0 and name Make. A key
                // without a colon gets an empty group.
                tag.group = colon == std::string::npos ? "" : key.substr(0, colon);
                tag.name = colon == std::string::npos ? key : key.substr(colon + 1);
                file.tags.push_back(tag);
            } while (Take(&c, ','));
            if (!Take(&c, '}')) return false;
        }
        files->push_back(file);
    } while (Take(&c, ','));
    return Take(&c, ']');
}
