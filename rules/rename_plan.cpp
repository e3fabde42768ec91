// Rename by pattern and the two-phase rename plan (portable engine).
#include "rules/rename_plan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/file_io.h"
#include "rules/batch_names.h"

namespace {

// Names of one folder compared as Windows compares them: case ignored, in
// every script of its upper-case table.
struct NameLess {
    // Names that compare equal are one element of a NameSet, so count("img.jpg") finds "IMG.JPG".
    bool operator()(const std::string& a, const std::string& b) const {
        return CompareNamesAsFileSystem(a, b) < 0;
    }
};
using NameSet = std::set<std::string, NameLess>;

void AppendNumber(std::string* out, long value, int digits) {
    // digits is a minimum: 7 with 2 digits gives "07", while a longer number is written in full.
    char text[24];
    std::snprintf(text, sizeof text, "%0*ld", digits, value);
    *out += text;
}

// The fields run from year down to second, so the first difference decides.
int CompareDates(const PatternDate& a, const PatternDate& b) {
    const int x[6] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int y[6] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

// name with " (k)" put before its extension.
std::string WithCopyNumber(const std::string& name, int k) {
    // The number goes in at the extension's dot: "a.jpg" with 2 becomes "a (2).jpg".
    PathParts parts = SplitPath(name);
    return name.substr(0, parts.dot) + " (" + std::to_string(k) + ")" + name.substr(parts.dot);
}

std::filesystem::path PathOf(const std::string& utf8) {
    // Going through u8string makes the path read the bytes as UTF-8 and not in the platform's
    // narrow encoding.
    std::u8string text(utf8.begin(), utf8.end());
    return std::filesystem::path(text);
}

}  // namespace

// One pass from left to right; inserted text is not scanned again, so an old base name that holds
// "%Y" comes through literally.
std::string ExpandRenamePattern(const std::string& pattern, const PatternDate& date,
                                uint64_t number, int width, const std::string& old_base) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A "%" as the last character has no token after it and is kept as text.
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        char token = pattern[++i];
        switch (token) {
            case 'Y':
                AppendNumber(&out, date.year, 4);
                break;
            case 'm':
                AppendNumber(&out, date.month, 2);
                break;
            case 'd':
                AppendNumber(&out, date.day, 2);
                break;
            case 'H':
                AppendNumber(&out, date.hour, 2);
                break;
            case 'M':
                AppendNumber(&out, date.minute, 2);
                break;
            case 'S':
                AppendNumber(&out, date.second, 2);
                break;
            case 'f':
                out += old_base;
                break;
            case '%':
                out += '%';
                break;
            case 'n': {
                char text[32];
                // width is a minimum as well: number 7 with width 3 gives "007".
                std::snprintf(text, sizeof text, "%0*llu", width,
                              static_cast<unsigned long long>(number));
                out += text;
                break;
            }
            default:
                // An unknown token stays visible in the name: "%q" gives "%q".
                out += '%';
                out += token;
                break;
        }
    }
    return out;
}

// Sorts the photos by date, names them in that order and settles clashes as it goes. The entries
// come out in sorted order, not in the order of targets, so entry k has number offset + k but need
// not belong to targets[k]. A name that cannot be used empties the plan and returns false.
bool PlanPatternRename(const std::string& folder, const std::vector<PatternTarget>& targets,
                       const std::string& pattern, uint64_t offset,
                       const std::vector<std::string>& others, RenamePlan* plan,
                       std::string* error_name) {
    std::vector<size_t> order(targets.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indexes, so targets stays as it is; photos of the same second go by name, and full
    // ties keep their given order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        int by_date = CompareDates(targets[a].date, targets[b].date);
        if (by_date != 0) return by_date < 0;
        return CompareNamesAscii(targets[a].name, targets[b].name) < 0;
    });
    // outside holds names the batch must avoid, given the final names handed out so far, and
    // wanted_before the names asked for before any copy number.
    NameSet outside(others.begin(), others.end());
    NameSet given;
    NameSet wanted_before;
    int width = NumberWidth(targets.size());
    plan->folder = folder;
    plan->entries.clear();
    for (size_t k = 0; k < order.size(); ++k) {
        const PatternTarget& target = targets[order[k]];
        PathParts parts = SplitPath(target.name);
        std::string base = target.name.substr(0, parts.dot);
        std::string extension = target.name.substr(parts.dot);
        PlanEntry entry;
        entry.old_name = target.name;
        entry.wanted =
            ExpandRenamePattern(pattern, target.date, offset + k, width, base) + extension;
        // The expansion is tested without the extension, since an empty one would leave a name
        // such as ".jpg" that is not empty itself.
        if (ExpandRenamePattern(pattern, target.date, offset + k, width, base).empty() ||
            !IsPlainFileName(entry.wanted) || entry.wanted.size() > 255) {
            if (error_name) *error_name = entry.wanted;
            plan->entries.clear();
            return false;
        }
        entry.clash = PlanClash::None;
        // A burst: an earlier photo of the batch wanted the same name.
        if (given.count(entry.wanted) || wanted_before.count(entry.wanted))
            entry.clash = PlanClash::OtherTarget;
        else if (outside.count(entry.wanted))
            entry.clash = PlanClash::OtherFile;
        entry.new_name = entry.wanted;
        // Counting starts at 2 because the name without a number is the first: three photos
        // wanting "P.jpg" get "P.jpg", "P (2).jpg" and "P (3).jpg".
        for (int copy = 2; given.count(entry.new_name) || outside.count(entry.new_name); ++copy)
            entry.new_name = WithCopyNumber(entry.wanted, copy);
        given.insert(entry.new_name);
        // given alone would miss some bursts: if "X.jpg" is outside, the first photo gets "X
        // (2).jpg", so only wanted_before shows the second that an earlier photo wanted "X.jpg"
        // too.
        wanted_before.insert(entry.wanted);
        plan->entries.push_back(entry);
    }
    return true;
}

