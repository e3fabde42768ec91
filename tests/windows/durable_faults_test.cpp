// Faults made on purpose around every rewrite of a photo in place: a RAM disk
// with little free space for rotate, mirror and the EXIF replace from a file
// and from the clipboard of a 24 MP photo, the %TEMP% folder on a full disk,
// a batch rotate killed by its process id at several moments, and what the
// next start does with what the kill left. Every photo ends as it was or as
// exactly the new result, and no stray file stays. The list export and the
// settings file on the full disk report their failure and keep the older file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/settings.h"
#include "base/checked_writer.h"
#include "base/file_io.h"
#include "base/safe_write.h"
#include "codec/jpeg_transform.h"
#include "metadata/exif_transfer.h"
#include "metadata/export_list.h"
#include "operations/exif_commands_win.h"
#include "operations/left_overs_win.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/missing_tool.h"
#include "support/test_paths.h"
#include "support/wine_drive_win.h"

namespace {

AppState& g_app = *GetAppState();
const uint64_t kOldTime = 127000000000000000ull;  // 2003-06-14

// The Linux tools (convert, exiftool, djpeg, jpegtran) wherever Debian puts them.
// A tmpfs of its own for the test, whose free space the test sets. Without
// root there is none: the cases skip, except under CI.
const char kNoRamDisk[] = "no RAM disk (mount needs root)";

struct RamDisk {
    std::string unix_path;
    std::string folder;  // its Windows path, with a trailing backslash
};

bool MountRamDisk(RamDisk* disk, const std::string& name, int64_t bytes) {
    disk->unix_path = "/tmp/vistarium-ramdisk-" + name + "-" + UnixProcessTag();
    disk->folder = WindowsPathOfUnix(disk->unix_path) + "\\";
    return RunUnixShell("mkdir -p " + UnixQuote(disk->unix_path) + " && mount -t tmpfs -o size=" +
                        std::to_string(bytes) + " tmpfs " + UnixQuote(disk->unix_path)) == 0;
}

void UnmountRamDisk(const RamDisk& disk) {
    RunUnixShell("umount " + UnixQuote(disk.unix_path) + " && rmdir " + UnixQuote(disk.unix_path));
}

// Leaves free bytes free on the disk (in whole pages) through a filler file.
bool SetFreeSpace(const RamDisk& disk, int64_t free) {
    std::string dir = UnixQuote(disk.unix_path);
    return RunUnixShell("rm -f " + dir + "/filler && avail=$(( $(stat -f -c '%a*%S' " + dir +
                        ") )) && if [ $avail -gt " + std::to_string(free) +
                        " ]; then fallocate -l $((avail - " + std::to_string(free) + ")) " + dir +
                        "/filler; fi") == 0;
}

// Writes the photo back as it was with the filler gone: the last case may have
// left a result smaller than the photo, which would not fit back beside a
// filler that left no room.
bool PutBack(const RamDisk& disk, const std::string& photo, const FileBytes& bytes) {
    if (RunUnixShell("rm -f " + UnixQuote(disk.unix_path) + "/filler") != 0) return false;
    WriteAll(photo, bytes);
    return ReadAll(photo) == bytes;
}

// The Linux path of the corpus (Wine shows it on drive Z:).
std::string UnixCorpus() {
    std::string corpus = CorpusDir();
    if (corpus.size() > 2 && (corpus[0] == 'Z' || corpus[0] == 'z') && corpus[1] == ':')
        corpus = corpus.substr(2);
    for (char& c : corpus)
        if (c == '\\') c = '/';
    return corpus;
}

// The 24 MP photo of the suite, made once per run from a camera file (its
// EXIF kept) in the build folder.
std::string LargePhoto() {
    std::string corpus = CorpusDir();
    if (corpus.empty()) return "";
    std::string path = std::string(VISTARIUM_BINARY_DIR) + "/durable-24mp.jpg";
    std::string make = "test -s " + UnixQuote(path) + " || { convert " +
                       UnixQuote(UnixCorpus() + "/cameras/Canon_40D.jpg") +
                       " -resize '6000x4000!' -seed 19 -attenuate 0.3 +noise Gaussian -quality 90 "
                       "-sampling-factor 2x2 " +
                       UnixQuote(path + ".part") + " && mv " + UnixQuote(path + ".part") + " " +
                       UnixQuote(path) + "; }";
    return RunUnixTool(make) == 0 ? WindowsPathOfUnix(path) : "";
}

FileBytes Transformed(const std::string& source, TransformFlags flags) {
    std::string output = WindowsFolder(ScratchDir("durable-expected")) + "out.jpg";
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(TransformJpeg(file, source.c_str(), output.c_str(), flags));
    DestroyJpegFile(file);
    return ReadAll(output);
}

FileBytes Replaced(const std::string& source, const FileBytes& block) {
    std::string output = WindowsFolder(ScratchDir("durable-expected")) + "replaced.jpg";
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(ReplaceExifFromMemory(file, source.c_str(), output.c_str(), block.data(),
                                      static_cast<int64_t>(block.size())));
    DestroyJpegFile(file);
    return ReadAll(output);
}

// The EXIF block of a camera file with its artist changed, so that the
// replaced photo reads back differently through exiftool.
FileBytes ArtistBlock(std::string* artist) {
    *artist = "Durable Replace Test";
    std::string dir = MakeUnixScratch("durable-block");
    std::string photo = dir + "/artist.jpg";
    std::string xif = dir + "/artist.xif";
    if (RunUnixTool("cp " + UnixQuote(UnixCorpus() + "/cameras/Canon_40D.jpg") + " " +
                    UnixQuote(photo) + " && chmod u+w " + UnixQuote(photo) +
                    " && exiftool -q -overwrite_original -Artist=" + UnixQuote(*artist) + " " +
                    UnixQuote(photo)) != 0)
        return {};
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(
        SaveExifToFile(file, WindowsPathOfUnix(photo).c_str(), WindowsPathOfUnix(xif).c_str()));
    DestroyJpegFile(file);
    return ReadAll(WindowsPathOfUnix(xif));
}

bool PutExifOnClipboard(const FileBytes& block) {
    if (!OpenClipboard(g_app.main_window)) return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size() + 1);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(memory));
    std::copy(block.begin(), block.end(), bytes);
    bytes[block.size()] = 0;
    GlobalUnlock(memory);
    bool placed = SetClipboardData(g_app.exif_clipboard_format, memory) != nullptr;
    CloseClipboard();
    return placed;
}

