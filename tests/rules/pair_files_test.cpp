// Pair files: which names pair with a JPEG, the names they take when it is
// renamed, and a rename plan that takes them along or fails as a whole when
// a pair file's new name is held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/pair_files.h"

namespace {

using Names = std::vector<std::string>;

TEST(PairFiles, WhichFilesPair) {
    const Names folder = {"IMG_1.JPG",     "IMG_1.CR2", "img_1.xmp",  "IMG_1.jpg.bak",
                          "IMG_10.CR2",    "IMG_1.tif", "IMG_2.jpeg", "IMG_2.nef",
                          "IMG_2.NEF.xmp", "IMG_3.jpg", "IMG_3.Dng"};
    EXPECT_EQ(PairFilesOf("IMG_1.JPG", folder), (Names{"IMG_1.CR2", "img_1.xmp"}));
    EXPECT_EQ(PairFilesOf("IMG_2.jpeg", folder), (Names{"IMG_2.nef"}));
    EXPECT_EQ(PairFilesOf("IMG_3.jpg", folder), (Names{"IMG_3.Dng"}));
    EXPECT_EQ(PairFilesOf("IMG_4.jpg", folder), Names{});
    for (const char* raw : {".cr2", ".CR3", ".crw", ".nef", ".nrw", ".arw", ".srf", ".sr2", ".raf",
                            ".orf", ".rw2", ".dng", ".pef", ".srw", ".x3f", ".3fr", ".iiq", ".RWL"})
        EXPECT_TRUE(IsRawExtension(raw)) << raw;
    for (const char* other : {".jpg", ".tif", ".xmp", ".cr", ".nefx", ""})
        EXPECT_FALSE(IsRawExtension(other)) << other;
    EXPECT_TRUE(IsPairExtension(".XMP"));
    // The RAW pair and its sidecar, the sidecar named when it is still to be made.
    PhotoPairs pairs = PairsOf("IMG_3.jpg", folder);
    EXPECT_EQ(pairs.raw, "IMG_3.Dng");
    EXPECT_EQ(pairs.sidecar, "IMG_3.xmp");
    EXPECT_FALSE(pairs.sidecar_exists);
    EXPECT_TRUE(PairsOf("IMG_1.JPG", folder).sidecar_exists);
    EXPECT_EQ(PairNameFor("IMG_1.CR2", "2024-05-01 (2).JPG"), "2024-05-01 (2).CR2");
}

RenamePlan Plan(const std::vector<std::pair<std::string, std::string>>& renames) {
    RenamePlan plan;
    plan.folder = "C:\\photos\\";
    for (const auto& [from, to] : renames) plan.entries.push_back({from, to, to, PlanClash::None});
    return plan;
}

TEST(PairFiles, PlansTakeThePairsAlong) {
    const Names folder = {"a.jpg", "a.CR2", "a.xmp", "b.jpg", "b.nef", "c.jpg"};
    // A swap of two photos swaps their pairs too; a photo without pairs adds nothing.
    RenamePlan plan = Plan({{"a.jpg", "b.jpg"}, {"b.jpg", "a.jpg"}, {"c.jpg", "d.jpg"}});
    std::string clash = "x";
    ASSERT_TRUE(AddPairFilesToPlan(&plan, folder, &clash));
    EXPECT_EQ(clash, "");
    Names moves;
    for (const PlanEntry& entry : plan.entries)
        moves.push_back(entry.old_name + ">" + entry.new_name);
    EXPECT_EQ(moves, (Names{"a.jpg>b.jpg", "b.jpg>a.jpg", "c.jpg>d.jpg", "a.CR2>b.CR2",
                            "a.xmp>b.xmp", "b.nef>a.nef"}));
}

TEST(PairFiles, AClashOnlyOnAPairNameFailsThePlan) {
    const struct {
        const char* name;
        Names folder;
        std::vector<std::pair<std::string, std::string>> renames;
        const char* clash;
    } cases[] = {
        // An orphan RAW holds the name the photo's RAW would take.
        {"held by a file outside the batch",
         {"a.jpg", "a.cr2", "b.cr2"},
         {{"a.jpg", "b.jpg"}},
         "b.cr2"},
        // Two photos of the batch whose pairs meet on one name (the photos' names differ in
        // extension).
        {"two pairs on one name",
         {"a.jpg", "a.nef", "b.jpeg", "b.nef"},
         {{"a.jpg", "c.jpg"}, {"b.jpeg", "c.jpeg"}},
         "c.nef"},
        // The case of the name does not make it another file.
        {"case", {"a.jpg", "a.CR2", "B.CR2"}, {{"a.jpg", "b.jpg"}}, "b.CR2"},
    };
    for (const auto& c : cases) {
        RenamePlan plan = Plan(c.renames);
        size_t before = plan.entries.size();
        std::string clash;
        EXPECT_FALSE(AddPairFilesToPlan(&plan, c.folder, &clash)) << c.name;
        EXPECT_EQ(clash, c.clash) << c.name;
        EXPECT_EQ(plan.entries.size(), before) << c.name << ": nothing added";
    }
    // A name the batch frees is free for a pair.
    RenamePlan chain = Plan({{"a.jpg", "b.jpg"}, {"b.jpg", "c.jpg"}});
    std::string clash;
    EXPECT_TRUE(AddPairFilesToPlan(&chain, {"a.jpg", "a.cr2", "b.jpg", "b.cr2"}, &clash)) << clash;
    EXPECT_EQ(chain.entries.size(), 4u);
}

}  // namespace
