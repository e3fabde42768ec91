// Rename by pattern and the rename plan that carries out a batch of renames
// in one folder without ever losing a file (portable engine). Every name is
// checked before the first file moves; then the files go to temporary names
// and from there to their final names, so swaps, chains and cycles work, and
// a failure puts every file back under its old name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The moment a pattern's date tokens are taken from.
struct PatternDate {
    int year, month, day, hour, minute, second;
};

// The base name the pattern gives: %Y %m %d %H %M %S the date (4 and 2
// digits), %n the number zero-padded to width, %f the old base name, %% a
// percent sign; any other character, an unknown token included, as it is.
std::string ExpandRenamePattern(const std::string& pattern, const PatternDate& date,
                                uint64_t number, int width, const std::string& old_base);

// Why a planned name differs from what the pattern gave.
enum class PlanClash {
    None,
    OtherTarget,  // an earlier file of the batch got or wanted the same name
    OtherFile,    // a file of the folder outside the batch holds the name
};

struct PlanEntry {
    std::string old_name;  // file names inside the plan's folder
    std::string new_name;
    std::string wanted;  // what the rule gave, before a clash was resolved
    PlanClash clash;
    std::string temporary = {};  // the temporary name on the way (empty: chosen by CarryOutPlan)
};

struct RenamePlan {
    std::string folder;  // with its trailing separator
    std::vector<PlanEntry> entries;
};

// One target of a pattern rename: its name in the folder and its date.
struct PatternTarget {
    std::string name;
    PatternDate date;
};

// The plan of a pattern rename of targets (names in folder). The counter runs
// from offset over the targets in the order of their dates, equal dates by
// name; the extension of each file is kept with its case. A name that
// another target already got, or that a file of the folder outside the
// batch holds (others, compared without regard to ASCII case), gets the first
// free " (2)", " (3)", ... before its extension. False, with error_name set
// to the offending name, when the pattern gives a name that cannot be a file
// name (empty, or with a separator or a character Windows refuses).
bool PlanPatternRename(const std::string& folder, const std::vector<PatternTarget>& targets,
                       const std::string& pattern, uint64_t offset,
                       const std::vector<std::string>& others, RenamePlan* plan,
                       std::string* error_name);

// The file system a plan is carried out on. move never replaces an existing
// file; list gives the names of the files in a folder as they are on disk.
struct PlanFileSystem {
    bool (*move)(const std::string& from, const std::string& to, void* user);
    bool (*list)(const std::string& folder, std::vector<std::string>* names, void* user);
    void* user;
};

// A file left under another name than the one it had or was to get.
struct StrandedFile {
    std::string now;      // where the file is
    std::string belongs;  // where it was to be put back
};

struct PlanOutcome {
    bool done;                // every file has its new name
    std::string failed_from;  // the rename that failed (full old and new path), when not done
    std::string failed_to;
    bool checked_out;                    // the failure was found before any file moved
    std::vector<StrandedFile> stranded;  // files the roll-back could not put back
};

// What a journaled plan is told of each entry (index into plan.entries).
struct PlanSteps {
    // Before the entry's first move: false when the file under its old name
    // is no longer the one planned (replaced by another file or a folder);
    // the plan then fails as if that move had.
    bool (*still_same)(size_t entry, void* user);
    // The entry reached its final name (at_final) or was put back under its
    // old name by a roll-back.
    void (*moved)(size_t entry, bool at_final, void* user);
    void* user;
};

// Carries out the plan: checks that every old name is there and that no
// final name is held by a file that is not itself moving away; moves every
// file that changes name to a temporary name beside it, then each to its
// final name. On a failure, every file moved so far goes back to its old
// name; what cannot be put back is listed.
PlanOutcome CarryOutPlan(const RenamePlan& plan, const PlanFileSystem& fs,
                         const PlanSteps* steps = nullptr);

// The short temporary name the plans use: "vistarium-rename-N" and the
// extension of name, so that even a name of 255 characters has one.
std::string ShortTemporaryName(const std::string& name, int number);

// The plan's file system on the real disk of this platform (no replacement:
// a move onto an existing name fails).
PlanFileSystem DiskPlanFileSystem();
bool MoveFileNoReplace(const std::string& from, const std::string& to);
bool ListFolderNames(const std::string& folder, std::vector<std::string>* names);