// The plain transform (the upright setting off), whose result the tests
// compute with TransformJpeg.
void StartOn(const std::string& folder) {
    ASSERT_TRUE(StartMainWindow("[Window]\r\nUpright=0\r\n[Dir]\r\nCurrentDir=" + folder + "\r\n"));
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder.c_str());
    ShowCurrentFolder();
}

enum class Operation { Rotate, Mirror, ReplaceFromFile, ReplaceFromClipboard };

struct OperationCase {
    const char* name;
    Operation operation;
};

const OperationCase kOperations[] = {
    {"rotate", Operation::Rotate},
    {"mirror", Operation::Mirror},
    {"replace from file", Operation::ReplaceFromFile},
    {"replace from clipboard", Operation::ReplaceFromClipboard},
};

class DurableFaults : public ::testing::Test {
   protected:
    void TearDown() override {
        DisarmPrompts();
        CloseMainWindow();
        if (!disk_.unix_path.empty()) UnmountRamDisk(disk_);
    }
    RamDisk disk_;
};

}  // namespace

// Free space from 0 to 64 KB in 4 KB steps, then room enough: the photo is
// byte-identical with the box "Cannot write file" naming it, or exactly the
// new result; the folder holds the photo alone and its time is kept.
TEST_F(DurableFaults, NearlyFullDiskLeavesEachPhotoWholeOrDone) {
    std::string large = LargePhoto();
    if (large.empty()) MISSING_TOOL("convert (ImageMagick)");
    FileBytes original = ReadAll(large);
    ASSERT_GT(original.size(), 1000000u);
    std::string artist;
    FileBytes block = ArtistBlock(&artist);
    ASSERT_FALSE(block.empty());
    std::string xif = WindowsFolder(ScratchDir("durable-xif")) + "block.xif";
    WriteAll(xif, block);
    FileBytes clipboard_block = block;
    clipboard_block.push_back(0);  // the clipboard's data carries one zero byte more
    if (!MountRamDisk(&disk_, "full", static_cast<int64_t>(original.size()) * 3 + (1 << 20))) {
        ASSERT_EQ(std::getenv("CI"), nullptr)
            << kNoRamDisk;  // under CI a suite that ran nothing must not pass
        GTEST_SKIP() << kNoRamDisk;
    }
    std::string photo = disk_.folder + "IMG_0001.jpg";
    WriteAll(photo, original);
    StartOn(disk_.folder);

    struct Expected {
        Operation operation;
        FileBytes bytes;
    };
    std::vector<Expected> expected = {
        {Operation::Rotate, Transformed(large, kRotateRight)},
        {Operation::Mirror, Transformed(large, kMirrorX)},
        {Operation::ReplaceFromFile, Replaced(large, block)},
        {Operation::ReplaceFromClipboard, Replaced(large, clipboard_block)},
    };
    std::vector<int64_t> free_space;
    for (int64_t free = 0; free <= 64 * 1024; free += 4096) free_space.push_back(free);
    free_space.push_back(static_cast<int64_t>(original.size()) + (1 << 20));

    for (const OperationCase& c : kOperations) {
        const FileBytes& result = expected[static_cast<size_t>(c.operation)].bytes;
        ASSERT_FALSE(result.empty()) << c.name;
        for (int64_t free : free_space) {
            SCOPED_TRACE(std::string(c.name) + ", free " + std::to_string(free));
            ASSERT_TRUE(PutBack(disk_, photo, original));
            SetWriteTime(photo, kOldTime);
            ASSERT_TRUE(SetFreeSpace(disk_, free));
            SelectNames({"IMG_0001.jpg"});
            PromptAnswers answers{{IDOK}, {}};
            ArmPrompts(&answers);
            switch (c.operation) {
                case Operation::Rotate:
                    PressButton(250);  // rotate right
                    break;
                case Operation::Mirror:
                    PressButton(248);  // mirror by X
                    break;
                case Operation::ReplaceFromFile:
                    ReplaceExifOfFile(TestHost(), photo.c_str(), xif.c_str());
                    break;
                case Operation::ReplaceFromClipboard:
                    ASSERT_TRUE(PutExifOnClipboard(block));
                    ReplaceExifFromClipboardData(TestHost(), photo.c_str(),
                                                 g_app.exif_clipboard_format);
                    break;
            }
            DisarmPrompts();
            FileBytes now = ReadAll(photo);
            bool done = now == result;
            EXPECT_TRUE(done || now == original) << "photo of " << now.size() << " bytes";
            EXPECT_EQ(done, free > static_cast<int64_t>(result.size()));
            if (done) {
                EXPECT_TRUE(answers.seen.empty());
            } else {
                // A batch names the file and the reason, and ends with its
                // summary; the replace of one photo says what failed.
                bool batch = c.operation == Operation::Rotate || c.operation == Operation::Mirror;
                ASSERT_EQ(answers.seen.size(), batch ? 2u : 1u);
                if (batch) {
                    EXPECT_EQ(answers.seen[0].text.rfind("Cannot write file\n\nIMG_0001.jpg\n", 0),
                              0u)
                        << answers.seen[0].text;
                } else {
                    EXPECT_EQ(answers.seen[0].text, "Cannot write file");
                }
                EXPECT_EQ(answers.seen[0].caption, photo);
            }
            EXPECT_EQ(WriteTime(photo), kOldTime);
            EXPECT_EQ(NamesOnDisk(disk_.folder),
                      (std::vector<std::string>{"IMG_0001.jpg", "filler"}));
        }
    }
    // The replaced photo as exiftool reads it, and the rotation against jpegtran's pixels.
    std::string unix_photo = disk_.unix_path + "/IMG_0001.jpg";
    EXPECT_EQ(RunUnixTool("exiftool -s3 -Artist " + UnixQuote(unix_photo) + " | grep -qx " +
                          UnixQuote(artist)),
              0);
    ASSERT_TRUE(PutBack(disk_, photo, original));
    SetFreeSpace(disk_, static_cast<int64_t>(original.size()) + (1 << 20));
    SelectNames({"IMG_0001.jpg"});
    PressButton(250);  // rotate right
    std::string unix_large = large.substr(2);
    for (char& ch : unix_large)
        if (ch == '\\') ch = '/';
    std::string ours = disk_.unix_path + ".ours.ppm";
    std::string theirs = disk_.unix_path + ".jpegtran.ppm";
    EXPECT_EQ(RunUnixTool("djpeg -ppm -outfile " + UnixQuote(ours) + " " + UnixQuote(unix_photo) +
                          " && jpegtran -rotate 90 -perfect " + UnixQuote(unix_large) +
                          " | djpeg -ppm -outfile " + UnixQuote(theirs) + " && cmp -s " +
                          UnixQuote(ours) + " " + UnixQuote(theirs)),
              0);
    RunUnixShell("rm -f " + UnixQuote(ours) + " " + UnixQuote(theirs));
}

