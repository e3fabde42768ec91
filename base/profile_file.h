// Reading and writing an initialisation file of [Section] lines and key=value
// lines, as the platform's profile functions keep it (portable engine).
//
// Sections and keys match without regard to ASCII case. A written key replaces
// its old line or joins the end of its section; a missing section is appended
// to the file. The whole file is held in memory between load and save.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ProfileFile {
    std::vector<std::string> lines;  // without line ends
    bool has_bom = false;            // the file began with a UTF-8 byte order mark
};

// Loads the file at a UTF-8 path. A missing or unreadable file gives an empty
// profile and false.
bool ProfileLoad(ProfileFile* profile, const char* path);
// Writes the profile back, lines ended by CR LF, replacing the file whole. False
// when it cannot be written; the file is then as it was.
bool ProfileSave(const ProfileFile& profile, const char* path);

// The value of a key with surrounding blanks removed; false when the key is absent.
bool ProfileFind(const ProfileFile& profile, const char* section, const char* key,
                 std::string* value);
// The value, or fallback when absent, cut to size - 1 bytes into out.
void ProfileReadString(const ProfileFile& profile, const char* section, const char* key,
                       const char* fallback, char* out, size_t size);
// The value read with the profile integer rule (ProfileParseInt), or fallback when absent.
int ProfileReadInt(const ProfileFile& profile, const char* section, const char* key, int fallback);

// Sets a key. A value is one line: it is cut at its first line break.
void ProfileWriteString(ProfileFile* profile, const char* section, const char* key,
                        const char* value);
void ProfileWriteInt(ProfileFile* profile, const char* section, const char* key, int value);

// An optional minus sign and decimal digits, read up to the first other
// character; a text that does not start so reads as 0. Out-of-range values are
// clamped to the int range.
int ProfileParseInt(const char* text);
