// The batch journal and the recovery of an interrupted batch on real files:
// a rename batch stopped after every one of its moves is finished or put
// back whole; a journal cut inside a note reads to its last whole line; a
// file put in another's place after the plan is not moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "rules/batch_recovery.h"
#include "rules/undo_journal.h"
#include "support/build_scratch.h"

namespace {

using Folder = std::map<std::string, std::string>;  // name -> content

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Folder OnDisk(const std::string& dir) {
    Folder folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            folder[entry.path().filename().string()] = ReadText(entry.path().string());
    return folder;
}

// A cycle of three and a plain rename: a -> b -> c -> a, d -> e.
const std::vector<std::pair<std::string, std::string>> kMoves = {
    {"a.jpg", "b.jpg"}, {"b.jpg", "c.jpg"}, {"c.jpg", "a.jpg"}, {"d.jpg", "e.jpg"}};

UndoJournal PlanIn(const std::string& dir) {
    UndoJournal journal;
    for (const auto& [from, to] : kMoves) {
        JournalRename rename = {dir + from, dir + to, "", {}};
        EXPECT_TRUE(StatFileStamp(rename.old_path, &rename.stamp));
        journal.renames.push_back(rename);
        journal.states.push_back(EntryState::Planned);
    }
    AssignTemporaryNames(&journal, DiskPlanFileSystem());
    return journal;
}

std::string MakeFiles(const std::string& name) {
    std::string dir = BuildScratchDir("batch-recovery/" + name) + "/";
    for (const char* file : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "x.jpg"})
        std::ofstream(dir + file) << file;
    return dir;
}

}  // namespace

// The batch's moves run two phases (every file to its temporary name, then
// each to its new one); stopped after any number of them, recovery finishes
// the batch or puts every file back, and no temporary name is left.
TEST(BatchRecovery, ARenameBatchStoppedAfterAnyMoveIsFinishedOrPutBack) {
    const Folder old_names = {{"a.jpg", "a.jpg"},
                              {"b.jpg", "b.jpg"},
                              {"c.jpg", "c.jpg"},
                              {"d.jpg", "d.jpg"},
                              {"x.jpg", "x.jpg"}};
    const Folder new_names = {{"b.jpg", "a.jpg"},
                              {"c.jpg", "b.jpg"},
                              {"a.jpg", "c.jpg"},
                              {"e.jpg", "d.jpg"},
                              {"x.jpg", "x.jpg"}};
    for (size_t stop = 0; stop <= 2 * kMoves.size(); ++stop) {
        for (RecoveryChoice choice : {RecoveryChoice::Finish, RecoveryChoice::Rollback}) {
            bool finish = choice == RecoveryChoice::Finish;
            SCOPED_TRACE("stopped after " + std::to_string(stop) + " moves, " +
                         (finish ? "finished" : "put back"));
            std::string dir = MakeFiles("stop");
            UndoJournal journal = PlanIn(dir);
            for (size_t k = 0; k < stop; ++k) {
                const JournalRename& entry = journal.renames[k % kMoves.size()];
                bool first = k < kMoves.size();
                ASSERT_TRUE(MoveFileNoReplace(first ? entry.old_path : entry.temp_path,
                                              first ? entry.temp_path : entry.new_path));
            }
            RecoveryOutcome survey = SurveyBatch(journal, DiskJournalFileSystem());
            EXPECT_EQ(survey.files, kMoves.size());
            EXPECT_EQ(survey.changed, stop > kMoves.size() ? stop - kMoves.size() : 0);
            RecoveryOutcome outcome = RecoverBatch(&journal, choice, DiskJournalFileSystem());
            EXPECT_TRUE(outcome.stranded.empty());
            EXPECT_TRUE(outcome.lost.empty());
            EXPECT_EQ(OnDisk(dir), finish ? new_names : old_names);
            for (size_t i = 0; i < kMoves.size(); ++i)
                EXPECT_EQ(journal.states[i], finish ? EntryState::Done : EntryState::Skipped);
        }
    }
}

