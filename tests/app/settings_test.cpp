// The settings of "vistarium.ini": defaults, the language mask, the columns key, write order,
// stability, and a write cut short by a full disk or a killed process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "rules/file_list_text.h"
#include "support/test_paths.h"

namespace {

std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The settings a run changes: language and folder alternate with round.
Settings ChangedSettings(const std::string& path, int round) {
    Settings settings;
    SettingsRead(&settings, path.c_str(), 0, "C:\\");
    settings.language = round % 2 ? 4096 : 0;
    std::snprintf(settings.current_dir, sizeof settings.current_dir, "D:\\Photos\\Round %d",
                  round % 2);
    return settings;
}

// A settings file that another program's sections make long: a write of it
// takes many pieces and some time.
std::string LongSettingsFile() {
    std::string text = "[Window]\r\nLanguage=0\r\n[Dir]\r\nCurrentDir=C:\\Start\r\n[Other]\r\n";
    for (int i = 0; i < 3000; ++i)
        text += "Key" + std::to_string(i) + "=" + std::string(40, 'a' + i % 26) + "\r\n";
    return text;
}

}  // namespace

TEST(Settings, MissingFileGivesDefaults) {
    Settings settings;
    SettingsRead(&settings, (ScratchDir("settings-missing") + "/vistarium.ini").c_str(), 4096,
                 "C:\\Work");
    EXPECT_FALSE(settings.x.present);
    EXPECT_FALSE(settings.y.present);
    EXPECT_FALSE(settings.width.present);
    EXPECT_FALSE(settings.height.present);
    EXPECT_EQ(settings.show_cmd, 1);
    EXPECT_EQ(settings.language, 4096);
    // A first start shows the preview, the image data and the EXIF rows.
    EXPECT_TRUE(settings.preview && settings.image_data && settings.metadata);
    EXPECT_FALSE(settings.histogram);
    EXPECT_EQ(settings.dpi, 96);
    EXPECT_FALSE(settings.auto_download || settings.download_name_from_date_taken);
    EXPECT_TRUE(settings.readable_values);
    EXPECT_STREQ(settings.current_dir, "C:\\Work");
    EXPECT_STREQ(settings.download_dir, "C:\\Work");
    EXPECT_STREQ(settings.date_format, "%4y-%2m-%2d");
    EXPECT_STREQ(settings.columns, "");
    EXPECT_FALSE(settings.tree_page_width.present || settings.tree_page_height.present ||
                 settings.list_page_height.present);
}

TEST(Settings, ValuesAsStored) {
    struct Case {
        const char* window_lines;
        int language;
        bool preview;
        int x;
    };
    const Case cases[] = {
        {"Language=4097\r\nPreview=1\r\nX=-20\r\n", 4096, true,
         -20},  // masked; negative kept on reading
        {"Language=1\r\nPreview=7\r\nX=99999\r\n", 0, true, 99999},
        {"Language=4096\r\nPreview=0\r\nX=x\r\n", 4096, false, 0},
        // Only a hand edit gives these: a language without texts is English.
        {"Language=6144\r\nPreview=-1\r\nX=3\r\n", 0, true, 3},
        {"Language=-1\r\nX=3\r\n", 0, true, 3},  // the preview on by default
        {"Language=8192\r\nX=3\r\n", 0, true, 3},
    };
    std::string path = ScratchDir("settings-values") + "/vistarium.ini";
    for (const Case& c : cases) {
        WriteTestFile(path, std::string("[Window]\r\n") + c.window_lines);
        Settings settings;
        SettingsRead(&settings, path.c_str(), 0, "C:\\");
        EXPECT_EQ(settings.language, c.language) << c.window_lines;
        EXPECT_EQ(settings.preview, c.preview) << c.window_lines;
        EXPECT_TRUE(settings.x.present);
        EXPECT_EQ(settings.x.value, c.x) << c.window_lines;
        EXPECT_FALSE(settings.y.present);
        EXPECT_TRUE(settings.readable_values);
    }
    WriteTestFile(path, "[Window]\r\nReadableValues=0\r\n");
    Settings plain;
    SettingsRead(&plain, path.c_str(), 0, "C:\\");
    EXPECT_FALSE(plain.readable_values);
}

