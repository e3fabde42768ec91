// The thumbnail view of the file list under Wine, in the real main window:
// each photo upright in its cell against djpeg and ImageMagick, the switch by
// the button and by Ctrl+T with the same selection and batch targets, the
// setting kept, the workers' work given up on a folder change, the damaged
// placeholder's tooltip, and a rotated photo's thumbnail made again.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "base/file_io.h"
#include "codec/preview_decoder.h"
#include "controls/file_list_win.h"
#include "controls/thumbnail_view_win.h"
#include "metadata/thumbnail.h"
#include "operations/batch_loop_win.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/test_paths.h"
#include "support/wine_drive_win.h"

namespace {

AppState& g_app = *GetAppState();

// Serves the messages (the thumbnails' timer among them) until every queued
// thumbnail is made, for at most timeout_ms.
bool WaitForThumbnails(DWORD timeout_ms) {
    ULONGLONG end = GetTickCount64() + timeout_ms;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        CollectThumbnails(g_app.file_list);
        if (CountThumbnails(g_app.file_list).pending == 0) return true;
        Sleep(5);
    }
    return false;
}

// Asks the list for every row's image, as painting the rows does.
void AskForEveryRow() {
    for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row) {
        NMLVDISPINFOW info = {};
        info.hdr.hwndFrom = g_app.file_list;
        info.hdr.idFrom = IDC_FILE_LIST;
        info.hdr.code = LVN_GETDISPINFOW;
        info.item.mask = LVIF_IMAGE;
        info.item.iItem = row;
        SendMessageW(g_app.main_window, WM_NOTIFY, IDC_FILE_LIST, reinterpret_cast<LPARAM>(&info));
    }
}

void PressCtrlT() {
    SendMessageW(g_app.main_window, WM_COMMAND, MAKEWPARAM(IDC_LIST_VIEW_BUTTON, 1), 0);
}

bool InIconMode() {
    return (GetWindowLongPtrW(g_app.file_list, GWL_STYLE) & LVS_TYPEMASK) == LVS_ICON;
}

std::vector<int> SelectedRows() {
    std::vector<int> rows;
    for (int row = ListView_GetNextItem(g_app.file_list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(g_app.file_list, row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

std::vector<std::string> Targets() {
    TargetFiles targets = {};
    std::vector<std::string> paths;
    if (!CollectTargetFiles(g_app.file_list, g_app.current_folder, &targets)) return paths;
    for (int32_t i = 0; i < targets.count; ++i)
        paths.push_back(targets.paths[i] ? targets.paths[i] : "");
    ReleaseTargetFiles(&targets);
    return paths;
}

int RowOf(const std::string& name) {
    for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row)
        if (CellText(g_app.file_list, row, 0) == name) return row;
    return -1;
}

// A binary PPM's samples (red-green-blue).
bool ReadPpm(const std::string& path, int* width, int* height, std::vector<uint8_t>* samples) {
    FileBytes bytes = ReadAll(path);
    std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 32));
    std::istringstream in(head);
    std::string magic;
    int maxval = 0;
    in >> magic >> *width >> *height >> maxval;
    size_t size = static_cast<size_t>(*width) * *height * 3;
    if (magic != "P6" || bytes.size() < size) return false;
    samples->assign(bytes.end() - static_cast<std::ptrdiff_t>(size), bytes.end());
    return true;
}

// A new folder on the Linux side for the Linux tools, removed by the fixture.
std::vector<std::string> g_unix_folders;
std::string UnixFolder(const std::string& name) {
    std::string folder = "/tmp/vistarium-thumbnail-view-" + name + "-" + UnixProcessTag();
    RunUnixTool("rm -rf " + UnixQuote(folder) + " && mkdir -p " + UnixQuote(folder));
    g_unix_folders.push_back(folder);
    return folder;
}

std::string WindowsFolderOf(const std::string& unix_folder) {
    return WindowsPathOfUnix(unix_folder) + "\\";
}

const char* const kOrientNames[9] = {"TopLeft",     "TopLeft",     "TopRight",
                                     "BottomRight", "BottomLeft",  "LeftTop",
                                     "RightTop",    "RightBottom", "LeftBottom"};

std::string StartWithThumbnails(const std::string& name, const std::string& folder) {
    EXPECT_TRUE(StartMainWindow(
        "[Window]\r\nConfirmAllFiles=0\r\nListView=1\r\n[Dir]\r\nCurrentDir=" + folder + "\r\n"));
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder.c_str());
    ShowCurrentFolder();
    (void)name;
    return folder;
}

class ThumbnailViewTest : public ::testing::Test {
   protected:
    void TearDown() override {
        CloseMainWindow();
        for (const std::string& folder : g_unix_folders) RunUnixTool("rm -rf " + UnixQuote(folder));
        g_unix_folders.clear();
    }
};

}  // namespace

