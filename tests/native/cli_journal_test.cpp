// vistarium-cli's batches through the batch journal: rename --apply, undo
// and settime killed by their process id at many moments and settled by
// recover --finish or --rollback (every file once under its old or its new
// name or time, no temporary name, and the undo afterwards reverses the
// right batch); a new batch refused while one is interrupted; the undo
// journal used from another working directory and kept while an entry can
// still be restored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/build_scratch.h"
#include "rules/undo_journal.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

// A copy of the command line in a folder of its own: its journals lie beside
// it, out of the way of every other test.
std::string PrivateCli(const std::string& name) {
    std::string dir = BuildScratchDir("cli-journal/" + name + "-program") + "/";
    std::filesystem::copy_file(VISTARIUM_CLI, dir + "vistarium-cli");
    return dir + "vistarium-cli";
}

std::string Beside(const std::string& cli, const char* name) {
    return std::filesystem::path(cli).parent_path().string() + "/" + name;
}

ShellRun RunCli(const std::string& cli, const std::string& args, const std::string& cwd = "/") {
    return RunShell("cd " + ShellQuote(cwd) + " && " + ShellQuote(cli) + " " + args,
                    ErrorOutput::Merged);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// name -> content of every file of dir.
std::map<std::string, std::string> Folder(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadText(entry.path().string());
    return files;
}

// The old -> new names a plan prints (rename without --apply).
std::map<std::string, std::string> PlannedNames(const std::string& out) {
    std::map<std::string, std::string> names;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = out.substr(start, end - start);
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        names[std::filesystem::path(line.substr(0, tab)).filename().string()] =
            std::filesystem::path(line.substr(tab + 1)).filename().string();
    }
    return names;
}

pid_t Spawn(const std::string& cli, const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(cli.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(cli.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Runs the command to its end and measures when its batch journal appeared
// and when it ended (microseconds after the start).
void Calibrate(const std::string& cli, const std::vector<std::string>& args, long* journal_at,
               long* end_at) {
    std::string journal = Beside(cli, "vistarium-batch.txt");
    auto start = Clock::now();
    pid_t pid = Spawn(cli, args);
    *journal_at = -1;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (*journal_at < 0 && std::filesystem::exists(journal))
            *journal_at =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    }
    *end_at = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    if (*journal_at < 0) *journal_at = *end_at / 2;
}

// Starts the command, waits for its batch journal to appear (the batch has
// begun) and kills it by its id the given time later; true when it was
// killed before it ended.
bool KillAfter(const std::string& cli, const std::vector<std::string>& args, long micros) {
    std::string journal = Beside(cli, "vistarium-batch.txt");
    pid_t pid = Spawn(cli, args);
    int status = 0;
    bool running = true;
    while (!std::filesystem::exists(journal) && (running = waitpid(pid, &status, WNOHANG) == 0)) {
    }
    if (!running) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    running = waitpid(pid, &status, WNOHANG) == 0;
    if (running) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return running && WIFSIGNALED(status);
}

// True when the kill left a batch that did not end.
bool Interrupted(const std::string& cli) {
    UndoJournal journal;
    return ReadBatchJournal(Beside(cli, "vistarium-batch.txt"), &journal) && !journal.complete;
}

void ClearJournals(const std::string& cli) {
    std::filesystem::remove(Beside(cli, "vistarium-batch.txt"));
    std::filesystem::remove(Beside(cli, "vistarium-undo.txt"));
}

constexpr int kFiles = 300;
constexpr int kKills = 12;

// Files p001.jpg ... whose content names them, so that a file's content tells which it is.
std::string MakePhotos(const std::string& name, std::vector<std::string>* paths) {
    std::string dir = BuildScratchDir("cli-journal/" + name) + "/";
    paths->clear();
    for (int i = 1; i <= kFiles; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "p%03d.jpg", i);
        std::ofstream(dir + file, std::ios::binary) << "photo " << i;
        paths->push_back(dir + file);
    }
    return dir;
}

// content -> name of every file, checked to hold each content once.
std::map<std::string, std::string> NamesByContent(const std::string& dir) {
    std::map<std::string, std::string> by_content;
    for (const auto& [name, content] : Folder(dir)) {
        EXPECT_TRUE(by_content.emplace(content, name).second) << content << " twice";
    }
    EXPECT_EQ(by_content.size(), static_cast<size_t>(kFiles));
    return by_content;
}

bool AllNamed(const std::map<std::string, std::string>& by_content,
              const std::map<std::string, std::string>& want) {
    return by_content == want;
}

std::vector<std::string> Joined(const std::string& dir,
                                const std::map<std::string, std::string>& by_content) {
    std::vector<std::string> paths;
    for (const auto& [content, name] : by_content) paths.push_back(dir + name);
    return paths;
}

std::string Words(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) line += " " + ShellQuote(arg);
    return line;
}

}  // namespace