// A show state other than normal or maximised is normal; a stored window is
// kept on the work area at a usable size, whatever the file says.
TEST(Settings, ShowStateAndWindowMadeUsable) {
    const SettingsArea work = {0, 0, 1024, 738};
    struct Case {
        const char* window_lines;
        int show_cmd;
        bool placed;  // X and Y present after the fit
        int x, y, width, height;
    };
    const Case cases[] = {
        {"ShowCmd=0\r\n", 1, false, 0, 0, 0, 0},
        {"ShowCmd=99\r\n", 1, false, 0, 0, 0, 0},
        {"ShowCmd=2\r\n", 1, false, 0, 0, 0, 0},
        {"ShowCmd=3\r\n", 3, false, 0, 0, 0, 0},
        {"X=2147483647\r\nY=2147483647\r\nW=2147483647\r\nH=2147483647\r\n", 1, true, 0, 0, 1024,
         738},
        {"X=10\r\nY=20\r\nW=-5\r\nH=-7\r\n", 1, true, 10, 20, 480, 360},
        {"X=-2147483648\r\nY=900\r\nW=640\r\nH=480\r\n", 1, true, 0, 258, 640, 480},
        {"X=100\r\nY=50\r\nW=640\r\nH=480\r\n", 1, true, 100, 50, 640, 480},  // as stored
        {"X=2000\r\nY=10\r\n", 1, true, 544, 10, 0, 0},  // the system's size, kept on the area
        // Sizes at the settings' DPI: 2000 x 200 pixels here, fitted, kept at 192 DPI.
        {"Dpi=192\r\nX=0\r\nY=0\r\nW=4000\r\nH=400\r\n", 1, true, 0, 0, 2048, 720},
    };
    std::string path = ScratchDir("settings-fit") + "/vistarium.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window_lines);
        WriteTestFile(path, std::string("[Window]\r\n") + c.window_lines);
        Settings settings;
        SettingsRead(&settings, path.c_str(), 0, "C:\\");
        SettingsFitWindow(&settings, work, 96);
        EXPECT_EQ(settings.show_cmd, c.show_cmd);
        EXPECT_EQ(settings.x.present && settings.y.present, c.placed);
        if (!c.placed) continue;
        EXPECT_EQ(settings.x.value, c.x);
        EXPECT_EQ(settings.y.value, c.y);
        EXPECT_EQ(settings.width.present, c.width != 0);
        if (c.width) {
            EXPECT_EQ(settings.width.value, c.width);
            EXPECT_EQ(settings.height.value, c.height);
        }
    }
}

// The sizes carry the DPI they were taken at: a file without one was written
// at 96; a DPI out of reason counts as 96. A size is scaled from it.
TEST(Settings, SizesKeepTheDpiTheyWereTakenAt) {
    std::string path = ScratchDir("settings-dpi") + "/vistarium.ini";
    struct Case {
        const char* window_lines;
        int dpi;
    };
    const Case cases[] = {
        {"W=800\r\n", 96},
        {"W=800\r\nDpi=144\r\n", 144},
        {"W=800\r\nDpi=0\r\n", 96},
        {"W=800\r\nDpi=100000\r\n", 96},
    };
    for (const Case& c : cases) {
        WriteTestFile(path, std::string("[Window]\r\n") + c.window_lines);
        Settings settings;
        SettingsRead(&settings, path.c_str(), 0, "C:\\");
        EXPECT_EQ(settings.dpi, c.dpi) << c.window_lines;
    }
    EXPECT_EQ(ScaleStoredSize(800, 96, 144), 1200);
    EXPECT_EQ(ScaleStoredSize(1200, 144, 96), 800);
    EXPECT_EQ(ScaleStoredSize(333, 96, 96), 333);
    EXPECT_EQ(ScaleStoredSize(333, 0, 144), 333);  // no DPI of reason: as stored
    // A key absent from a file takes the first start's value, a key present its own.
    WriteTestFile(path, "[Window]\r\nPreview=0\r\n");
    Settings settings;
    SettingsRead(&settings, path.c_str(), 0, "C:\\");
    EXPECT_FALSE(settings.preview);
    EXPECT_TRUE(settings.image_data && settings.metadata);
}

TEST(Settings, TextsAreCutToTheirBuffers) {
    std::string path = ScratchDir("settings-cut") + "/vistarium.ini";
    WriteTestFile(path, "[Dir]\r\nCurrentDir=" + std::string(600, 'd') +
                            "\r\n[AutoDL]\r\nDateFormat=" + std::string(100, 'f') + "\r\n");
    Settings settings;
    SettingsRead(&settings, path.c_str(), 0, "C:\\");
    EXPECT_EQ(std::string(settings.current_dir), std::string(510, 'd'));
    EXPECT_EQ(std::string(settings.date_format), std::string(62, 'f'));
}

