// Batch rotate and mirror on real files: the selected files transformed with
// their times and attributes, the two-bar progress, and nothing lost on a
// cancel at any progress callback, a read-only or locked file, a missing
// temporary folder, a photo held open at the final replace, or a rewrite
// that fails half way.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "app/control_ids.h"
#include "controls/progress_dialog_win.h"
#include "operations/photo_rewrite_win.h"
#include "operations/batch_transform_win.h"
#include "platform/message_box_win.h"
#include "codec/jpeg_transform.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_orientation.h"
#include "metadata/photo_transform.h"
#include "batch_test_support.h"
#include "main_window_harness.h"
#include "support/test_paths.h"

namespace {

// Presses the transform buttons of the running main window on copies of a photo and compares the
// files byte for byte with what the transform functions give when called directly. The fixture
// lays out three equal photos with an old write time and records the path of each new file a
// rewrite makes, so tests can check that none stays behind. Failures are set up with attributes,
// locks, damaged data, a changed environment or a cancel from inside the progress callback. The
// settings in g_app are shared by the tests, so the teardown puts them back.
AppState& g_app = *GetAppState();
// Lies far in the past, so a rewrite that did not carry the old time over would show the current
// time instead.
const uint64_t kOldTime = 127000000000000000ull;  // 2003-06-14

bool Exists(const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What TransformJpeg itself makes of bytes.
FileBytes Transformed(const std::string& folder, const FileBytes& bytes, TransformFlags flags) {
    // The two scratch files lie in the test folder itself and are deleted below, so that a later
    // refill of the list or a look at the names on disk does not meet them.
    std::string source = folder + "expected-source.bin";
    std::string output = folder + "expected-output.bin";
    WriteAll(source, bytes);
    JpegFile* file = CreateJpegFile();
    EXPECT_TRUE(TransformJpeg(file, source.c_str(), output.c_str(), flags));
    DestroyJpegFile(file);
    FileBytes result = ReadAll(output);
    DeleteFileW(Utf8ToWide(source.c_str()).c_str());
    DeleteFileW(Utf8ToWide(output.c_str()).c_str());
    return result;
}

// Holds the original bytes to compare with and restore from, the folder with its trailing
// backslash, and the recorded paths of new files.
class BatchTransformTest : public ::testing::Test {
   protected:
    void SetUp() override {
        photo_ = FixturePhoto();
        folder_ = StartOnFolder("batch-transform", {"a.jpg", "b.jpg", "c.jpg"}, photo_);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) SetWriteTime(folder_ + name, kOldTime);
        // Armed after the folder is filled, so recording starts with the photos already in place.
        // The recorder keeps a pointer to copies_ until the teardown stops it.
        RecordNewFiles(&copies_);
    }
    void TearDown() override {
        // The recorders and prompts point to variables of the fixture or of a test body. Stopping
        // them here also covers a test that a failed ASSERT ended early.
        StopRecordingNewFiles();
        StopRecordingProgress();
        DisarmPrompts();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            SetFileAttributesW(Utf8ToWide((folder_ + name).c_str()).c_str(), FILE_ATTRIBUTE_NORMAL);
        // Tests below change these two settings; without the reset the next test would run with
        // them.
        g_app.upright = true;
        g_app.edge_blocks = 0;
        CloseMainWindow();
    }
    // Checks the paths recorded so far. With none recorded it passes at once, so a test that
    // depends on a new file having been made must check the count as well.
    void ExpectCopiesGone() {
        for (const std::string& copy : copies_) EXPECT_FALSE(Exists(copy)) << copy;
    }

    FileBytes photo_;
    std::string folder_;
    std::vector<std::string> copies_;
};

TEST_F(BatchTransformTest, RotatesTheSelectionKeepingTimesAndAttributes) {
    FileBytes rotated = Transformed(folder_, photo_, kRotateRight);
    ASSERT_FALSE(rotated.empty());
    // A hidden file shows whether attributes survive: the new file that takes its place would not
    // be hidden by itself.
    SetFileAttributesW(Utf8ToWide((folder_ + "c.jpg").c_str()).c_str(), FILE_ATTRIBUTE_HIDDEN);
    SelectNames({"a.jpg", "c.jpg"});
    PromptAnswers answers;
    ArmPrompts(&answers);
    PressButton(IDC_ROTATE_RIGHT);
    DisarmPrompts();
    // A run without failures shows neither a message nor a summary.
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), rotated);
    EXPECT_EQ(ReadAll(folder_ + "b.jpg"), photo_);
    EXPECT_EQ(ReadAll(folder_ + "c.jpg"), rotated);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_EQ(WriteTime(folder_ + name), kOldTime) << name;
    EXPECT_TRUE(Attributes(folder_ + "c.jpg") & FILE_ATTRIBUTE_HIDDEN);
    // An ASSERT, because the next lines index both entries. They come in the order in which the
    // files were handled.
    ASSERT_EQ(copies_.size(), 2u);
    EXPECT_EQ(copies_[0], folder_ + ".a.jpg.vistarium-new");  // beside the photo, on its volume
    EXPECT_EQ(copies_[1], folder_ + ".c.jpg.vistarium-new");
    ExpectCopiesGone();
    // The main window must take input again once the run and its progress dialog are over.
    EXPECT_TRUE(IsWindowEnabled(g_app.main_window));
}

