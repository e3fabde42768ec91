// Reading and writing an initialisation file of [Section] lines and key=value
// lines (portable engine).
#include "base/profile_file.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/checked_writer.h"
#include "base/safe_write.h"
#include "base/file_io.h"

namespace {

// Keeps an initialisation file in memory as its list of lines and looks up or edits keys directly
// in that text. Loading splits the bytes into lines, lookups and writes find a section line and
// then scan up to the next one, and saving joins the lines again. Lines that no write touches,
// comments among them, therefore keep their text and order. Where a section or key occurs twice,
// reading and writing both use the first. Edits reach the disk only through ProfileSave.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char LowerAscii(char c) {
    // Bytes outside A to Z pass unchanged, so non-ASCII letters match only in the same case,
    // whatever the locale.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const char* a, size_t a_length, const char* b) {
    size_t b_length = std::strlen(b);
    // The first text is a slice of a line without a terminator of its own, so the lengths are
    // compared before the bytes.
    if (a_length != b_length) return false;
    for (size_t i = 0; i < a_length; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// The part of [begin, end) without blanks at both ends.
void Trim(const char** begin, const char** end) {
    while (*begin < *end && IsBlank(**begin)) ++*begin;
    while (*end > *begin && IsBlank((*end)[-1])) --*end;
}

// When the line is a section line, the section's name.
bool SectionName(const std::string& line, const char** name, size_t* length) {
    const char* begin = line.c_str();
    const char* end = begin + line.size();
    Trim(&begin, &end);
    if (begin == end || *begin != '[') return false;
    // The search ends at the trimmed end, and text after the bracket is ignored: "[ Main ] x"
    // names the section "Main". The name returned points into line and holds only while line is
    // unchanged.
    const char* close =
        static_cast<const char*>(std::memchr(begin, ']', static_cast<size_t>(end - begin)));
    if (!close) return false;
    const char* name_begin = begin + 1;
    const char* name_end = close;
    Trim(&name_begin, &name_end);
    *name = name_begin;
    *length = static_cast<size_t>(name_end - name_begin);
    return true;
}

bool IsSectionLine(const std::string& line) {
    const char* name;
    size_t length;
    return SectionName(line, &name, &length);
}

bool IsSection(const std::string& line, const char* section) {
    const char* name;
    size_t length;
    return SectionName(line, &name, &length) && EqualNoCase(name, length, section);
}

// When the line is key=value for this key, its value (trimmed).
bool KeyValue(const std::string& line, const char* key, std::string* value) {
    // The first equals sign splits the line, so a value may contain more of them: "a = b=c" gives
    // key "a" and value "b=c".
    size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const char* begin = line.c_str();
    const char* end = begin + equals;
    Trim(&begin, &end);
    if (!EqualNoCase(begin, static_cast<size_t>(end - begin), key)) return false;
    // A null value asks only whether the key matches, as ProfileWriteString does.
    if (value) {
        const char* value_begin = line.c_str() + equals + 1;
        const char* value_end = line.c_str() + line.size();
        Trim(&value_begin, &value_end);
        value->assign(value_begin, value_end);
    }
    return true;
}

// Index of the first section line of that name, or lines.size().
size_t FindSection(const ProfileFile& profile, const char* section) {
    for (size_t i = 0; i < profile.lines.size(); ++i)
        if (IsSection(profile.lines[i], section)) return i;
    // An index one past the last line means that the section was not found; callers must test for
    // it before using the index.
    return profile.lines.size();
}

// Index of the line after the last line of the section that starts at start.
size_t SectionEnd(const ProfileFile& profile, size_t start) {
    size_t i = start + 1;
    while (i < profile.lines.size() && !IsSectionLine(profile.lines[i])) ++i;
    return i;
}

bool IsEmptyLine(const std::string& line) {
    for (char c : line)
        if (!IsBlank(c)) return false;
    return true;
}

}  // namespace

bool ProfileLoad(ProfileFile* profile, const char* path) {
    // Clearing first means that a failed load leaves an empty profile, not the previous content.
    profile->lines.clear();
    profile->has_bom = false;
    std::FILE* in = OpenFileUtf8(path, "rb");
    if (!in) return false;
    std::string data;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) data.append(buffer, got);
    bool ok = !std::ferror(in);
    std::fclose(in);
    if (!ok) return false;

