// vistarium-cli info and qtable: the information pane's rows and one
// quantization table of JPEG files, as text on standard output.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/texts.h"
#include "metadata/info_rows.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "metadata/photo_rating.h"
#include "base/text_ids.h"
#include "tools/cli/commands.h"

namespace {

// What a reading thread leaves for one file: the read record (null for an
// empty name or when memory is short) and the rating of its XMP packet.
struct FileRead {
    JpegFile* file;
    int rating;
    bool done;
};

// Files read ahead of the one whose rows are written, at most kReadAhead,
// by up to kMaxReaders threads (the pass over each scan is most of the time).
constexpr int kReadAhead = 32;
constexpr unsigned kMaxReaders = 4;

struct ReadAhead {
    char** paths;
    int count;
    bool with_exif;
    ExifTexts texts;
    std::vector<FileRead> reads;
    std::mutex lock;
    std::condition_variable changed;
    int next;     // the next file to read
    int written;  // the files whose rows are written
};

FileRead ReadOne(const ReadAhead* queue, int k) {
    FileRead read = {nullptr, kNoRating, true};
    JpegFile* file = queue->paths[k][0] ? CreateJpegFile() : nullptr;
    if (file) {
        // The whole marker walk, as the pane reads the file.
        ReadJpegInfo(file, queue->paths[k], queue->with_exif, queue->texts);
        if (queue->with_exif && file->error == NoError)
            read.rating = ReadPhotoRating(queue->paths[k]);
        read.file = file;
    }
    return read;
}

void ReadAheadWorker(ReadAhead* queue) {
    std::unique_lock<std::mutex> held(queue->lock);
    for (;;) {
        queue->changed.wait(held, [&] {
            return queue->next >= queue->count || queue->next < queue->written + kReadAhead;
        });
        if (queue->next >= queue->count) return;
        int k = queue->next++;
        held.unlock();
        FileRead read = ReadOne(queue, k);
        held.lock();
        queue->reads[static_cast<size_t>(k)] = read;
        queue->changed.notify_all();
    }
}

// Output goes through one large buffer; bytes are written as they are (no
// line-end translation on Windows).
void PrepareOutput() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Static because stdout goes on using the buffer after this function returns, up to the flush
    // at exit. setvbuf must come before the first output on the stream, so the commands call this
    // before they print.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

// The index of the first tab, line feed, carriage return or backslash of
// text at or after from, or text.size(); 16 bytes a step where SSE2 is there
// (a maker note's text runs to hundreds of kilobytes).
size_t NextToEscape(const std::string& text, size_t from) {
    const char* data = text.data();
    size_t size = text.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i line = _mm_set1_epi8('\n');
    const __m128i carriage = _mm_set1_epi8('\r');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= size; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, line)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, carriage), _mm_cmpeq_epi8(bytes, backslash)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < size; ++i) {
        char c = data[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == '\\') return i;
    }
    return size;
}

// A row's text with tab, line feed, carriage return and backslash escaped.
void AppendEscaped(std::string* out, const std::string& text) {
    size_t start = 0;
    for (size_t i = NextToEscape(text, 0); i < text.size(); i = NextToEscape(text, i + 1)) {
        const char* escape = nullptr;
        switch (text[i]) {
            case '\t':
                escape = "\\t";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\r':
                escape = "\\r";
                break;
            case '\\':
                escape = "\\\\";
                break;
            default:
                continue;
        }
        out->append(text, start, i - start);
        out->append(escape);
        start = i + 1;
    }
    out->append(text, start, std::string::npos);
}

}  // namespace