TEST_F(BatchTransformTest, EveryCommandWithoutSelectionTransformsEveryFile) {
    struct Case {
        int button;
        TransformFlags flags;
    };
    const Case cases[] = {{IDC_MIRROR_X, kMirrorX},
                          {IDC_MIRROR_Y, kMirrorY},
                          {IDC_ROTATE_RIGHT, kRotateRight},
                          {IDC_ROTATE_HALF, kRotateHalf},
                          {IDC_ROTATE_LEFT, kRotateLeft}};
    // With nothing selected a command takes the whole list.
    SelectNames({});
    for (const Case& c : cases) {
        // The cases build on one another: the second starts from the photos the first has
        // mirrored. The three files hold the same bytes at each step, so one expected result, made
        // from a.jpg, serves them all.
        FileBytes before = ReadAll(folder_ + "a.jpg");
        FileBytes expected = Transformed(folder_, before, c.flags);
        PressButton(c.button);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            EXPECT_EQ(ReadAll(folder_ + name), expected) << name;
    }
    ExpectCopiesGone();
}

TEST_F(BatchTransformTest, TwoBarsFollowDecodeAndEncode) {
    std::vector<ProgressRecord> records;
    RecordProgress(&records);
    SelectNames({});
    PressButton(IDC_ROTATE_LEFT);
    StopRecordingProgress();
    std::vector<int> overall;
    // Below any percentage, so that a first position of 0 passes the check against going
    // backwards.
    int last = -1;
    bool decoded = false;
    bool encoded = false;
    for (const ProgressRecord& r : records) {
        if (r.bar == kProgressBarId) {
            overall.push_back(r.percent);
            // A new position on the overall bar marks the next file, whose own bar may start again
            // from the beginning.
            last = -1;
            continue;
        }
        ASSERT_EQ(r.bar, kProgressSecondBarId);
        EXPECT_GE(r.percent, last);  // never backwards within a file
        EXPECT_LE(r.percent, 100);
        // The lower half of the bar stands for decoding and the upper half for encoding. 0 and
        // exactly 50 prove neither, so they set no flag.
        if (r.percent > 0 && r.percent < 50) decoded = true;
        if (r.percent > 50) encoded = true;
        last = r.percent;
    }
    // One position at the start of each of three files: 0/3, 1/3 and 2/3, rounded to the nearest,
    // which makes the last 67 and not 66. The bar is not set to 100 at the end.
    EXPECT_EQ(overall, (std::vector<int>{0, 33, 67}));
    EXPECT_TRUE(decoded);
    EXPECT_TRUE(encoded);
}

// Presses Cancel (or closes the dialog from its caption) at the n-th
// progress position of the run.
struct CancelAt {
    // Counts from 1, as seen is raised before the two are compared.
    int at;
    int seen;
    bool close_box;
};

