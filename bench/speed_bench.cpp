// The speed benchmark (native only): every figure of the speed targets as a
// ratio against its peer, measured in one run. For each row the two
// commands run in turn (ours, peer, ours, peer, ...) after one warm-up pair;
// the ratio is taken pair by pair, and its median and spread (minimum to
// maximum) are printed with the medians of both and the peak memory of each.
//
// Usage: speed_bench [IMAGE_DIR] [PAIRS] [ROW...]
// With ROW arguments only the rows whose name holds one of them run (and
// the file list row only when one of them is "FillFileList").
// The pictures are made by make_transform_images.sh and make_info_images.sh
// beside this file. The file list row runs the Windows benchmark under Wine
// when the Windows build stands beside this one (build/windows).
#include <fcntl.h>
#include <glob.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Measure {
    double seconds;
    long peak_kb;
};

// Runs a program with its output thrown away, waits for it and returns its
// wall time and peak memory.
bool RunProcess(const std::vector<std::string>& args, Measure* measure) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    auto end = std::chrono::steady_clock::now();
    measure->seconds = std::chrono::duration<double>(end - start).count();
    measure->peak_kb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Row {
    std::string what;
    std::string peer_text;
    std::string target;
    std::vector<std::string> ours;
    std::vector<std::string> peer;
};

bool Compare(const Row& row, int pairs) {
    std::vector<double> ours, theirs, ratios;
    long ours_kb = 0, theirs_kb = 0;
    for (int i = 0; i < pairs + 1; ++i) {  // the first pair warms the caches
        Measure a, b;
        if (!RunProcess(row.ours, &a) || !RunProcess(row.peer, &b)) {
            std::printf("%-44s failed (%s or %s)\n", row.what.c_str(), row.ours[0].c_str(),
                        row.peer[0].c_str());
            return false;
        }
        if (i == 0) continue;
        ours.push_back(a.seconds);
        theirs.push_back(b.seconds);
        ratios.push_back(a.seconds / b.seconds);
        ours_kb = std::max(ours_kb, a.peak_kb);
        theirs_kb = std::max(theirs_kb, b.peak_kb);
    }
    auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%-44s %9.1f %9.1f  %5.2f (%4.2f-%4.2f)  %7.1f %7.1f  %5.2f  %-10s %s\n",
                row.what.c_str(), Median(ours) * 1000, Median(theirs) * 1000, Median(ratios), *low,
                *high, ours_kb / 1024.0, theirs_kb / 1024.0,
                static_cast<double>(ours_kb) / theirs_kb, row.target.c_str(),
                row.peer_text.c_str());
    return true;
}