int RunInfo(int argc, char** argv) {
    int language = kEnglish;
    bool image_rows = true, exif_rows = true;
    ExifTexts texts = ExifTexts::Original;
    int first_file = 0;
    for (; first_file < argc && std::strncmp(argv[first_file], "--", 2) == 0; ++first_file) {
        const char* option = argv[first_file];
        if (std::strcmp(option, "--") == 0) {
            ++first_file;
            break;
        }
        if (std::strcmp(option, "--readable") == 0) {
            texts = ExifTexts::Readable;
            continue;
        }
        if (first_file + 1 >= argc) return 2;
        const char* value = argv[++first_file];
        if (std::strcmp(option, "--lang") == 0) {
            if (std::strcmp(value, "en") == 0)
                language = kEnglish;
            else if (std::strcmp(value, "sl") == 0)
                language = kSlovenian;
            else
                return 2;
        } else if (std::strcmp(option, "--rows") == 0) {
            if (std::strcmp(value, "both") == 0)
                image_rows = exif_rows = true;
            else if (std::strcmp(value, "image") == 0)
                image_rows = true, exif_rows = false;
            else if (std::strcmp(value, "exif") == 0)
                image_rows = false, exif_rows = true;
            else
                return 2;
        } else {
            return 2;
        }
    }
    if (first_file >= argc) return 2;

    PrepareOutput();
    bool several = argc - first_file > 1;
    int status = 0;
    std::string out;
    // The files are read ahead on other threads; their rows are made here in order.
    ReadAhead queue;
    queue.paths = argv + first_file;
    queue.count = argc - first_file;
    queue.with_exif = exif_rows;
    queue.texts = texts;
    // The value texts made while the files are read (GPS references, sizes)
    // are in the rows' language.
    SetLanguageOffset(language);
    queue.reads.assign(static_cast<size_t>(queue.count), FileRead{nullptr, kNoRating, false});
    queue.next = queue.written = 0;
    unsigned cores = std::thread::hardware_concurrency();
    unsigned readers = cores > 1 ? (cores - 1 < kMaxReaders ? cores - 1 : kMaxReaders) : 1;
    if (readers > static_cast<unsigned>(queue.count)) readers = static_cast<unsigned>(queue.count);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < readers; ++t) {
        try {
            workers.emplace_back(ReadAheadWorker, &queue);
        } catch (const std::system_error&) {
            break;  // fewer threads, or none: then each file is read here
        }
    }
    for (int i = first_file; i < argc; ++i) {
        FileRead read;
        if (workers.empty()) {
            read = ReadOne(&queue, i - first_file);
        } else {
            std::unique_lock<std::mutex> held(queue.lock);
            size_t k = static_cast<size_t>(i - first_file);
            queue.changed.wait(held, [&] { return queue.reads[k].done; });
            read = queue.reads[k];
        }
        out.clear();
        if (several) {
            out.append("== ");
            out.append(argv[i]);
            out.push_back('\n');
        }
        int error = read.file ? read.file->error : 0;
        std::vector<InfoRow> rows;
        if (read.file) rows = InfoRowsOfFile(read.file, image_rows, exif_rows, language);
        DestroyJpegFile(read.file);
        {
            std::lock_guard<std::mutex> held(queue.lock);
            queue.written = i - first_file + 1;
        }
        queue.changed.notify_all();
        if (error != 0) status = 1;
        for (const InfoRow& row : rows) {
            AppendEscaped(&out, row.parameter);
            out.push_back('\t');
            AppendEscaped(&out, row.value);
            out.push_back('\n');
        }
        // The rating stated in the photo's XMP packet, after the EXIF rows.
        int rating = error == 0 ? read.rating : kNoRating;
        if (rating != kNoRating) {
            int saved_language = LanguageOffset();
            SetLanguageOffset(language);
            out.append(LoadText(kTextRating));
            out.push_back('\t');
            out.append(rating == kRatingRejected ? LoadText(kTextRejected) : RatingName(rating));
            out.push_back('\n');
            SetLanguageOffset(saved_language);
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    for (std::thread& worker : workers) worker.join();
    if (std::fflush(stdout) != 0) return 1;
    return status;
}

int RunQtable(int argc, char** argv) {
    if (argc != 2) return 2;
    char* end = nullptr;
    long number = std::strtol(argv[0], &end, 10);
    if (end == argv[0] || *end || number < 0 || number > 3) return 2;
    JpegFile* file = CreateJpegFile();
    if (!file) return 1;
    if (!ReadJpegInfo(file, argv[1], false)) {
        std::fprintf(stderr, "%s\n", CliErrorText(file->error, "read error"));
        DestroyJpegFile(file);
        return 1;
    }
    PrepareOutput();
    const QuantSlot& slot = file->quant[number];
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            std::printf("%u%c", static_cast<unsigned>(slot.values[row * 8 + column]),
                        column == 7 ? '\n' : ' ');
    DestroyJpegFile(file);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