// The temporary folder on a full disk plays no part: the rewrite needs room
// beside the photo only, and nothing is left in %TEMP%.
TEST_F(DurableFaults, TemporaryFolderOnAFullDiskLeavesNothingThere) {
    if (!MountRamDisk(&disk_, "temp", 1 << 20)) {
        ASSERT_EQ(std::getenv("CI"), nullptr) << kNoRamDisk;
        GTEST_SKIP() << kNoRamDisk;
    }
    ASSERT_TRUE(SetFreeSpace(disk_, 0));
    std::string folder = WindowsFolder(ScratchDir("durable-temp"));
    FileBytes photo = FixturePhoto();
    WriteAll(folder + "a.jpg", photo);
    FileBytes rotated = Transformed(folder + "a.jpg", kRotateRight);
    StartOn(folder);
    wchar_t tmp[MAX_PATH] = {};
    wchar_t temp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", tmp, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
    std::wstring full = Utf8ToWide(disk_.folder.c_str());
    SetEnvironmentVariableW(L"TMP", full.c_str());
    SetEnvironmentVariableW(L"TEMP", full.c_str());
    SelectNames({"a.jpg"});
    PromptAnswers answers{{IDOK}, {}};
    ArmPrompts(&answers);
    PressButton(250);  // rotate right
    DisarmPrompts();
    SetEnvironmentVariableW(L"TMP", tmp[0] ? tmp : nullptr);
    SetEnvironmentVariableW(L"TEMP", temp[0] ? temp : nullptr);
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(ReadAll(folder + "a.jpg"), rotated);
    EXPECT_EQ(NamesOnDisk(disk_.folder), std::vector<std::string>{"filler"});
}