// A pattern rename killed at many moments of its batch; the batch before it
// (p -> q) is complete, the killed one renames q -> r.
TEST(CliJournalKill, KilledRenameIsFinishedOrPutBackAndUndoReversesTheRightBatch) {
    std::string cli = PrivateCli("rename");
    long journal_at = 0, end_at = 0;
    int mid_batch = 0;
    for (int trial = -1; trial < kKills; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ClearJournals(cli);
        std::vector<std::string> photos;
        std::string dir = MakePhotos("rename", &photos);
        auto at_p = NamesByContent(dir);
        ASSERT_EQ(RunCli(cli, "rename --apply 'q%n'" + Words(photos)).status, 0);
        auto at_q = NamesByContent(dir);
        std::vector<std::string> args = {"rename", "--apply", "r%n"};
        for (const std::string& path : Joined(dir, at_q)) args.push_back(path);
        auto plan = PlannedNames(RunCli(cli, "rename 'r%n'" + Words(Joined(dir, at_q))).out);
        std::map<std::string, std::string> at_r;
        for (const auto& [content, name] : at_q) at_r[content] = plan[name];
        if (trial < 0) {
            // The first run ends by itself and tells how long the batch takes.
            Calibrate(cli, args, &journal_at, &end_at);
            EXPECT_TRUE(AllNamed(NamesByContent(dir), at_r));
            continue;
        }
        long moment = (end_at - journal_at) * trial / kKills;
        bool killed = KillAfter(cli, args, moment);
        bool mid = killed && Interrupted(cli);
        mid_batch += mid;
        NamesByContent(dir);  // every photo there once, under whatever name
        bool finish = trial % 2 == 0;
        ShellRun recovered = RunCli(cli, finish ? "recover --finish" : "recover --rollback");
        EXPECT_EQ(recovered.status, 0) << recovered.out;
        auto now = NamesByContent(dir);
        for (const auto& [content, name] : now)
            EXPECT_EQ(name.find("vistarium-rename"), std::string::npos);
        bool new_names = AllNamed(now, at_r);
        EXPECT_TRUE(new_names || AllNamed(now, at_q));
        if (mid) {
            EXPECT_EQ(new_names, finish);
        }
        // The undo reverses the killed batch when it was finished, else the one before.
        ShellRun undo = RunCli(cli, "undo");
        EXPECT_EQ(undo.status, 0) << undo.out;
        EXPECT_TRUE(AllNamed(NamesByContent(dir), new_names ? at_q : at_p));
        std::printf("rename killed at %ld us: %s%s\n", moment,
                    mid      ? "mid-batch, "
                    : killed ? "outside the batch, "
                             : "",
                    new_names ? "finished" : "put back");
    }
    std::printf("rename: %d of %d kills landed mid-batch\n", mid_batch, kKills);
    EXPECT_GE(mid_batch, 1);
}