// Called at each progress position, from inside the running transform. The messages are sent, not
// posted, so the dialog has handled the cancel before the transform goes on.
void CancelObserver(void* user, ProgressDialog dialog, int, int) {
    auto* cancel = static_cast<CancelAt*>(user);
    // The count goes up at every call, but the numbers are equal at one call alone, so a run is
    // cancelled once.
    if (++cancel->seen != cancel->at || !dialog) return;
    if (cancel->close_box)
        SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
        SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
}

TEST_F(BatchTransformTest, CancelAtEveryCallbackLosesNothing) {
    FileBytes rotated = Transformed(folder_, photo_, kRotateHalf);
    SelectNames({"a.jpg", "b.jpg"});
    // How many positions a run of the first file shows.
    std::vector<ProgressRecord> records;
    // A trial run that is not cancelled; its number of positions, those of the overall bar
    // included, sets the range of the loop below.
    RecordProgress(&records);
    SelectNames({"a.jpg"});
    PressButton(IDC_ROTATE_HALF);
    StopRecordingProgress();
    // The trial run has turned the photo, so bytes and time are put back before the real runs.
    WriteAll(folder_ + "a.jpg", photo_);
    SetWriteTime(folder_ + "a.jpg", kOldTime);
    int positions = static_cast<int>(records.size());
    // With just a few positions the loop would hardly reach the steps between start and end.
    ASSERT_GT(positions, 4);

    SelectNames({"a.jpg", "b.jpg"});
    int kept = 0;
    for (int at = 1; at <= positions; ++at) {
        // Odd positions press the Cancel button, even ones close the dialog from its caption, so
        // both ways are tried along the whole run.
        CancelAt cancel = {at, 0, at % 2 == 0};
        SetProgressObserver(CancelObserver, &cancel);
        PressButton(IDC_ROTATE_HALF);
        // The observer holds the address of cancel, which ends with this pass of the loop.
        SetProgressObserver(nullptr, nullptr);
        FileBytes a = ReadAll(folder_ + "a.jpg");
        // Either the old photo or the complete new one is accepted, as a cancel at the end may
        // come after the work is done. A mixture or a shortened file fails.
        EXPECT_TRUE(a == photo_ || a == rotated) << "cancel at " << at;
        // Adds 1 when the cancel left the old photo in place.
        kept += a == photo_;
        EXPECT_EQ(WriteTime(folder_ + "a.jpg"), kOldTime) << "cancel at " << at;
        // Even when a.jpg was finished before the cancel took effect, the run must stop there and
        // not go on to b.jpg.
        EXPECT_EQ(ReadAll(folder_ + "b.jpg"), photo_) << "cancel at " << at;  // never reached
        EXPECT_TRUE(IsWindowEnabled(g_app.main_window));
        WriteAll(folder_ + "a.jpg", photo_);
        SetWriteTime(folder_ + "a.jpg", kOldTime);
    }
    // Every cancel but the one at the last position stops the transform of a.jpg.
    EXPECT_GE(kept, positions - 2);
    ExpectCopiesGone();
}