// Every camera file and orientation sample of the corpus: the cell shows the
// photo upright, fitted, against djpeg (or exiftool's thumbnail through
// djpeg) scaled and turned by ImageMagick.
TEST_F(ThumbnailViewTest, CellsShowTheCorpusPhotosUpright) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    // The corpus on the Linux side, for the Linux tools (drive Z: is the root).
    if (corpus.size() > 2 && corpus[1] == ':') corpus = corpus.substr(2);
    std::replace(corpus.begin(), corpus.end(), '\\', '/');
    std::string unix_folder = UnixFolder("corpus");
    ASSERT_EQ(RunUnixTool("cp " + UnixQuote(corpus) + "/cameras/*.jpg " + UnixQuote(corpus) +
                          "/orientation/*.jpg " + UnixQuote(unix_folder)),
              0);
    std::string folder = StartWithThumbnails("corpus", WindowsFolderOf(unix_folder));
    ASSERT_TRUE(InIconMode());
    AskForEveryRow();
    ASSERT_TRUE(WaitForThumbnails(30000));
    int compared = 0;
    for (int row = 0; row < ListView_GetItemCount(g_app.file_list); ++row) {
        std::string name = CellText(g_app.file_list, row, 0);
        SCOPED_TRACE(name);
        Thumbnail engine;
        ThumbnailStatus status = MakeThumbnail((folder + name).c_str(), 160, true, &engine);
        std::vector<uint8_t> cell_pixels;
        int cell = 0;
        bool shown = ThumbnailCellPixels(g_app.file_list, row, &cell_pixels, &cell);
        EXPECT_EQ(shown, status == ThumbnailStatus::Made);
        if (!shown) continue;
        ASSERT_EQ(cell, 160);
        std::string source = unix_folder + "/" + name;
        std::string reference = unix_folder + "/reference-" + std::to_string(row) + ".ppm";
        int divisor = ChoosePreviewDivisor(engine.photo_width, engine.photo_height, 160, 160);
        std::string decode =
            engine.from_exif
                ? "exiftool -b -ThumbnailImage " + UnixQuote(source) + " | djpeg -pnm"
                : "djpeg -scale 1/" + std::to_string(divisor) + " -pnm " + UnixQuote(source);
        bool turned = engine.orientation >= 5;
        int before_w = turned ? engine.height : engine.width;
        int before_h = turned ? engine.width : engine.height;
        ASSERT_EQ(RunUnixTool(decode + " | convert - -colorspace sRGB -type TrueColor -scale " +
                              std::to_string(before_w) + "x" + std::to_string(before_h) +
                              "! -orient " + kOrientNames[engine.orientation] +
                              " -auto-orient ppm:" + UnixQuote(reference)),
                  0);
        int width = 0, height = 0;
        std::vector<uint8_t> expected;
        ASSERT_TRUE(ReadPpm(WindowsPathOfUnix(reference), &width, &height, &expected));
        ASSERT_EQ(width, engine.width);
        ASSERT_EQ(height, engine.height);
        int left = (cell - width) / 2;
        int top = (cell - height) / 2;
        int64_t total = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    int ours =
                        cell_pixels[static_cast<size_t>(((top + y) * cell + left + x) * 3 + 2 - c)];
                    int theirs = expected[static_cast<size_t>((y * width + x) * 3 + c)];
                    total += std::abs(ours - theirs);
                }
        EXPECT_LT(static_cast<double>(total) / (3.0 * width * height), 2.5);
        ++compared;
    }
    EXPECT_GE(compared, 30);
}