TEST(Settings, WritesEveryKeyInOrderAndAgainTheSame) {
    std::string path = ScratchDir("settings-write") + "/vistarium.ini";
    Settings settings;
    SettingsRead(&settings, path.c_str(), 4096, "Z:\\photos\\\xC4\x8D");
    settings.has_placement = true;
    settings.x = {true, -8};
    settings.y = {true, -8};
    settings.width = {true, 800};
    settings.height = {true, 600};
    settings.show_cmd = 3;
    settings.has_columns = true;
    int order[3] = {0, 1, 2};
    int width[3] = {100, 100, 100};
    FormatListColumns(order, width, 3, settings.columns, sizeof settings.columns);
    settings.tree_page_width = {true, 200};
    settings.tree_page_height = {true, 400};
    settings.list_page_height = {true, 305};
    settings.download_name_from_date_taken = true;
    ASSERT_TRUE(SettingsWrite(settings, path.c_str()));
    const std::string expected =
        "[Window]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nShowCmd=3\r\nLanguage=4096\r\nPreview="
        "1\r\nImageData=1\r\n"
        "MetaData=1\r\nHistogram=0\r\nUpright=1\r\nEdgeBlocks=0\r\nTreePageWidth="
        "200\r\nTreePageHeight=400\r\nListPageHeight="
        "305\r\nConfirmAllFiles=1\r\nReadableValues=1\r\nDpi=96\r\nListView=0\r\nThumbnailSize="
        "1\r\n"
        "\r\n[Dir]\r\nCurrentDir=Z:\\photos\\\xC4\x8D\r\n"
        "\r\n[AutoDL]\r\nIsAutoDownload=0\r\nDir=Z:\\photos\\\xC4\x8D\r\nDateFormat=%4y-%2m-%2d\r\n"
        "NameFromDateTaken=1\r\n"
        "\r\n[List]\r\nColumns=0:100,1:100,2:100,\r\n"
        "\r\n[Culling]\r\nConfirmDelete=1\r\nPairs=1\r\nFilter=0\r\n";
    EXPECT_EQ(ReadTestFile(path), expected);

    // A second run that changes nothing leaves the file byte for byte the same.
    Settings again;
    SettingsRead(&again, path.c_str(), 0, "C:\\elsewhere");
    EXPECT_EQ(again.x.value, 0);
    EXPECT_EQ(again.show_cmd, 3);
    EXPECT_EQ(again.language, 4096);
    EXPECT_TRUE(again.download_name_from_date_taken);
    again.has_placement = true;
    again.has_columns = true;
    ASSERT_TRUE(SettingsWrite(again, path.c_str()));
    EXPECT_EQ(ReadTestFile(path), expected);
}

// The list's view and thumbnail size: the values the keys allow, the
// defaults for anything else.
TEST(Settings, ListViewAndThumbnailSize) {
    std::string folder = ScratchDir("settings-list-view");
    const struct {
        const char* keys;
        int list_view;
        int thumbnail_size;
    } cases[] = {
        {"", 0, 1},
        {"ListView=1\r\nThumbnailSize=0\r\n", 1, 0},
        {"ListView=0\r\nThumbnailSize=2\r\n", 0, 2},
        {"ListView=2\r\nThumbnailSize=3\r\n", 0, 1},
        {"ListView=-1\r\nThumbnailSize=-1\r\n", 0, 1},
    };
    for (const auto& c : cases) {
        std::string path = folder + "/vistarium.ini";
        WriteTestFile(path, std::string("[Window]\r\n") + c.keys);
        Settings settings;
        SettingsRead(&settings, path.c_str(), 0, "C:\\");
        EXPECT_EQ(settings.list_view, c.list_view) << c.keys;
        EXPECT_EQ(settings.thumbnail_size, c.thumbnail_size) << c.keys;
        ASSERT_TRUE(SettingsWrite(settings, path.c_str()));
        Settings back;
        SettingsRead(&back, path.c_str(), 0, "C:\\");
        EXPECT_EQ(back.list_view, c.list_view);
        EXPECT_EQ(back.thumbnail_size, c.thumbnail_size);
    }
}

