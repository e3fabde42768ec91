// The main window's batch and EXIF commands (Win32 user interface).
#include "files/batch_commands_win.h"

#include "app/app_state_win.h"
#include "common/file_io.h"
#include "files/batch_rename_win.h"
#include "files/file_times_win.h"
#include "imaging/batch_transform_win.h"
#include "jpeg/exif_commands_win.h"

namespace {

struct BatchCommand {
    int id;
    void (*run)(AppState* app);
};

// Ids must stay unique because RunBatchCommand stops at the first match; the order of the rows has
// no other effect.
const BatchCommand kBatchCommands[] = {
    {204, RenameLowerCaseExtension},
    {205, RenameUpperCaseExtension},
    {206, RenumberFromOffsetField},
    {209, PrefixNamesFromField},
    {211, SuffixNamesFromField},
    {213, StripFirstFromField},
    {217, StripLastFromField},
    {221, RepairTimeCommand},
    {222, SetCurrentTimeCommand},
    {225, SetChosenTimeCommand},
    {229, SaveExifCommand},
    {230, CopyExifCommand},
    {231, ReplaceExifFromFileCommand},
    {232, ReplaceExifFromClipboardCommand},
    {248, MirrorImageX},
    {249, MirrorImageY},
    {250, RotateImageRight},
    {251, RotateImageHalf},
    {252, RotateImageLeft},
    {256, ExportListCommand},
};

}  // namespace

// True means that the id was in the table, not that the command succeeded, since run returns
// nothing: 250 calls RotateImageRight and gives true, 207 gives false.
bool RunBatchCommand(AppState* app, int id) {
    for (const BatchCommand& command : kBatchCommands) {
        if (command.id != id) continue;
        command.run(app);
        return true;
    }
    return false;
}

// *result is written only when the function returns true, which happens after a finished label
// edit.
bool OnFileListLabelNotify(AppState* app, const NMHDR* header, LRESULT* result) {
    if (header->idFrom != 201) return false;
    if (header->code == LVN_KEYDOWN) {
        auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
        // Needs exactly one selected row, which the search from -1 then finds.
        if (key->wVKey == VK_F2 && ListView_GetSelectedCount(app->file_list) == 1)
            ListView_EditLabel(app->file_list,
                               ListView_GetNextItem(app->file_list, -1, LVNI_SELECTED));
        return false;
    }
    if (header->code != LVN_ENDLABELEDITW) return false;
    auto* edit = reinterpret_cast<const NMLVDISPINFOW*>(header);
    // A null text means that editing was cancelled, so there is nothing to convert. Otherwise a
    // TRUE result makes the list view keep the new label, and FALSE restores the old one.
    if (!edit->item.pszText) return false;
    std::string text = WideToUtf8(edit->item.pszText);
    *result = RenameByLabelEdit(app, text.c_str(), edit->item.iItem) ? TRUE : FALSE;
    return true;
}