TEST_F(BatchTransformTest, ReadOnlyAndLockedFilesAreRefusedAndLeftAlone) {
    FileBytes rotated = Transformed(folder_, photo_, kRotateRight);
    SetFileAttributesW(Utf8ToWide((folder_ + "a.jpg").c_str()).c_str(), FILE_ATTRIBUTE_READONLY);
    // Share mode 0 keeps others from opening b.jpg for reading or writing while the handle is
    // open, so it must be closed before the bytes are compared.
    HANDLE lock = CreateFileW(Utf8ToWide((folder_ + "b.jpg").c_str()).c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    SelectNames({});
    // One press is enough for three boxes, since the last one is repeated.
    PromptAnswers answers{{IDOK}, {}};
    ArmPrompts(&answers);
    PressButton(IDC_ROTATE_RIGHT);
    DisarmPrompts();
    CloseHandle(lock);
    // Each box names its file, and the summary both.
    ASSERT_EQ(answers.seen.size(), 3u);
    EXPECT_EQ(answers.seen[0].caption, folder_ + "a.jpg");
    EXPECT_EQ(answers.seen[1].caption, folder_ + "b.jpg");
    // The step, the photo and why.
    EXPECT_EQ(answers.seen[0].text,
              "Cannot open the photo for writing:\n" + folder_ + "a.jpg\nThe photo is read-only.");
    EXPECT_EQ(
        answers.seen[1].text.rfind("Cannot open the photo for writing:\n" + folder_ + "b.jpg\n", 0),
        0u)
        << answers.seen[1].text;
    // The exact reason is left open, but there must be some text after the name.
    EXPECT_GT(answers.seen[1].text.size(),
              ("Cannot open the photo for writing:\n" + folder_ + "b.jpg\n").size());
    EXPECT_EQ(
        answers.seen[2].text.rfind("Left as they were: 2 of 3 files\n\na.jpg - Cannot open the "
                                   "photo for writing: The photo is read-only.\nb.jpg - Cannot "
                                   "open the photo for writing: ",
                                   0),
        0u)
        << answers.seen[2].text;
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), photo_);
    EXPECT_TRUE(Attributes(folder_ + "a.jpg") & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ReadAll(folder_ + "b.jpg"), photo_);
    EXPECT_EQ(ReadAll(folder_ + "c.jpg"), rotated);
    // The one new file is that of c.jpg: the other two are refused before a new file is made for
    // them.
    EXPECT_EQ(copies_.size(), 1u);
}

TEST_F(BatchTransformTest, IgnoreAllSkipsTheBoxesOfTheSameErrorOnly) {
    // Five damaged files among the good ones, and one that cannot be opened.
    for (const char* name : {"d1.jpg", "d2.jpg", "d3.jpg", "d4.jpg", "d5.jpg"})
        WriteAll(folder_ + name, FileBytes(300, 0x20));
    // The list does not show the five added files until it is refilled, and without a selection
    // the command works from the list.
    ShowCurrentFolder();
    FileBytes mirrored = Transformed(folder_, photo_, kMirrorX);
    HANDLE lock = CreateFileW(Utf8ToWide((folder_ + "c.jpg").c_str()).c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    SelectNames({});
    // The same button answers each box. Pressed for the locked c.jpg, it must not silence the
    // different error of d1.jpg.
    PromptAnswers answers{{kIgnoreAllButton}, {}};
    ArmPrompts(&answers);
    // The mirror by X, as the expected bytes above show.
    PressButton(248);
    DisarmPrompts();
    CloseHandle(lock);
    // One box for the locked file, one for the first damaged one: "Ignore
    // all" there passes over the other four without a box, and the summary
    // at the end names all six.
    ASSERT_EQ(answers.seen.size(), 3u);
    EXPECT_EQ(answers.seen[0].caption, folder_ + "c.jpg");
    EXPECT_EQ(
        answers.seen[0].text.rfind("Cannot open the photo for writing:\n" + folder_ + "c.jpg\n", 0),
        0u);
    EXPECT_EQ(answers.seen[1].caption, folder_ + "d1.jpg");
    EXPECT_EQ(answers.seen[1].text, "Invalid JPEG file header\n\nd1.jpg");
    const std::string& summary = answers.seen[2].text;
    EXPECT_EQ(
        summary.rfind(
            "Left as they were: 6 of 8 files\n\nc.jpg - Cannot open the photo for writing: ", 0),
        0u)
        << summary;
    const std::string damaged =
        "\nd1.jpg - Invalid JPEG file header\nd2.jpg - Invalid JPEG file header\n"
        "d3.jpg - Invalid JPEG file header\nd4.jpg - Invalid JPEG file header\n"
        "d5.jpg - Invalid JPEG file header";
    // The size is compared first because the subtraction is unsigned and would wrap around for a
    // shorter summary; an empty string then fails the check in a readable way.
    EXPECT_EQ(
        summary.size() > damaged.size() ? summary.substr(summary.size() - damaged.size()) : "",
        damaged);
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), mirrored);
    EXPECT_EQ(ReadAll(folder_ + "b.jpg"), mirrored);
    EXPECT_EQ(ReadAll(folder_ + "d5.jpg"), FileBytes(300, 0x20));
}