// The checked writer itself on the full disk: Wine's WriteFile reports
// success for a write that the disk cut short, the writer does not.
TEST_F(DurableFaults, CheckedWriterFailsWhereTheDiskCutsAWriteShort) {
    if (!MountRamDisk(&disk_, "writer", 1 << 20)) {
        ASSERT_EQ(std::getenv("CI"), nullptr) << kNoRamDisk;
        GTEST_SKIP() << kNoRamDisk;
    }
    std::string data(20000, 'v');
    struct Case {
        int64_t free;
        bool fits;
    } cases[] = {{0, false}, {16384, false}, {24576, true}};
    for (const Case& c : cases) {
        std::string path = disk_.folder + "out.bin";
        DeleteFileW(Utf8ToWide(path.c_str()).c_str());
        ASSERT_TRUE(SetFreeSpace(disk_, c.free));
        WriteFailure failure = WriteFailure::None;
        EXPECT_EQ(WriteWholeFile(path.c_str(), data.data(), data.size(), true, &failure), c.fits)
            << c.free;
        EXPECT_EQ(failure == WriteFailure::None, c.fits) << c.free;
    }
}

// The list export in every form on a disk that fills up during it: false,
// never a cut-short file reported as written, an older export of the name
// byte-identical and no new file left beside it; true once there is room.
TEST_F(DurableFaults, ExportOnAFullDiskIsAFailure) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    if (!MountRamDisk(&disk_, "export", 4 << 20)) {
        ASSERT_EQ(std::getenv("CI"), nullptr) << kNoRamDisk;
        GTEST_SKIP() << kNoRamDisk;
    }
    std::string image = corpus + "\\cameras\\Canon_40D.jpg";
    std::vector<const char*> paths(200, image.c_str());
    const struct {
        const char* name;
        ExportOptions options;
    } forms[] = {{"list.txt", kExportDefaults},
                 {"list.htm", {true, ','}},
                 {"list.sql", {true, ','}},
                 {"list.csv", kExportDefaults},
                 {"list.json", kExportDefaults}};
    const FileBytes older = {'o', 'l', 'd', '\r', '\n'};
    for (const auto& form : forms) {
        std::string path = disk_.folder + form.name;
        ASSERT_TRUE(SetFreeSpace(disk_, 4 << 20));
        ASSERT_TRUE(ExportList(path.c_str(), paths.data(), static_cast<int32_t>(paths.size()), true,
                               nullptr, nullptr, form.options))
            << form.name;
        int64_t size = FileLengthUtf8(path.c_str());
        ASSERT_GT(size, 65536) << form.name;
        EXPECT_EQ(GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u)
            << "a new export is not hidden like the new file it was written as";
        for (bool has_older : {true, false}) {
            for (int64_t free : {int64_t{0}, int64_t{16384}, size / 2}) {
                SCOPED_TRACE(std::string(form.name) + (has_older ? " over an older export" : "") +
                             " with " + std::to_string(free) + " bytes free");
                DeleteFileW(Utf8ToWide(path.c_str()).c_str());
                if (has_older) WriteAll(path, older);
                ASSERT_TRUE(SetFreeSpace(disk_, free));
                EXPECT_FALSE(ExportList(path.c_str(), paths.data(),
                                        static_cast<int32_t>(paths.size()), true, nullptr, nullptr,
                                        form.options));
                if (has_older) {
                    EXPECT_EQ(ReadAll(path), older);
                    EXPECT_EQ(NamesOnDisk(disk_.folder),
                              (std::vector<std::string>{"filler", form.name}));
                } else {
                    EXPECT_EQ(NamesOnDisk(disk_.folder), std::vector<std::string>{"filler"});
                }
            }
        }
        DeleteFileW(Utf8ToWide(path.c_str()).c_str());
    }
}

