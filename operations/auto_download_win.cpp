// Auto download from removable media: on the arrival of a volume, every JPEG
// image on it is copied into a dated subfolder of the download folder (Win32 user interface).
#include "operations/auto_download_win.h"
#include "operations/download_ui_progress_win.h"

#include <dbt.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "base/checked_writer.h"
#include "base/file_io.h"
#include "base/safe_write.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/date_taken.h"
#include "platform/local_time_win.h"
#include "rules/download_names.h"
#include "rules/pair_files.h"
#include "operations/recycle_photos_win.h"
#include "rules/import_record.h"
#include "platform/holders_win.h"
#include "platform/system_error_win.h"

namespace {

// The name part of a path: after its last backslash or slash.
const char* NameOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos || cut == 0 ? path.c_str() : path.c_str() + cut + 1;
}

// The local calendar date of a file's last write (with the offset of that
// date), read from its directory entry: a photo another program holds open
// still has one.
bool LastWriteDate(const std::string& path, SYSTEMTIME* date) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Utf8ToWide(path.c_str()).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return FileTimeToLocalTime(data.ftLastWriteTime, date);
}

// Appends the files of one pattern whose extension really is the pattern's.
bool ScanPattern(const DownloadUi* ui, const std::string& folder, const char* extension,
                 std::vector<std::string>* images) {
    std::wstring pattern =
        Utf8ToWide(JoinFolderPath(folder, std::string("*.") + extension).c_str());
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return true;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        std::string name = WideToUtf8(data.cFileName);
        if (HasExtension(name.c_str(), extension)) {
            try {
                images->push_back(JoinFolderPath(folder, name));
            } catch (const std::bad_alloc&) {
                // the list cannot grow: this image is left out
            }
        }
        if (ui->pump(ui->user)) return false;
    } while (FindNextFileW(find.Get(), &data));
    return true;
}

// What became of one image of the card.
enum class ImageOutcome {
    Copied,
    AlreadyImported,  // its bytes are in the import record or under its name already
    Skipped,          // the copy failed and the user chose Ignore
    Abort,
};

// The highest " (N)" tried for a name held by other photos.
constexpr int kMaxNameNumber = 9999;