std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::vector<std::string> Glob(const std::string& pattern) {
    std::vector<std::string> files;
    glob_t found = {};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) files.push_back(found.gl_pathv[i]);
    }
    globfree(&found);
    return files;
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The file list row: the Windows benchmark under Wine, its own figures.
void FileListRow(const std::string& here) {
    std::string windows = here + "/../windows";
    std::string bench = windows + "/fill_file_list_bench.exe";
    if (access(bench.c_str(), F_OK) != 0) {
        std::printf("FillFileList, 10,000 files under Wine: no %s (build the windows preset)\n",
                    bench.c_str());
        return;
    }
    std::string command = "cd '" + windows + "' && WINEPREFIX='" + windows +
                          "/wineprefix' ./wine-run.sh ./fill_file_list_bench.exe 10000 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return;
    char line[512];
    std::printf(
        "FillFileList, 10,000 files under Wine (bench/windows/fill_file_list_bench.cpp; target <= "
        "1 s):\n");
    while (std::fgets(line, sizeof line, pipe)) std::printf("    %s", line);
    pclose(pipe);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured
    std::string here = Directory(argv[0]);
    std::string images = argc > 1 ? argv[1] : here + "/bench-images";
    int pairs = argc > 2 ? std::max(5, std::atoi(argv[2])) : 9;
    std::string cli = here + "/vistarium-cli";
    std::string source = Directory(__FILE__);
    if (std::system(("'" + source + "/make_transform_images.sh' '" + images + "'").c_str()) != 0 ||
        std::system(("'" + source + "/make_info_images.sh' '" + images + "/info' 300").c_str()) !=
            0) {
        std::fprintf(stderr, "speed_bench: cannot make the pictures in %s\n", images.c_str());
        return 1;
    }
    std::string scratch = images + "/out";
    std::system(("mkdir -p '" + scratch + "'").c_str());
    std::string ours_out = scratch + "/ours.jpg";
    std::string peer_out = scratch + "/peer.jpg";

    std::vector<Row> rows;
    for (const char* name : {"24mp-420", "24mp-444", "24mp-grey"}) {
        std::string image = images + "/" + name + ".jpg";
        rows.push_back(
            {std::string("transform rotate-right, ") + name,
             "jpegtran -rotate 90 -copy all",
             "<= 0.6",
             {cli, "transform", "rotate-right", image, ours_out},
             {"jpegtran", "-rotate", "90", "-copy", "all", "-outfile", peer_out, image}});
        rows.push_back(
            {std::string("transform mirror-x, ") + name,
             "jpegtran -flip horizontal -copy all",
             "<= 0.6",
             {cli, "transform", "mirror-x", image, ours_out},
             {"jpegtran", "-flip", "horizontal", "-copy", "all", "-outfile", peer_out, image}});
    }
    std::vector<std::string> photos = Glob(images + "/info/photo-*.jpg");
    // The rows exact: every scan is passed whole by the marker walk.
    rows.push_back(
        {"info, exact, " + std::to_string(photos.size()) + " camera-size photos, one process",
         "exiv2 -pt", "<= 0.4", Join({cli, "info"}, photos), Join({"exiv2", "-pt"}, photos)});
    // The thumbnail view's pictures: ours in one process side by side on the
    // cores, vipsthumbnail's shrink-on-load one photo after the other.
    std::vector<std::string> thumbnail_args = {cli, "thumbnail", "--size", "160"};
    // vipsthumbnail takes a relative output path from each photo's folder.
    std::string thumbs = scratch;
    char here_path[4096];
    if (thumbs[0] != '/' && getcwd(here_path, sizeof here_path) != nullptr)
        thumbs = std::string(here_path) + "/" + thumbs;
    std::system(("mkdir -p '" + thumbs + "/thumbs-ours' '" + thumbs + "/thumbs-peer'").c_str());
    for (size_t i = 0; i < photos.size(); ++i) {
        thumbnail_args.push_back(photos[i]);
        thumbnail_args.push_back(thumbs + "/thumbs-ours/" + std::to_string(i) + ".ppm");
    }
    rows.push_back(
        {"thumbnail, " + std::to_string(photos.size()) + " camera-size photos, one process",
         "vipsthumbnail --size 160", "<= 0.3", thumbnail_args,
         Join({"vipsthumbnail", "--size", "160", "-o", thumbs + "/thumbs-peer/%s.ppm"}, photos)});
    std::string photo = images + "/24mp-420.jpg";
    const struct {
        const char* scale;
        const char* djpeg;
        const char* target;
    } scales[] = {{"1", nullptr, "<= 1.0"},
                  {"2", "1/2", "<= 1.0"},
                  {"4", "1/4", "<= 1.0"},
                  {"8", "1/8", "<= 0.8"}};
    for (const auto& s : scales) {
        std::vector<std::string> peer = {"djpeg"};
        if (s.djpeg) peer = Join(peer, {"-scale", s.djpeg});
        peer = Join(peer, {"-outfile", scratch + "/peer.ppm", photo});
        rows.push_back({std::string("decode --scale ") + s.scale + ", 24mp-420",
                        std::string("djpeg") + (s.djpeg ? std::string(" -scale ") + s.djpeg : ""),
                        s.target,
                        {cli, "decode", "--scale", s.scale, photo, scratch + "/ours.ppm"},
                        peer});
    }

    std::printf(
        "Speed against the peers: %d interleaved pairs a row after a warm-up pair; times are "
        "medians of\n"
        "the whole process, the ratio the median of the pairs' ratios (minimum-maximum), memory "
        "the peak.\n\n",
        pairs);
    std::printf("%-44s %9s %9s  %-17s  %7s %7s  %5s  %-10s %s\n", "what", "ours ms", "peer ms",
                "ratio (spread)", "ours MB", "peer MB", "mem", "target", "peer");
    bool all_ok = true;
    std::vector<std::string> wanted(argv + std::min(argc, 3), argv + argc);
    auto chosen = [&](const std::string& name) {
        if (wanted.empty()) return true;
        for (const std::string& part : wanted) {
            if (name.find(part) != std::string::npos) return true;
        }
        return false;
    };
    for (const Row& row : rows) {
        if (chosen(row.what)) all_ok = Compare(row, pairs) && all_ok;
    }
    std::printf("\n");
    if (chosen("FillFileList")) FileListRow(here);
    return all_ok ? 0 : 1;
}
