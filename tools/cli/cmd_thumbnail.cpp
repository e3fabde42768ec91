// vistarium-cli thumbnail: the thumbnail of the thumbnail view, written as a
// binary PPM, for measurement and comparison with peers. Several IN OUT pairs
// are made side by side on the machine's cores, as the view's workers do.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/checked_writer.h"
#include "base/safe_write.h"
#include "metadata/thumbnail.h"
#include "tools/cli/commands.h"

namespace {

// Makes one thumbnail for each IN OUT pair of the command line and writes it as a PPM.
// RunThumbnail turns the pairs into Job entries, and worker threads draw job indexes from a shared
// atomic counter. MakeOne decodes and writes one pair and leaves the outcome in its Job. Messages
// are printed after all workers are joined, in the order of the arguments, with the two name
// functions supplying the words.
const char* RefusalName(ThumbnailRefusal refusal) {
    switch (refusal) {
        case ThumbnailRefusal::None:
            return "none";
        case ThumbnailRefusal::Absent:
            return "absent";
        case ThumbnailRefusal::NotBaseline:
            return "not-baseline";
        case ThumbnailRefusal::TooSmall:
            return "too-small";
        case ThumbnailRefusal::WrongAspect:
            return "wrong-aspect";
        case ThumbnailRefusal::Damaged:
            return "damaged";
    }
    return "?";
}

const char* StatusText(ThumbnailStatus status) {
    switch (status) {
        case ThumbnailStatus::Made:
            return "made";
        case ThumbnailStatus::CannotOpen:
            return "cannot open";
        case ThumbnailStatus::NotHandled:
            return "not a baseline JPEG with one or three components";
        case ThumbnailStatus::Damaged:
            return "damaged";
        case ThumbnailStatus::NoMemory:
            return "out of memory";
    }
    return "?";
}

// The picture as a PPM (red-green-blue) through a new file beside out that
// takes its place only when whole.
bool WritePpm(const char* out, const Thumbnail& thumbnail) {
    DurableReplace replace;
    if (!BeginWholeFileReplace(&replace, out)) return false;
    // The longest head is 31 characters (two ints of at most 11 each, 9 fixed) and the terminator,
    // so it is never cut short and head_length stays within the buffer.
    char head[64];
    int head_length =
        std::snprintf(head, sizeof head, "P6\n%d %d\n255\n", thumbnail.width, thumbnail.height);
    WriteChecked(&replace.writer, head, static_cast<size_t>(head_length));
    std::vector<uint8_t> row(static_cast<size_t>(thumbnail.width) * 3);
    for (int y = 0; y < thumbnail.height; ++y) {
        // Rows are found by stride, which may be longer than width * 3; the PPM takes rows without
        // padding.
        const uint8_t* in = thumbnail.pixels.data() + thumbnail.stride * y;
        for (int x = 0; x < thumbnail.width; ++x) {
            // The pixels lie blue first: bytes 10, 20, 30 are written as 30, 20, 10.
            row[3 * x] = in[3 * x + 2];
            row[3 * x + 1] = in[3 * x + 1];
            row[3 * x + 2] = in[3 * x];
        }
        WriteChecked(&replace.writer, row.data(), row.size());
    }
    // The single writes are not checked above, so this test must come before the commit.
    if (CheckedWriterFailed(&replace.writer)) {
        AbandonDurableReplace(&replace);
        return false;
    }
    return CommitDurableReplace(&replace, nullptr, nullptr);
}

// in and out point into argv. The other fields are filled by the one worker that took the job.
struct Job {
    const char* in;
    const char* out;
    ThumbnailStatus status;
    bool written;
    bool from_exif;
    ThumbnailRefusal refusal;
};

void MakeOne(Job* job, int size) {
    Thumbnail thumbnail;
    job->status = MakeThumbnail(job->in, size, true, &thumbnail);
    job->from_exif = thumbnail.from_exif;
    job->refusal = thumbnail.refusal;
    // WritePpm runs only for a made thumbnail, so written is also false after a failed decode; the
    // caller must look at status first.
    job->written = job->status == ThumbnailStatus::Made && WritePpm(job->out, thumbnail);
}

}  // namespace

int RunThumbnail(int argc, char** argv) {
    int size = 160;
    bool verbose = false;
    int first = 0;
    while (first < argc && std::strncmp(argv[first], "--", 2) == 0) {
        if (std::strcmp(argv[first], "--size") == 0 && first + 1 < argc) {
            char* end = nullptr;
            long value = std::strtol(argv[first + 1], &end, 10);
            // Refuses no digits, trailing text such as "160px" and values outside 16 to 1024. An
            // overflowing number is clamped by strtol and fails the range test too, so the cast to
            // int loses nothing.
            if (end == argv[first + 1] || *end != '\0' || value < 16 || value > 1024) return 2;
            size = static_cast<int>(value);
            first += 2;
        } else if (std::strcmp(argv[first], "--verbose") == 0) {
            verbose = true;
            first += 1;
        } else {
            return 2;
        }
    }
    int count = argc - first;
    if (count < 2 || count % 2 != 0) return 2;
    std::vector<Job> jobs;
    for (int i = first; i < argc; i += 2)
        jobs.push_back({argv[i], argv[i + 1], ThumbnailStatus::Damaged, false, false,
                        ThumbnailRefusal::Absent});
    // hardware_concurrency may return 0 when the number is unknown.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    size_t workers = std::min<size_t>(jobs.size(), cores);
    std::atomic<size_t> next{0};
    auto work = [&]() {
        // Each next++ hands an index to one worker only, and jobs no longer grows, so the pointers
        // stay valid without a lock.
        for (size_t i = next++; i < jobs.size(); i = next++) MakeOne(&jobs[i], size);
    };
    std::vector<std::thread> threads;
    // Counts from 1 because this thread works too: 8 workers are 7 threads and the caller.
    for (size_t i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    int result = 0;
    // A failed job sets the exit status to 1 but does not keep the others from being made or
    // reported.
    for (const Job& job : jobs) {
        if (job.status != ThumbnailStatus::Made) {
            std::fprintf(stderr, "vistarium-cli: %s: %s\n", job.in, StatusText(job.status));
            result = 1;
        } else if (!job.written) {
            std::fprintf(stderr, "vistarium-cli: %s: cannot write\n", job.out);
            result = 1;
        } else if (verbose) {
            std::printf("%s\t%s\t%s\n", job.in, job.from_exif ? "exif" : "decode",
                        RefusalName(job.refusal));
        }
    }
    return result;
}
