// The batch renames and the rename by label edit (Win32 user interface).
#include "operations/batch_rename_win.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "platform/message_box_win.h"
#include "base/texts.h"
#include "operations/batch_loop_win.h"
#include "rules/batch_names.h"
#include "platform/page_fields_win.h"
#include "controls/file_list_win.h"

namespace {

// A name in the folder of path that no file holds, for the first step of a
// case-only rename.
bool MoveThroughTemporaryName(const std::wstring& from, const std::wstring& to) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[48];
        swprintf(suffix, 48, L".vistarium-rename-%lu-%d", GetCurrentProcessId(), attempt);
        std::wstring temporary = from + suffix;
        if (!MoveFileW(from.c_str(), temporary.c_str())) {
            DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
            return false;
        }
        if (MoveFileW(temporary.c_str(), to.c_str())) return true;
        MoveFileW(temporary.c_str(), from.c_str());
        return false;
    }
    return false;
}

// The new full path of a target, empty when it cannot be made.
using NameRule = std::string (*)(const char* path, int32_t index, const void* rule);

struct RenameBatch {
    NameRule rule;
    const void* data;
};

void RenameStep(BatchRun* run, const char* path, int32_t index, void* user) {
    auto* batch = static_cast<RenameBatch*>(user);
    std::string new_path = batch->rule(path, index, batch->data);
    if (new_path.empty()) return;
    while (!RenameFileInFolder(path, new_path.c_str()))
        if (BatchErrorPrompt(run, 651, path) != IDRETRY) break;
}

std::string LowerExtension(const char* path, int32_t, const void*) {
    return ExtensionCaseName(path, false);
}

std::string UpperExtension(const char* path, int32_t, const void*) {
    return ExtensionCaseName(path, true);
}

struct Affix {
    const char* prefix;
    const char* suffix;
};

std::string WithAffix(const char* path, int32_t, const void* data) {
    auto* affix = static_cast<const Affix*>(data);
    return PrefixSuffixName(path, affix->prefix, affix->suffix);
}

struct Strip {
    uint64_t first;
    uint64_t last;
};

std::string Stripped(const char* path, int32_t, const void* data) {
    auto* strip = static_cast<const Strip*>(data);
    return StripName(path, strip->first, strip->last);
}

struct Numbering {
    std::string folder;
    uint64_t offset;
    int width;
};

std::string Numbered(const char* path, int32_t index, const void* data) {
    auto* numbering = static_cast<const Numbering*>(data);
    return RenumberedName(numbering->folder, numbering->offset + static_cast<uint64_t>(index),
                          numbering->width, path);
}

bool RunRename(AppState* app, NameRule rule, const void* data) {
    RenameBatch batch = {rule, data};
    return RunBatch(app, RenameStep, &batch);
}

// The label the list view is to show once it has taken the typed text: the
// replacement is posted so that it lands after the edit has ended.
void QueueLabel(HWND list, int row, const std::string& label) {
    static wchar_t text[MAX_PATH];
    static LVITEMW item;
    std::wstring wide = Utf8ToWide(label.c_str());
    wcsncpy(text, wide.c_str(), MAX_PATH - 1);
    text[MAX_PATH - 1] = L'\0';
    item = {};
    item.iSubItem = 0;
    item.pszText = text;
    PostMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

bool RenameFileInFolder(const char* old_path, const char* new_path) {
    if (std::strcmp(old_path, new_path) == 0) {
        return GetFileAttributesW(Utf8ToWide(old_path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Typed or made names never leave the folder or carry refused characters.
    size_t folder_length = static_cast<size_t>(FileNameOf(old_path) - old_path);
    if (static_cast<size_t>(FileNameOf(new_path) - new_path) != folder_length ||
        std::strncmp(old_path, new_path, folder_length) != 0 ||
        !IsPlainFileName(FileNameOf(new_path)))
        return false;
    std::wstring from = Utf8ToWide(old_path);
    std::wstring to = Utf8ToWide(new_path);
    if (SameNameIgnoringCase(old_path, new_path)) return MoveThroughTemporaryName(from, to);
    return MoveFileW(from.c_str(), to.c_str()) != FALSE;
}

bool ChangeExtensionCase(AppState* app, bool upper) {
    return RunRename(app, upper ? UpperExtension : LowerExtension, nullptr);
}

bool AddPrefixSuffix(AppState* app, const char* prefix, const char* suffix) {
    if (!HasNameAffix(prefix, suffix)) return false;
    Affix affix = {prefix, suffix};
    return RunRename(app, WithAffix, &affix);
}

bool StripCharacters(AppState* app, uint64_t first, uint64_t last) {
    Strip strip = {first, last};
    return RunRename(app, Stripped, &strip);
}

bool RenumberFiles(AppState* app, uint64_t offset) {
    TargetFiles targets = {};
    if (!CollectTargetFiles(app->file_list, app->current_folder, &targets)) return false;
    // Numbers follow the names, not the display order.
    std::vector<const char*> order(targets.paths, targets.paths + targets.count);
    SortPathsForRenumber(&order);
    for (int32_t i = 0; i < targets.count; ++i) targets.paths[i] = const_cast<char*>(order[i]);
    Numbering numbering = {app->current_folder, offset,
                           NumberWidth(static_cast<size_t>(targets.count))};
    RenameBatch batch = {Numbered, &numbering};
    RunBatchLoop(app, &targets, 1, RenameStep, &batch);
    ReleaseTargetFiles(&targets);
    RefreshFileList(app);
    return true;
}

void RenameLowerCaseExtension(AppState* app) {
    ChangeExtensionCase(app, false);
}

void RenameUpperCaseExtension(AppState* app) {
    ChangeExtensionCase(app, true);
}

void RenumberFromOffsetField(AppState* app) {
    RenumberFiles(app, UnsignedField(app->page_panel, 208));
    SetField(app->page_panel, 208, "1");
}

void PrefixNamesFromField(AppState* app) {
    std::string prefix = TextField(app->page_panel, 210, 253);
    AddPrefixSuffix(app, prefix.c_str(), nullptr);
}

void SuffixNamesFromField(AppState* app) {
    std::string suffix = TextField(app->page_panel, 212, 253);
    AddPrefixSuffix(app, nullptr, suffix.c_str());
}

void StripFirstFromField(AppState* app) {
    StripCharacters(app, UnsignedField(app->page_panel, 214), 0);
    SetField(app->page_panel, 214, "0");
}

void StripLastFromField(AppState* app) {
    StripCharacters(app, 0, UnsignedField(app->page_panel, 218));
    SetField(app->page_panel, 218, "0");
}

bool RenameByLabelEdit(AppState* app, const char* text, int row) {
    if (!text || row < 0) return false;
    // The row's own file: after a Ctrl-click current_file can be another row's.
    std::string old_path = JoinFolder(app->current_folder, CellText(app->file_list, row, 0));
    LabelEditTarget target = LabelEditTargetOf(app->current_folder, text);
    if (target.confirm_extension &&
        AppMessageBox(app->instance, app->main_window, LoadText(601), LoadText(600),
                      MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    if (!RenameFileInFolder(old_path.c_str(), target.path.c_str())) {
        AppMessageBox(app->instance, app->main_window, LoadText(651), old_path.c_str(),
                      MB_OK | MB_ICONERROR);
        return false;
    }
    if (old_path == app->current_file)
        snprintf(app->current_file, sizeof app->current_file, "%s", target.path.c_str());
    if (target.completed) QueueLabel(app->file_list, row, target.label);
    return true;
}
