// The EXIF page's commands and the list export's command (Win32 user interface).
#include "operations/exif_commands_win.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/app_state_win.h"
#include "platform/choosers_win.h"
#include "app/main_window_panes_win.h"
#include "base/file_io.h"
#include "platform/message_box_win.h"
#include "base/texts.h"
#include "operations/batch_loop_win.h"
#include "rules/batch_names.h"
#include "controls/progress_dialog_win.h"
#include "operations/safety_copy_win.h"
#include "controls/image_viewer_win.h"
#include "metadata/exif_transfer.h"
#include "metadata/export_list.h"
#include "controls/info_pane_win.h"
#include "operations/jpeg_error_report_win.h"
#include "codec/jpeg_file.h"

namespace {

// A JpegFile for one command, destroyed on every path.
struct ScopedJpegFile {
    JpegFile* file = CreateJpegFile();
    ~ScopedJpegFile() {
        if (file) DestroyJpegFile(file);
    }
    ScopedJpegFile() = default;
    ScopedJpegFile(const ScopedJpegFile&) = delete;
    ScopedJpegFile& operator=(const ScopedJpegFile&) = delete;
};

bool ConfirmReplace(AppState* app) {
    return AppMessageBox(app->instance, app->main_window, LoadText(621), LoadText(620),
                         MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void RefreshPanes(AppState* app) {
    ImageViewer* viewer = MainImageViewer();
    if (viewer && app->preview) ViewerLoadFile(viewer, app->current_file);
    if (app->info_pane)
        FillInfoPane(app->current_file, app->info_pane, app->show_image_data, app->show_metadata);
}

struct MemoryBlock {
    const uint8_t* bytes;
    int64_t size;
};

bool ReplaceFromXif(JpegFile* file, const char* source, const char* output, void* user) {
    return ReplaceExifFromFile(file, source, output, static_cast<const char*>(user));
}

bool ReplaceFromMemory(JpegFile* file, const char* source, const char* output, void* user) {
    auto* block = static_cast<const MemoryBlock*>(user);
    return ReplaceExifFromMemory(file, source, output, block->bytes, block->size);
}

bool ReplaceInPlace(AppState* app, RewriteFunction rewrite, void* user) {
    ScopedJpegFile jpeg;
    if (!jpeg.file) return false;
    SafetyCopy copy;
    RewriteResult result = RewriteInPlace(jpeg.file, app->current_file, rewrite, user, &copy);
    ReportRewrite(app->instance, app->main_window, result, jpeg.file, app->current_file, copy);
    if (result == RewriteResult::Done) RefreshPanes(app);
    return result == RewriteResult::Done;
}

struct ExportProgressState {
    ProgressDialog dialog;
};

bool ExportStep(void* user, int32_t done, int32_t count, const char* path) {
    auto* state = static_cast<ExportProgressState*>(user);
    // Called before each image: the pump here serves the image read before it.
    if (PumpMessages()) return false;
    SetProgressText(state->dialog, FileNameOf(path));
    SetProgressPosition(state->dialog, kProgressBarId,
                        BatchPercent(static_cast<size_t>(done), static_cast<size_t>(count)));
    return true;
}

}  // namespace

bool SaveExifOfCurrentFile(AppState* app, const char* xif_path) {
    ScopedJpegFile jpeg;
    if (!jpeg.file) return false;
    if (SaveExifToFile(jpeg.file, app->current_file, xif_path)) return true;
    ReportJpegError(app->instance, app->main_window, jpeg.file->error);
    return false;
}

bool CopyExifToClipboard(AppState* app) {
    ScopedJpegFile jpeg;
    if (!jpeg.file) return false;
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (!CopyExifBlock(jpeg.file, app->current_file, &block, &size)) {
        ReportJpegError(app->instance, app->main_window, jpeg.file->error);
        return false;
    }
    bool placed = false;
    if (OpenClipboard(app->main_window)) {
        EmptyClipboard();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size) + 1);
        if (void* bytes = memory ? GlobalLock(memory) : nullptr) {
            std::memcpy(bytes, block, static_cast<size_t>(size));
            GlobalUnlock(memory);
            placed = SetClipboardData(app->exif_clipboard_format, memory) != nullptr;
        }
        if (!placed && memory) GlobalFree(memory);
        if (placed) {
            app->clipboard_has_exif = true;
            if (app->page_panel) EnableWindow(GetDlgItem(app->page_panel, 232), TRUE);
        }
        CloseClipboard();
    }
    ReleaseExifBlock(block);
    return placed;
}

bool ReplaceExifOfCurrentFile(AppState* app, const char* xif_path) {
    return ReplaceInPlace(app, ReplaceFromXif, const_cast<char*>(xif_path));
}

bool ReplaceExifFromClipboardData(AppState* app) {
    if (!app->exif_clipboard_format || !OpenClipboard(app->main_window)) return false;
    // The block is copied out so that the clipboard is not held during the rewrite.
    std::vector<uint8_t> block;
    if (HANDLE data = GetClipboardData(app->exif_clipboard_format)) {
        if (const void* bytes = GlobalLock(data)) {
            const auto* first = static_cast<const uint8_t*>(bytes);
            block.assign(first, first + GlobalSize(data));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    if (block.empty()) return false;
    MemoryBlock memory = {block.data(), static_cast<int64_t>(block.size())};
    return ReplaceInPlace(app, ReplaceFromMemory, &memory);
}

bool ExportTargetFiles(AppState* app, const char* output_path) {
    TargetFiles targets = {};
    bool collected = CollectTargetFiles(app->file_list, app->current_folder, &targets);
    ExportProgressState state = {OpenProgressDialog(app->main_window, 1)};
    bool written =
        ExportList(output_path, collected ? targets.paths : nullptr, collected ? targets.count : 0,
                   app->show_metadata, ExportStep, &state);
    CloseProgressDialog(app->main_window, state.dialog);
    ReleaseTargetFiles(&targets);
    return written;
}

void SaveExifCommand(AppState* app) {
    if (!ChooseFile(app->main_window, app->exif_file_name, 511, LoadText(480), 476, false)) return;
    SaveExifOfCurrentFile(app, app->exif_file_name);
}

void CopyExifCommand(AppState* app) {
    CopyExifToClipboard(app);
}

void ReplaceExifFromFileCommand(AppState* app) {
    if (!ConfirmReplace(app)) return;
    if (!ChooseFile(app->main_window, app->exif_file_name, 511, LoadText(480), 479, true)) return;
    ReplaceExifOfCurrentFile(app, app->exif_file_name);
}

void ReplaceExifFromClipboardCommand(AppState* app) {
    if (!ConfirmReplace(app)) return;
    ReplaceExifFromClipboardData(app);
}

void ExportListCommand(AppState* app) {
    app->scratch[0] = '\0';
    if (!ChooseFile(app->main_window, app->scratch, 1023, LoadText(499), 498, false)) return;
    if (!ExportTargetFiles(app, app->scratch))
        AppMessageBox(app->instance, app->main_window, LoadText(653), LoadText(650),
                      MB_OK | MB_ICONERROR);
}
