// Benchmark of the list export: 2,000 files (the real camera files repeated,
// the damaged files of invalid/ left out, as in bench/info_bench.sh) written
// as tab-separated text, HTML and SQL (8-bit and UTF-8), CSV and JSON, in
// files per second.
//   export_bench [CORPUS_DIR] [FILE_COUNT] [--exiftool]
// With --exiftool the same list is also read by exiftool's CSV output, as a
// point of comparison for reading and writing the metadata of many files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/texts.h"
#include "metadata/export_list.h"

namespace fs = std::filesystem;

namespace {

// Reads the clock when it is called, so a call placed after the work covers all of it. The steady
// clock does not jump when the system time is set.
double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string corpus = "/work/shared/corpus";
    int count = 2000;
    bool with_exiftool = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exiftool") == 0) {
            with_exiftool = true;
        } else if (positional++ == 0) {
            // The first argument that is not the option names the folder; any later one is taken
            // as the count, the last one winning.
            corpus = argv[i];
        } else {
            // Text that is no number gives 0, which the check on count below turns into an exit
            // before anything is written.
            count = std::atoi(argv[i]);
        }
    }
    std::vector<std::string> images;
    std::error_code error;
    // With the error code, a folder that cannot be opened yields no entries instead of an
    // exception, and the empty list ends the run below.
    for (const auto& entry : fs::recursive_directory_iterator(corpus, error)) {
        std::string extension = entry.path().extension().string();
        // The comparison is exact, so a name ending in .JPG is passed over.
        if (!entry.is_regular_file() || (extension != ".jpg" && extension != ".jpeg")) continue;
        if (entry.path().parent_path().filename() == "invalid") continue;
        images.push_back(entry.path().string());
    }
    if (images.empty() || count <= 0) {
        std::fprintf(stderr, "export_bench: no JPEG files in %s\n", corpus.c_str());
        return 1;
    }
    // Directory order is unspecified; sorting gives the same files in the same order on each run,
    // which matters when count is below the number found.
    std::sort(images.begin(), images.end());
    // These pointers lead into the strings of images, so images must not be sorted, grown or
    // destroyed while paths is in use. With 300 images, index 299 takes the last and index 300
    // starts again at the first.
    std::vector<const char*> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(images[static_cast<size_t>(i) % images.size()].c_str());
    fs::path out_dir = fs::temp_directory_path() / "vistarium-export-bench";
    fs::create_directories(out_dir);
    std::printf("export of %d files (%zu distinct files repeated)\n", count, images.size());

    for (int language : {kEnglish, kSlovenian}) {
        SetLanguageOffset(language);
        struct Form {
            const char* name;
            const char* label;
            ExportOptions options;
        };
        // The UTF-8 forms reuse the file names of the 8-bit ones and differ only in label and
        // options, so each overwrites the earlier output.
        const Form forms[] = {
            {"list.txt", "list.txt", kExportDefaults}, {"list.htm", "list.htm", kExportDefaults},
            {"list.sql", "list.sql", kExportDefaults}, {"list.txt", "utf8.txt", {true, ','}},
            {"list.htm", "utf8.htm", {true, ','}},     {"list.sql", "utf8.sql", {true, ','}},
            {"list.csv", "list.csv", kExportDefaults}, {"list.json", "list.json", kExportDefaults},
        };
        for (const Form& form : forms) {
            const char* name = form.label;
            std::string out = (out_dir / form.name).string();
            // Starts above any real time, so the first run replaces it. The fastest of three
            // counts: 0.52, 0.40 and 0.43 s keep 0.40, which for 2,000 files is 5,000 files/s.
            double best = 1e9;
            for (int run = 0; run < 3; ++run) {
                auto start = std::chrono::steady_clock::now();
                if (!ExportList(out.c_str(), paths.data(), count, true, nullptr, nullptr,
                                form.options)) {
                    std::fprintf(stderr, "export_bench: cannot write %s\n", out.c_str());
                    return 1;
                }
                best = std::min(best, Seconds(start));
            }
            std::printf("  %-2s %-9s %8.0f files/s  (%.3f s, %ju bytes)\n",
                        language == kEnglish ? "en" : "sl", name, count / best, best,
                        static_cast<uintmax_t>(fs::file_size(out)));
        }
    }

    if (with_exiftool) {
        std::string list = (out_dir / "exiftool-args.txt").string();
        {
            // The paths go through a file because thousands of them could exceed the command line
            // limit. The stream's own block closes and flushes it before exiftool reads it.
            std::ofstream args(list);
            for (const char* path : paths) args << path << "\n";
        }
        std::string command =
            "exiftool -q -q -csv -@ '" + list + "' > '" + (out_dir / "exiftool.csv").string() + "'";
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        double seconds = Seconds(start);
        // On POSIX this is a wait status with the exit code in the high byte: 256 is exit code 1,
        // accepted here, while the shell's 127 for a command not found arrives as 32512 and fails.
        if (status != 0 && status != 256) {
            std::fprintf(stderr, "export_bench: exiftool did not run\n");
            return 1;
        }
        std::printf("  exiftool -csv  %8.0f files/s  (%.3f s)\n", count / seconds, seconds);
    }
    fs::remove_all(out_dir, error);
    return 0;
}