std::string ShortTemporaryName(const std::string& name, int number) {
    // Short whatever the name's length, and still ending in the file's
    // extension, so that a file left there stays a photo of the list.
    PathParts parts = SplitPath(name);
    std::string extension = name.substr(parts.dot);
    // The size includes the dot; a longer extension is dropped to keep the name short.
    if (extension.size() > 16) extension.clear();
    return "vistarium-rename-" + std::to_string(number) + extension;
}

// Checks the whole plan against the folder first, then moves each file that changes its name to a
// temporary name, and only then gives out the final names. The detour lets names be swapped or
// passed along a chain, as with a to b and b to a, where a direct move would meet a name still in
// use. When a move fails, what was moved is put back, and files that cannot be put back are listed
// in stranded.
PlanOutcome CarryOutPlan(const RenamePlan& plan, const PlanFileSystem& fs, const PlanSteps* steps) {
    PlanOutcome outcome = {false, "", "", true, {}};
    const std::string& folder = plan.folder;
    std::vector<std::string> on_disk;
    if (!fs.list(folder, &on_disk, fs.user)) {
        outcome.failed_from = folder;
        return outcome;
    }
    // exact compares bytes, so an old name must be on disk just as written; present ignores case,
    // for finding free temporary names.
    std::set<std::string> exact(on_disk.begin(), on_disk.end());
    NameSet present(on_disk.begin(), on_disk.end());
    std::set<std::string> leaving;  // exact names
    NameSet arriving;
    for (const PlanEntry& entry : plan.entries) {
        // The insert refuses two entries with the same final name. Entries that keep their name
        // claim it here too, so no other entry can land on it.
        if (!exact.count(entry.old_name) || !IsPlainFileName(entry.new_name) ||
            !arriving.insert(entry.new_name).second) {
            outcome.failed_from = folder + entry.old_name;
            outcome.failed_to = folder + entry.new_name;
            return outcome;
        }
        if (entry.new_name != entry.old_name) leaving.insert(entry.old_name);
    }
    // A final name may only be held by a file that moves away first. Names
    // are compared as Windows does, so a case-sensitive folder holding
    // IMG.JPG beside IMG.jpg cannot have one renamed onto the other.
    for (const PlanEntry& entry : plan.entries) {
        if (entry.new_name == entry.old_name) continue;
        bool taken = false;
        // A change of case alone passes: "IMG.JPG" to "img.jpg" finds its own file on disk, but
        // that file is in leaving.
        for (const std::string& name : on_disk)
            if (SameNameIgnoringCase(name, entry.new_name) && !leaving.count(name)) taken = true;
        if (taken) {
            outcome.failed_from = folder + entry.old_name;
            outcome.failed_to = folder + entry.new_name;
            return outcome;
        }
    }
    // Still true on the returns above, where nothing has been moved; false from here on, when a
    // failure may need a rollback.
    outcome.checked_out = false;

    struct Move {
        const PlanEntry* entry;
        std::string temporary;
        bool at_final;
    };
    std::vector<Move> moved;
    bool failed = false;
    int attempt = 0;
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        const PlanEntry& entry = plan.entries[i];
        if (entry.new_name == entry.old_name) continue;
        std::string temporary;
        bool placed = false;
        // placed stays false in this case, so the whole batch fails and is rolled back instead of
        // skipping the one file.
        if (steps && steps->still_same && !steps->still_same(i, steps->user)) {
            // A file or folder put in the photo's place since the plan is not moved.
        } else if (!entry.temporary.empty()) {
            // A temporary name set by the plan gets one try and no substitute.
            temporary = entry.temporary;
            placed = !present.count(temporary) &&
                     fs.move(folder + entry.old_name, folder + temporary, fs.user);
        } else {
            // attempt runs on across files: if number 1 is present, this file takes 2 and the next
            // starts at 3. Only a name already present leads to another try; a failed move ends
            // the search.
            for (int tries = 0; tries < 1000 && !placed; ++tries) {
                temporary = ShortTemporaryName(entry.old_name, ++attempt);
                if (present.count(temporary)) continue;
                placed = fs.move(folder + entry.old_name, folder + temporary, fs.user);
                if (!placed) break;
            }
        }
        if (!placed) {
            // Named by the rename it stands for, not by its temporary step.
            outcome.failed_from = folder + entry.old_name;
            outcome.failed_to = folder + entry.new_name;
            failed = true;
            break;
        }
        present.insert(temporary);
        // Recorded only after the move succeeded, so the rollback deals with just the files that
        // left their old names.
        moved.push_back({&entry, temporary, false});
    }
    // Works because each Move points into plan.entries, which must not change meanwhile; the index
    // counts entries that keep their name too.
    auto index_of = [&](const PlanEntry* entry) {
        return static_cast<size_t>(entry - plan.entries.data());
    };
    // After a failure in the first phase no final name is given out, and control goes on to the
    // rollback.
    for (Move& move : moved) {
        if (failed) break;
        if (!fs.move(folder + move.temporary, folder + move.entry->new_name, fs.user)) {
            outcome.failed_from = folder + move.entry->old_name;
            outcome.failed_to = folder + move.entry->new_name;
            failed = true;
            break;
        }
        // Set at once, because the rollback reads it to know under which name the file is.
        move.at_final = true;
        if (steps && steps->moved) steps->moved(index_of(move.entry), true, steps->user);
    }
    if (!failed) {
        outcome.done = true;
        return outcome;
    }
    // Roll back: the final names are given up first, so that every old name
    // is free again before a file is put back under it.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        // Example: in the swap of a and b, a's file has reached b and the second move fails.
        // Putting b's file back at once would find b in use, so a's file returns to its temporary
        // name first.
        if (!it->at_final) continue;
        if (fs.move(folder + it->entry->new_name, folder + it->temporary, fs.user))
            it->at_final = false;
    }
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        // If the step back to the temporary name failed, at_final is still true and the file is
        // fetched from its final name.
        std::string now = folder + (it->at_final ? it->entry->new_name : it->temporary);
        // One failure does not stop the loop; the other files are still put back. The false report
        // also comes for files that never reached their final name.
        if (!fs.move(now, folder + it->entry->old_name, fs.user))
            outcome.stranded.push_back({now, folder + it->entry->old_name});
        else if (steps && steps->moved)
            steps->moved(index_of(it->entry), false, steps->user);
    }
    return outcome;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    return RenameNoReplace(from.c_str(), to.c_str());
}

bool ListFolderNames(const std::string& folder, std::vector<std::string>* names) {
    std::error_code error;
    // An empty folder text stands for the current directory, as it does when put before a name in
    // CarryOutPlan.
    std::filesystem::directory_iterator it(PathOf(folder.empty() ? "." : folder), error);
    if (error) return false;
    names->clear();
    // A failed increment turns the iterator into the end iterator, so the loop stops and the
    // return below reports the error. Names of subfolders are listed as well, so they count as
    // taken.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) return false;
        std::u8string name = it->path().filename().u8string();
        names->emplace_back(name.begin(), name.end());
    }
    return !error;
}

// CarryOutPlan reaches the disk through these two functions alone; neither uses user, so it stays
// null. A replacement for move must likewise refuse to overwrite, or a file that appeared since
// the check would be lost.
PlanFileSystem DiskPlanFileSystem() {
    PlanFileSystem fs;
    fs.move = [](const std::string& from, const std::string& to, void*) {
        return MoveFileNoReplace(from, to);
    };
    fs.list = [](const std::string& folder, std::vector<std::string>* names, void*) {
        return ListFolderNames(folder, names);
    };
    fs.user = nullptr;
    return fs;
}
