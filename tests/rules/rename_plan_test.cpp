// Rename by pattern, the two-phase rename plan and the undo journal on real
// files in a scratch folder: after every plan, failed or not, the folder holds
// the same number of files with the same bytes, each under the name it should have.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "rules/rename_plan.h"
#include "rules/undo_journal.h"
#include "support/build_scratch.h"

namespace {

using Folder = std::map<std::string, std::string>;  // name -> bytes

// Renames real files in scratch folders and compares each folder before and after as a map from
// name to bytes. Plans come from Plan, which takes the moves as given, or from PlanPatternRename,
// and go to CarryOutPlan with either the real disk or one whose moves fail on demand. The undo
// tests write a journal, in some cases change files behind its back, and let UndoLastBatch put
// back what still matches. There the order counts: a file's stamp is taken after it has its new
// name and before any later edit.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder whose files each hold their own name as bytes, so that a file's
// bytes tell where it came from.
std::string MakeFolder(const std::string& name, const std::vector<std::string>& files) {
    std::string dir = BuildScratchDir("rename-plan/" + name) + "/";
    for (const std::string& file : files) std::ofstream(dir + file, std::ios::binary) << file;
    return dir;
}

Folder OnDisk(const std::string& dir) {
    Folder folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        folder[entry.path().filename().string()] = ReadText(entry.path().string());
    return folder;
}

// Makes a plan without the pattern planner, so no clash is looked for and the entries say None
// even where names collide. That leaves it to CarryOutPlan to find the collision.
RenamePlan Plan(const std::string& dir,
                const std::vector<std::pair<std::string, std::string>>& moves) {
    RenamePlan plan;
    plan.folder = dir;
    for (const auto& [from, to] : moves) plan.entries.push_back({from, to, to, PlanClash::None});
    return plan;
}

// The moves are pairs of old and new name; done tells whether the plan must go through or be
// refused.
struct PlanCase {
    const char* title;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> moves;
    bool done;
};

TEST(RenamePlan, SwapsChainsCyclesAndCaseOnly) {
    // The first five plans are possible although targets may be names still in use, because those
    // names belong to files that the same plan moves, or to the file itself.
    const PlanCase cases[] = {
        {"swap", {"a.jpg", "b.jpg"}, {{"a.jpg", "b.jpg"}, {"b.jpg", "a.jpg"}}, true},
        {"chain",
         {"a.jpg", "b.jpg", "c.jpg"},
         {{"a.jpg", "b.jpg"}, {"b.jpg", "c.jpg"}, {"c.jpg", "d.jpg"}},
         true},
        {"cycle of three",
         {"a.jpg", "b.jpg", "c.jpg", "x.jpg"},
         {{"a.jpg", "b.jpg"}, {"b.jpg", "c.jpg"}, {"c.jpg", "a.jpg"}},
         true},
        {"case only", {"IMG.JPG", "x.JPG"}, {{"IMG.JPG", "IMG.jpg"}, {"x.JPG", "X.JPG"}}, true},
        {"onto its own name", {"a.jpg"}, {{"a.jpg", "a.jpg"}}, true},
        // Refused before anything moves.
        {"name held by another file", {"a.jpg", "b.jpg"}, {{"a.jpg", "b.jpg"}}, false},
        {"the other case held by another file",
         {"IMG.JPG", "IMG.jpg"},
         {{"IMG.JPG", "IMG.jpg"}},
         false},
        {"two onto one name", {"a.jpg", "b.jpg"}, {{"a.jpg", "c.jpg"}, {"b.jpg", "C.jpg"}}, false},
        {"a file that is not there", {"a.jpg"}, {{"q.jpg", "r.jpg"}}, false},
        {"a name with a separator", {"a.jpg"}, {{"a.jpg", "sub/a.jpg"}}, false},
    };
    int n = 0;
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The running number gives each case a folder of its own, so files of one case cannot turn
        // up in the next.
        std::string dir = MakeFolder("case" + std::to_string(n++), c.files);
        Folder before = OnDisk(dir);
        PlanOutcome outcome = CarryOutPlan(Plan(dir, c.moves), DiskPlanFileSystem());
        EXPECT_EQ(outcome.done, c.done);
        Folder expected = before;
        if (c.done) {
            // The old names are erased in a loop of their own before the new ones are set. For the
            // swap, a single loop would set b.jpg from a.jpg and then erase it again as the second
            // move's old name. The bytes come from the untouched copy for the same reason.
            for (const auto& [from, to] : c.moves) expected.erase(from);
            for (const auto& [from, to] : c.moves) expected[to] = before.at(from);
        } else {
            // Here checked_out marks a plan turned down by the check, with no move tried. A batch
            // that fails during its moves has it false.
            EXPECT_TRUE(outcome.checked_out);
        }
        EXPECT_EQ(OnDisk(dir), expected);
        EXPECT_TRUE(outcome.stranded.empty());
    }
}