TEST_F(BatchTransformTest, TheTemporaryFolderPlaysNoPart) {
    FileBytes rotated = Transformed(folder_, photo_, kRotateRight);
    wchar_t tmp[MAX_PATH] = {};
    wchar_t temp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", tmp, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
    // Both variables point to a folder that does not exist, so a rewrite that needed a temporary
    // folder would fail. They belong to the whole process and are put back after the run.
    SetEnvironmentVariableW(L"TMP", L"C:\\no such folder\\");
    SetEnvironmentVariableW(L"TEMP", L"C:\\no such folder\\");
    SelectNames({"a.jpg"});
    PromptAnswers answers{{IDOK}, {}};
    ArmPrompts(&answers);
    PressButton(IDC_ROTATE_RIGHT);
    DisarmPrompts();
    // An empty buffer means the variable was not set before; a null value removes it again.
    SetEnvironmentVariableW(L"TMP", tmp[0] ? tmp : nullptr);
    SetEnvironmentVariableW(L"TEMP", temp[0] ? temp : nullptr);
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), rotated);
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), kOldTime);
}

TEST_F(BatchTransformTest, ARewriteFailingHalfWayPutsTheFileBack) {
    // The scan cut short: the transform has written the new headers when it
    // runs out of data.
    FileBytes cut(photo_.begin(), photo_.end() - static_cast<long>(photo_.size() / 4));
    WriteAll(folder_ + "b.jpg", cut);
    SetWriteTime(folder_ + "b.jpg", kOldTime);
    SelectNames({"b.jpg"});
    // A box would wait for a user, so an answer is kept ready.
    PromptAnswers answers{{IDOK}, {}};
    ArmPrompts(&answers);
    PressButton(IDC_ROTATE_RIGHT);
    DisarmPrompts();
    // The comparison is with the cut file, not the fixture photo: a failed rewrite must give back
    // exactly what it found, damaged or not.
    EXPECT_EQ(ReadAll(folder_ + "b.jpg"), cut);
    EXPECT_EQ(WriteTime(folder_ + "b.jpg"), kOldTime);
    ExpectCopiesGone();
}

