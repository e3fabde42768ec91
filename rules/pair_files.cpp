// The pair files of a photo and their renames (portable engine).
#include "rules/pair_files.h"

#include <set>

#include "rules/batch_names.h"

namespace {

// Compared with text that has been through Lower, so an entry must be lower case and start with
// its dot to match.
const char* const kRawExtensions[] = {".cr2", ".cr3", ".crw", ".nef", ".nrw", ".arw",
                                      ".srf", ".sr2", ".raf", ".orf", ".rw2", ".dng",
                                      ".pef", ".srw", ".x3f", ".3fr", ".iiq", ".rwl"};

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

// Cuts at the last dot, as ExtensionOf does, so the two results joined give the name again:
// "IMG.1.jpg" is "IMG.1" and ".jpg".
std::string BaseOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

bool IsRawExtension(const std::string& ext) {
    std::string lower = Lower(ext);
    for (const char* raw : kRawExtensions)
        if (lower == raw) return true;
    return false;
}

bool IsPairExtension(const std::string& ext) {
    return IsRawExtension(ext) || Lower(ext) == ".xmp";
}

bool IsJpegName(const std::string& name) {
    std::string ext = Lower(ExtensionOf(name));
    return ext == ".jpg" || ext == ".jpeg";
}

std::vector<std::string> PairFilesOf(const std::string& jpeg_name,
                                     const std::vector<std::string>& folder_names) {
    std::vector<std::string> raws, sidecars;
    std::string base = BaseOf(jpeg_name);
    for (const std::string& name : folder_names) {
        std::string ext = ExtensionOf(name);
        // The whole base name must agree: "IMG_1.jpg.xmp" has the base "IMG_1.jpg" and so is no
        // pair file of "IMG_1.jpg", whose base is "IMG_1".
        if (!IsPairExtension(ext) || !SameNameIgnoringCase(BaseOf(name), base)) continue;
        (IsRawExtension(ext) ? raws : sidecars).push_back(name);
    }
    raws.insert(raws.end(), sidecars.begin(), sidecars.end());
    return raws;
}

std::string PairNameFor(const std::string& pair_name, const std::string& new_jpeg_name) {
    return BaseOf(new_jpeg_name) + ExtensionOf(pair_name);
}

// Walks the pair files in the order PairFilesOf gives and keeps the first of each kind; further
// RAW files or sidecars are passed over.
PhotoPairs PairsOf(const std::string& jpeg_name, const std::vector<std::string>& folder_names) {
    PhotoPairs pairs;
    for (const std::string& name : PairFilesOf(jpeg_name, folder_names)) {
        if (IsRawExtension(ExtensionOf(name))) {
            if (pairs.raw.empty()) pairs.raw = name;
        } else if (!pairs.sidecar_exists) {
            pairs.sidecar = name;
            pairs.sidecar_exists = true;
        }
    }
    // This name is where a sidecar would go, so callers must look at sidecar_exists before taking
    // it for a file on disk.
    if (!pairs.raw.empty() && !pairs.sidecar_exists) pairs.sidecar = BaseOf(jpeg_name) + ".xmp";
    return pairs;
}

// Collects the pair renames in a list of their own and checks them all before the plan is touched,
// so a false return leaves plan->entries as it was.
bool AddPairFilesToPlan(RenamePlan* plan, const std::vector<std::string>& folder_names,
                        std::string* clash) {
    clash->clear();
    std::vector<PlanEntry> added;
    std::set<std::string> leaving;  // names the batch moves away from, lower case
    std::set<std::string> taken;    // names the batch gives, lower case
    // An entry that keeps its name is in both sets: it does not count as held, but a pair file
    // asking for that name still fails at taken.
    for (const PlanEntry& entry : plan->entries) {
        leaving.insert(Lower(entry.old_name));
        taken.insert(Lower(entry.new_name));
    }
    for (const PlanEntry& entry : plan->entries) {
        if (entry.old_name == entry.new_name || !IsJpegName(entry.old_name)) continue;
        for (const std::string& pair : PairFilesOf(entry.old_name, folder_names)) {
            std::string new_name = PairNameFor(pair, entry.new_name);
            // Happens when the JPEG's base name stays, as from "a.jpg" to "a.jpeg"; the pair file
            // then keeps holding its name.
            if (new_name == pair) continue;
            added.push_back({pair, new_name, new_name, PlanClash::None});
            leaving.insert(Lower(pair));
        }
    }
    // Runs after the loop above because leaving must be complete: with IMG_1 to IMG_2 and IMG_2 to
    // IMG_3, the old IMG_2.cr2 must not block the new one.
    for (const PlanEntry& entry : added) {
        std::string lower = Lower(entry.new_name);
        // Another file of the batch gets the name, or one that stays holds it.
        bool held = false;
        for (const std::string& name : folder_names)
            if (Lower(name) == lower && !leaving.count(lower)) held = true;
        // The insert both tests and claims the name, so two added pair files cannot get the same
        // one.
        if (held || !taken.insert(lower).second) {
            *clash = entry.new_name;
            return false;
        }
    }
    // Appended at the end, so the entries already in the plan keep their indexes.
    plan->entries.insert(plan->entries.end(), added.begin(), added.end());
    return true;
}
