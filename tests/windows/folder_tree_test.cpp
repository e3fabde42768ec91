// The folder tree on a folder structure mapped to drive Q: of the test prefix:
// the chain opened at a rebuild, folders never listed, expand boxes from the
// probe, loading on expansion and the selected path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "controls/folder_tree_win.h"
#include "support/notify_window_win.h"
#include "support/wine_drive_win.h"

namespace {

// Builds a small folder structure on a mapped drive Q: and runs the real folder tree control
// against it. Each test creates the tree with a starting path, then reads the linked entries and
// the selected path that the tree keeps in the shared folders member. What the tree reports
// arrives at the host window, whose forward callback hands it to FolderTreeNotify, so the host has
// to exist before Create is called. Expansion and selection are driven through the tree's own
// functions or a mouse message, and later checks look at what was loaded as a result.
class FolderTreeTest : public ::testing::Test {
   protected:
    void SetUp() override {
        unix_root = MakeUnixScratch("tree-q");
        ASSERT_FALSE(unix_root.empty());
        ASSERT_TRUE(MapWineDrive('q', unix_root));
        ASSERT_NE(GetFileAttributesW(L"Q:\\"), INVALID_FILE_ATTRIBUTES);
        // GetLogicalDrives gives A: bit 0, so Q:, sixteen letters on, is bit 16.
        ASSERT_NE(GetLogicalDrives() & (1u << 16), 0u) << std::hex << GetLogicalDrives();
        // Photo stands beside Photos because its path is a leading part of the other's, and Empty
        // has no subfolder to probe. The literal for the last name is split after \x8C, since a
        // hex escape would otherwise take the following "ebe" as more digits.
        for (const char* folder : {"Photos\\2004\\Dec", "Photos\\2005", "Photo\\x", "Empty",
                                   "Hidden\\inner", "System", ".dot",
                                   "\xC4\x8C"
                                   "ebela"})  // Čebela: outside the ANSI code page
            ASSERT_TRUE(MakeFolder(std::string("Q:\\") + folder)) << folder;
        // A plain file in the drive's root, which the expected child lists leave out.
        ASSERT_TRUE(MakeFile("Q:\\a.jpg", "x"));
        ASSERT_TRUE(
            SetFileAttributesW(L"Q:\\Hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
        ASSERT_TRUE(
            SetFileAttributesW(L"Q:\\System", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY));
        host = CreateNotifyWindow();
        ASSERT_NE(host, nullptr);
        host->forward = [this](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
            FolderTreeNotify(&folders, window, message, wparam, lparam);
        };
    }
    // The tree goes first, while its parent window and the forward callback still exist, and the
    // drive is unmapped before the directory behind it is deleted.
    void TearDown() override {
        DestroyFolderTree(&folders);
        DestroyNotifyWindow(host);
        UnmapWineDrive('q');
        RunUnixShell("rm -rf '" + unix_root + "'");
    }
    void Create(const char* initial_path) {
        RECT place = {0, 0, 300, 600};  // every row in view, so every listed folder is probed
        ASSERT_TRUE(CreateFolderTree(&folders, GetModuleHandleW(nullptr), host->window,
                                     kFolderTreeControlId, &place, initial_path));
    }
    // Gives null for a path that has no entry in the tree, which the tests use as proof that a
    // folder isn't listed. It finds entries whatever the letter case and loads nothing itself.
    TreeEntry* Find(const char* path) { return TreeFindPath(folders.tree, nullptr, path); }
    // Takes the direct children only, in sibling order, so comparing the result checks the sorting
    // as well as the names.
    static std::vector<std::string> Children(const TreeEntry* parent) {
        std::vector<std::string> texts;
        for (TreeEntry* e = parent->first_child; e != nullptr; e = e->next)
            texts.push_back(e->text ? e->text : "");
        return texts;
    }

    std::string unix_root;
    NotifyWindow* host = nullptr;
    FolderTree folders = {};
};

TEST_F(FolderTreeTest, RebuildOpensTheChainAndSelectsTheFolder) {
    Create("Q:\\Photos\\2004");
    // The path was passed without a final backslash, and the tree stores it with one.
    EXPECT_STREQ(folders.selected_path, "Q:\\Photos\\2004\\");
    EXPECT_EQ(ImageList_GetImageCount(folders.tree->images), 9);  // the "TreeImage" strip
    TreeEntry* root = folders.tree->first;
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->text, "Computer");
    EXPECT_EQ(root->path, nullptr);
    EXPECT_EQ(root->image, kImageComputer);
    EXPECT_TRUE(root->expanded);

    // Drives in letter order, only Q: opened.
    std::vector<std::string> drives;
    for (TreeEntry* d = root->first_child; d != nullptr; d = d->next) {
        drives.push_back(d->path);
        EXPECT_TRUE(d->expandable) << d->path;
        EXPECT_EQ(d->expanded, std::string(d->path) == "Q:\\") << d->path;
        // An unopened drive offers an expand box but has no children yet.
        if (std::string(d->path) != "Q:\\") {
            EXPECT_EQ(d->first_child, nullptr) << d->path;
        }
    }
    // At least one drive besides Q: is needed, or the order check below would compare nothing.
    ASSERT_GE(drives.size(), 2u);
    for (size_t i = 1; i < drives.size(); ++i) EXPECT_LT(drives[i - 1], drives[i]);
    TreeEntry* q = Find("Q:\\");
    ASSERT_NE(q, nullptr);
    EXPECT_NE(std::string(q->text).find("Q:"), std::string::npos) << q->text;

    // The name starting with Č comes after the ASCII names, not next to where C would sort.
    EXPECT_EQ(Children(q), (std::vector<std::string>{"Empty", "Photo", "Photos",
                                                     "\xC4\x8C"
                                                     "ebela"}));
    TreeEntry* photos = Find("q:\\photos");
    ASSERT_NE(photos, nullptr);
    EXPECT_TRUE(photos->expanded);
    EXPECT_EQ(Children(photos), (std::vector<std::string>{"2004", "2005"}));
    TreeEntry* year = Find("Q:\\Photos\\2004");
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(TreeSelectedEntry(folders.tree), year);
    EXPECT_EQ(year->image, kImageClosedFolder);
    EXPECT_EQ(year->selected_image, kImageOpenFolder);
    EXPECT_TRUE(year->expandable);  // Dec, listed as the selected folder's child
    EXPECT_FALSE(Find("Q:\\Photos\\2005")->expandable);  // probed: no subfolder
    EXPECT_TRUE(Find("Q:\\Photo")->expanded);            // a prefix of the next component opens too
    EXPECT_TRUE(Find("Q:\\Photo")->expandable);
    EXPECT_FALSE(Find("Q:\\Empty")->expandable);
    // The rebuild never reports the selection as the user's.
    for (const RecordedCommand& c : host->commands) EXPECT_NE(c.code, kTreeNotifySelected);
}

TEST_F(FolderTreeTest, HiddenSystemAndDotFoldersNeverListed) {
    Create("Q:\\");
    TreeEntry* q = Find("Q:\\");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(TreeSelectedEntry(folders.tree), q);
    EXPECT_EQ(Find("Q:\\Hidden"), nullptr);
    EXPECT_EQ(Find("Q:\\System"), nullptr);
    EXPECT_EQ(Find("Q:\\.dot"), nullptr);
    // The user opens every entry: they still do not appear.
    for (TreeEntry* e = q->first_child; e != nullptr; e = e->next)
        TreeSetExpanded(folders.tree, e, true);
    EXPECT_EQ(Children(q), (std::vector<std::string>{"Empty", "Photo", "Photos",
                                                     "\xC4\x8C"
                                                     "ebela"}));
}

// Unlike the lookup in Find, matching the starting path against the drives respects case: Q: is
// listed but stays closed, and nothing is selected.
TEST_F(FolderTreeTest, LowerCaseDriveLetterOpensNothing) {
    Create("q:\\photos\\2004");
    ASSERT_NE(Find("Q:\\"), nullptr);
    EXPECT_FALSE(Find("Q:\\")->expanded);
    EXPECT_EQ(Find("Q:\\")->first_child, nullptr);
    EXPECT_EQ(TreeSelectedEntry(folders.tree), nullptr);
}

TEST_F(FolderTreeTest, ExpandingLoadsAndProbesAndSeesNewFolders) {
    // Starting on another drive leaves Q: closed, so the expansion below is its first load.
    Create("C:\\");
    TreeEntry* q = Find("Q:\\");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->first_child, nullptr);  // not touched until opened
    TreeSetExpanded(folders.tree, q, true);
    EXPECT_EQ(Children(q), (std::vector<std::string>{"Empty", "Photo", "Photos",
                                                     "\xC4\x8C"
                                                     "ebela"}));
    TreeEntry* photos = Find("Q:\\Photos");
    EXPECT_TRUE(photos->expandable);
    EXPECT_EQ(photos->first_child, nullptr);  // probed only