// A photo that another program opens while its new file is written: the
// replace cannot take its place, the photo stays as it was, the new file
// goes and the message names the photo.
bool RotateAndHoldPhoto(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    *static_cast<HANDLE*>(user) = CreateFileW(Utf8ToWide(source).c_str(), GENERIC_READ,
                                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    return TransformJpegInto(file, source, out, kRotateRight);
}

TEST_F(BatchTransformTest, APhotoHeldOpenAtTheReplaceIsLeftAsItWas) {
    std::string path = folder_ + "a.jpg";
    JpegFile* file = CreateJpegFile();
    HANDLE held = INVALID_HANDLE_VALUE;
    DurableReplace replace;
    // Calls the rewrite directly, since a button offers no way to put in a transform of the test's
    // own.
    bool done = RewritePhoto(file, path.c_str(), RotateAndHoldPhoto, &held, &replace);
    // Proves that the transform ran and got its handle; otherwise a failure for another reason
    // could pass for the one meant here.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CloseHandle(held);
    EXPECT_FALSE(done);
    EXPECT_EQ(replace.failed, ReplaceStep::Replace);
    PromptAnswers answers{{IDOK}, {}};
    ArmPrompts(&answers);
    // The rewrite itself leaves the failed step in replace, and this separate call turns it into
    // the box.
    ReportRewriteFailure(g_app.instance, g_app.main_window, file, replace);
    DisarmPrompts();
    DestroyJpegFile(file);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].caption, path);
    EXPECT_EQ(answers.seen[0].text,
              "Cannot put the new file in the photo's place; the photo is unchanged");
    EXPECT_EQ(ReadAll(path), photo_);
    EXPECT_EQ(WriteTime(path), kOldTime);
    // Lists the folder as it is on disk, so a new file left beside the photo would show as a
    // fourth name.
    EXPECT_EQ(NamesOnDisk(folder_), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(BatchTransformTest, CorpusPhotosRotateAndComeBack) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string source = WindowsFolder(corpus) + "cameras\\";
    const char* names[] = {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg"};
    std::vector<FileBytes> originals;
    for (const char* name : names) {
        originals.push_back(ReadAll(source + name));
        // An unreadable or missing photo reads as empty and skips the test.
        if (originals.back().empty()) GTEST_SKIP() << name;
        WriteAll(folder_ + name, originals.back());
    }
    ShowCurrentFolder();
    SelectNames({names[0], names[1], names[2]});
    // The plain transform: the photos as stored, their metadata untouched.
    g_app.upright = false;
    std::vector<FileBytes> expected;
    for (const FileBytes& bytes : originals)
        expected.push_back(Transformed(folder_, bytes, kRotateRight));
    PressButton(IDC_ROTATE_RIGHT);
    for (size_t i = 0; i < 3; ++i) {
        FileBytes now = ReadAll(folder_ + names[i]);
        // A photo the transform refuses (progressive, odd layout) is left as it was.
        EXPECT_TRUE(now == expected[i] || (expected[i].empty() && now == originals[i])) << names[i];
    }
    ExpectCopiesGone();
}

// The same photo with its Orientation entry set to value.
FileBytes WithOrientation(FileBytes bytes, int value) {
    // Walks the JPEG segments from behind the two-byte start marker. The length is big-endian and
    // counts its own two bytes but not the marker, so a segment at 2 with length 16 is followed by
    // one at 2 + 2 + 16 = 20.
    for (size_t i = 2; i + 4 < bytes.size() && bytes[i] == 0xFF;) {
        size_t length = static_cast<size_t>(bytes[i + 2] << 8 | bytes[i + 3]);
        // 0xE1 is the segment that holds EXIF. Its TIFF data starts 10 bytes in: marker 2, length
        // 2, identifier 6.
        if (bytes[i + 1] == 0xE1 && i + 10 < bytes.size()) {
            ExifLayout layout;
            uint8_t* tiff = bytes.data() + i + 10;
            // The length leaves out the marker, so 2 + 6 = 8 bytes come off: a length of 1008
            // leaves 1000 bytes of TIFF data.
            if (ReadExifLayout(tiff, length - 8, &layout) && layout.orientation_field.offset != 0) {
                // The value has 16 bits in the byte order of the TIFF data: 6 is stored as 06 00
                // in little-endian and as 00 06 in big-endian files.
                tiff[layout.orientation_field.offset + (layout.little_endian ? 0 : 1)] =
                    static_cast<uint8_t>(value);
                tiff[layout.orientation_field.offset + (layout.little_endian ? 1 : 0)] = 0;
            }
            // Stops at the first such segment. If it has no Orientation entry, the bytes come back
            // unchanged.
            break;
        }
        i += 2 + length;
    }
    return bytes;
}

// The counterpart of Transformed for the upright setting: it goes through TransformPhoto, which
// takes the orientation into account, and expects the photo to have been turned.
FileBytes TurnedPhoto(const std::string& folder, const FileBytes& bytes, TransformFlags flags) {
    std::string source = folder + "expected-source.bin";
    std::string output = folder + "expected-output.bin";
    WriteAll(source, bytes);
    JpegFile* file = CreateJpegFile();
    EXPECT_EQ(TransformPhoto(file, source.c_str(), output.c_str(), flags, {true, EdgeBlocks::Keep}),
              PhotoResult::Turned);
    DestroyJpegFile(file);
    FileBytes result = ReadAll(output);
    DeleteFileW(Utf8ToWide(source.c_str()).c_str());
    DeleteFileW(Utf8ToWide(output.c_str()).c_str());
    return result;
}

// With the upright setting: "Rotate upright" turns the sideways photo and
// skips the upright one without a message; a rotation turns what is shown.
TEST_F(BatchTransformTest, UprightTurnsWhatIsShownAndSkipsUprightPhotos) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    FileBytes straight = ReadAll(WindowsFolder(corpus) + "cameras\\Canon_40D.jpg");
    if (straight.empty()) GTEST_SKIP() << "Canon_40D.jpg";
    // Orientation 6 means that the stored picture needs a quarter turn to the right to be shown
    // upright.
    FileBytes sideways = WithOrientation(straight, 6);
    // Fails if the photo has no Orientation entry to change, in which case the rest would prove
    // nothing.
    ASSERT_NE(sideways, straight);
    WriteAll(folder_ + "a.jpg", sideways);
    WriteAll(folder_ + "b.jpg", straight);
    SetWriteTime(folder_ + "a.jpg", kOldTime);
    ShowCurrentFolder();
    SelectNames({"a.jpg", "b.jpg"});
    FileBytes expected = TurnedPhoto(folder_, sideways, kUprightOnly);
    PromptAnswers answers;
    ArmPrompts(&answers);
    // The button for "Rotate upright"; it goes by the orientation of each photo and not by a fixed
    // turn.
    PressButton(803);
    DisarmPrompts();
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), expected);
    EXPECT_EQ(ReadAll(folder_ + "b.jpg"), straight);
    // The data is now upright, so the entry must say 1, or a viewer would turn the photo a second
    // time.
    EXPECT_EQ(ReadPhotoOrientation((folder_ + "a.jpg").c_str()), 1);
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), kOldTime);

    // A right turn of the sideways photo as shown is a half turn of its data.
    WriteAll(folder_ + "a.jpg", sideways);
    SelectNames({"a.jpg"});
    FileBytes turned = TurnedPhoto(folder_, sideways, kRotateRight);
    // The button for the right turn: 90 degrees to show the photo upright and 90 for the command
    // make 180.
    PressButton(250);
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), turned);
    ExpectCopiesGone();
}

