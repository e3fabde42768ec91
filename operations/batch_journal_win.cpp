// The undo journal of the batches and the undo command (Win32 user interface).
#include "operations/batch_journal_win.h"

#include "base/text_ids.h"
#include "base/file_io.h"
#include "base/texts.h"
#include "operations/batch_loop_win.h"
#include "platform/holders_win.h"
#include "platform/message_box_win.h"

namespace {

// Gives an empty string when the host has a null or empty settings path. Both callers test for
// that: KeepBatchJournal then warns that the journal was not written, and UndoLastBatchCommand
// reports that there is nothing to undo.
std::string JournalPath(const BatchHost* host) {
    return host->settings_path && host->settings_path[0] ? JournalPathBeside(host->settings_path) : "";
}

// time is a FILETIME packed into 64 bits, the form JournalStat produces. False when the file is
// missing, cannot be opened for writing or refuses the new time.
bool SetWriteTimeKeepingAttributes(const std::string& path, uint64_t time) {
    std::wstring wide = Utf8ToWide(path.c_str());
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    bool read_only = attributes & FILE_ATTRIBUTE_READONLY;
    // A read-only file cannot be opened for writing, so that one bit is cleared for the moment;
    // the other attributes stay as they are.
    if (read_only) SetFileAttributesW(wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    bool set = false;
    {
        // Share mode 0 makes the open fail while another handle to the file is in use. The
        // attributes are still put back below in that case.
        UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        // Low half first: 0x01DA000012345678 becomes {0x12345678, 0x01DA0000}.
        FILETIME value = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        if (file) set = SetFileTime(file.Get(), nullptr, nullptr, &value) != FALSE;
    }  // closed before the read-only attribute goes back
    if (read_only) SetFileAttributesW(wide.c_str(), attributes);
    return set;
}

// An empty list adds nothing, not even its heading, so the message names only the outcomes that
// occurred.
void AppendList(std::string* text, int heading, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    *text += std::string("\n\n") + LoadText(heading);
    size_t shown = 0;
    for (const std::string& path : paths) {
        // Keeps the message box to a usable height: 20 paths are shown in full, while 25 give 20
        // paths and one "..." line.
        if (++shown > 20) {
            *text += "\n...";
            break;
        }
        *text += "\n" + path;
    }
}

}  // namespace

// A folder counts as no file. On false the outputs are left as they were, so callers must test the
// result before using them.
bool JournalStat(const std::string& path, uint64_t* size, uint64_t* write_time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Utf8ToWide(path.c_str()).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    *write_time = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                  data.ftLastWriteTime.dwLowDateTime;
    return true;
}

// Starts from the disk version and replaces two entries. Its stat is the function
// JournalRenameDone records with, so sizes and times read at undo have the same form as those in
// the journal.
JournalFileSystem Win32JournalFileSystem() {
    JournalFileSystem fs = DiskJournalFileSystem();
    fs.stat = [](const std::string& path, uint64_t* size, uint64_t* time, void*) {
        return JournalStat(path, size, time);
    };
    fs.set_write_time = [](const std::string& path, uint64_t time, void*) {
        return SetWriteTimeKeepingAttributes(path, time);
    };
    return fs;
}

void JournalRenameDone(UndoJournal* journal, const std::string& old_path, const std::string& new_path) {
    // RenameFileInFolder also succeeds when both names are equal; such a file did not change and
    // has nothing to undo.
    if (!journal || old_path == new_path) return;
    JournalRename rename = {old_path, new_path, 0, 0};
    // The stat must follow the rename, since it looks under the new name. If it fails, the rename
    // stays out of the journal and an undo will not touch that file.
    if (JournalStat(new_path, &rename.size, &rename.write_time)) journal->renames.push_back(rename);
}

void KeepBatchJournal(const BatchHost* host, const UndoJournal& journal) {
    if (journal.renames.empty() && journal.times.empty()) return;
    std::string path = JournalPath(host);
    // A failure here only costs the undo: the files keep their new names or times.
    if (path.empty() || !WriteUndoJournal(path, journal))
        AppMessageBox(host->instance, host->owner, LoadText(kTextJournalNotWritten), LoadText(kTextWarning),
                      MB_OK | MB_ICONWARNING);
}

void UndoLastBatchCommand(const BatchHost* host, std::vector<std::pair<std::string, std::string>>* renamed) {
    std::string path = JournalPath(host);
    UndoJournal journal;
    if (path.empty() || !ReadUndoJournal(path, &journal)) {
        AppMessageBox(host->instance, host->owner, LoadText(kTextNothingToUndo), LoadText(kTextPrompt),
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    UndoOutcome outcome = UndoLastBatch(journal, Win32JournalFileSystem());
    // The journal goes whatever the outcome, so a second undo cannot run the same batch again,
    // even for files that failed.
    RemoveUndoJournal(path);
    if (renamed) {
        uint64_t size = 0, time = 0;
        // The disk decides what is reported, not the outcome: the new name must be gone and the
        // old one present. If a.jpg had become b.jpg, the pair is (b.jpg, a.jpg) after the undo,
        // and a file left alone as b.jpg gives none. The size and time are not used.
        for (const JournalRename& rename : journal.renames)
            if (!JournalStat(rename.new_path, &size, &time) && JournalStat(rename.old_path, &size, &time))
                renamed->push_back({rename.new_path, rename.old_path});
    }
    RefreshFileList(host);
    std::string text = std::string(LoadText(kTextUndone)) + " " + std::to_string(outcome.restored);
    AppendList(&text, kTextLeftAlone, outcome.left_alone);
    AppendList(&text, kTextNotRestored, outcome.failed);
    for (const StrandedFile& file : outcome.stranded)
        text += std::string("\n\n") + LoadText(kTextStrandedNow) + "\n" + file.now + "\n" +
                LoadText(kTextStrandedOld) + "\n" + file.belongs;
    // One file left alone, failed or stranded is enough to turn the information box into a
    // warning.
    bool clean = outcome.left_alone.empty() && outcome.failed.empty() && outcome.stranded.empty();
    AppMessageBox(host->instance, host->owner, text.c_str(), LoadText(clean ? kTextPrompt : kTextWarning),
                  MB_OK | (clean ? MB_ICONINFORMATION : MB_ICONWARNING));
}