// Settled, a finished batch is the last batch and one put back leaves the
// batch before as the last; a recovery that cannot move a file keeps the
// journal for the next try.
TEST(BatchRecovery, SettlingKeepsTheRightLastBatch) {
    std::string journals = BuildScratchDir("batch-recovery/journals") + "/";
    std::string batch_path = journals + "vistarium-batch.txt";
    std::string undo_path = journals + "vistarium-undo.txt";
    for (RecoveryChoice choice : {RecoveryChoice::Finish, RecoveryChoice::Rollback}) {
        std::string dir = MakeFiles("settle");
        UndoJournal before;
        before.renames.push_back({dir + "y.jpg", dir + "x.jpg", "", {}});
        ASSERT_TRUE(StatFileStamp(dir + "x.jpg", &before.renames[0].stamp));
        ASSERT_TRUE(WriteUndoJournal(undo_path, before));
        UndoJournal journal = PlanIn(dir);
        BatchJournalWriter writer;
        ASSERT_TRUE(BeginBatchJournal(&writer, batch_path, journal));
        ASSERT_TRUE(MoveFileNoReplace(journal.renames[0].old_path, journal.renames[0].temp_path));
        AbandonBatchJournal(&writer);
        UndoJournal pending;
        ASSERT_TRUE(FindInterruptedBatch(batch_path, undo_path, &pending));
        RecoveryOutcome outcome;
        EXPECT_TRUE(
            RecoverAndSettle(batch_path, undo_path, choice, DiskJournalFileSystem(), &outcome));
        EXPECT_FALSE(std::filesystem::exists(batch_path));
        UndoJournal last;
        ASSERT_TRUE(ReadUndoJournal(undo_path, &last));
        ASSERT_FALSE(last.renames.empty());
        EXPECT_EQ(last.renames[0].new_path,
                  choice == RecoveryChoice::Finish ? dir + "b.jpg" : dir + "x.jpg");
    }

    // A file that cannot be moved back (its old name taken by another file since).
    std::string dir = MakeFiles("stuck");
    UndoJournal journal = PlanIn(dir);
    BatchJournalWriter writer;
    ASSERT_TRUE(BeginBatchJournal(&writer, batch_path, journal));
    AbandonBatchJournal(&writer);
    ASSERT_TRUE(MoveFileNoReplace(dir + "d.jpg", journal.renames[3].temp_path));
    std::ofstream(dir + "d.jpg") << "another";
    std::ofstream(dir + "e.jpg") << "and another";
    RecoveryOutcome outcome;
    EXPECT_FALSE(RecoverAndSettle(batch_path, undo_path, RecoveryChoice::Rollback,
                                  DiskJournalFileSystem(), &outcome));
    EXPECT_EQ(outcome.stranded.size(), 1u);
    UndoJournal pending;
    EXPECT_TRUE(FindInterruptedBatch(batch_path, undo_path, &pending));
}

// A note cut short by a kill is no note; the plan and the notes before it
// are read. A plan without its last line, or of a kind this version does not
// know, is no journal.
TEST(BatchRecovery, AJournalCutInsideANoteReadsToItsLastWholeLine) {
    std::string dir = MakeFiles("torn");
    std::string path = dir + "journal.txt";
    UndoJournal journal = PlanIn(dir);
    BatchJournalWriter writer;
    ASSERT_TRUE(BeginBatchJournal(&writer, path, journal));
    NoteBatchStep(&writer, &journal, 0, EntryState::Done);
    NoteBatchStep(&writer, &journal, 1, EntryState::Skipped);
    AbandonBatchJournal(&writer);
    std::string whole = ReadText(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole << "d\t";
    UndoJournal read;
    ASSERT_TRUE(ReadBatchJournal(path, &read));
    EXPECT_FALSE(read.complete);
    EXPECT_EQ(read.renames.size(), kMoves.size());
    EXPECT_EQ(read.states, (std::vector<EntryState>{EntryState::Done, EntryState::Skipped,
                                                    EntryState::Planned, EntryState::Planned}));
    EXPECT_EQ(read.renames[3].temp_path, journal.renames[3].temp_path);
    EXPECT_EQ(read.renames[3].stamp.id, journal.renames[3].stamp.id);
    EXPECT_FALSE(ReadUndoJournal(path, &read));  // not the last batch: it did not end
    std::string plan = whole.substr(0, whole.find("begin\n"));
    for (const std::string& damaged :
         {plan, std::string("Vistarium batch journal 2\nlabels\nbegin\ncomplete\n"),
          whole.substr(0, 40)}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_FALSE(ReadBatchJournal(path, &read)) << damaged;
    }
}

// A file put in the place of a planned one (another file of the same name)
// is not renamed as if it were the photo: the batch stops before that move
// and every file keeps its name.
TEST(BatchRecovery, AFilePutInAnotherFilesPlaceIsNotMoved) {
    std::string dir = MakeFiles("swapped");
    UndoJournal journal = PlanIn(dir);
    std::filesystem::remove(dir + "c.jpg");
    std::ofstream(dir + "c.jpg") << "not the photo of the plan";
    Folder before = OnDisk(dir);
    PlanOutcome outcome = CarryOutJournalRenames(&journal, DiskJournalFileSystem(), nullptr);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.failed_from, dir + "c.jpg");
    EXPECT_TRUE(outcome.stranded.empty());
    EXPECT_EQ(OnDisk(dir), before);
    for (EntryState state : journal.states) EXPECT_EQ(state, EntryState::Skipped);
}