// The undo of a pattern rename killed at many moments.
TEST(CliJournalKill, KilledUndoIsFinishedOrPutBack) {
    std::string cli = PrivateCli("undo");
    long journal_at = 0, end_at = 0;
    int mid_batch = 0;
    for (int trial = -1; trial < kKills; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ClearJournals(cli);
        std::vector<std::string> photos;
        std::string dir = MakePhotos("undo", &photos);
        auto at_p = NamesByContent(dir);
        ASSERT_EQ(RunCli(cli, "rename --apply 'q%n'" + Words(photos)).status, 0);
        auto at_q = NamesByContent(dir);
        if (trial < 0) {
            Calibrate(cli, {"undo"}, &journal_at, &end_at);
            EXPECT_TRUE(AllNamed(NamesByContent(dir), at_p));
            continue;
        }
        long moment = (end_at - journal_at) * trial / kKills;
        bool killed = KillAfter(cli, {"undo"}, moment);
        bool mid = killed && Interrupted(cli);
        mid_batch += mid;
        bool finish = trial % 2 == 0;
        EXPECT_EQ(RunCli(cli, finish ? "recover --finish" : "recover --rollback").status, 0);
        auto now = NamesByContent(dir);
        for (const auto& [content, name] : now)
            EXPECT_EQ(name.find("vistarium-rename"), std::string::npos);
        bool restored = AllNamed(now, at_p);
        EXPECT_TRUE(restored || AllNamed(now, at_q));
        if (mid) {
            EXPECT_EQ(restored, finish);
        }
        // An undo put back can be run again; a finished one used the journal up.
        ShellRun again = RunCli(cli, "undo");
        EXPECT_EQ(again.status, restored ? 1 : 0) << again.out;
        EXPECT_TRUE(AllNamed(NamesByContent(dir), at_p));
    }
    std::printf("undo: %d of %d kills landed mid-batch\n", mid_batch, kKills);
    EXPECT_GE(mid_batch, 1);
}

// settime --from-date-taken killed at many moments: every file has its old
// time or its new one, all the same after the recovery, and read-only files
// stay read-only.
TEST(CliJournalKill, KilledSetTimeIsFinishedOrPutBack) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string cli = PrivateCli("settime");
    const uint64_t kOld = 130000000000000000ull;  // 2012
    long journal_at = 0, end_at = 0;
    int mid_batch = 0;
    auto time_of = [](const std::string& path) {
        uint64_t size = 0, time = 0;
        StatFile(path, &size, &time);
        return time;
    };
    for (int trial = -1; trial < kKills; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ClearJournals(cli);
        std::string dir = BuildScratchDir("cli-journal/settime") + "/";
        std::vector<std::string> args = {"settime", "--from-date-taken"};
        for (int i = 0; i < kFiles; ++i) {
            std::string path = dir + "c" + std::to_string(i) + ".jpg";
            std::filesystem::copy_file(corpus + "/cameras/Canon_40D.jpg", path);
            ASSERT_TRUE(SetFileWriteTime(path, kOld + static_cast<uint64_t>(i)));
            chmod(path.c_str(), i % 7 == 0 ? 0444 : 0644);
            args.push_back(path);
        }
        if (trial < 0) {
            Calibrate(cli, args, &journal_at, &end_at);
            uint64_t taken = time_of(args[2]);
            EXPECT_NE(taken, kOld);
            ASSERT_EQ(RunCli(cli, "undo").status, 0);
            EXPECT_EQ(time_of(args[2]), kOld);
            continue;
        }
        long moment = (end_at - journal_at) * trial / kKills;
        bool killed = KillAfter(cli, args, moment);
        bool mid = killed && Interrupted(cli);
        mid_batch += mid;
        bool finish = trial % 2 == 0;
        EXPECT_EQ(RunCli(cli, finish ? "recover --finish" : "recover --rollback").status, 0);
        size_t at_old = 0;
        std::set<uint64_t> new_times;
        for (int i = 0; i < kFiles; ++i) {
            uint64_t time = time_of(args[2 + static_cast<size_t>(i)]);
            if (time == kOld + static_cast<uint64_t>(i))
                ++at_old;
            else
                new_times.insert(time);
            struct stat info;
            ASSERT_EQ(stat(args[2 + static_cast<size_t>(i)].c_str(), &info), 0);
            EXPECT_EQ((info.st_mode & 0222) == 0, i % 7 == 0);
        }
        EXPECT_TRUE(at_old == 0 || at_old == kFiles) << at_old;
        EXPECT_LE(new_times.size(), 1u);  // one photo copied: one date taken
        if (mid) {
            EXPECT_EQ(at_old == 0, finish);
        }
        // The undo reverses the time batch when it was finished.
        ShellRun undo = RunCli(cli, "undo");
        EXPECT_EQ(undo.status, at_old == 0 ? 0 : 1) << undo.out;
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(time_of(args[2 + static_cast<size_t>(i)]), kOld + static_cast<uint64_t>(i));
    }
    std::printf("settime: %d of %d kills landed mid-batch\n", mid_batch, kKills);
    EXPECT_GE(mid_batch, 1);
}