// The button and Ctrl+T switch the same list: the same rows selected, the
// same batch targets, the setting written; the details come back as they were.
TEST_F(ThumbnailViewTest, SwitchKeepsSelectionTargetsAndTheSetting) {
    std::string folder = StartOnFolder("thumbnail-view-switch",
                                       {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, FixturePhoto());
    SelectNames({"b.jpg", "d.jpg"});
    std::vector<int> rows = SelectedRows();
    std::vector<std::string> targets = Targets();
    ASSERT_EQ(targets.size(), 2u);
    ASSERT_FALSE(InIconMode());
    PressCtrlT();
    EXPECT_TRUE(InIconMode());
    EXPECT_TRUE(g_app.thumbnails);
    EXPECT_EQ(IsDlgButtonChecked(g_app.list_container, IDC_LIST_VIEW_BUTTON), BST_CHECKED);
    EXPECT_EQ(SelectedRows(), rows);
    EXPECT_EQ(Targets(), targets);
    AskForEveryRow();
    ASSERT_TRUE(WaitForThumbnails(10000));
    EXPECT_EQ(CountThumbnails(g_app.file_list).made, 4);
    // The button, as a click leaves it: unchecked, back to the details.
    CheckDlgButton(g_app.list_container, IDC_LIST_VIEW_BUTTON, BST_UNCHECKED);
    SendMessageW(g_app.list_container, WM_COMMAND, MAKEWPARAM(IDC_LIST_VIEW_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_app.list_container, IDC_LIST_VIEW_BUTTON)));
    EXPECT_FALSE(InIconMode());
    EXPECT_EQ(SelectedRows(), rows);
    EXPECT_EQ(Targets(), targets);
    PressCtrlT();
    // The large size from the box: every thumbnail made again at its cell.
    HWND sizes = GetDlgItem(g_app.list_container, IDC_THUMBNAIL_SIZE_LIST);
    SendMessageW(sizes, CB_SETCURSEL, 2, 0);
    SendMessageW(g_app.list_container, WM_COMMAND,
                 MAKEWPARAM(IDC_THUMBNAIL_SIZE_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(sizes));
    AskForEveryRow();
    ASSERT_TRUE(WaitForThumbnails(10000));
    std::vector<uint8_t> pixels;
    int cell = 0;
    ASSERT_TRUE(ThumbnailCellPixels(g_app.file_list, 0, &pixels, &cell));
    EXPECT_EQ(cell, 256);
    CloseMainWindow();
    std::string text = ReadSettingsText();
    EXPECT_NE(text.find("ListView=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ThumbnailSize=2\r\n"), std::string::npos) << text;
    (void)folder;
}

// Another folder while a large one is being made gives up its pending work:
// nothing of the first folder is cached afterwards.
TEST_F(ThumbnailViewTest, FolderChangeGivesUpPendingWork) {
    std::string big = UnixFolder("big");
    ASSERT_EQ(
        RunUnixTool(
            "cd " + UnixQuote(big) +
            " && convert -size 3000x2000 plasma:fractal -seed 3 -quality 90 one.jpg 2>/dev/null"
            " && for i in $(seq 1 150); do cp one.jpg photo-$i.jpg; done && rm one.jpg"),
        0);
    std::string first = StartWithThumbnails("big", WindowsFolderOf(big));
    ASSERT_EQ(ListView_GetItemCount(g_app.file_list), 150);
    std::string second = WindowsFolder(ScratchDir("thumbnail-view-small"));
    WriteAll(second + "only.jpg", FixturePhoto());
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", second.c_str());
    ShowCurrentFolder();
    ThumbnailCounts counts = CountThumbnails(g_app.file_list);
    EXPECT_GT(counts.given_up, 0);
    AskForEveryRow();
    ASSERT_TRUE(WaitForThumbnails(20000));
    counts = CountThumbnails(g_app.file_list);
    EXPECT_LT(counts.made, 150);
    std::vector<uint8_t> pixels;
    int cell = 0;
    EXPECT_TRUE(ThumbnailCellPixels(g_app.file_list, 0, &pixels, &cell));
    (void)first;
}

// A damaged photo shows the damaged placeholder, and its tooltip names the
// file and the error; a rotated photo's thumbnail is made again, turned.
TEST_F(ThumbnailViewTest, DamagedTooltipAndRotatedPhotoRemade) {
    std::string unix_folder = UnixFolder("damaged");
    ASSERT_EQ(RunUnixTool("cd " + UnixQuote(unix_folder) +
                          " && convert -size 300x200 gradient:red-blue -quality 90 wide.jpg"),
              0);
    std::string folder = WindowsFolderOf(unix_folder);
    WriteAll(folder + "broken.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
    StartWithThumbnails("damaged", folder);
    AskForEveryRow();
    ASSERT_TRUE(WaitForThumbnails(10000));
    EXPECT_EQ(CountThumbnails(g_app.file_list).damaged, 1);
    NMLVGETINFOTIPW tip = {};
    wchar_t text[256] = L"";
    tip.hdr.hwndFrom = g_app.file_list;
    tip.hdr.idFrom = IDC_FILE_LIST;
    tip.hdr.code = LVN_GETINFOTIPW;
    tip.pszText = text;
    tip.cchTextMax = 256;
    tip.iItem = RowOf("broken.jpg");
    SendMessageW(g_app.main_window, WM_NOTIFY, IDC_FILE_LIST, reinterpret_cast<LPARAM>(&tip));
    EXPECT_EQ(WideToUtf8(text), "broken.jpg\nDamaged: the photo cannot be read");
    tip.iItem = RowOf("wide.jpg");
    text[0] = L'\0';
    SendMessageW(g_app.main_window, WM_NOTIFY, IDC_FILE_LIST, reinterpret_cast<LPARAM>(&tip));
    EXPECT_EQ(WideToUtf8(text), "");
    // Wide before the turn, tall after it.
    std::vector<uint8_t> before, after;
    int cell = 0;
    ASSERT_TRUE(ThumbnailCellPixels(g_app.file_list, RowOf("wide.jpg"), &before, &cell));
    auto column_of_background = [&](const std::vector<uint8_t>& pixels, int x) {
        // The cell's background above a wide picture, beside a tall one.
        return pixels[static_cast<size_t>((cell / 2 * cell + x) * 3)] == pixels[0];
    };
    EXPECT_FALSE(column_of_background(before, 2));
    SelectNames({"wide.jpg"});
    PressButton(IDC_ROTATE_RIGHT);
    PumpPostedMessages();
    AskForEveryRow();
    ASSERT_TRUE(WaitForThumbnails(10000));
    ASSERT_TRUE(ThumbnailCellPixels(g_app.file_list, RowOf("wide.jpg"), &after, &cell));
    EXPECT_TRUE(column_of_background(after, 2));
    EXPECT_GE(CountThumbnails(g_app.file_list).made, 2);
}
