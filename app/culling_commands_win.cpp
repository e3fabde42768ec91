// The commands of going through a folder (Win32 user interface).
#include "app/culling_commands_win.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "app/control_ids.h"
#include "app/main_window_events_win.h"
#include "app/main_window_panes_win.h"
#include "metadata/photo_rating.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "controls/file_list_win.h"
#include "operations/copy_photos_win.h"
#include "operations/rate_photos_win.h"
#include "operations/recycle_photos_win.h"
#include "platform/choosers_win.h"
#include "platform/message_box_win.h"
#include "rules/batch_names.h"

// Turns the list's keys into commands and carries out rating, deleting, copying and moving on the
// photos of app->file_list. Each command takes its photos from the list as it stands, and deleting
// turns rows into paths before any file goes, because the row numbers lose their meaning once the
// list is filled again. The position of the topmost affected row is kept through a delete or a
// move and decides which row is selected afterwards. Files that could not be recycled, or were
// skipped as the same, are reported last, when the list is up to date.
bool TranslateListKey(AppState* app, MSG* message) {
    // A thread message has a null hwnd, so a null file_list would match it in the next test.
    if (!app->list_accelerators || !app->main_window || !app->file_list) return false;
    // Digits typed into a page's edit field go to that field's own window and stay text.
    if (message->hwnd != app->file_list) return false;
    // TranslateAcceleratorW has already sent the command when it returns nonzero, so the message
    // must not be translated or dispatched as well.
    return TranslateAcceleratorW(app->main_window, app->list_accelerators, message) != 0;
}

void RateSelection(AppState*, const BatchHost& host, int rating) {
    std::vector<RatedPhoto> rated;
    RateSelectedPhotos(&host, rating, &rated);
}

namespace {

// Bounds the height of the message boxes, however many files are affected.
constexpr size_t kNamesListed = 15;

// The rows come back in ascending order, so front() is the topmost one; the callers rely on this
// for the row to select later.
std::vector<int> SelectedRows(HWND list) {
    std::vector<int> rows;
    for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list, row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

// The text is the format string: its placeholders must be ints, a first and then b. A text with
// one placeholder ignores b, and a result over 511 characters is cut.
std::string Formatted(int text, int a, int b = 0) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, LoadText(text), a, b);
    return buffer;
}

// The names of paths, one a line, the first kNamesListed of them.
std::string NameLines(const std::vector<std::string>& paths) {
    std::string lines;
    // Each name brings its line break in front, so the result can be appended straight to a
    // heading; no paths give an empty string.
    for (size_t i = 0; i < paths.size() && i < kNamesListed; ++i) {
        lines.push_back('\n');
        lines.append(FileNameOf(paths[i].c_str()));
    }
    if (paths.size() > kNamesListed) {
        lines.push_back('\n');
        // With 20 paths, 15 names are listed and this line is given the number 5.
        lines.append(Formatted(kTextMoreNames, static_cast<int>(paths.size() - kNamesListed)));
    }
    return lines;
}