bool IsFree(const std::string& path) {
    if (GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The length of a file, or false when it cannot be read (a folder among the causes).
bool FileSize(const std::string& path, uint64_t* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Utf8ToWide(path.c_str()).c_str(), GetFileExInfoStandard, &data))
        return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// The source's digest, read once and only when a comparison needs it: a
// photo of a size the record lacks that goes under a free name is hashed
// while it is copied, so the card is read once.
struct SourceDigest {
    const std::string& source;
    FileDigest digest;
    bool known = false;
    bool Get() { return known || (known = DigestFile(source, &digest)); }
};

// The pair files (RAW, sidecar) of source on the card, and the paths they
// take beside the photo's copy named name in folder.
std::vector<std::pair<std::string, std::string>> PairTargets(const std::string& source,
                                                             const std::string& folder,
                                                             const std::string& name) {
    std::vector<std::pair<std::string, std::string>> targets;
    for (const std::string& pair : PairFilePathsOf(source))
        targets.push_back({pair, JoinFolderPath(folder, PairNameFor(NameOf(pair), name))});
    return targets;
}

// Copies the pair files through the verified copy; on a failure the copies
// made of them and of the photo (photo_copy) are removed. False then.
bool CopyPairs(const std::vector<std::pair<std::string, std::string>>& pairs,
               const std::string& photo_copy) {
    for (size_t i = 0; i < pairs.size(); ++i) {
        FileDigest digest;
        if (CopyFileVerified(pairs[i].first, pairs[i].second, false, &digest)) continue;
        for (size_t k = 0; k < i; ++k) RemoveFileUtf8(pairs[k].second.c_str());
        RemoveFileUtf8(photo_copy.c_str());
        return false;
    }
    return true;
}

// One attempt at one image: its bytes looked up in the record, then the first
// name of "NAME", "NAME (2)", ... that is free or already holds these bytes.
// False when the image could not be read or copied.
bool TryImage(const std::string& source, const std::string& folder, const ImportRecord& record,
              bool pair_files, FileDigest* digest, ImageOutcome* outcome) {
    uint64_t size = 0;
    if (!FileSize(source, &size)) return false;
    SourceDigest bytes = {source};
    if (ImportRecordHasSize(record, size)) {
        if (!bytes.Get()) return false;
        if (ImportRecordHas(record, bytes.digest.hash, bytes.digest.size)) {
            *digest = bytes.digest;
            *outcome = ImageOutcome::AlreadyImported;
            return true;
        }
    }
    std::string name = NameOf(source);
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        std::string target = JoinFolderPath(folder, NumberedName(name, number));
        if (IsFree(target)) {
            // The RAW and sidecar files go under the photo's final base name:
            // a number whose pair names are held is passed by.
            std::vector<std::pair<std::string, std::string>> pairs;
            if (pair_files) pairs = PairTargets(source, folder, NumberedName(name, number));
            bool pairs_free = true;
            for (const auto& pair : pairs) pairs_free = pairs_free && IsFree(pair.second);
            if (!pairs_free) continue;
            if (!CopyFileVerified(source, target, bytes.known, &bytes.digest)) return false;
            if (!CopyPairs(pairs, target)) return false;
            *digest = bytes.digest;
            *outcome = ImageOutcome::Copied;
            return true;
        }
        uint64_t there_size = 0;
        if (!FileSize(target, &there_size) || there_size != size) continue;
        if (!bytes.Get()) return false;
        FileDigest there;
        if (DigestFile(target, &there) && there.size == bytes.digest.size &&
            there.hash == bytes.digest.hash) {
            *digest = bytes.digest;
            *outcome = ImageOutcome::AlreadyImported;
            return true;
        }
    }
    return false;
}