// A disk whose moves fail from the fail_at-th one on (all of them when
// stuck), to see the roll-back of every step.
struct FailingDisk {
    // Counts attempted moves, the failed ones and those of the roll-back included.
    int moves = 0;
    int fail_at = 0;
    bool stuck = false;
};

// Takes the real disk and replaces only its move. The returned object keeps the pointer to disk,
// so the FailingDisk must live as long as it is used.
PlanFileSystem Failing(FailingDisk* disk) {
    PlanFileSystem fs = DiskPlanFileSystem();
    fs.move = [](const std::string& from, const std::string& to, void* user) {
        auto* d = static_cast<FailingDisk*>(user);
        ++d->moves;
        // Unless the disk is stuck, just the one move numbered fail_at fails. The moves after it
        // work again, which is what lets the roll-back succeed.
        if (d->moves == d->fail_at || (d->stuck && d->moves > d->fail_at)) return false;
        return MoveFileNoReplace(from, to);
    };
    fs.user = disk;
    return fs;
}

TEST(RenamePlan, AFailureAtAnyStepRollsTheBatchBack) {
    // A cycle of three plus a rename that changes only the case. The case-only one goes through a
    // temporary name like the others, so it counts for two moves.
    const std::vector<std::string> files = {"a.jpg", "b.jpg", "c.jpg", "d.JPG"};
    const std::vector<std::pair<std::string, std::string>> moves = {
        {"a.jpg", "b.jpg"}, {"b.jpg", "c.jpg"}, {"c.jpg", "a.jpg"}, {"d.JPG", "d.jpg"}};
    // 4 moves to temporary names, 4 to the final names.
    for (int fail_at = 1; fail_at <= 8; ++fail_at) {
        SCOPED_TRACE(fail_at);
        std::string dir = MakeFolder("fail" + std::to_string(fail_at), files);
        // Each round starts from a fresh folder, since the comparison at its end needs the state
        // before this very failure.
        Folder before = OnDisk(dir);
        FailingDisk disk;
        disk.fail_at = fail_at;
        PlanOutcome outcome = CarryOutPlan(Plan(dir, moves), Failing(&disk));
        EXPECT_FALSE(outcome.done);
        EXPECT_FALSE(outcome.checked_out);
        // The outcome names the file at which the batch stopped.
        EXPECT_FALSE(outcome.failed_from.empty());
        EXPECT_TRUE(outcome.stranded.empty());
        EXPECT_EQ(OnDisk(dir), before);
    }
}

TEST(RenamePlan, ARollBackThatFailsTooLosesNothingAndSaysWhere) {
    std::string dir = MakeFolder("stuck", {"a.jpg", "b.jpg"});
    FailingDisk disk;
    // Moves 1 and 2 bring both photos to temporary names. Move 3 fails, and so does each attempt
    // to go back, so both files stay under their temporary names and must be reported.
    disk.fail_at = 3;  // the first move to a final name, and every move after it
    disk.stuck = true;
    PlanOutcome outcome =
        CarryOutPlan(Plan(dir, {{"a.jpg", "b.jpg"}, {"b.jpg", "a.jpg"}}), Failing(&disk));
    EXPECT_FALSE(outcome.done);
    ASSERT_EQ(outcome.stranded.size(), 2u);
    Folder after = OnDisk(dir);
    ASSERT_EQ(after.size(), 2u);
    for (const StrandedFile& file : outcome.stranded) {
        // The outcome holds full paths, while the map from OnDisk has bare names, so the folder is
        // cut off the front.
        std::string now = file.now.substr(dir.size());
        // This check comes before the lookup below, because operator[] would quietly add an empty
        // entry for a missing name.
        ASSERT_TRUE(after.count(now)) << now;
        EXPECT_EQ(after[now], file.belongs.substr(dir.size()));  // its bytes say its old name
        EXPECT_EQ(now.substr(now.size() - 4), ".jpg");           // still a photo of the list
    }
}