// While a batch is interrupted no other batch starts; recover tells what it
// was, and either choice lets batches run again.
TEST(CliJournal, AnInterruptedBatchBlocksNewBatchesUntilRecovered) {
    std::string cli = PrivateCli("blocked");
    std::vector<std::string> photos;
    std::string dir = MakePhotos("blocked", &photos);
    // A batch journal as a kill after its first step leaves it.
    UndoJournal plan;
    JournalRename rename = {dir + "p001.jpg", dir + "x.jpg", "", {}};
    ASSERT_TRUE(StatFileStamp(rename.old_path, &rename.stamp));
    plan.renames.push_back(rename);
    plan.states.push_back(EntryState::Planned);
    AssignTemporaryNames(&plan, DiskPlanFileSystem());
    BatchJournalWriter writer;
    ASSERT_TRUE(BeginBatchJournal(&writer, Beside(cli, "vistarium-batch.txt"), plan));
    AbandonBatchJournal(&writer);
    std::filesystem::rename(dir + "p001.jpg", plan.renames[0].temp_path);
    auto before = Folder(dir);

    for (const std::string& args :
         {"rename --apply 'z%n' " + ShellQuote(photos[1]), std::string("undo"),
          "settime --from-date-taken " + ShellQuote(photos[1])}) {
        ShellRun refused = RunCli(cli, args);
        EXPECT_EQ(refused.status, 1) << args;
        EXPECT_NE(refused.out.find("recover --finish"), std::string::npos) << refused.out;
    }
    EXPECT_EQ(Folder(dir), before);
    ShellRun told = RunCli(cli, "recover");
    EXPECT_EQ(told.status, 1);
    EXPECT_NE(told.out.find("interrupted renames: 1 files, 0 done, 0 not yet, 1 elsewhere"),
              std::string::npos)
        << told.out;
    EXPECT_EQ(RunCli(cli, "recover --bogus").status, 2);
    ShellRun finished = RunCli(cli, "recover --finish");
    EXPECT_EQ(finished.status, 0) << finished.out;
    EXPECT_TRUE(std::filesystem::exists(dir + "x.jpg"));
    EXPECT_FALSE(std::filesystem::exists(plan.renames[0].temp_path));
    EXPECT_EQ(RunCli(cli, "recover").out, "no interrupted batch\n");
    // The finished batch is the last batch.
    EXPECT_EQ(RunCli(cli, "undo").out, "1 restored\n");
    EXPECT_TRUE(std::filesystem::exists(dir + "p001.jpg"));
}

// The journal holds absolute paths, so an undo from another working
// directory finds the files; what cannot be restored now stays for later.
TEST(CliJournal, UndoFromAnotherFolderAndAJournalKeptWhileFilesCanComeBack) {
    std::string cli = PrivateCli("elsewhere");
    std::string dir = BuildScratchDir("cli-journal/elsewhere") + "/";
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) std::ofstream(dir + name) << name;
    ShellRun applied = RunCli(cli, "rename --apply 'x_%f' a.jpg b.jpg c.jpg", dir);
    ASSERT_EQ(applied.status, 0) << applied.out;
    std::string away = BuildScratchDir("cli-journal/elsewhere-away") + "/";
    // One file is away (a card out of its reader) while the undo runs.
    std::filesystem::rename(dir + "x_c.jpg", away + "x_c.jpg");
    ShellRun undo = RunCli(cli, "undo", away);
    EXPECT_EQ(undo.status, 0) << undo.out;
    EXPECT_NE(undo.out.find("2 restored"), std::string::npos) << undo.out;
    EXPECT_EQ(Folder(dir),
              (std::map<std::string, std::string>{{"a.jpg", "a.jpg"}, {"b.jpg", "b.jpg"}}));
    std::filesystem::rename(away + "x_c.jpg", dir + "x_c.jpg");
    ShellRun later = RunCli(cli, "undo", "/");
    EXPECT_NE(later.out.find("1 restored"), std::string::npos) << later.out;
    EXPECT_EQ(Folder(dir), (std::map<std::string, std::string>{
                               {"a.jpg", "a.jpg"}, {"b.jpg", "b.jpg"}, {"c.jpg", "c.jpg"}}));
    EXPECT_EQ(RunCli(cli, "undo").status, 1);  // now used up
}
