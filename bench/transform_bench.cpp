// Benchmark of the lossless transform (native only): vistarium-cli transform
// against jpegtran on the same pictures in the same run, medians of several
// runs, peak memory of each process, and the growth of time with pixels.
//
// Usage: transform_bench [IMAGE_DIR] [RUNS]
// The pictures are made by make_transform_images.sh beside this file.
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

// Times the vistarium-cli transform against jpegtran as whole child processes, and prints one
// table by picture and operation and one of time against picture size. Compare runs the two
// programs in turn through RunProcess, drops the first round and passes the median times and
// highest memory peaks back in a Result. The pictures must exist first, so main runs the script
// before anything is measured. A failed comparison loses its row but not the rest, and turns the
// exit code to 1.
struct Measure {
    double seconds;
    // On Linux ru_maxrss is in kilobytes; the table divides by 1024 for MB.
    long peak_kb;
};

// Runs a program, waits for it and returns its wall time and peak memory.
bool RunProcess(const std::vector<std::string>& args, Measure* measure) {
    std::vector<char*> argv;
    // The pointers borrow from args, which outlives them; execvp takes non-const pointers and
    // needs the closing null.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and 127 makes the parent return false.
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    // wait4 reports the usage of this one child, so its peak is not mixed with those of earlier
    // children.
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    auto end = std::chrono::steady_clock::now();
    measure->seconds = std::chrono::duration<double>(end - start).count();
    measure->peak_kb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sorts its own copy: seven values give the one at index 3, six the mean of indexes 2 and 3. The
// list must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Result {
    double ours, theirs;
    long ours_kb, theirs_kb;
};

// Returns false at the first program that fails and leaves the result unwritten.
bool Compare(const std::string& cli, const std::string& image, const char* op, const std::vector<std::string>& peer,
             const std::string& scratch, int runs, Result* result) {
    std::vector<double> ours, theirs;
    long ours_kb = 0, theirs_kb = 0;
    std::vector<std::string> jpegtran = {"jpegtran"};
    jpegtran.insert(jpegtran.end(), peer.begin(), peer.end());
    jpegtran.insert(jpegtran.end(), {"-copy", "all", "-outfile", scratch + "/jpegtran.jpg", image});
    for (int i = 0; i < runs + 1; ++i) {  // the first round warms the caches
        Measure a, b;
        if (!RunProcess({cli, "transform", op, image, scratch + "/ours.jpg"}, &a)) return false;
        if (!RunProcess(jpegtran, &b)) return false;
        // Seven runs mean eight rounds, of which the last seven count.
        if (i == 0) continue;
        ours.push_back(a.seconds);
        theirs.push_back(b.seconds);
        ours_kb = std::max(ours_kb, a.peak_kb);
        theirs_kb = std::max(theirs_kb, b.peak_kb);
    }
    *result = {Median(ours), Median(theirs), ours_kb, theirs_kb};
    return true;
}

// "build/bench" gives "build"; a path without a slash gives ".", the current directory.
std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    std::string here = Directory(argv[0]);
    std::string images = argc > 1 ? argv[1] : here + "/bench-images";
    // A number below five is raised to five, so Median has values to work on.
    int runs = argc > 2 ? std::max(5, std::atoi(argv[2])) : 7;
    std::string cli = here + "/vistarium-cli";
    std::string script = Directory(__FILE__) + "/make_transform_images.sh";
    if (std::system(("'" + script + "' '" + images + "'").c_str()) != 0) {
        std::fprintf(stderr, "transform_bench: cannot make the pictures with %s\n", script.c_str());
        return 1;
    }
    std::string scratch = images + "/out";
    std::system(("mkdir -p '" + scratch + "'").c_str());

    struct Op {
        const char* ours;
        std::vector<std::string> peer;
        const char* peer_text;
    } ops[] = {{"rotate-right", {"-rotate", "90"}, "jpegtran -rotate 90 -copy all"},
               {"mirror-x", {"-flip", "horizontal"}, "jpegtran -flip horizontal -copy all"}};

    std::printf("Lossless transform, medians of %d runs (wall time of the whole process)\n", runs);
    std::printf("%-10s %-13s %10s %10s %7s %10s %10s %7s\n", "picture", "operation", "ours ms", "peer ms", "ratio",
                "ours MB", "peer MB", "ratio");
    bool all_ok = true;
    for (const char* name : {"24mp-420", "24mp-444", "24mp-grey"}) {
        for (const Op& op : ops) {
            Result r;
            if (!Compare(cli, images + "/" + name + ".jpg", op.ours, op.peer, scratch, runs, &r)) {
                std::fprintf(stderr, "transform_bench: %s %s failed\n", name, op.ours);
                all_ok = false;
                continue;
            }
            std::printf("%-10s %-13s %10.1f %10.1f %7.3f %10.1f %10.1f %7.3f   (peer: %s)\n", name, op.ours,
                        r.ours * 1000, r.theirs * 1000, r.ours / r.theirs, r.ours_kb / 1024.0, r.theirs_kb / 1024.0,
                        static_cast<double>(r.ours_kb) / r.theirs_kb, op.peer_text);
        }
    }

    std::printf("\nScaling with pixels (4:2:0), ours; time per megapixel relative to 6 MP\n");
    std::printf("%-10s %-13s %10s %10s %8s %10s\n", "picture", "operation", "ours ms", "ms per MP", "vs 6 MP", "peer ms");
    // Where the sides are not round the megapixels are worked out from them: 4243 by 2828 is
    // 11.999 MP.
    const struct {
        const char* name;
        double megapixels;
    } sizes[] = {{"6mp-420", 6.0}, {"12mp-420", 4243.0 * 2828 / 1e6}, {"24mp-420", 24.0}, {"48mp-420", 8485.0 * 5657 / 1e6}};
    for (const Op& op : ops) {
        double base = 0;
        for (const auto& size : sizes) {
            Result r;
            if (!Compare(cli, images + "/" + size.name + ".jpg", op.ours, op.peer, scratch, runs, &r)) {
                all_ok = false;
                continue;
            }
            double per = r.ours * 1000 / size.megapixels;
            // The first size measured becomes the base. 60 ms for 6 MP is 10 ms per MP; 264 ms for
            // 24 MP is 11, printed as 1.100, where 1 means that time grows in step with pixels.
            if (base == 0) base = per;
            std::printf("%-10s %-13s %10.1f %10.2f %8.3f %10.1f\n", size.name, op.ours, r.ours * 1000, per, per / base,
                        r.theirs * 1000);
        }
    }
    return all_ok ? 0 : 1;
}