PatternDate Date(int y, int mo, int d, int h, int mi, int s) {
    return {y, mo, d, h, mi, s};
}

TEST(RenamePattern, TokensCounterAndExtensionCase) {
    // The single-digit parts show the padding: 9:05:03 becomes 090503.
    PatternDate date = Date(2021, 7, 1, 9, 5, 3);
    EXPECT_EQ(ExpandRenamePattern("%Y%m%d_%H%M%S", date, 1, 3, "IMG"), "20210701_090503");
    // The 3 is the least number of digits of the counter: 7 becomes 007, while 12345 below keeps
    // its five digits.
    EXPECT_EQ(ExpandRenamePattern("%f-%n", date, 7, 3, "IMG_0001"), "IMG_0001-007");
    EXPECT_EQ(ExpandRenamePattern("%n", date, 12345, 3, "x"), "12345");
    // Two percent signs make one. An unknown token and a percent sign at the end stay in the name,
    // unlike in FormatFolderName, which drops them.
    EXPECT_EQ(ExpandRenamePattern("100%% %q %", date, 1, 3, "x"), "100% %q %");

    RenamePlan plan;
    std::string bad;
    // The targets are listed against their dates: b.JPG is one second later than a.jpeg. Sorted by
    // date, a.jpeg comes first and takes the starting number 9, and b.JPG takes 10.
    std::vector<PatternTarget> targets = {{"b.JPG", Date(2021, 7, 1, 12, 0, 1)},
                                          {"a.jpeg", Date(2021, 7, 1, 12, 0, 0)}};
    ASSERT_TRUE(PlanPatternRename("/p/", targets, "%Y-%n", 9, {}, &plan, &bad));
    ASSERT_EQ(plan.entries.size(), 2u);
    // The counter follows the dates; each file keeps its extension as it was.
    EXPECT_EQ(plan.entries[0].old_name, "a.jpeg");
    EXPECT_EQ(plan.entries[0].new_name, "2021-009.jpeg");
    EXPECT_EQ(plan.entries[1].new_name, "2021-010.JPG");

    // An empty pattern is refused, and so is one with a slash, a backslash, a colon or a question
    // mark. The plan still holds the two entries of the success above, so the refusal has to empty
    // it.
    for (const char* pattern : {"", "a/%n", "a\\b", "x:%n", "%Y?"}) {
        EXPECT_FALSE(PlanPatternRename("/p/", targets, pattern, 1, {}, &plan, &bad)) << pattern;
        EXPECT_TRUE(plan.entries.empty());
    }
}

TEST(RenamePattern, BurstsAndTakenNamesGetACopyNumber) {
    PatternDate second = Date(2021, 7, 1, 12, 0, 0);
    // Three photos share one second and are given out of order. The date cannot separate them, so
    // the old name decides who gets the plain name and who gets (2) and (3).
    std::vector<PatternTarget> targets = {{"IMG_0003.JPG", second},
                                          {"IMG_0001.JPG", second},
                                          {"IMG_0002.JPG", second},
                                          {"IMG_0004.JPG", Date(2021, 7, 1, 12, 0, 5)}};
    RenamePlan plan;
    std::string bad;
    ASSERT_TRUE(PlanPatternRename("/p/", targets, "%Y%m%d_%H%M%S", 1,
                                  {"20210701_120005.jpg", "notes.txt"}, &plan, &bad));
    struct Expected {
        const char* old_name;
        const char* new_name;
        PlanClash clash;
    };
    // OtherTarget means that the name went to an earlier photo of this batch, OtherFile that a
    // file outside the batch holds it. In both cases the entry gets a usable name and the clash is
    // only noted.
    const Expected expected[] = {
        {"IMG_0001.JPG", "20210701_120000.JPG", PlanClash::None},
        {"IMG_0002.JPG", "20210701_120000 (2).JPG", PlanClash::OtherTarget},
        {"IMG_0003.JPG", "20210701_120000 (3).JPG", PlanClash::OtherTarget},
        // Held by another file of the folder in the other case.
        {"IMG_0004.JPG", "20210701_120005 (2).JPG", PlanClash::OtherFile},
    };
    ASSERT_EQ(plan.entries.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plan.entries[i].old_name, expected[i].old_name);
        EXPECT_EQ(plan.entries[i].new_name, expected[i].new_name);
        EXPECT_EQ(plan.entries[i].clash, expected[i].clash);
    }
}

