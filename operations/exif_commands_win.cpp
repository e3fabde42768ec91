// The EXIF page's commands and the list export's command (Win32 user interface).
#include "operations/exif_commands_win.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/choosers_win.h"
#include "base/file_io.h"
#include "platform/message_box_win.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "operations/batch_loop_win.h"
#include "rules/batch_names.h"
#include "controls/progress_dialog_win.h"
#include "operations/photo_rewrite_win.h"
#include "metadata/exif_transfer.h"
#include "metadata/export_list.h"
#include "operations/jpeg_error_report_win.h"
#include "codec/jpeg_file.h"
#include "controls/file_list_win.h"
#include "platform/holders_win.h"

namespace {

// Both replace commands ask this first, before a file is chosen or the clipboard is read, so any
// answer but Yes ends them with the image untouched. ReplaceExifOfFile and
// ReplaceExifFromClipboardData do not ask: whoever calls them directly goes straight to the
// rewrite.
bool ConfirmReplace(const BatchHost* host) {
    return AppMessageBox(host->instance, host->owner, LoadText(kTextConfirmExifReplace),
                         LoadText(kTextPrompt), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Carries a pointer and a length through the single user argument of a JpegProducer. It borrows
// the bytes, so the vector behind them has to outlive the ReplaceInPlace call.
struct MemoryBlock {
    const uint8_t* bytes;
    int64_t size;
};

// Here user is the path of the ".xif" file itself, not a pointer to a structure. It is cast back
// to const, so the const_cast in ReplaceExifOfFile never leads to a write.
bool ReplaceFromXif(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    return ReplaceExifFromFileInto(file, source, out, static_cast<const char*>(user));
}

bool ReplaceFromMemory(JpegFile* file, const char* source, CheckedWriter* out, void* user) {
    auto* block = static_cast<const MemoryBlock*>(user);
    return ReplaceExifFromMemoryInto(file, source, out, block->bytes, block->size);
}

// The shared end of both replaces. produce and user must be a matching pair (ReplaceFromXif with a
// path, ReplaceFromMemory with a MemoryBlock), since the compiler cannot check what goes through
// void*.
bool ReplaceInPlace(const BatchHost* host, const char* image, JpegProducer produce, void* user) {
    JpegFilePtr jpeg = MakeJpegFile();
    if (!jpeg) return false;
    DurableReplace replace;
    if (RewritePhoto(jpeg.get(), image, produce, user, &replace)) {
        RefreshFileListRow(host->list, image);  // its new size, time and date taken
        return true;
    }
    ReportRewriteFailure(host->instance, host->owner, jpeg.get(), replace);
    return false;
}

struct ExportProgressState {
    ProgressDialog dialog;
};

// Returns false once PumpMessages reports a cancel, before the name and the bar move on to the
// next image.
bool ExportStep(void* user, int32_t done, int32_t count, const char* path) {
    auto* state = static_cast<ExportProgressState*>(user);
    // Called before each image: the pump here serves the image read before it.
    if (PumpMessages(state->dialog)) return false;
    SetProgressText(state->dialog, FileNameOf(path));
    // done and count must not be negative: the casts to size_t would turn -1 into a huge number.
    SetProgressPosition(state->dialog, kProgressBarId,
                        BatchPercent(static_cast<size_t>(done), static_cast<size_t>(count)));
    return true;
}

}  // namespace

bool SaveExifOfFile(const BatchHost* host, const char* image, const char* xif_path) {
    JpegFilePtr jpeg = MakeJpegFile();
    if (!jpeg) return false;
    if (SaveExifToFile(jpeg.get(), image, xif_path)) return true;
    ReportJpegError(host->instance, host->owner, jpeg->error);
    return false;
}

// The EXIF block is read before the clipboard is opened, so an image whose block cannot be read
// leaves the clipboard's content as it was.
bool CopyExifToClipboard(const BatchHost* host, const char* image, UINT format) {
    JpegFilePtr jpeg = MakeJpegFile();
    if (!jpeg) return false;
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (!CopyExifBlock(jpeg.get(), image, &block, &size)) {
        ReportJpegError(host->instance, host->owner, jpeg->error);
        return false;
    }
    bool placed = false;
    {
        ClipboardSession clipboard(host->owner);
        if (clipboard.Open()) {
            // Emptying also makes the opening window the clipboard's owner, which has to happen
            // before SetClipboardData. The former content is gone from here on, even if the
            // allocation below fails.
            EmptyClipboard();
            // SetClipboardData wants movable memory. The extra byte stays zero: a block of 100
            // bytes is allocated as 101, with a zero after the data.
            GlobalMemory memory(
                GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size) + 1));
            bool filled = false;
            {
                // The lock has its own scope because the memory must be unlocked again when the
                // clipboard takes it. filled stays false when the memory could not be allocated or
                // locked, and then nothing is offered.
                GlobalLockHolder lock(memory.Get());
                if (lock.Bytes()) {
                    std::memcpy(lock.Bytes(), block, static_cast<size_t>(size));
                    filled = true;
                }
            }
            // The clipboard owns the memory once it has taken it.
            if (filled && SetClipboardData(format, memory.Get()) != nullptr) {
                memory.Release();
                placed = true;
            }
        }
    }
    ReleaseExifBlock(block);
    return placed;
}

