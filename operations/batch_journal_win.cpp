// The journals of the batches, their recovery and the undo command (Win32 user interface).
#include "operations/batch_journal_win.h"

#include "base/file_io.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "operations/batch_loop_win.h"
#include "platform/holders_win.h"
#include "platform/message_box_win.h"
#include "rules/batch_recovery.h"
#include "rules/download_names.h"

namespace {

bool HasSettings(const char* settings_path) {
    return settings_path && settings_path[0];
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

void AppendStranded(std::string* text, const std::vector<StrandedFile>& stranded) {
    for (const StrandedFile& file : stranded)
        *text += std::string("\n\n") + LoadText(kTextStrandedNow) + "\n" + file.now + "\n" +
                 LoadText(kTextStrandedOld) + "\n" + file.belongs;
}

}  // namespace

bool JournalStat(const std::string& path, FileStamp* stamp) {
    UniqueHandle file(CreateFileW(Utf8ToWide(path.c_str()).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    stamp->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp->write_time = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                        info.ftLastWriteTime.dwLowDateTime;
    // The volume's serial number folded in: a file number is unique on its volume only.
    stamp->id = ((static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) ^
                (static_cast<uint64_t>(info.dwVolumeSerialNumber) << 40);
    stamp->read_only = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    return true;
}

JournalFileSystem Win32JournalFileSystem() {
    JournalFileSystem fs = DiskJournalFileSystem();
    fs.stat = [](const std::string& path, FileStamp* stamp, void*) {
        return JournalStat(path, stamp);
    };
    fs.set_write_time = [](const std::string& path, uint64_t time, void*) {
        return SetWriteTimeKeepingAttributes(path, time);
    };
    fs.set_read_only = [](const std::string& path, void*) {
        std::wstring wide = Utf8ToWide(path.c_str());
        DWORD attributes = GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
    };
    return fs;
}

namespace {

// The prompt's first line names what the interrupted batch changes.
int InterruptedBatchText(const UndoJournal& batch) {
    if (batch.undo) return kTextInterruptedUndo;
    switch (batch.kind) {
        case JournalKind::Renames:
            return kTextInterruptedRenames;
        case JournalKind::Times:
            return kTextInterruptedTimes;
        case JournalKind::DateShifts:
            return kTextInterruptedDateShifts;
        case JournalKind::Ratings:
            return kTextInterruptedRatings;
    }
    return kTextInterruptedTimes;
}

}  // namespace

bool SettleInterruptedBatch(HINSTANCE instance, HWND owner, const char* settings_path) {
    if (!HasSettings(settings_path)) return true;
    std::string batch_path = BatchJournalPathBeside(settings_path);
    std::string undo_path = JournalPathBeside(settings_path);
    UndoJournal pending;
    if (!FindInterruptedBatch(batch_path, undo_path, &pending)) return true;
    JournalFileSystem fs = Win32JournalFileSystem();
    RecoveryOutcome survey = SurveyBatch(pending, fs);
    int what = InterruptedBatchText(pending);
    std::string text = FillCounts(LoadText(what), static_cast<long long>(survey.changed),
                                  static_cast<long long>(survey.files)) +
                       "\n\n" + LoadText(kTextFinishOrPutBack);
    int answer = AppMessageBox(instance, owner, text.c_str(), LoadText(kTextInterruptedBatch),
                               MB_YESNO | MB_ICONWARNING);
    RecoveryChoice choice = answer == IDYES ? RecoveryChoice::Finish : RecoveryChoice::Rollback;
    RecoveryOutcome outcome;
    bool settled = RecoverAndSettle(batch_path, undo_path, choice, fs, &outcome);
    if (settled && outcome.lost.empty()) return true;
    std::string report;
    if (!settled) {
        report = LoadText(kTextStillUnderTemporaryNames);
        AppendStranded(&report, outcome.stranded);
    }
    AppendList(&report, kTextLostSinceTheBatch, outcome.lost);
    AppMessageBox(instance, owner, report.c_str(), LoadText(kTextInterruptedBatch),
                  MB_OK | (settled ? MB_ICONWARNING : MB_ICONERROR));
    return settled;
}

bool BeginHostBatch(const BatchHost* host, HostBatch* batch) {
    if (batch->journal.kind == JournalKind::Renames)
        AssignTemporaryNames(&batch->journal, DiskPlanFileSystem());
    batch->journal.states.assign(JournalEntryCount(batch->journal), EntryState::Planned);
    if (!HasSettings(host->settings_path)) return true;
    if (!SettleInterruptedBatch(host->instance, host->owner, host->settings_path)) return false;
    if (BeginBatchJournal(&batch->writer, BatchJournalPathBeside(host->settings_path),
                          batch->journal))
        return true;
    AppMessageBox(host->instance, host->owner, LoadText(kTextBatchJournalNotWritten),
                  LoadText(kTextError), MB_OK | MB_ICONERROR);
    return false;
}

void NoteHostStep(HostBatch* batch, size_t index, bool done) {
    NoteBatchStep(&batch->writer, &batch->journal, index,
                  done ? EntryState::Done : EntryState::Skipped);
}

void EndHostBatch(const BatchHost* host, HostBatch* batch, bool stranded) {
    if (batch->writer.fd < 0) return;
    if (stranded) {
        AbandonBatchJournal(&batch->writer);
        return;
    }
    if (!EndBatchJournal(&batch->writer, &batch->journal, JournalPathBeside(host->settings_path)))
        AppMessageBox(host->instance, host->owner, LoadText(kTextJournalNotWritten),
                      LoadText(kTextWarning), MB_OK | MB_ICONWARNING);
}

void UndoLastBatchCommand(const BatchHost* host,
                          std::vector<std::pair<std::string, std::string>>* renamed) {
    UndoJournal last;
    if (!HasSettings(host->settings_path) ||
        !SettleInterruptedBatch(host->instance, host->owner, host->settings_path))
        return;
    std::string undo_path = JournalPathBeside(host->settings_path);
    if (!ReadUndoJournal(undo_path, &last)) {
        AppMessageBox(host->instance, host->owner, LoadText(kTextNothingToUndo),
                      LoadText(kTextPrompt), MB_OK | MB_ICONINFORMATION);
        return;
    }
    UndoOutcome outcome;
    if (!UndoLastBatch(undo_path, BatchJournalPathBeside(host->settings_path),
                       Win32JournalFileSystem(), &outcome)) {
        AppMessageBox(host->instance, host->owner, LoadText(kTextBatchJournalNotWritten),
                      LoadText(kTextError), MB_OK | MB_ICONERROR);
        return;
    }
    if (renamed) renamed->insert(renamed->end(), outcome.renamed.begin(), outcome.renamed.end());
    RefreshFileList(host);
    std::string text = std::string(LoadText(kTextUndone)) + " " + std::to_string(outcome.restored);
    AppendList(&text, kTextLeftAlone, outcome.left_alone);
    AppendList(&text, kTextNotRestored, outcome.failed);
    AppendStranded(&text, outcome.stranded);
    bool clean = outcome.left_alone.empty() && outcome.failed.empty() && outcome.stranded.empty();
    AppMessageBox(host->instance, host->owner, text.c_str(),
                  LoadText(clean ? kTextPrompt : kTextWarning),
                  MB_OK | (clean ? MB_ICONINFORMATION : MB_ICONWARNING));
}