// Names that differ in case outside ASCII clash as they do on the file
// system: the plan gives the copy number instead of refusing the batch.
TEST(RenamePattern, ACaseClashOutsideAsciiGetsACopyNumber) {
    RenamePlan plan;
    std::string bad;
    // The two letters are the capital and the small C with caron in UTF-8. The literals are split
    // after them because a hex escape runs on through hex digits and would swallow the "eb" that
    // follows.
    ASSERT_TRUE(PlanPatternRename("/p/",
                                  {{"\xC4\x8C"
                                    "ebela.jpg",
                                    Date(2021, 7, 1, 12, 0, 0)}},
                                  "%f_x", 1,
                                  {"\xC4\x8D"
                                   "ebela_x.jpg"},
                                  &plan, &bad));
    ASSERT_EQ(plan.entries.size(), 1u);
    EXPECT_EQ(plan.entries[0].new_name,
              "\xC4\x8C"
              "ebela_x (2).jpg");
    EXPECT_EQ(plan.entries[0].clash, PlanClash::OtherFile);
    // Carried out, a final name held in the other case is refused before anything moves.
    std::string dir = MakeFolder("case-outside-ascii", {"\xC4\x8C"
                                                        "EBELA.jpg",
                                                        "\xC4\x8D"
                                                        "ebela.jpg"});
    Folder before = OnDisk(dir);
    // The wanted name differs only in case from the file being renamed, which alone would be
    // allowed. It also differs only in case from the second file, written in capitals, and that
    // one is not part of the plan.
    PlanOutcome outcome = CarryOutPlan(Plan(dir, {{"\xC4\x8D"
                                                   "ebela.jpg",
                                                   "\xC4\x8C"
                                                   "ebela.jpg"}}),
                                       DiskPlanFileSystem());
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.checked_out);
    EXPECT_EQ(OnDisk(dir), before);
}

TEST(RenamePattern, PlannedOnRealFilesAndUndone) {
    // Names that are each other's targets: the pattern swaps a and b.
    std::string dir = MakeFolder("pattern", {"a.jpg", "b.jpg", "c.jpg", "other.jpg"});
    Folder before = OnDisk(dir);
    // The dates put b.jpg first, then a.jpg, then c.jpg, and the plan's entries follow that order.
    std::vector<PatternTarget> targets = {{"b.jpg", Date(2020, 1, 1, 0, 0, 0)},
                                          {"a.jpg", Date(2020, 1, 1, 0, 0, 1)},
                                          {"c.jpg", Date(2020, 1, 1, 0, 0, 2)}};
    RenamePlan plan;
    std::string bad;
    // %n gives 1..3; the letters are the same as the old names in another order.
    ASSERT_TRUE(PlanPatternRename(dir, targets, "x", 1, {"other.jpg"}, &plan, &bad));
    // Only the order of the entries is kept from the pattern. Entry 0 (b.jpg) becomes a.jpg, entry
    // 1 (a.jpg) becomes b.jpg, and c.jpg keeps its name.
    for (size_t i = 0; i < 3; ++i) plan.entries[i].new_name = std::string(1, "abc"[i]) + ".jpg";
    ASSERT_TRUE(CarryOutPlan(plan, DiskPlanFileSystem()).done);
    Folder after = OnDisk(dir);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after["a.jpg"], "b.jpg");
    EXPECT_EQ(after["b.jpg"], "a.jpg");
    EXPECT_EQ(after["c.jpg"], "c.jpg");

    UndoJournal journal;
    for (const PlanEntry& entry : plan.entries) {
        // c.jpg did not move, so it has no place in the journal; that is why the undo below counts
        // 2 files and not 3.
        if (entry.old_name == entry.new_name) continue;
        JournalRename rename = {dir + entry.old_name, dir + entry.new_name, "", {}};
        // The stamp describes the file as the batch left it, so it must be read from the new path
        // after the plan was carried out. The undo compares against it to notice later changes.
        ASSERT_TRUE(StatFileStamp(rename.new_path, &rename.stamp));
        journal.renames.push_back(rename);
    }
    // The journal lies in the photo folder itself, so if the undo left it there, the last
    // comparison would find an extra file.
    std::string journal_path = JournalPathBeside(dir + "vistarium.ini");
    ASSERT_TRUE(WriteUndoJournal(journal_path, journal));
    UndoJournal read;
    ASSERT_TRUE(ReadUndoJournal(journal_path, &read));
    std::string batch_path = dir + "journals/vistarium-batch.txt";
    std::filesystem::create_directory(dir + "journals");
    UndoOutcome undone;
    ASSERT_TRUE(UndoLastBatch(journal_path, batch_path, DiskJournalFileSystem(), &undone));
    EXPECT_EQ(undone.restored, 2u);
    EXPECT_TRUE(undone.left_alone.empty());
    // This removes a directory only when it is empty, so a batch journal left inside would make
    // the test fail here.
    std::filesystem::remove(dir + "journals");
    EXPECT_EQ(OnDisk(dir), before);  // every file restored: both journals gone
}