// What failed when an image could not be brought in: reading the photo on
// the card (pulled, held open by another program, a read error), or writing
// its copy; the file, the step and the system's reason. *caption receives
// the file's path.
std::string CopyFailureText(const std::string& source, const std::string& folder, DWORD copy_error,
                            std::string* caption) {
    UniqueHandle file(CreateFileW(Utf8ToWide(source.c_str()).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    DWORD error = GetLastError();
    char byte = 0;
    DWORD read = 0;
    if (file && GetFileType(file.Get()) != FILE_TYPE_DISK)
        error =
            ERROR_INVALID_NAME;  // a name the system keeps for a device (CON.JPG): never read from
    else if (file && !ReadFile(file.Get(), &byte, 1, &read, nullptr))
        error = GetLastError();
    else if (file)
        error = 0;
    std::string text = LoadText(error != 0 ? kTextCannotReadCardPhoto : kTextCannotWriteCopy);
    text += '\n';
    if (error != 0) {
        *caption = source;
        text += source;
        copy_error = error;
    } else {
        *caption = folder;
        text += JoinFolderPath(folder, NameOf(source));
    }
    if (copy_error != 0) {
        text += '\n';
        text += SystemErrorText(copy_error);
    }
    return text;
}

// Brings one image in, asking Abort, Retry or Ignore when it cannot be copied.
ImageOutcome DownloadImage(const DownloadTarget& download, const DownloadUi* ui,
                           const std::string& source, const std::string& folder,
                           const ImportRecord& record, FileDigest* digest) {
    for (;;) {
        ImageOutcome outcome = ImageOutcome::Skipped;
        SetLastError(0);
        if (TryImage(source, folder, record, download.pair_files, digest, &outcome)) return outcome;
        std::string caption;
        std::string text = CopyFailureText(source, folder, GetLastError(), &caption);
        int answer = ui->prompt(ui->user, download.owner, text.c_str(), caption.c_str(),
                                MB_ABORTRETRYIGNORE | MB_ICONERROR);
        if (answer == IDABORT) return ImageOutcome::Abort;
        if (answer != IDRETRY) return ImageOutcome::Skipped;
    }
}

// The record's text, or "" when there is none yet.
std::string ReadRecordText(const std::string& path) {
    std::string text;
    std::FILE* file = OpenFileUtf8(path.c_str(), "rb");
    if (file == nullptr) return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// Whether the record takes new lines (created when missing); the system's
// error when not.
bool RecordWritable(const std::string& path, DWORD* error) {
    UniqueHandle record(CreateFileW(Utf8ToWide(path.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    *error = record ? 0 : GetLastError();
    return static_cast<bool>(record);
}

// The record cannot be written: said once, with its path and the system's reason.
void TellRecordNotWritten(const DownloadTarget& download, const DownloadUi* ui,
                          const std::string& path, DWORD error) {
    std::string text = std::string(LoadText(kTextImportRecordNotWritten)) + "\n\n" + path;
    if (error != 0) {
        text += '\n';
        text += SystemErrorText(error);
    }
    ui->prompt(ui->user, download.owner, text.c_str(), path.c_str(), MB_OK | MB_ICONERROR);
}

// The image's name on the card: its path without the drive's root.
std::string CardName(const std::string& source, const char* root_path) {
    size_t root = std::strlen(root_path);
    return source.compare(0, root, root_path) == 0 ? source.substr(root) : source;
}

// The date that names the subfolder: the first image's date taken when the
// user chose so and it has one, else the local date of its last write. An
// image whose date cannot be read (a name the system keeps for a device,
// like CON.JPG) passes the choice to the next; with none, today's date.
void FolderDate(const DownloadTarget& download, const std::vector<std::string>& images,
                SYSTEMTIME* date) {
    for (const std::string& image : images) {
        DateTaken taken;
        if (download.name_from_date_taken && ReadDateTaken(image.c_str(), &taken) &&
            taken.source != NoDateTaken) {
            *date = SYSTEMTIME{};
            date->wYear = static_cast<WORD>(taken.year);
            date->wMonth = taken.month;
            date->wDay = taken.day;
            return;
        }
        if (LastWriteDate(image, date)) return;
    }
    GetLocalTime(date);
}

}  // namespace

bool ScanForImages(const DownloadUi* ui, const std::string& folder,
                   std::vector<std::string>* images) {
    ui->set_text(ui->user, folder.c_str());
    ui->set_position(ui->user, 0);
    if (!ScanPattern(ui, folder, "jpg", images)) return false;
    if (!ScanPattern(ui, folder, "jpeg", images)) return false;

    std::wstring pattern = Utf8ToWide(JoinFolderPath(folder, "*.*").c_str());
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return true;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
        if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0)
            continue;
        // A junction or link may lead back up the tree: it is not followed.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
        if (!ScanForImages(ui, JoinFolderPath(folder, WideToUtf8(data.cFileName)), images))
            return false;
        if (ui->pump(ui->user)) return false;
    } while (FindNextFileW(find.Get(), &data));
    return true;
}

int CreateDirectoryPath(const char* path) {
    std::vector<std::string> folders;
    int components = DirectoryPathFolders(path, &folders);
    for (const std::string& folder : folders) {
        std::wstring wide = Utf8ToWide(folder.c_str());
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        if (!CreateDirectoryW(wide.c_str(), nullptr)) return 0;
    }
    return components;
}

std::string DownloadImages(const DownloadTarget& download, const char* root_path,
                           const DownloadUi* ui) {
    DownloadProgressDialog dialog;
    DownloadUi fallback;
    if (ui == nullptr) {
        fallback = ProgressDialogDownloadUi(&dialog, download.instance);
        ui = &fallback;
    }
    ui->open(ui->user, download.owner);
    std::vector<std::string> images;
    std::string downloaded;
    SYSTEMTIME date;
    if (ScanForImages(ui, root_path, &images) && !images.empty()) {
        FolderDate(download, images, &date);
        char name[kFolderNameCapacity + 1];
        FormatFolderName(download.date_format, date.wYear, date.wMonth, date.wDay, name,
                         kFolderNameCapacity);
        std::string target = JoinFolderPath(download.download_folder, name);
        // The path must fit the app's folder text whole, or the tree and list would show another
        // folder.
        if (target.size() >= download.max_path_bytes || CreateDirectoryPath(target.c_str()) == 0) {
            ui->prompt(ui->user, download.owner, LoadText(kTextCannotCreateDirectory),
                       target.c_str(), MB_OK | MB_ICONERROR);
        } else {
            RemovePartialCopies(target);
            std::string record_path = JoinFolderPath(download.download_folder, kImportRecordName);
            ImportRecord record;
            ReadImportRecord(ReadRecordText(record_path), &record);
            long long copied = 0, known = 0;
            size_t count = images.size();
            // Without a record that takes new lines, the same photos would come
            // again at the card's next arrival: nothing is copied then. A line
            // that fails later is said once.
            DWORD record_error = 0;
            bool record_failed = false;
            if (!RecordWritable(record_path, &record_error)) {
                TellRecordNotWritten(download, ui, record_path, record_error);
                count = 0;
            }
            for (size_t i = 0; i < count; ++i) {
                std::string counts = FillCounts(LoadText(kTextImportCounts), copied, known);
                ui->set_text(ui->user, (std::string(NameOf(images[i])) + "\n" + counts).c_str());
                ui->set_position(ui->user, static_cast<int>((i * 200 + count) / (2 * count)));
                FileDigest digest;
                ImageOutcome outcome =
                    DownloadImage(download, ui, images[i], target, record, &digest);
                if (outcome == ImageOutcome::Copied || outcome == ImageOutcome::AlreadyImported) {
                    ++(outcome == ImageOutcome::Copied ? copied : known);
                    if (!ImportRecordHas(record, digest.hash, digest.size)) {
                        ImportedPhoto photo;
                        photo.hash = digest.hash;
                        photo.size = digest.size;
                        photo.source = CardName(images[i], root_path);
                        DateTaken taken;
                        char text[kDateTakenTextSize] = "-";
                        if (ReadDateTaken(images[i].c_str(), &taken))
                            FormatDateTaken(&taken, text, sizeof text);
                        photo.date_taken = text;
                        AddToImportRecord(&record, digest.hash, digest.size);
                        // A line the disk cut short is taken back and said
                        // once (a full disk fails the copies after it too).
                        SetLastError(0);
                        if (!AppendLineChecked(record_path, FormatImportLine(photo)) &&
                            !record_failed) {
                            record_failed = true;
                            TellRecordNotWritten(download, ui, record_path, GetLastError());
                        }
                    }
                }
                if (ui->pump(ui->user) || outcome == ImageOutcome::Abort) break;
            }
            ui->set_text(ui->user, FillCounts(LoadText(kTextImportCounts), copied, known).c_str());
            downloaded = target;
        }
    }
    images.clear();
    ui->close(ui->user, download.owner);
    return downloaded;
}

bool ArrivedVolumeRoot(WPARAM wparam, LPARAM lparam, char root[4]) {
    if (wparam != DBT_DEVICEARRIVAL || lparam == 0) return false;
    auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lparam);
    if (header->dbch_devicetype != DBT_DEVTYP_VOLUME) return false;
    DWORD mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lparam)->dbcv_unitmask;
    int letter = 0;
    while (letter < 26 && (mask & (1u << letter)) == 0) ++letter;
    if (letter == 26) return false;
    root[0] = static_cast<char>('A' + letter);
    root[1] = ':';
    root[2] = '\\';
    root[3] = 0;
    return true;
}