    size_t start = 0;
    // compare clamps the count to the data, so a file shorter than three bytes just does not
    // match.
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        profile->has_bom = true;
        start = 3;
    }
    while (start < data.size()) {
        size_t end = data.find_first_of("\r\n", start);
        if (end == std::string::npos) end = data.size();
        profile->lines.emplace_back(data, start, end - start);
        // CR LF counts as one line end, while a lone CR or LF also ends a line. "a\r\n\r\nb" gives
        // "a", an empty line and "b"; a line end at the end of the file adds no further line.
        if (end < data.size() && data[end] == '\r' && end + 1 < data.size() &&
            data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return true;
}

bool ProfileSave(const ProfileFile& profile, const char* path) {
    std::string text = profile.has_bom ? "\xEF\xBB\xBF" : "";
    // Each line gets CR LF, whatever line end it was loaded with.
    for (const std::string& line : profile.lines) text += line + "\r\n";
    // A new file beside the old one takes its place only when all of it is
    // on the disk: a full disk or a crash never leaves the settings cut short.
    return ReplaceWholeFile(path, text.data(), text.size());
}

bool ProfileFind(const ProfileFile& profile, const char* section, const char* key,
                 std::string* value) {
    size_t start = FindSection(profile, section);
    if (start == profile.lines.size()) return false;
    size_t end = SectionEnd(profile, start);
    // The section line itself is skipped, and value is left as it was when no key matches.
    for (size_t i = start + 1; i < end; ++i)
        if (KeyValue(profile.lines[i], key, value)) return true;
    return false;
}

void ProfileReadString(const ProfileFile& profile, const char* section, const char* key,
                       const char* fallback, char* out, size_t size) {
    if (!out || size == 0) return;
    std::string value;
    const char* text =
        ProfileFind(profile, section, key, &value) ? value.c_str() : (fallback ? fallback : "");
    size_t length = std::strlen(text);
    // size counts the terminator too: with size 5, "abcdef" is stored as "abcd".
    if (length > size - 1) length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

int ProfileParseInt(const char* text) {
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Digits after the value has passed 2147483648 are dropped, so it stays below 21474836490
        // and cannot overflow a long long. "99999999999" stops at 9999999999 and is then clamped
        // to INT_MAX.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*text - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int ProfileReadInt(const ProfileFile& profile, const char* section, const char* key, int fallback) {
    std::string value;
    // The fallback serves only a missing key. A key that is there without leading digits reads as
    // 0, and "12px" reads as 12.
    if (!ProfileFind(profile, section, key, &value)) return fallback;
    return ProfileParseInt(value.c_str());
}

void ProfileWriteString(ProfileFile* profile, const char* section, const char* key,
                        const char* value) {
    std::string line = key;
    line += '=';
    const char* text = value ? value : "";
    // The value is cut at the first line break, since the rest would be loaded as a line of its
    // own after a save. A null value is written as "key=".
    line.append(text, std::strcspn(text, "\r\n"));

    size_t start = FindSection(*profile, section);
    if (start == profile->lines.size()) {
        // A new section goes to the end, after an empty line when the file has content.
        if (!profile->lines.empty() && !IsEmptyLine(profile->lines.back()))
            profile->lines.emplace_back();
        profile->lines.push_back(std::string("[") + section + "]");
        profile->lines.push_back(line);
        return;
    }
    size_t end = SectionEnd(*profile, start);
    for (size_t i = start + 1; i < end; ++i) {
        if (KeyValue(profile->lines[i], key, nullptr)) {
            // The whole line is replaced, so the key takes the caller's spelling and blanks around
            // the equals sign go.
            profile->lines[i] = line;
            return;
        }
    }
    // Join the section after its last non-empty line.
    size_t insert = end;
    while (insert > start + 1 && IsEmptyLine(profile->lines[insert - 1])) --insert;
    // For "[A]", "x=1", an empty line and "[B]", end is 3 and insert steps back to 2, so the new
    // key follows "x=1" and the empty line still parts the sections. In a section without keys it
    // lands right below the section line.
    profile->lines.insert(profile->lines.begin() + static_cast<std::ptrdiff_t>(insert), line);
}

void ProfileWriteInt(ProfileFile* profile, const char* section, const char* key, int value) {
    char text[16];
    // The longest 32-bit value, "-2147483648", takes 12 bytes with its terminator.
    std::snprintf(text, sizeof text, "%d", value);
    ProfileWriteString(profile, section, key, text);
}
