// Lookup of the numbered texts in the current language (portable engine).
// Both programs share this code; each installs its own table.
#include "base/texts.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRingSize = 16;
constexpr size_t kTextBufferSize = 2048;
// A text is loaded with room for 2047 characters including the terminator,
// so at most 2046 characters of a text are kept.
constexpr size_t kTextLoadLimit = 2047;

const TextEntry* g_table = nullptr;
size_t g_table_count = 0;
int g_offset = kEnglish;

char g_ring[kRingSize][kTextBufferSize];
int g_ring_index = 0;

char g_suffix_buffer[512];

const char* FindText(int number) {
    size_t low = 0;
    size_t high = g_table_count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        int found = g_table[middle].number;
        if (found == number) return g_table[middle].text;
        if (found < number)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

}  // namespace

void SetTextTable(const TextEntry* entries, size_t count) {
    g_table = entries;
    g_table_count = entries ? count : 0;
}

int LanguageOffset() {
    return g_offset;
}

void SetLanguageOffset(int offset) {
    g_offset = offset;
}

const char* TableText(int number) {
    const char* text = FindText(number | g_offset);
    return text ? text : "";
}

char* LoadText(int number) {
    if (g_ring_index > kRingSize - 1) g_ring_index = 0;
    char* buffer = g_ring[g_ring_index];
    buffer[0] = '\0';
    const char* text = FindText(number | g_offset);
    if (text) {
        size_t length = std::strlen(text);
        if (length > kTextLoadLimit - 1) {
            length = kTextLoadLimit - 1;
            // Do not cut a UTF-8 sequence in half.
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
                --length;
        }
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    }
    ++g_ring_index;
    return buffer;
}

const char* LanguageSuffix(const char* base) {
    const char* suffix = "";
    if (g_offset == kEnglish)
        suffix = "Eng";
    else if (g_offset == kSlovenian)
        suffix = "Slo";
    size_t room = sizeof(g_suffix_buffer) - 4;  // the suffix and the terminator
    size_t length = base ? std::strlen(base) : 0;
    if (length > room) length = room;
    if (length) std::memcpy(g_suffix_buffer, base, length);
    std::strcpy(g_suffix_buffer + length, suffix);
    return g_suffix_buffer;
}

char* DuplicateText(const char* text) {
    if (!text || !*text) return nullptr;
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (!copy) return nullptr;
    std::memcpy(copy, text, size);
    return copy;
}

void FreeText(char** slot) {
    if (!slot) return;
    std::free(*slot);
    *slot = nullptr;
}