TEST(Settings, FailedStartWritesTheValuesReadWithoutPlacement) {
    std::string path = ScratchDir("settings-failed") + "/vistarium.ini";
    WriteTestFile(
        path,
        "[Window]\r\nX=10\r\nLanguage=4097\r\nPreview=1\r\n[List]\r\nColumns=1:50,0:60,2:70,\r\n");
    Settings settings;
    SettingsRead(&settings, path.c_str(), 0, "C:\\");
    ASSERT_TRUE(SettingsWrite(settings, path.c_str()));
    Settings back;
    SettingsRead(&back, path.c_str(), 0, "D:\\");
    EXPECT_EQ(back.x.value, 10);  // left as it was
    EXPECT_EQ(back.language, 4096);
    EXPECT_TRUE(back.preview);
    EXPECT_STREQ(back.columns, "1:50,0:60,2:70,");
    EXPECT_STREQ(back.current_dir, "C:\\");
}

TEST(Settings, UprightOnByDefaultAndEdgeBlocksInRange) {
    std::string path = ScratchDir("settings-upright") + "/vistarium.ini";
    struct Case {
        const char* text;
        bool upright;
        int edges;
    };
    const Case cases[] = {
        {"", true, 0},
        {"[Window]\r\nUpright=0\r\nEdgeBlocks=1\r\n", false, 1},
        {"[Window]\r\nUpright=1\r\nEdgeBlocks=2\r\n", true, 2},
        {"[Window]\r\nEdgeBlocks=3\r\n", true, 0},
        {"[Window]\r\nEdgeBlocks=-1\r\n", true, 0},
    };
    for (const Case& c : cases) {
        WriteTestFile(path, c.text);
        Settings settings;
        SettingsRead(&settings, path.c_str(), 0, "C:\\");
        EXPECT_EQ(settings.upright, c.upright) << c.text;
        EXPECT_EQ(settings.edge_blocks, c.edges) << c.text;
    }
}

TEST(Settings, ColumnsParse) {
    struct Case {
        const char* text;
        int order[3];
        int width[3];
    };
    const Case cases[] = {
        {"", {0, 1, 2}, {100, 100, 100}},
        {"0:100,1:100,2:100,", {0, 1, 2}, {100, 100, 100}},
        {"2:150,0:60,1:80,", {2, 0, 1}, {150, 60, 80}},
        {"0:80,", {0, 1, 2}, {80, 100, 100}},             // fewer entries than columns
        {"no colon at all", {0, 1, 2}, {100, 100, 100}},  // no ":"
        {"1:70", {0, 1, 2}, {70, 100, 100}},  // no "," ends after the first; order 1,1,2 is invalid
        {"0:-5,1:99999,", {0, 1, 2}, {-5, 99999, 100}},  // sizes are not range-tested
        {"7:10,1:20,2:30,", {0, 1, 2}, {10, 20, 30}},    // an order outside the columns falls back
        {"0:10,1:20,2:30,0:40,", {0, 1, 2}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        int order[3];
        int width[3];
        ParseListColumns(c.text, 3, order, width);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(order[i], c.order[i]) << c.text << " at " << i;
            EXPECT_EQ(width[i], c.width[i]) << c.text << " at " << i;
        }
    }
    int order[3];
    int width[3];
    ParseListColumns(nullptr, 3, order, width);
    EXPECT_EQ(width[2], 100);
}

TEST(Settings, ColumnsFormat) {
    int order[3] = {2, 0, 1};
    int width[3] = {150, 60, 80};
    char text[1023];
    FormatListColumns(order, width, 3, text, sizeof text);
    EXPECT_STREQ(text, "2:150,0:60,1:80,");
    char small[10];
    FormatListColumns(order, width, 3, small, sizeof small);
    EXPECT_STREQ(small, "2:150,");  // whole entries only
}