bool ReplaceExifOfFile(const BatchHost* host, const char* image, const char* xif_path) {
    return ReplaceInPlace(host, image, ReplaceFromXif, const_cast<char*>(xif_path));
}

bool ReplaceExifFromClipboardData(const BatchHost* host, const char* image, UINT format) {
    // Zero names no clipboard format; it is what RegisterClipboardFormat returns when it fails.
    if (!format) return false;
    // The block is copied out so that the clipboard is not held during the rewrite.
    std::vector<uint8_t> block;
    {
        ClipboardSession clipboard(host->owner);
        if (!clipboard.Open()) return false;
        // The handle remains the clipboard's property: it is read within this session and not
        // freed.
        HANDLE data = GetClipboardData(format);
        GlobalLockHolder lock(data);
        if (lock.Bytes()) {
            const auto* first = static_cast<const uint8_t*>(lock.Bytes());
            // GlobalSize may exceed the size that was asked for, so the copy can have bytes after
            // the EXIF data. A 100 byte block placed by CopyExifToClipboard comes back as at least
            // 101.
            block.assign(first, first + GlobalSize(data));
        }
    }
    // Ends without a message when the clipboard holds no data in this format or the data could not
    // be locked.
    if (block.empty()) return false;
    MemoryBlock memory = {block.data(), static_cast<int64_t>(block.size())};
    return ReplaceInPlace(host, image, ReplaceFromMemory, &memory);
}

bool ExportTargetFiles(const BatchHost* host, const char* output_path, bool with_metadata,
                       const ExportOptions& options) {
    TargetFiles targets = {};
    // A failed collection does not end the export: ExportList then gets a null list with count 0,
    // and the result still tells only whether the output was written.
    bool collected = CollectTargetFiles(host->list, host->folder, &targets);
    ExportProgressState state = {OpenProgressDialog(host->owner, 1)};
    bool written =
        ExportList(output_path, collected ? targets.paths : nullptr, collected ? targets.count : 0,
                   with_metadata, ExportStep, &state, options);
    CloseProgressDialog(host->owner, state.dialog);
    ReleaseTargetFiles(&targets);
    return written;
}

// capacity must be at least 1, because capacity - 1 would wrap round for 0. The result of the save
// is not passed on.
void SaveExifCommand(const BatchHost* host, const char* image, char* xif_name, size_t capacity) {
    if (!ChooseFile(host->owner, xif_name, capacity - 1, LoadText(kTextExifFilter),
                    kTextSaveExifTitle, false))
        return;
    SaveExifOfFile(host, image, xif_name);
}

bool ReplaceExifFromFileCommand(const BatchHost* host, const char* image, char* xif_name,
                                size_t capacity) {
    if (!ConfirmReplace(host)) return false;
    if (!ChooseFile(host->owner, xif_name, capacity - 1, LoadText(kTextExifFilter),
                    kTextLoadExifTitle, true))
        return false;
    return ReplaceExifOfFile(host, image, xif_name);
}

bool ReplaceExifFromClipboardCommand(const BatchHost* host, const char* image, UINT format) {
    if (!ConfirmReplace(host)) return false;
    return ReplaceExifFromClipboardData(host, image, format);
}

void ExportListCommand(const BatchHost* host, bool with_metadata, int* file_type, bool readable) {
    char output[1024] = "";
    // The file types name the format and the UTF-8 and separator choices
    // beside it; the format itself still follows from the extension.
    if (!ChooseFile(host->owner, output, sizeof output - 1, LoadText(kTextExportFileTypes),
                    kTextExportTitle, false, file_type))
        return;
    ExportOptions options = ExportOptionsOfFileType(*file_type);
    // Set after the assignment above, which replaces the whole structure and would otherwise undo
    // it.
    options.readable = readable;
    if (!ExportTargetFiles(host, output, with_metadata, options)) {
        // The file that was not written, by name (a file of that name is as it was).
        std::string text = std::string(LoadText(kTextCannotWriteFile)) + "\n" + output;
        AppMessageBox(host->instance, host->owner, text.c_str(), output, MB_OK | MB_ICONERROR);
    }
}