    ASSERT_TRUE(MakeFolder("Q:\\Photos\\2004b"));
    TreeSetExpanded(folders.tree, photos, true);
    EXPECT_EQ(Children(photos), (std::vector<std::string>{"2004", "2004b", "2005"}));
    // Photos is already loaded when this folder appears. Closing and opening it again must read
    // the disk anew, and 2000 then sorts in front of 2004.
    ASSERT_TRUE(MakeFolder("Q:\\Photos\\2000"));
    TreeSetExpanded(folders.tree, photos, false);
    TreeSetExpanded(folders.tree, photos, true);
    EXPECT_EQ(Children(photos), (std::vector<std::string>{"2000", "2004", "2004b", "2005"}));
}

TEST_F(FolderTreeTest, SelectionByTheUserBecomesTheSelectedPathAndRebuildKeepsIt) {
    Create("Q:\\Photos");
    TreeEntry* year = Find("Q:\\Photos\\2005");
    ASSERT_NE(year, nullptr);
    TreeLayout(folders.tree);
    // Subtracting the scroll offsets turns positions in the tree into client coordinates. With no
    // scrolling, a row's click lands 8 pixels below its top edge.
    int x = year->level * kTreeIndent + 24 - folders.tree->scroll_x;
    int y = year->row * kTreeRowHeight + 8 - folders.tree->scroll_y;
    SendMessageW(FolderTreeWindow(&folders), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // SendMessageW returns only after the click is handled, so the path can be checked at once. A
    // path set by a click has no final backslash, unlike the one set at creation.
    EXPECT_STREQ(folders.selected_path, "Q:\\Photos\\2005");
    ASSERT_TRUE(RebuildFolderTree(&folders));  // F5
    TreeEntry* again = TreeSelectedEntry(folders.tree);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->path, "Q:\\Photos\\2005");

    // A path set by the program may end in a backslash. The rebuild still finds the folder, whose
    // entry holds the path without it.
    FolderTreeSetSelectedPath(&folders,
                              "Q:\\\xC4\x8C"
                              "ebela\\");
    ASSERT_TRUE(RebuildFolderTree(&folders));
    ASSERT_NE(TreeSelectedEntry(folders.tree), nullptr);
    EXPECT_STREQ(TreeSelectedEntry(folders.tree)->path,
                 "Q:\\\xC4\x8C"
                 "ebela");

    // A selected folder that doesn't exist doesn't make the rebuild fail; it ends with no entry
    // selected.
    FolderTreeSetSelectedPath(&folders, "Q:\\Gone\\");
    // Starting from mode 0 makes any flag the rebuild left set show up as a nonzero mode. The
    // previous mode is put back afterwards because it belongs to the whole process, which other
    // suites share.
    UINT mode = SetErrorMode(0);
    ASSERT_TRUE(RebuildFolderTree(&folders));
    EXPECT_EQ(GetErrorMode(), 0u);  // critical-error prompts are off only during the rebuild
    SetErrorMode(mode);
    EXPECT_EQ(TreeSelectedEntry(folders.tree), nullptr);
}

}  // namespace