TEST(UndoJournal, FilesChangedSinceAreLeftAloneAndListed) {
    std::string dir = MakeFolder("undo-changed", {"1.jpg", "2.jpg", "3.jpg", "b.jpg"});
    // The batch renamed a -> 1, b -> 2 (b.jpg came back since), c -> 3 (changed since).
    UndoJournal journal;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) {
        // The digit picks the letter: for "2.jpg", '2' - '1' is 1, which gives "b.jpg".
        std::string old_name = std::string(1, "abc"[name[0] - '1']) + ".jpg";
        JournalRename rename = {dir + old_name, dir + name, "", {}};
        ASSERT_TRUE(StatFileStamp(rename.new_path, &rename.stamp));
        journal.renames.push_back(rename);
    }
    // Appending after the stamp was taken changes the size, so the file no longer matches its
    // journal entry.
    std::ofstream(dir + "3.jpg", std::ios::app) << "edited";
    // The journals get a folder of their own, so that OnDisk sees nothing but photos.
    std::string journals = BuildScratchDir("rename-plan/undo-changed-journals") + "/";
    ASSERT_TRUE(WriteUndoJournal(journals + "vistarium-undo.txt", journal));
    UndoOutcome undone;
    ASSERT_TRUE(UndoLastBatch(journals + "vistarium-undo.txt", journals + "vistarium-batch.txt",
                              DiskJournalFileSystem(), &undone));
    EXPECT_EQ(undone.restored, 1u);
    // The list runs against the journal's order: 3.jpg was entered last and is named first.
    EXPECT_EQ(undone.left_alone, (std::vector<std::string>{dir + "3.jpg", dir + "2.jpg"}));
    Folder after = OnDisk(dir);
    // 2.jpg stays because going back would overwrite the b.jpg that has appeared, and the edited
    // file keeps both its name and its new bytes.
    EXPECT_EQ(
        after,
        (Folder{
            {"a.jpg", "1.jpg"}, {"2.jpg", "2.jpg"}, {"3.jpg", "3.jpgedited"}, {"b.jpg", "b.jpg"}}));
    // The file whose old name is taken can still go back later; the changed one never.
    UndoJournal left;
    ASSERT_TRUE(ReadUndoJournal(journals + "vistarium-undo.txt", &left));
    // The undo rewrites the journal with what may still succeed. The restored file and the changed
    // one are both dropped from it.
    ASSERT_EQ(left.renames.size(), 1u);
    EXPECT_EQ(left.renames[0].new_path, dir + "2.jpg");
    EXPECT_FALSE(std::filesystem::exists(journals + "vistarium-batch.txt"));
}

