// The numbered texts of the program and the language offset (portable).
//
// Every visible text is a numbered text: English under N, Slovenian under
// N + 4096. Texts are stored as UTF-8; the Win32 side converts them to wide
// characters before they reach a control.
#pragma once

#include <cstddef>

struct TextEntry {
    int number;
    const char* text;  // UTF-8
};

constexpr int kEnglish = 0;
constexpr int kSlovenian = 4096;

// The program's own text table, sorted by number, given by each program at
// start-up (until then every text is missing).
void SetTextTable(const TextEntry* entries, size_t count);

int LanguageOffset();
void SetLanguageOffset(int offset);

// The text of number + offset in one of a ring of 16 buffers of 2048 bytes:
// valid until 16 more lookups. A missing text is the empty string.
char* LoadText(int number);
// The text of number + offset as the table holds it, not copied: safe on
// any thread once the table is given (readers of many files parse on
// several). A missing text is the empty string.
const char* TableText(int number);

// base followed by "Eng" (offset 0) or "Slo" (offset 4096), in a static buffer.
const char* LanguageSuffix(const char* base);

// A copy owned by the caller, or null for an absent or empty text.
char* DuplicateText(const char* text);
// Frees the text in *slot, if any, and clears the slot.
void FreeText(char** slot);