namespace {

// Ratings held in memory, as the journal's file system reads and writes them.
struct RatedPhotos {
    std::map<std::string, int> ratings;
};

JournalFileSystem RatingFileSystem(RatedPhotos* photos) {
    JournalFileSystem fs = DiskJournalFileSystem();
    fs.read_rating = [](const std::string& path, void* user) {
        auto& ratings = static_cast<RatedPhotos*>(user)->ratings;
        return ratings.count(path) ? ratings[path] : -2;
    };
    fs.rate = [](const std::string& path, int rating, void* user) {
        static_cast<RatedPhotos*>(user)->ratings[path] = rating;
        return true;
    };
    fs.user = photos;
    return fs;
}

}  // namespace

// A rating batch written to its journal and stopped after its first photo:
// the journal reads back as ratings, and recovery rates the rest or puts the
// first back; a photo rated by another program since is left as it is.
TEST(BatchRecovery, ARatingBatchStoppedMidwayIsFinishedOrPutBack) {
    for (RecoveryChoice choice : {RecoveryChoice::Finish, RecoveryChoice::Rollback}) {
        std::string dir = BuildScratchDir("batch-recovery/ratings") + "/";
        RatedPhotos photos;
        photos.ratings = {{dir + "a.jpg", -2}, {dir + "b.jpg", 3}, {dir + "c.jpg", 1}};
        JournalFileSystem fs = RatingFileSystem(&photos);
        UndoJournal plan;
        plan.kind = JournalKind::Ratings;
        for (const auto& [path, old_rating] : photos.ratings)
            plan.ratings.push_back({path, old_rating, -1});
        plan.states.assign(plan.ratings.size(), EntryState::Planned);
        BatchJournalWriter writer;
        ASSERT_TRUE(BeginBatchJournal(&writer, dir + "batch.txt", plan));
        // The first photo is rated and noted; then another program rates the third.
        photos.ratings[dir + "a.jpg"] = -1;
        NoteBatchStep(&writer, &plan, 0, EntryState::Done);
        photos.ratings[dir + "c.jpg"] = 5;
        AbandonBatchJournal(&writer);  // killed here

        UndoJournal read;
        ASSERT_TRUE(ReadBatchJournal(dir + "batch.txt", &read));
        ASSERT_EQ(read.kind, JournalKind::Ratings);
        ASSERT_EQ(read.ratings.size(), 3u);
        EXPECT_FALSE(read.complete);
        EXPECT_EQ(read.states[0], EntryState::Done);
        EXPECT_EQ(read.ratings[1].old_rating, 3);
        RecoveryOutcome outcome = RecoverBatch(&read, choice, fs);
        EXPECT_EQ(outcome.files, 3u);
        bool finish = choice == RecoveryChoice::Finish;
        EXPECT_EQ(photos.ratings[dir + "a.jpg"], finish ? -1 : -2);
        EXPECT_EQ(photos.ratings[dir + "b.jpg"], finish ? -1 : 3);
        EXPECT_EQ(photos.ratings[dir + "c.jpg"], 5) << "rated since by another program";
    }
}