// With the edge setting "refuse", a photo whose partial bottom row a turn
// would bring to the top is left as it was and the user is told why.
TEST_F(BatchTransformTest, RefusedEdgeBlocksLeaveThePhotoAndSayWhy) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    // 450 / 8 is 56 whole rows of blocks and 2 lines over, while 600 / 8 is exactly 75. JPEG
    // allows a partial block at the right and bottom edges only, so the last row cannot move to
    // the top whole.
    FileBytes photo =
        ReadAll(WindowsFolder(corpus) + "orientation\\landscape_1.jpg");  // 600 x 450, 8 x 8 MCUs
    if (photo.empty()) GTEST_SKIP() << "landscape_1.jpg";
    WriteAll(folder_ + "a.jpg", photo);
    SetWriteTime(folder_ + "a.jpg", kOldTime);
    // The value for "refuse"; the teardown sets it back to 0.
    g_app.edge_blocks = 2;
    ShowCurrentFolder();
    SelectNames({"a.jpg"});
    PromptAnswers answers{{IDOK}, {}};
    ArmPrompts(&answers);
    PressButton(249);  // mirror by Y
    DisarmPrompts();
    // The box for the photo and the summary at the end.
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[0].text, std::string(LoadText(kTextEdgeBlocksRefused)) + "\n\na.jpg");
    EXPECT_EQ(ReadAll(folder_ + "a.jpg"), photo);
    EXPECT_EQ(WriteTime(folder_ + "a.jpg"), kOldTime);
    // A mirror by X moves no partial column (600 is whole MCUs): done without a word.
    answers = PromptAnswers{};
    ArmPrompts(&answers);
    PressButton(248);
    DisarmPrompts();
    EXPECT_TRUE(answers.seen.empty());
    // The changed bytes show that the refusal depends on the edge a command moves, not on the
    // photo alone.
    EXPECT_NE(ReadAll(folder_ + "a.jpg"), photo);
}

}  // namespace