// The settings file on a disk too full for its new version: the write
// fails and the old file stays byte-identical with nothing beside it; with
// room the new version takes its place whole.
TEST_F(DurableFaults, SettingsOnAFullDiskKeepTheOldFile) {
    if (!MountRamDisk(&disk_, "settings", 1 << 20)) {
        ASSERT_EQ(std::getenv("CI"), nullptr) << kNoRamDisk;
        GTEST_SKIP() << kNoRamDisk;
    }
    std::string path = disk_.folder + "vistarium.ini";
    // Another program's section makes the file several pages long.
    std::string text = "[Window]\r\nLanguage=0\r\n[Dir]\r\nCurrentDir=C:\\Start\r\n[Other]\r\n";
    for (int i = 0; i < 600; ++i)
        text += "Key" + std::to_string(i) + "=" + std::string(40, 'k') + "\r\n";
    const FileBytes old(text.begin(), text.end());
    Settings settings;
    SettingsSetDefaults(&settings, 0, "C:\\");
    settings.language = 4096;
    std::snprintf(settings.current_dir, sizeof settings.current_dir, "D:\\Photos");
    for (int64_t free : {int64_t{0}, int64_t{8192}, int64_t{16384}}) {
        SCOPED_TRACE(std::to_string(free) + " bytes free");
        ASSERT_TRUE(PutBack(disk_, path, old));
        ASSERT_TRUE(SetFreeSpace(disk_, free));
        EXPECT_FALSE(SettingsWrite(settings, path.c_str()));
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(NamesOnDisk(disk_.folder), (std::vector<std::string>{"filler", "vistarium.ini"}));
    }
    ASSERT_TRUE(SetFreeSpace(disk_, 1 << 19));
    EXPECT_TRUE(SettingsWrite(settings, path.c_str()));
    Settings back;
    SettingsRead(&back, path.c_str(), 0, "C:\\");
    EXPECT_EQ(back.language, 4096);
    EXPECT_STREQ(back.current_dir, "D:\\Photos");
    FileBytes now = ReadAll(path);
    EXPECT_NE(std::string(now.begin(), now.end()).find("Key599="), std::string::npos);
    EXPECT_EQ(NamesOnDisk(disk_.folder), (std::vector<std::string>{"filler", "vistarium.ini"}));
    // A new file takes the old one's attributes, not the hidden mark of its own.
    EXPECT_EQ(GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

namespace {

const int kKillPhotos = 40;

std::string KillPhotoName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.jpg", i + 1);
    return name;
}

// Whether a rewrite's new file stands in folder (a Windows path ending in "\\").
bool HasNewFile(const std::string& folder) {
    for (const std::string& name : NamesOnDisk(folder))
        if (name.size() > sizeof kNewFileSuffix &&
            name.compare(name.size() - (sizeof kNewFileSuffix - 1), sizeof kNewFileSuffix - 1,
                         kNewFileSuffix) == 0)
            return true;
    return false;
}

}  // namespace

// The child of the kill test: rotates every photo of the folder it is given,
// in a main window of its own, until it is killed (without the question
// whether to turn every file of the folder, which no one would answer).
TEST(DurableFaultsChild, RotateEveryPhotoOfTheFolder) {
    const char* folder = std::getenv("VISTARIUM_KILL_FOLDER");
    if (!folder) GTEST_SKIP() << "runs only as the child of the kill test";
    ASSERT_TRUE(StartMainWindow(
        std::string("[Window]\r\nUpright=0\r\nConfirmAllFiles=0\r\n[Dir]\r\nCurrentDir=") + folder +
        "\r\n"));
    snprintf(g_app.current_folder, sizeof g_app.current_folder, "%s", folder);
    ShowCurrentFolder();
    SelectNames({});
    PressButton(250);  // rotate right
    CloseMainWindow();
}

// A batch rotate of 40 photos killed by its process id at several moments
// after its first new file appeared (the child's start under Wine takes
// longer than many a batch, so moments counted from the start may all miss
// it): every photo is the original or the rotated one, never short; at most
// the photo in hand has a new file beside it, which the next start removes.
TEST(DurableFaultsKill, KilledBatchRotateLosesNothing) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string source = WindowsFolder(corpus) + "cameras\\Reconyx_HC500_Hyperfire.jpg";
    FileBytes original = ReadAll(source);
    ASSERT_FALSE(original.empty());
    FileBytes rotated = Transformed(source, kRotateRight);
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const DWORD kMoments[] = {0, 40, 150, 400, 900};  // milliseconds after the first new file
    int stray_seen = 0;
    int mid_batch = 0;
    for (DWORD moment : kMoments) {
        SCOPED_TRACE("killed after " + std::to_string(moment) + " ms");
        std::string folder = WindowsFolder(ScratchDir("durable-kill-" + std::to_string(moment)));
        for (int i = 0; i < kKillPhotos; ++i) WriteAll(folder + KillPhotoName(i), original);
        SetEnvironmentVariableW(L"VISTARIUM_KILL_FOLDER", Utf8ToWide(folder.c_str()).c_str());
        std::wstring line = L"\"" + std::wstring(program) +
                            L"\" --gtest_filter=DurableFaultsChild.RotateEveryPhotoOfTheFolder";
        STARTUPINFOW startup = {sizeof startup};
        PROCESS_INFORMATION child = {};
        ASSERT_TRUE(CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &child));
        SetEnvironmentVariableW(L"VISTARIUM_KILL_FOLDER", nullptr);
        CloseHandle(child.hThread);
        // The batch may be over before the moment comes on a fast machine:
        // then there is nothing to kill and every photo must be rotated.
        bool ended = false;
        for (int waited = 0; !ended && waited < 2000 && !HasNewFile(folder); ++waited)
            ended = WaitForSingleObject(child.hProcess, 5) == WAIT_OBJECT_0;
        ended = ended || WaitForSingleObject(child.hProcess, moment) == WAIT_OBJECT_0;
        if (!ended) {
            // By its id, as a user's task manager does.
            HANDLE victim = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child.dwProcessId);
            ASSERT_NE(victim, nullptr);
            TerminateProcess(victim, 9);
            WaitForSingleObject(victim, 10000);
            CloseHandle(victim);
        }
        CloseHandle(child.hProcess);

        int done = 0;
        for (int i = 0; i < kKillPhotos; ++i) {
            FileBytes now = ReadAll(folder + KillPhotoName(i));
            EXPECT_TRUE(now == original || now == rotated)
                << KillPhotoName(i) << ": " << now.size() << " bytes";
            done += now == rotated;
        }
        std::vector<std::string> names = NamesOnDisk(folder);
        int stray = static_cast<int>(names.size()) - kKillPhotos;
        EXPECT_LE(stray, 1);
        stray_seen += stray;
        // The next start settles what was left: the photo in hand is there, so
        // its new file goes without a question.
        PromptAnswers answers{{IDNO}, {}};
        ArmPrompts(&answers);
        StartOn(folder);
        DisarmPrompts();
        CloseMainWindow();
        EXPECT_TRUE(answers.seen.empty());
        EXPECT_EQ(NamesOnDisk(folder).size(), static_cast<size_t>(kKillPhotos));
        if (ended) {
            EXPECT_EQ(done, kKillPhotos);
        }
        // Between the batch's first write and its last: some photos turned and
        // others not, or a new file left beside the photo in hand.
        mid_batch += !ended && ((done > 0 && done < kKillPhotos) || stray > 0);
        std::printf("%s after %lu ms: %d of %d rotated, %d stray file(s)\n",
                    ended ? "ended" : "killed", moment, done, kKillPhotos, stray);
    }
    std::printf("stray files left by the kills: %d\n", stray_seen);
    if (mid_batch > 0)
        std::printf("batch rotate: %d of %zu kills landed between the first and the last write\n",
                    mid_batch, std::size(kMoments));
    else
        std::printf(
            "batch rotate: none of the %zu kills landed between the first and the last write\n",
            std::size(kMoments));
}

