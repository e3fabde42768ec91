// The undo journal of the last batch and its undo (portable engine).
#include "rules/undo_journal.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "base/checked_writer.h"
#include "base/safe_write.h"
#include "base/file_io.h"
#include "rules/batch_names.h"

namespace {

const char kHeader[] = "Vistarium undo journal 1";

// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochSeconds = 11644473600ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;

bool Fits(const std::string& text) {
    return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool ParseNumber(const std::string& text, uint64_t* value) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        if (n > (UINT64_MAX - digit) / 10) return false;
        n = n * 10 + digit;
    }
    *value = n;
    return true;
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, static_cast<size_t>(FileNameOf(path.c_str()) - path.c_str()));
}

bool SameFile(const std::string& a, const std::string& b) {
    return a == b;
}

// The renames of one folder undone as one plan.
void UndoRenamesInFolder(const std::string& folder, std::vector<const JournalRename*> entries,
                         const JournalFileSystem& fs, UndoOutcome* outcome) {
    std::vector<std::string> on_disk;
    if (!fs.plan.list(folder, &on_disk, fs.plan.user)) {
        for (const JournalRename* entry : entries) outcome->failed.push_back(entry->new_path);
        return;
    }
    // Still as the batch left it: there under the new name, same size and time.
    std::vector<const JournalRename*> kept;
    for (const JournalRename* entry : entries) {
        uint64_t size = 0, time = 0;
        if (fs.stat(entry->new_path, &size, &time, fs.user) && size == entry->size &&
            time == entry->write_time)
            kept.push_back(entry);
        else
            outcome->left_alone.push_back(entry->new_path);
    }
    // An old name another file holds now, one that is not itself going back,
    // keeps its file where it is; that may free others in turn.
    for (bool changed = true; changed;) {
        changed = false;
        std::set<std::string> leaving;
        for (const JournalRename* entry : kept) leaving.insert(FileNameOf(entry->new_path.c_str()));
        for (size_t i = 0; i < kept.size(); ++i) {
            std::string old_name = FileNameOf(kept[i]->old_path.c_str());
            std::string new_name = FileNameOf(kept[i]->new_path.c_str());
            bool blocked = false;
            for (const std::string& name : on_disk)
                if (SameNameIgnoringCase(name, old_name) && name != new_name &&
                    !leaving.count(name))
                    blocked = true;
            if (blocked) {
                outcome->left_alone.push_back(kept[i]->new_path);
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
        }
    }
    if (kept.empty()) return;
    RenamePlan plan;
    plan.folder = folder;
    for (const JournalRename* entry : kept)
        plan.entries.push_back({FileNameOf(entry->new_path.c_str()),
                                FileNameOf(entry->old_path.c_str()),
                                FileNameOf(entry->old_path.c_str()), PlanClash::None});
    PlanOutcome done = CarryOutPlan(plan, fs.plan);
    if (done.done) {
        outcome->restored += kept.size();
        return;
    }
    for (const JournalRename* entry : kept) outcome->failed.push_back(entry->new_path);
    outcome->stranded.insert(outcome->stranded.end(), done.stranded.begin(), done.stranded.end());
}

}  // namespace

std::string JournalPathBeside(const std::string& file_path) {
    return FolderOf(file_path) + "vistarium-undo.txt";
}

bool WriteUndoJournal(const std::string& path, const UndoJournal& journal) {
    bool renames = journal.kind == JournalKind::Renames;
    if ((renames ? journal.renames.empty() : journal.times.empty())) return RemoveUndoJournal(path);
    std::string text = std::string(kHeader) + "\n" + (renames ? "renames" : "times") + "\n";
    if (renames) {
        for (const JournalRename& entry : journal.renames)
            if (Fits(entry.old_path) && Fits(entry.new_path))
                text += entry.old_path + "\t" + entry.new_path + "\t" + std::to_string(entry.size) +
                        "\t" + std::to_string(entry.write_time) + "\n";
    } else {
        for (const JournalTime& entry : journal.times)
            if (Fits(entry.path))
                text += entry.path + "\t" + std::to_string(entry.old_time) + "\t" +
                        std::to_string(entry.new_time) + "\n";
    }
    text += "end\n";
    // A new file first, every byte checked and on the disk, then in place of the old in one step.
    return ReplaceWholeFile(path.c_str(), text.data(), text.size());
}

