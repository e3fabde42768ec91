// Opening files by UTF-8 path on every platform (portable engine).
#include "base/file_io.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#endif

#ifdef _WIN32
// Opens, seeks and tells stdio streams behind one set of calls for Windows and other platforms. On
// Windows, paths and modes pass through the UTF-8 to UTF-16 converter before they reach the wide C
// library; elsewhere they go to fopen unchanged. Scratch files have their own opening path, built
// from wide strings from the start.
std::wstring Utf8ToWide(const char* text) {
    std::wstring out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p++;
        int extra = 0;
        if (c >= 0xF0 && c < 0xF8) { c &= 0x07; extra = 3; }
        else if (c >= 0xE0) { c &= 0x0F; extra = 2; }
        else if (c >= 0xC0) { c &= 0x1F; extra = 1; }
        else if (c >= 0x80) { c = 0xFFFD; }
        for (; extra > 0; --extra) {
            // A byte that does not continue the sequence is left unread, so C3 41 gives U+FFFD and
            // then 'A'. The terminator fails this test too, which keeps a cut-off sequence from
            // running past the end.
            if ((*p & 0xC0) != 0x80) { c = 0xFFFD; break; }
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (c >= 0x10000) {
            // For example, U+1F600 leaves 0xF600 here, which gives the pair D83D DE00.
            c -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

std::string WideToUtf8(const wchar_t* text) {
    std::string out;
    for (const wchar_t* p = text; *p; ++p) {
        uint32_t c = static_cast<uint16_t>(*p);
        // Reading p[1] stays within the text: *p is not the terminator, so p[1] is at worst the
        // terminator, which fails the range.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(p[1]) - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
#endif

std::FILE* OpenFileUtf8(const char* path, const char* mode) {
#ifdef _WIN32
    // Both temporary strings live until the call returns, so their pointers stay valid for it.
    return _wfopen(Utf8ToWide(path).c_str(), Utf8ToWide(mode).c_str());
#else
    return std::fopen(path, mode);
#endif
}

bool SeekFile(std::FILE* stream, int64_t offset) {
#ifdef _WIN32
    return _fseeki64(stream, offset, SEEK_SET) == 0;
#else
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Gives -1 when the position cannot be told.
int64_t TellFile(std::FILE* stream) {
#ifdef _WIN32
    return _ftelli64(stream);
#else
    return static_cast<int64_t>(ftello(stream));
#endif
}

#ifdef _WIN32
std::FILE* OpenScratchFile() {
    // The C library's tmpfile() writes to the root of the current drive,
    // which a user may not write to; the temporary folder is meant for this.
    const wchar_t* folder = _wgetenv(L"TEMP");
    // An empty variable counts as unset; path.back() below needs a folder of at least one
    // character.
    if (folder == nullptr || *folder == 0) folder = _wgetenv(L"TMP");
    if (folder == nullptr || *folder == 0) return nullptr;
    // Keeps counting across calls, while the process number keeps two running programs apart.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring path = folder;
        if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
        path += L"vistarium-" + std::to_wstring(_getpid()) + L"-" + std::to_wstring(++counter) + L".tmp";
        // _O_EXCL refuses a name that already exists, so no other file is opened or emptied;
        // _O_TEMPORARY deletes the file when its descriptor closes.
        int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_SHORT_LIVED,
                        _S_IREAD | _S_IWRITE);
        if (fd < 0) continue;
        std::FILE* stream = _wfdopen(fd, L"w+b");
        // On success the stream owns the descriptor and fclose closes both; only on failure must
        // it be closed here.
        if (stream == nullptr) _close(fd);
        return stream;
    }
    return nullptr;
}
#else
std::FILE* OpenScratchFile() { return std::tmpfile(); }
#endif