// The file size limit stands in for a full disk: every write past it
// fails. The settings file is replaced whole, so a write that fails leaves
// the old file byte-identical and nothing beside it.
TEST(Settings, AWriteCutShortLeavesTheOldFileWhole) {
    std::string dir = ScratchDir("settings-short");
    std::string path = dir + "/vistarium.ini";
    const std::string old = LongSettingsFile();
    for (rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{old.size() / 2}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        WriteTestFile(path, old);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit size = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
            _exit(SettingsWrite(ChangedSettings(path, 1), path.c_str()) ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the write is reported as failed";
        EXPECT_EQ(ReadTestFile(path), old);
        EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"vistarium.ini"});
    }
    ASSERT_TRUE(SettingsWrite(ChangedSettings(path, 1), path.c_str()));
    Settings back;
    SettingsRead(&back, path.c_str(), 0, "C:\\");
    EXPECT_EQ(back.language, 4096);
    EXPECT_STREQ(back.current_dir, "D:\\Photos\\Round 1");
    EXPECT_NE(ReadTestFile(path).find("Key2999="), std::string::npos)
        << "other programs' keys are kept";
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"vistarium.ini"});
}

// A process that writes its settings again and again, killed by its id at
// several moments: the file always holds one whole version.
TEST(Settings, AKilledWriteLeavesOneWholeVersion) {
    std::string dir = ScratchDir("settings-kill");
    std::string path = dir + "/vistarium.ini";
    const std::string old = LongSettingsFile();
    // The two versions the rounds alternate between.
    std::string versions[2];
    WriteTestFile(path, old);
    for (int round : {1, 0}) {
        ASSERT_TRUE(SettingsWrite(ChangedSettings(path, round), path.c_str()));
        versions[round] = ReadTestFile(path);
    }
    ASSERT_TRUE(SettingsWrite(ChangedSettings(path, 1), path.c_str()));
    ASSERT_EQ(ReadTestFile(path), versions[1]);
    int mid_write = 0;
    const int kMoments[] = {3, 10, 25, 60};
    for (int moment : kMoments) {
        SCOPED_TRACE("killed after " + std::to_string(moment) + " ms");
        WriteTestFile(path, old);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int round = 0;; ++round) SettingsWrite(ChangedSettings(path, round), path.c_str());
        }
        usleep(static_cast<useconds_t>(moment) * 1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        std::string now = ReadTestFile(path);
        EXPECT_TRUE(now == old || now == versions[0] || now == versions[1])
            << now.size() << " bytes";
        // At most the new file of the write in hand, hidden beside it; the
        // next write removes it.
        std::vector<std::string> names = NamesIn(dir);
        EXPECT_TRUE(
            names == std::vector<std::string>{"vistarium.ini"} ||
            names == (std::vector<std::string>{".vistarium.ini.vistarium-new", "vistarium.ini"}));
        // The new file beside it: this kill came between its first and last write.
        mid_write += names.size() == 2;
        ASSERT_TRUE(SettingsWrite(ChangedSettings(path, 0), path.c_str()));
        EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"vistarium.ini"});
    }
    if (mid_write > 0)
        std::printf("settings: %d of %zu kills landed while the new file was written\n", mid_write,
                    std::size(kMoments));
    else
        std::printf("settings: none of the %zu kills landed while the new file was written\n",
                    std::size(kMoments));
}

// The keys of going through a folder: the Recycle Bin's question, pairs, the
// filter (out of range read as all) and the copy targets, a cleared one
// written empty.
TEST(Settings, CullingKeys) {
    std::string path = ScratchDir("settings-culling") + "/vistarium.ini";
    WriteTestFile(path,
                  "[Culling]\r\nConfirmDelete=0\r\nPairs=0\r\nFilter=9\r\nTarget2=D:\\keep\r\n");
    Settings settings;
    SettingsRead(&settings, path.c_str(), 0, "C:\\");
    EXPECT_FALSE(settings.confirm_delete);
    EXPECT_FALSE(settings.pair_files);
    EXPECT_EQ(settings.list_filter, 0);
    EXPECT_STREQ(settings.targets[0], "");
    EXPECT_STREQ(settings.targets[1], "D:\\keep");
    settings.list_filter = kFilterRejected;
    settings.targets[1][0] = 0;
    std::snprintf(settings.targets[8], sizeof settings.targets[8], "E:\\picks");
    ASSERT_TRUE(SettingsWrite(settings, path.c_str()));
    Settings again;
    SettingsRead(&again, path.c_str(), 0, "C:\\");
    EXPECT_EQ(again.list_filter, kFilterRejected);
    EXPECT_STREQ(again.targets[1], "");
    EXPECT_STREQ(again.targets[8], "E:\\picks");
    std::string text = ReadTestFile(path);
    EXPECT_NE(text.find("Target2=\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Target3="), std::string::npos) << text;
}