bool ReadUndoJournal(const std::string& path, UndoJournal* journal) {
    std::FILE* in = OpenFileUtf8(path.c_str(), "rb");
    if (!in) return false;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0 && text.size() < (64u << 20))
        text.append(buffer, n);
    std::fclose(in);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // A journal cut short is no journal: its last line says it is whole.
    if (lines.size() < 3 || lines[0] != kHeader || lines.back() != "end") return false;
    *journal = {};
    if (lines[1] == "renames")
        journal->kind = JournalKind::Renames;
    else if (lines[1] == "times")
        journal->kind = JournalKind::Times;
    else
        return false;
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        std::vector<std::string> f = SplitTabs(lines[i]);
        if (journal->kind == JournalKind::Renames) {
            JournalRename entry;
            if (f.size() != 4 || f[0].empty() || f[1].empty() || !ParseNumber(f[2], &entry.size) ||
                !ParseNumber(f[3], &entry.write_time))
                return false;
            entry.old_path = f[0];
            entry.new_path = f[1];
            journal->renames.push_back(entry);
        } else {
            JournalTime entry;
            if (f.size() != 3 || f[0].empty() || !ParseNumber(f[1], &entry.old_time) ||
                !ParseNumber(f[2], &entry.new_time))
                return false;
            entry.path = f[0];
            journal->times.push_back(entry);
        }
    }
    return true;
}

bool RemoveUndoJournal(const std::string& path) {
    uint64_t size = 0, time = 0;
    if (!StatFile(path, &size, &time)) return true;
    return RemoveFileUtf8(path.c_str());
}

UndoOutcome UndoLastBatch(const UndoJournal& journal, const JournalFileSystem& fs) {
    UndoOutcome outcome = {0, {}, {}, {}};
    if (journal.kind == JournalKind::Times) {
        for (const JournalTime& entry : journal.times) {
            uint64_t size = 0, time = 0;
            if (!fs.stat(entry.path, &size, &time, fs.user) || time != entry.new_time)
                outcome.left_alone.push_back(entry.path);
            else if (fs.set_write_time(entry.path, entry.old_time, fs.user))
                ++outcome.restored;
            else
                outcome.failed.push_back(entry.path);
        }
        return outcome;
    }
    std::map<std::string, std::vector<const JournalRename*>> folders;
    std::set<std::string> seen;
    for (const JournalRename& entry : journal.renames) {
        // A file named twice in one journal is not trusted: the first wins.
        if (!seen.insert(entry.new_path).second || SameFile(entry.old_path, entry.new_path)) continue;
        if (FolderOf(entry.old_path) != FolderOf(entry.new_path)) {
            outcome.left_alone.push_back(entry.new_path);
            continue;
        }
        folders[FolderOf(entry.new_path)].push_back(&entry);
    }
    for (auto& [folder, entries] : folders) UndoRenamesInFolder(folder, entries, fs, &outcome);
    return outcome;
}

bool StatFile(const std::string& path, uint64_t* size, uint64_t* write_time) {
    int64_t seconds = 0;
    int32_t nanoseconds = 0;
    if (!RegularFileState(path.c_str(), size, &seconds, &nanoseconds)) return false;
    *write_time = (static_cast<uint64_t>(seconds) + kUnixEpochSeconds) * kTicksPerSecond +
                  static_cast<uint64_t>(nanoseconds) / 100;
    return true;
}

bool SetFileWriteTime(const std::string& path, uint64_t time) {
    if (time < kUnixEpochSeconds * kTicksPerSecond) return false;
    uint64_t since_1970 = time - kUnixEpochSeconds * kTicksPerSecond;
    return SetFileWriteTimeUtf8(path.c_str(), static_cast<int64_t>(since_1970 / kTicksPerSecond),
                                static_cast<int32_t>(since_1970 % kTicksPerSecond) * 100);
}

JournalFileSystem DiskJournalFileSystem() {
    JournalFileSystem fs;
    fs.plan = DiskPlanFileSystem();
    fs.stat = [](const std::string& path, uint64_t* size, uint64_t* time, void*) {
        return StatFile(path, size, time);
    };
    fs.set_write_time = [](const std::string& path, uint64_t time, void*) {
        return SetFileWriteTime(path, time);
    };
    fs.user = nullptr;
    return fs;
}