TEST(UndoJournal, TimesGoBackWhileTheFileKeepsTheBatchsTime) {
    std::string dir = MakeFolder("undo-times", {"a.jpg", "b.jpg"});
    // The odd remainder must come back exactly; a time rounded to whole seconds on the way through
    // the journal would fail the comparison below.
    const uint64_t kOld = 132000000000000000ull + 1234567;  // with sub-second ticks
    const uint64_t kNew = 133000000000000000ull;
    UndoJournal journal;
    journal.kind = JournalKind::Times;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        ASSERT_TRUE(SetFileWriteTime(dir + name, kNew));
        // An entry holds the path, the time before the batch and the time the batch set. The undo
        // writes the first time only while the file still has the second.
        journal.times.push_back({dir + name, kOld, kNew});
    }
    // The time is now neither of the two in the journal, so someone else has set it and the undo
    // must keep its hands off.
    ASSERT_TRUE(SetFileWriteTime(dir + "b.jpg", kNew + 10000000));  // touched since
    std::string journals = BuildScratchDir("rename-plan/undo-times-journals") + "/";
    std::string path = journals + "vistarium-undo.txt";
    ASSERT_TRUE(WriteUndoJournal(path, journal));
    UndoOutcome undone;
    ASSERT_TRUE(
        UndoLastBatch(path, journals + "vistarium-batch.txt", DiskJournalFileSystem(), &undone));
    EXPECT_EQ(undone.restored, 1u);
    EXPECT_EQ(undone.left_alone, (std::vector<std::string>{dir + "b.jpg"}));
    uint64_t size = 0, time = 0;
    ASSERT_TRUE(StatFile(dir + "a.jpg", &size, &time));
    EXPECT_EQ(time, kOld);
    ASSERT_TRUE(StatFile(dir + "b.jpg", &size, &time));
    EXPECT_EQ(time, kNew + 10000000);
}

TEST(UndoJournal, AJournalCutShortOrDamagedIsNotRead) {
    std::string dir = BuildScratchDir("rename-plan/journal-damage") + "/";
    std::string path = dir + "vistarium-undo.txt";
    UndoJournal journal;
    journal.kind = JournalKind::Times;
    journal.times = {{dir + "a.jpg", 1, 2}, {dir + "b.jpg", 3, 4}};
    ASSERT_TRUE(WriteUndoJournal(path, journal));
    // Kept as the source of the shortened texts below, because the file itself is overwritten in
    // each round.
    std::string whole = ReadText(path);
    UndoJournal read;
    // Shows that the journal reads well before it is damaged; otherwise the refusals below would
    // prove nothing.
    ASSERT_TRUE(ReadUndoJournal(path, &read));
    EXPECT_EQ(read.times.size(), 2u);
    // A journal must be complete to be used, since half a list would undo half a batch. The last
    // rows hold a letter where a number belongs and a number too large for 64 bits.
    const std::string damaged[] = {
        whole.substr(0, whole.size() - 4),                       // cut short
        whole.substr(0, whole.find("\n", 30) + 1),               // header only
        "Vistarium batch journal 2\ntimes\ncomplete\n",          // no plan
        "Vistarium batch journal 2\nlabels\nbegin\ncomplete\n",  // a kind this version does not
                                                                 // know
        "Vistarium undo journal 1\ntimes\n" + dir + "a.jpg\tx\t2\nend\n",
        "Vistarium undo journal 1\nrenames\n" + dir + "a.jpg\t" + dir + "b.jpg\t1\nend\n",
        "Vistarium undo journal 1\ntimes\n" + dir + "a.jpg\t99999999999999999999999\t2\nend\n",
    };
    for (const std::string& text : damaged) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(ReadUndoJournal(path, &read)) << text;
    }
    // A journal that cannot be written says so and leaves nothing half-written.
    EXPECT_FALSE(WriteUndoJournal(dir + "missing/vistarium-undo.txt", journal));
    EXPECT_FALSE(std::filesystem::exists(dir + "missing"));
    // An empty batch leaves no journal behind.
    ASSERT_TRUE(WriteUndoJournal(path, UndoJournal{}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(ReadUndoJournal(path, &read));
}

}  // namespace