// What an interrupted rewrite can leave, settled by the next start or batch:
// a new file beside an intact photo goes, an incomplete one goes, and a
// complete one whose photo is missing or empty is offered back.
TEST(DurableLeftOvers, IntactPhotosLoseTheirNewFilesLostOnesAreOffered) {
    std::string folder = WindowsFolder(ScratchDir("durable-left-overs"));
    FileBytes photo = FixturePhoto();
    FileBytes cut(photo.begin(), photo.begin() + static_cast<long>(photo.size() / 2));
    struct Case {
        const char* name;
        bool photo_there;
        bool photo_empty;
        bool new_complete;
        int answer;  // 0: no question expected
        bool photo_back;
    } cases[] = {
        {"intact.jpg", true, false, true, 0, false},
        {"intact-cut.jpg", true, false, false, 0, false},
        {"missing.jpg", false, false, true, IDYES, true},
        {"empty.jpg", true, true, true, IDYES, true},
        {"declined.jpg", false, false, true, IDNO, false},
        {"missing-cut.jpg", false, false, false, 0, false},
    };
    // The questions come in the order of the names.
    PromptAnswers answers{{IDNO, IDYES, IDYES}, {}};  // declined, empty, missing
    for (const Case& c : cases) {
        if (c.photo_there) WriteAll(folder + c.name, c.photo_empty ? FileBytes() : photo);
        WriteAll(folder + "." + c.name + ".vistarium-new", c.new_complete ? photo : cut);
    }
    ArmPrompts(&answers);
    bool put_back = ClearLeftOvers(GetModuleHandleW(nullptr), nullptr, folder.c_str());
    DisarmPrompts();
    EXPECT_TRUE(put_back);
    size_t questions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string left = folder + "." + c.name + ".vistarium-new";
        bool asked = false;
        for (const PromptRecord& seen : answers.seen) {
            if (seen.caption != folder + c.name) continue;
            asked = true;
            EXPECT_NE(seen.text.find("Put the new version in the photo's place?"),
                      std::string::npos);
            EXPECT_NE(seen.text.find(left), std::string::npos)
                << "the message names where the new version is";
        }
        EXPECT_EQ(asked, c.answer != 0);
        questions += asked;
        if (c.photo_back) {
            EXPECT_EQ(ReadAll(folder + c.name), photo);
        }
        bool kept = c.answer == IDNO;
        EXPECT_EQ(GetFileAttributesW(Utf8ToWide(left.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES,
                  kept);
        if (c.photo_there && !c.photo_empty) {
            EXPECT_EQ(ReadAll(folder + c.name), photo);
        }
    }
    EXPECT_EQ(questions, answers.seen.size());
}

// Safety copies that earlier versions left in %TEMP%: at start-up one
// message, in the language of the settings, names the folder and the number
// of files that are exactly such copies (named so, not empty, starting as a
// JPEG); nothing there is changed or removed. Without any, no message.
TEST(DurableLeftOvers, EarlierSafetyCopiesInTheTemporaryFolderAreToldOfAtStart) {
    std::string temp = WindowsFolder(ScratchDir("durable-earlier-temp"));
    std::string folder = WindowsFolder(ScratchDir("durable-earlier-photos"));
    FileBytes photo = FixturePhoto();
    const FileBytes not_jpeg = {'h', 'e', 'l', 'l', 'o'};
    const struct {
        const char* name;
        const FileBytes* bytes;  // null: a folder of that name
        bool counts;
    } files[] = {
        {"vistarium-1234-0.jpg", &photo, true},
        {"vistarium-7-12.jpg", &photo, true},
        {"vistarium-1234-1.jpg", nullptr, false},
        {"vistarium-1234-2.jpg", &not_jpeg, false},
        {"vistarium-12a-3.jpg", &photo, false},
        {"vistarium-1234.jpg", &photo, false},
        {"vistarium--1.jpg", &photo, false},
        {"vistarium-1-2.jpeg", &photo, false},
        {"vistarium-1-2.jpg.part", &photo, false},
        {"old-vistarium-1-2.jpg", &photo, false},
        {"vistarium-3-4.jpg.vistarium-new", &photo, false},
    };
    const FileBytes empty;
    for (const auto& file : files) WriteAll(temp + file.name, file.bytes ? *file.bytes : empty);
    ASSERT_TRUE(
        CreateDirectoryW(Utf8ToWide((temp + "vistarium-5-5.jpg").c_str()).c_str(), nullptr));
    wchar_t tmp_before[MAX_PATH] = {};
    wchar_t temp_before[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", tmp_before, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", temp_before, MAX_PATH);
    auto use_temp = [](const std::string& path) {
        std::wstring wide = Utf8ToWide(path.c_str());
        SetEnvironmentVariableW(L"TMP", wide.c_str());
        SetEnvironmentVariableW(L"TEMP", wide.c_str());
    };
    const struct {
        int language;
        const char* explanation;
        const char* count;
    } languages[] = {
        {0, "may be the only good copy of a photo", "Files: 2"},
        {4096, "morda edina dobra kopija fotografije", "Datotek: 2"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.count);
        use_temp(temp);
        PromptAnswers answers{{IDOK, IDOK}, {}};
        ArmPrompts(&answers);
        ASSERT_TRUE(StartMainWindow("[Window]\r\nLanguage=" + std::to_string(language.language) +
                                    "\r\n[Dir]\r\nCurrentDir=" + folder + "\r\n"));
        DisarmPrompts();
        CloseMainWindow();
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_NE(answers.seen[0].text.find(language.explanation), std::string::npos)
            << answers.seen[0].text;
        EXPECT_NE(answers.seen[0].text.find("\n" + temp + "\n"), std::string::npos)
            << answers.seen[0].text;
        EXPECT_NE(answers.seen[0].text.find(language.count), std::string::npos)
            << answers.seen[0].text;
        for (const auto& file : files)
            EXPECT_EQ(ReadAll(temp + file.name), file.bytes ? *file.bytes : empty);
    }
    // A temporary folder without such copies: no message.
    use_temp(WindowsFolder(ScratchDir("durable-earlier-clean")));
    PromptAnswers none{{IDOK}, {}};
    ArmPrompts(&none);
    ASSERT_TRUE(StartMainWindow("[Dir]\r\nCurrentDir=" + folder + "\r\n"));
    DisarmPrompts();
    CloseMainWindow();
    EXPECT_TRUE(none.seen.empty());
    SetEnvironmentVariableW(L"TMP", tmp_before[0] ? tmp_before : nullptr);
    SetEnvironmentVariableW(L"TEMP", temp_before[0] ? temp_before : nullptr);
}