// Only an explicit Yes counts; any other result means no.
bool Ask(AppState* app, const std::string& text) {
    return AppMessageBox(app->instance, app->main_window, text.c_str(),
                         LoadText(kTextDeleteCaption), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Sends the photos to the Recycle Bin, then lists the folder again and
// selects and shows the row that took the place of the first of them.
void RecycleAndSelectNext(AppState* app, const std::vector<std::string>& photos, int first_row) {
    WaitForFileListDates(app->file_list);
    RecycleOutcome outcome = RecyclePhotos(app->main_window, photos, app->pair_files);
    FillFileList(app->file_list, app->current_folder, true, app->sort_column, app->sort_descending);
    // Counted after the refill, so it no longer includes the recycled photos.
    int count = ListView_GetItemCount(app->file_list);
    if (!outcome.recycled.empty() && count > 0) {
        // With ten rows and rows 3 and 4 recycled, the old row 5 is now row 3 and is selected.
        // With rows 8 and 9 recycled, 8 is past the end of the eight left, so row 7 is taken.
        int row = first_row < count ? first_row : count - 1;
        ListView_SetItemState(app->file_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(app->file_list, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        // The selection mark is the anchor for Shift selections; setting the item state alone does
        // not move it.
        ListView_SetSelectionMark(app->file_list, row);
        ListView_EnsureVisible(app->file_list, row, FALSE);
    }
    if (!outcome.kept.empty()) {
        std::string text = LoadText(kTextNotRecycled) + NameLines(outcome.kept);
        AppMessageBox(app->instance, app->main_window, text.c_str(), LoadText(kTextDeleteCaption),
                      MB_OK | MB_ICONWARNING);
    }
}

// Counts pair files, not photos: a photo with two of them adds 2.
int PairCount(const std::vector<std::string>& photos) {
    size_t pairs = 0;
    for (const std::string& photo : photos) pairs += PairFilePathsOf(photo).size();
    return static_cast<int>(pairs);
}

}  // namespace

void DeleteSelectedPhotos(AppState* app) {
    std::vector<int> rows = SelectedRows(app->file_list);
    if (rows.empty()) return;
    std::vector<std::string> photos;
    for (int row : rows) photos.push_back(FileListRowPath(app, row));
    if (app->confirm_delete) {
        // Zero when pair files are not included, which also picks the question that names only the
        // photos.
        int pairs = app->pair_files ? PairCount(photos) : 0;
        int count = static_cast<int>(photos.size());
        std::string text = pairs ? Formatted(kTextConfirmDeletePairs, count, pairs)
                                 : Formatted(kTextConfirmDelete, count);
        if (!Ask(app, text)) return;
    }
    RecycleAndSelectNext(app, photos, rows.front());
}

void DeleteRejectedPhotos(AppState* app) {
    std::vector<std::string> photos;
    // Stays -1 until the first match; past the empty check below it is a valid row.
    int first_row = -1;
    for (int row = 0; row < ListView_GetItemCount(app->file_list); ++row)
        if (FileListRowRating(app->file_list, row) == kRatingRejected) {
            if (first_row < 0) first_row = row;
            photos.push_back(FileListRowPath(app, row));
        }
    if (photos.empty()) {
        AppMessageBox(app->instance, app->main_window, LoadText(kTextNoRejected),
                      LoadText(kTextDeleteCaption), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Always asked, with the names: this one reaches photos that are not selected.
    if (!Ask(app, Formatted(kTextConfirmDeleteRejected, static_cast<int>(photos.size())) + "\n" +
                      NameLines(photos)))
        return;
    RecycleAndSelectNext(app, photos, first_row);
}

void CopySelectionTo(AppState* app, const BatchHost& host, int target, bool move) {
    std::vector<int> rows = SelectedRows(app->file_list);
    if (rows.empty()) return;
    char chosen[kPathTextSize] = "";
    // Points into the app's own setting for a valid target, so a folder chosen below is stored
    // there and not asked for next time. Ctrl+3 is target 2. Any other target uses the local
    // buffer, which starts empty and therefore asks every time.
    char* folder = target >= 0 && target < kCopyTargets ? app->copy_targets[target] : chosen;
    // Chosen by the same test as folder, since sizeof folder would give the size of a pointer.
    size_t folder_size =
        target >= 0 && target < kCopyTargets ? sizeof app->copy_targets[target] : sizeof chosen;
    // Cancelling the chooser ends the command before any file is touched.
    if (!folder[0] && !BrowseForFolder(app->main_window, folder, folder_size)) return;
    CopyOutcome outcome = CopySelectedPhotos(&host, folder, move ? CopyMode::Move : CopyMode::Copy);
    if (move && !outcome.done.empty()) {
        int count = ListView_GetItemCount(app->file_list);
        if (count > 0) {
            // rows was read before the move, so its first entry is still the old top position; it
            // is limited to the last row when the end of the list was moved away.
            int row = rows.front() < count ? rows.front() : count - 1;
            ListView_SetItemState(app->file_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_SetItemState(app->file_list, row, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(app->file_list, row, FALSE);
        }
    }
    if (!outcome.same.empty()) {
        std::string text = LoadText(kTextCopySameSkipped) + NameLines(outcome.same);
        AppMessageBox(app->instance, app->main_window, text.c_str(), LoadText(kTextCopyCaption),
                      MB_OK | MB_ICONINFORMATION);
    }
}
